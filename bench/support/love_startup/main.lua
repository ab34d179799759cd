-- The game's start-up done by LOVE 11.4 from the asset pack's plain files
-- (page0.png, sprites.txt, the sounds), for the start-up benchmark: what
-- the runner does with the data file before its first frame shows. The
-- texture page becomes a texture with a quad for every sprite frame; every
-- sound is decoded whole, as the runner prepares the default group's sounds
-- at start and the two audio groups when the first room asks for them; the
-- best-times file is read when there is one. The first frame, like the
-- first room's, is the room's honey background and nothing on it.
local page, frames, sounds
local best

function love.load()
  love.graphics.setBackgroundColor(0xF2 / 255, 0xB5 / 255, 0x2A / 255)
  page, frames, sounds = require("pack").load()
  if love.filesystem.getInfo("hs.sav") then best = love.filesystem.read("hs.sav") end
end
