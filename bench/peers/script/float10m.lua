local x, y = 0.5, 0.0
for i = 1, 10000000 do
  x = x * 1.000001 + 0.25
  y = y + x / 3.5
end
print(y)
