var a, b, c: Variant;
    i: Integer;
    x: Extended;
begin
  a := 2147483647; b := 1; c := a + b; Print(c);
  a := 100000; c := a * a; Print(c);
  a := 7; b := 2; Print(a / b); Print(a div b); Print(a mod b);
  a := -7; Print(a div b); Print(a mod b);
  a := 1; b := 3; Print(a / b);
  x := 1e20; Print(x); x := 0.00001; Print(x); x := 1e-6; Print(x);
  x := 0.1 + 0.2; Print(x); x := 123456789012345678.0; Print(x);
  a := 'abc'; b := 'abd'; Print(a < b); Print(a = b);
  a := '12'; b := 3; Print(a + b);
  a := 'ab'; b := 'cd'; Print(a + b);
  a := True; b := False; Print(a and b); Print(a or b); Print(a xor b); Print(not a);
  a := 5; b := 3; Print(a and b); Print(a or b); Print(a xor b); Print(not a);
  i := 1; Print(i shl 4); i := 256; Print(i shr 4);
  i := 2; x := 2.5; Print(i * x); Print(i + 1.5);
  a := Null; Print(a = Null);
  a := 3.5; b := 2; Print(a * b); Print(a - b);
  i := -5; Print(-i);
end.
