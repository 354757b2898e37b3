function Fact(n) {
  if (n <= 1) return 1; else return n * Fact(n - 1);
}
function Twice(&x) {
  x = x * 2;
}
var i, j, s, t, f;
s = 0;
for (i = 1; i <= 0; i++) s = s + 1;
Print(s);
for (i = 5; i >= 5; i--) Print(i);
j = 3;
for (i = 1; i <= 3; i++) { j = 10; s += 1; }
Print(s);
i = 0;
while (i < 10) { i++; if (i % 2 == 0) continue; if (i > 7) break; Print(i); }
do { i = i - 3; } while (i >= 0);
Print(i);
switch (i) { case 1: { Print("one"); break; } case -3: { Print("neg"); break; } default: Print("other"); }
t = "ab"; t = t + "c"; t[2] = "X"; Print(t); Print(t[3]);
Print(Fact(10));
j = 21; Twice(j); Print(j);
try { Print("body"); } finally { Print("finally"); }
f = 7 / 2; Print(f);
Print(1 + 2 * 3); Print((1 + 2) * 3); Print(10 - 4 - 3); Print(!(1 == 2));
Print(3 in [1, 2..4]); Print(5 in [1, 2..4]);
