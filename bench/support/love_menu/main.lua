-- The game's main menu drawn by LOVE 11.4 from the asset pack's plain files
-- (page0.png, sprites.txt, the sounds), for the menu benchmark: the
-- backdrop with its title, the Play and Quit faces with the hexagon hover
-- test (the hovered face lit and 2 px up), the difficulty badge between its
-- arrows, the sound switch, the best time as MM:SS and the two bees flying
-- their ellipse at 3 px a step, animated at 12 frames a second. The pack
-- is loaded as the start-up program loads it (pack.lua). With
-- MENU_LOVE_FPS set the loop keeps that many frames a second, sleeping out
-- each frame's rest as the runner does; otherwise it runs as fast as it can.
local page, frames, sounds
local buttons = {{x = 242, y = 153, frame = 0}, {x = 242, y = 190, frame = 1}}
local bees = {}
local hovering = nil
local fps = tonumber(os.getenv("MENU_LOVE_FPS") or "")
local deadline = nil
-- The bees' path: a closed ellipse around (242, 70), radii 200 and 35.
local path = {cx = 242, cy = 70, rx = 200, ry = 35}
path.length = math.pi * (3 * (path.rx + path.ry) -
  math.sqrt((3 * path.rx + path.ry) * (path.rx + 3 * path.ry)))

function love.load()
  page, frames, sounds = require("pack").load()
  bees = {{at = 0, image = 0}, {at = 0, image = 0}}
end

local function sprite(s, f, x, y, xscale)
  local q = frames[s * 100 + f]
  xscale = xscale or 1
  love.graphics.draw(page, q[1], x, y, 0, xscale, 1, q[2], q[3])
end

local function inside(px, py, x1, y1, x2, y2, x3, y3)
  local ax, ay, bx, by = x3 - x1, y3 - y1, x2 - x1, y2 - y1
  local qx, qy = px - x1, py - y1
  local aa, ab, aq = ax * ax + ay * ay, ax * bx + ay * by, ax * qx + ay * qy
  local bb, bq = bx * bx + by * by, bx * qx + by * qy
  local d = aa * bb - ab * ab
  if d == 0 then return false end
  local u, w = (bb * aq - ab * bq) / d, (aa * bq - ab * aq) / d
  return u >= 0 and w >= 0 and u + w < 1
end

local function hovered(b, mx, my)
  local x, y = b.x, b.y
  local l, r, cl, cr, t, c, bt = x - 34, x + 33, x - 13, x + 12, y - 19, y - 1, y + 18
  return inside(mx, my, x, y, l, c, cl, t) or inside(mx, my, x, y, cl, t, cr, t)
    or inside(mx, my, x, y, cr, t, r, c) or inside(mx, my, x, y, l, c, cl, bt)
    or inside(mx, my, x, y, cl, bt, cr, bt) or inside(mx, my, x, y, cr, bt, r, c)
end

function love.update(dt)
  if fps then
    local now = love.timer.getTime()
    deadline = math.max((deadline or now) + 1 / fps, now)
    love.timer.sleep(deadline - now)
  end
  local mx, my = love.mouse.getPosition()
  mx, my = mx / 2, my / 2
  -- Every button is tested: where hexagons overlap the later one wins.
  hovering = nil
  for _, b in ipairs(buttons) do
    if hovered(b, mx, my) then hovering = b end
  end
  for _, bee in ipairs(bees) do
    bee.at = (bee.at + 3 / path.length) % 1
    bee.image = (bee.image + 12 / 60) % 3
  end
end

function love.draw()
  love.graphics.push()
  love.graphics.scale(2)
  sprite(19, 0, 0, 0)
  for _, b in ipairs(buttons) do
    if b == hovering then sprite(15, b.frame, b.x, b.y - 2) else sprite(17, b.frame, b.x, b.y) end
  end
  sprite(17, 3, 173, 256)
  -- No best time stored: the menu shows 59:59.
  local digits = {5, 9, -1, 5, 9}
  for k, d in ipairs(digits) do
    local shift = (k == 3 and -3) or (k > 3 and -6) or 0
    if d < 0 then sprite(10, 0, 375 + (k - 1) * 16 + shift, 255)
    else sprite(0, d, 375 + (k - 1) * 16 + shift, 255) end
  end
  sprite(4, 0, 217, 256, 1)
  sprite(4, 0, 129, 256, -1)
  sprite(7, 0, 460, 24)
  for _, bee in ipairs(bees) do
    local a = bee.at * 2 * math.pi
    sprite(2, math.floor(bee.image), path.cx + path.rx * math.cos(a), path.cy + path.ry * math.sin(a))
  end
  love.graphics.pop()
end
