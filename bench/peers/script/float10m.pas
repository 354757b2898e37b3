var
  i: Integer;
  x, y: Double;
begin
  x := 0.5;
  y := 0;
  for i := 1 to 10000000 do
  begin
    x := x * 1.000001 + 0.25;
    y := y + x / 3.5;
  end;
  Print(y);
end.
