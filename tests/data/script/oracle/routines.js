function Depth(n) {
  var mine = n * 10;
  if (n > 0) Depth(n - 1);
  return mine;
}
function Bump(&x, by) {
  x = x + by;
  by = 0;
}
function Count(n, &total) {
  if (n == 0) return;
  total = total + n;
  Count(n - 1, total);
}
function Fib(n) {
  if (n < 2) return n; else return Fib(n - 1) + Fib(n - 2);
}
function Join(a, b) {
  return a + "-" + b;
}
var a[6], i, j, k, n;
Print(Depth(3));
k = 5; j = 7;
Bump(k, j);
Print(k); Print(j);
n = 0; Count(4, n); Print(n);
Print(Fib(15));
a[0] = 5; a[1] = 3; a[2] = 9; a[3] = 1; a[4] = 7; a[5] = 2;
for (i = 0; i < 5; i++)
  for (j = 0; j < 5 - i; j++)
    if (a[j] > a[j + 1]) { k = a[j]; a[j] = a[j + 1]; a[j + 1] = k; }
for (i = 0; i < 6; i++) Print(a[i]);
Print(Join("x", Join("y", "z")));
i = 10;
while (true) { i = i - 1; if (i < 3) break; }
Print(i);
