var x = 0.5, y = 0;
for (var i = 1; i <= 250000; i++) {
  x = x * 1.000001 + 0.25;
  y = y + x / 3.5;
}
print(y);
