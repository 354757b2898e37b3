{ Writes an ini file, reads it back and prints what it read. }
var
  Ini: TIniFile;
  L: TStringList;
  i: Integer;
begin
  Ini := TIniFile.Create('roundtrip.ini');
  Ini.WriteString('Main', 'Name', 'Relay unit');
  Ini.WriteInteger('Main', 'Count', 42);
  Ini.WriteBool('Main', 'Enabled', True);
  L := TStringList.Create;
  L.Add('first');
  L.Add('second');
  Ini.WriteTStrings('Lines', L, True);
  Ini.Free;

  Ini := TIniFile.Create('roundtrip.ini');
  Print(Ini.ReadString('Main', 'Name', '?'));
  Print(Ini.ReadInteger('Main', 'Count', 0));
  Print(Ini.ReadBool('Main', 'Enabled', False));
  Print(Ini.ReadString('Main', 'Missing', 'default'));
  L.Clear;
  Ini.ReadTStrings('Lines', L, True);
  for i := 0 to L.Count - 1 do
    Print(L[i]);
  L.Clear;
  Ini.ReadSections(L);
  Print(L.CommaText);
  Ini.Free;
  L.Free;
end.
