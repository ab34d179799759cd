-- Vertices per second through a LÖVE Mesh, for bench/vertex_buffers_bench:
-- arguments are the vertex count (a multiple of six: quads as two
-- triangles), "dynamic" (the vertices set again every frame) or "static"
-- (set once), and the frame count. Prints the seconds of the drawn frames
-- and quits.
local count, mode, frames
local mesh, vertices
local drawn, started = 0, nil

function love.load(args)
  count = tonumber(args[1]) or 6000
  mode = args[2] or "dynamic"
  frames = tonumber(args[3]) or 100
  vertices = {}
  local seed = 12345
  local function next(range)
    seed = (seed * 1664525 + 1013904223) % 4294967296
    return math.floor(seed / 256) % range
  end
  for q = 1, count / 6 do
    local l, t = next(1280 - 32), next(720 - 32)
    local r, b = l + 32, t + 32
    for _, v in ipairs({{l, t, 0, 0}, {r, t, 1, 0}, {l, b, 0, 1},
                        {r, t, 1, 0}, {r, b, 1, 1}, {l, b, 0, 1}}) do
      vertices[#vertices + 1] = {v[1], v[2], v[3], v[4], 1, 1, 1, 0.75}
    end
  end
  mesh = love.graphics.newMesh(vertices, "triangles", mode == "static" and "static" or "dynamic")
end

function love.draw()
  if started == nil then started = love.timer.getTime() end
  if mode ~= "static" then mesh:setVertices(vertices) end
  love.graphics.draw(mesh)
  drawn = drawn + 1
  if drawn == frames then
    love.graphics.captureScreenshot(function()
      io.write(string.format("%.9f\n", love.timer.getTime() - started))
      io.flush()
      love.event.quit(0)
    end)
  end
end
