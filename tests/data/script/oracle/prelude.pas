{$mode objfpc}{$H+}
program oracle;
uses SysUtils, Variants;
procedure Print(V: Variant);
begin
  DefaultFormatSettings.DecimalSeparator := ',';
  WriteLn(VarToStr(V));
end;
