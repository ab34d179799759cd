-- The game's window: the 484 x 300 room shown twice its size.
function love.conf(t)
  t.window.title = "Hex Bees"
  t.window.width = 968
  t.window.height = 600
end
