-- No window content is needed: the updates alone are measured.
function love.conf(t)
  t.window.width = 64
  t.window.height = 64
  t.modules.audio = false
  t.modules.sound = false
end
