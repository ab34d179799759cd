-- The full-collection benchmark's graph in Lua, for a side-by-side figure:
-- 1M tables, fields a and b set to others picked by the same generator as
-- gc_bench.cpp's (so the graph is the same one), every hundredth kept in a
-- root table, the rest of the heap garbage. Each run builds the graph with
-- the collector stopped, then times one forced full collection with
-- os.clock, which frees every table the roots do not reach (and the array
-- the graph was built in). Prints the mean milliseconds over the runs and
-- the graph's tables each collection frees, as "<ms> <freed>".
-- Argument: the number of runs (default 3).
local n = 1000000
local runs = tonumber(arg and arg[1]) or 3

-- A 64-bit linear congruential generator; the high bits pick.
local state = 1
local function pick()
  state = state * 6364136223846793005 + 1442695040888963407
  return (state >> 33) % n + 1
end

-- Tables the roots reach, counted outside the timing.
local function reached(root)
  local seen, stack, count = {}, {}, 0
  for i = 1, #root do stack[i] = root[i] end
  while #stack > 0 do
    local o = stack[#stack]
    stack[#stack] = nil
    if not seen[o] then
      seen[o] = true
      count = count + 1
      stack[#stack + 1] = o.a
      stack[#stack + 1] = o.b
    end
  end
  return count
end

-- The graph, the same on every run; returns its roots.
local function build()
  state = 1
  local objects = {}
  for i = 1, n do objects[i] = {} end
  for i = 1, n do
    local o = objects[i]
    o.a = objects[pick()]
    o.b = objects[pick()]
  end
  local root = {}
  for i = 1, n, 100 do root[#root + 1] = objects[i] end
  return root
end

-- The automatic collector stays stopped: only the forced collections run.
collectgarbage("collect")
collectgarbage("stop")
local freed = n - reached(build())
local total = 0
for _ = 1, runs do
  collectgarbage("collect")
  local root = build()
  local start = os.clock()
  collectgarbage("collect")
  total = total + (os.clock() - start) * 1000
  root = nil
end
print(string.format("%.3f %d", total / runs, freed))
