var a: array[1..6] of Integer;
    i, j, k, n: Integer;

function Depth(n: Integer): Integer;
var mine: Integer;
begin
  mine := n * 10;
  if n > 0 then Depth(n - 1);
  Result := mine;
end;

procedure Bump(var x: Integer; by: Integer);
begin
  x := x + by;
  by := 0;
end;

procedure Count(n: Integer; var total: Integer);
begin
  if n = 0 then exit;
  total := total + n;
  Count(n - 1, total);
end;

function Fib(n: Integer): Integer;
begin
  if n < 2 then Result := n else Result := Fib(n - 1) + Fib(n - 2);
end;

function Join(a, b: String): String;
begin
  Result := a + '-' + b;
end;

begin
  Print(Depth(3));
  k := 5; j := 7;
  Bump(k, j);
  Print(k); Print(j);
  n := 0; Count(4, n); Print(n);
  Print(Fib(15));
  a[1] := 5; a[2] := 3; a[3] := 9; a[4] := 1; a[5] := 7; a[6] := 2;
  for i := 1 to 5 do
    for j := 1 to 6 - i do
      if a[j] > a[j + 1] then
      begin
        k := a[j]; a[j] := a[j + 1]; a[j + 1] := k;
      end;
  for i := 1 to 6 do Print(a[i]);
  Print(Join('x', Join('y', 'z')));
  i := 10;
  while True do
  begin
    i := i - 1;
    if i < 3 then break;
  end;
  Print(i);
end.
