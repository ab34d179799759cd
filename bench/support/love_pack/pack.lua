-- The asset pack's plain files as both LOVE programs load them: the texture
-- page with a quad for every sprite frame of sprites.txt (keyed sprite * 100
-- + frame, with the frame's origin), and every sound decoded whole, as the
-- runner's audio groups load.
local pack = {}

function pack.load()
  love.graphics.setDefaultFilter("nearest", "nearest")
  local page = love.graphics.newImage("page0.png")
  local pw, ph = page:getDimensions()
  local frames = {}
  for line in love.filesystem.lines("sprites.txt") do
    local s, f, x, y, w, h, ox, oy = line:match(
      "^(%d+) (%d+) (%d+) (%d+) (%d+) (%d+) (%-?%d+) (%-?%d+)$")
    frames[tonumber(s) * 100 + tonumber(f)] = {
      love.graphics.newQuad(tonumber(x), tonumber(y), tonumber(w), tonumber(h), pw, ph),
      tonumber(ox), tonumber(oy)}
  end
  local sounds = {}
  for _, name in ipairs(love.filesystem.getDirectoryItems("")) do
    if name:match("%.wav$") or name:match("%.ogg$") then
      sounds[#sounds + 1] = love.sound.newSoundData(name)
    end
  end
  return page, frames, sounds
end

return pack
