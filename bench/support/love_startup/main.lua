-- The game's start-up done by LOVE 11.4 from the asset pack's plain files
-- (page0.png, sprites.txt, the sounds), for the start-up benchmark: what
-- the runner does with the data file before its first frame shows. The
-- texture page becomes a texture with a quad for every sprite frame; every
-- sound is decoded whole, as the runner prepares the default group's sounds
-- at start and the two audio groups when the first room asks for them; the
-- best-times file is read when there is one. The first frame, like the
-- first room's, is the room's honey background and nothing on it.
local page
local frames = {}
local sounds = {}
local best

function love.load()
  love.graphics.setDefaultFilter("nearest", "nearest")
  love.graphics.setBackgroundColor(0xF2 / 255, 0xB5 / 255, 0x2A / 255)
  page = love.graphics.newImage("page0.png")
  local pw, ph = page:getDimensions()
  for line in love.filesystem.lines("sprites.txt") do
    local s, f, x, y, w, h, ox, oy = line:match(
      "^(%d+) (%d+) (%d+) (%d+) (%d+) (%d+) (%-?%d+) (%-?%d+)$")
    frames[tonumber(s) * 100 + tonumber(f)] = {
      love.graphics.newQuad(tonumber(x), tonumber(y), tonumber(w), tonumber(h), pw, ph),
      tonumber(ox), tonumber(oy)}
  end
  for _, name in ipairs(love.filesystem.getDirectoryItems("")) do
    if name:match("%.wav$") or name:match("%.ogg$") then
      sounds[#sounds + 1] = love.sound.newSoundData(name)
    end
  end
  if love.filesystem.getInfo("hs.sav") then best = love.filesystem.read("hs.sav") end
end
