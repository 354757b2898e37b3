var i, j, s: Integer;
    t: String;
    f: Extended;
function Fact(n: Integer): Integer;
begin
  if n <= 1 then Result := 1 else Result := n * Fact(n - 1);
end;
procedure Twice(var x: Integer);
begin
  x := x * 2;
end;
begin
  s := 0;
  for i := 1 to 0 do s := s + 1;
  Print(s);
  for i := 5 downto 5 do Print(i);
  j := 3;
  for i := 1 to j do begin j := 10; s := s + 1; end;
  Print(s);
  i := 0;
  while i < 10 do begin i := i + 1; if i mod 2 = 0 then continue; if i > 7 then break; Print(i); end;
  repeat i := i - 3 until i < 0;
  Print(i);
  case i of 1: Print('one'); -3..-1: Print('neg'); else Print('other'); end;
  t := 'ab'; t := t + 'c'; t[2] := 'X'; Print(t); Print(t[3]);
  Print(Fact(10));
  j := 21; Twice(j); Print(j);
  try
    Print('body');
  finally
    Print('finally');
  end;
  f := 7 / 2; Print(f);
  Print(1 + 2 * 3); Print((1 + 2) * 3); Print(10 - 4 - 3); Print(not (1 = 2));
  Print(3 in [1, 2..4]); Print(5 in [1, 2..4]);
end.
