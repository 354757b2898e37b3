{$mode objfpc}{$H+}
program oracle;
uses SysUtils, Variants, Classes;
procedure Print(V: Variant);
begin
  DefaultFormatSettings.DecimalSeparator := ',';
  DefaultFormatSettings.DateSeparator := '.';
  DefaultFormatSettings.TimeSeparator := ':';
  DefaultFormatSettings.ShortDateFormat := 'dd.mm.yyyy';
  DefaultFormatSettings.LongTimeFormat := 'hh:nn:ss';
  DefaultFormatSettings.ShortTimeFormat := 'hh:nn';
  WriteLn(VarToStr(V));
end;
