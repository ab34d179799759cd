-- A LOVE 11.4 ParticleSystem kept at the benchmark's count of live
-- particles (long lives), updated for a number of frames; prints the
-- microseconds of CPU of one update and quits. Arguments:
-- the particle count, the frames.
local count, frames = 1000, 300

-- The CPU time of this thread, by the clock the benchmark reads for its
-- own side, so that other load on the machine weighs on neither. (The
-- thread's schedstat lags by up to a scheduler tick, as much as the whole
-- run at 1,000 particles.)
local ffi = require("ffi")
ffi.cdef[[
typedef struct { long tv_sec; long tv_nsec; } love_particles_timespec;
int clock_gettime(int clock, love_particles_timespec* t);
]]
local CLOCK_THREAD_CPUTIME_ID = 3
local now = ffi.new("love_particles_timespec")
local function thread_cpu()
  ffi.C.clock_gettime(CLOCK_THREAD_CPUTIME_ID, now)
  return tonumber(now.tv_sec) + tonumber(now.tv_nsec) * 1e-9
end

function love.load(args)
  count = tonumber(args[1]) or count
  frames = tonumber(args[2]) or frames
  local canvas = love.graphics.newCanvas(64, 64)
  love.graphics.setCanvas(canvas)
  love.graphics.circle("fill", 32, 32, 30)
  love.graphics.setCanvas()
  local system = love.graphics.newParticleSystem(canvas, count)
  system:setParticleLifetime(1000, 1000)
  system:setEmissionArea("uniform", 640, 360)
  system:setSpeed(1, 3)
  system:setDirection(0)
  system:setSpread(2 * math.pi)
  system:setLinearAcceleration(0, 0.1)
  system:setSizes(0.2, 0.4)
  system:setColors(1, 1, 1, 1, 1, 1, 1, 0)
  system:emit(count)
  local start = thread_cpu()
  for _ = 1, frames do system:update(1 / 60) end
  local elapsed = thread_cpu() - start
  io.write(string.format("update_us %.3f\n", elapsed * 1e6 / frames))
  io.write(string.format("live %d\n", system:getCount()))
  io.flush()
  love.event.quit(0)
end
