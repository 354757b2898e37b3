{$mode objfpc}{$H+}
program oracle;
uses SysUtils, Variants, Classes;
const
  RuShortMonths: TMonthNameArray = ('янв', 'фев', 'мар', 'апр', 'май', 'июн', 'июл', 'авг', 'сен', 'окт', 'ноя', 'дек');
  RuLongMonths: TMonthNameArray = ('Январь', 'Февраль', 'Март', 'Апрель', 'Май', 'Июнь', 'Июль', 'Август', 'Сентябрь',
    'Октябрь', 'Ноябрь', 'Декабрь');
  RuShortDays: TWeekNameArray = ('Вс', 'Пн', 'Вт', 'Ср', 'Чт', 'Пт', 'Сб');
  RuLongDays: TWeekNameArray = ('воскресенье', 'понедельник', 'вторник', 'среда', 'четверг', 'пятница', 'суббота');
procedure Print(V: Variant);
begin
  DefaultFormatSettings.DecimalSeparator := ',';
  DefaultFormatSettings.DateSeparator := '.';
  DefaultFormatSettings.TimeSeparator := ':';
  DefaultFormatSettings.ShortDateFormat := 'dd.mm.yyyy';
  DefaultFormatSettings.LongTimeFormat := 'hh:nn:ss';
  DefaultFormatSettings.ShortTimeFormat := 'hh:nn';
  DefaultFormatSettings.ShortMonthNames := RuShortMonths;
  DefaultFormatSettings.LongMonthNames := RuLongMonths;
  DefaultFormatSettings.ShortDayNames := RuShortDays;
  DefaultFormatSettings.LongDayNames := RuLongDays;
  WriteLn(VarToStr(V));
end;
