-- The full-collection benchmark's graph in Lua, for a side-by-side figure:
-- 1M tables, fields a and b set to random others, every hundredth kept in a
-- root table; one forced collection timed with os.clock. Prints milliseconds.
local n = 1000000
local runs = 3
math.randomseed(1)
local best = math.huge
for _ = 1, runs do
  local objects = {}
  for i = 1, n do objects[i] = {} end
  for i = 1, n do
    local o = objects[i]
    o.a = objects[math.random(n)]
    o.b = objects[math.random(n)]
  end
  local root = {}
  for i = 1, n, 100 do root[#root + 1] = objects[i] end
  objects = nil
  collectgarbage("collect")  -- settle the build's garbage first
  local start = os.clock()
  collectgarbage("collect")
  local ms = (os.clock() - start) * 1000
  if ms < best then best = ms end
  root = nil
  collectgarbage("collect")
end
print(string.format("%.1f", best))
