-- The interpreter benchmark's three loops in Lua, for a side-by-side figure:
-- each runs 1,000 iterations of a while loop over locals, as the bytecode of
-- interpreter_bench.cpp does, and gives the same sum. The callees are
-- locals, as the bytecode names its script and builtin by number.
-- Arguments: the loop ("arithmetic", "script_calls" or "builtin_calls") and
-- the number of runs. Prints the mean microseconds of process CPU time per
-- run (os.clock) and the last run's sum, as "<us> <sum>".
local n = 1000

local function arithmetic()
  local i, sum = 0, 0
  while i < n do
    sum = sum + i * 3 + (i & 7)
    i = i + 1
  end
  return sum
end

local function script()
  local one = 1
  return one
end

local function script_calls()
  local i, sum = 0, 0
  while i < n do
    sum = sum + 3 * script(5)
    i = i + 1
  end
  return sum
end

local abs = math.abs

local function builtin_calls()
  local i, sum = 0, 0
  while i < n do
    sum = sum + 3 * abs(5)
    i = i + 1
  end
  return sum
end

local loops = {arithmetic = arithmetic, script_calls = script_calls, builtin_calls = builtin_calls}
local loop = loops[arg[1]]
local runs = tonumber(arg[2]) or 1000
-- One untimed run, as the benchmark's own warm-up.
local sum = loop()
local start = os.clock()
for _ = 1, runs do sum = loop() end
local us = (os.clock() - start) * 1e6 / runs
print(string.format("%.4f %d", us, sum))
