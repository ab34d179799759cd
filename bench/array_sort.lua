-- The array sort benchmark's reals in Lua, for a side-by-side figure:
-- 100,000 reals from the same 64-bit linear congruential generator as
-- array_string_bench.cpp's, sorted by table.sort in their default order;
-- each run sorts a fresh copy and is timed with os.clock. Prints the mean
-- milliseconds over the runs. Argument: the number of runs (default 5).
local n = 100000
local runs = tonumber(arg and arg[1]) or 5

local reals = {}
local state = 1
for i = 1, n do
  state = state * 6364136223846793005 + 1442695040888963407
  reals[i] = (state >> 33) / 2147483648.0
end

local total = 0
for _ = 1, runs do
  local copy = table.move(reals, 1, n, 1, {})
  local start = os.clock()
  table.sort(copy)
  total = total + (os.clock() - start)
end
print(string.format("%.6f", total / runs * 1000))
