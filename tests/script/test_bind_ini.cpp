// Ini files from scripts: keys, sections, string lists as Items0.. and Count, streams, a
// missing file, and `vpscript run` writing and reading one.
#include "support/files.h"
#include "support/process.h"
#include "bind_support.h"
#include "common/inifile.h"
#include "support/testenv.h"

#include <QFile>
#include <QTemporaryDir>

using namespace tarmin;
using namespace tarmin::script;
using namespace tarmin::script::test;

namespace {

TEST(BindIni, KeysSectionsAndStringLists)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("a.ini"));
    // One arg() call replaces both places where %1 stands: the file to create and the comparison
    // with FileName.
    auto r = runBound(QStringLiteral(R"(var Ini: TIniFile; L, K: TStringList;
begin
  Ini := TIniFile.Create('%1');
  Ini.WriteString('S', 'old', 'gone');
  L := TStringList.Create;
  L.Add('a'); L.Add('b'); L.Add('c');
  Ini.WriteTStrings('S', L, True);
  Ini.WriteInteger('N', 'k1', 1);
  Ini.WriteInteger('N', 'k2', 2);
  Ini.WriteBool('N', 'flag', False);
  K := TStringList.Create;
  Ini.ReadSection('S', K);
  Print(K.CommaText);
  K.Clear;
  K.Add('x');
  Ini.ReadTStrings('S', K, False);
  Print(K.CommaText);
  Ini.ReadTStrings('S', K);
  Print(K.CommaText);
  Ini.ReadTStrings('N', K, False);
  Print(K.CommaText);
  Ini.ReadSectionValuesEx('N', K);
  Print(K.CommaText);
  Ini.ReadSections(K);
  Print(K.CommaText);
  Print(Ini.SectionExists('n'));
  Print(Ini.ValueExists('N', 'k3'));
  Print(Ini.ReadInteger('N', 'k3', -5));
  Print(Ini.ReadBool('N', 'flag', True));
  Ini.DeleteKey('N', 'k1');
  Ini.EraseSection('S');
  Ini.ReadSections(K);
  Print(K.CommaText);
  Print(Ini.FileName = '%1');
  Ini.Free;
  L.Free;
  K.Free;
end.
)").arg(path));
    ASSERT_EQ(r->error, QString());
    const QString t = TvpValue(true).toString(), f = TvpValue(false).toString();
    // WriteTStrings with True erases the section first, so 'old' is gone. ReadTStrings with False
    // appends, giving x,a,b,c; without it the list is cleared first. Section N has no Count, so
    // reading it adds nothing and a,b,c stays. Its plain values are 1,2,0, with False stored as 0.
    // SectionExists finds 'n' for N, so case does not matter, and the stored flag wins over the
    // default True.
    EXPECT_EQ(r->out, (QStringList{QStringLiteral("Items0,Items1,Items2,Count"), QStringLiteral("x,a,b,c"), QStringLiteral("a,b,c"),
                                   QStringLiteral("a,b,c"), QStringLiteral("1,2,0"), QStringLiteral("S,N"), t, f, QStringLiteral("-5"), f,
                                   QStringLiteral("N"), t}));
    // What is left after k1 was deleted and S erased, read from disk once the script has freed its
    // ini object. Lines end with CR LF.
    EXPECT_EQ(tarmin::test::readFileText(path), QStringLiteral("[N]\r\nk2=2\r\nflag=0\r\n"));
}

TEST(BindIni, MemoryIniStreamsAndMissingFiles)
{
    QTemporaryDir dir;
    // Not just the file but its folder is missing, so reading must fall back to defaults and
    // writing must fail.
    const QString missing = dir.filePath(QStringLiteral("none/missing.ini"));
    auto r = runBound(QStringLiteral(R"(var M: TMemIniFile; I: TIniFile; S: TMemoryStream; L: TStringList;
begin
  M := TMemIniFile.Create('%1');
  Print(M.ReadString('A', 'b', 'dflt'));
  L := TStringList.Create;
  M.ReadSections(L);
  Print(L.Count);
  M.WriteString('Old', 'k', 'v');
  M.SaveIniFileToStream(nil);
  S := TMemoryStream.Create;
  L.Text := '[New]' + #13#10 + 'x=1' + #13#10 + '[Two]' + #13#10 + 'y=2';
  L.SaveToStream(S);
  S.Position := 0;
  M.LoadIniFileFromStream(S);
  M.ReadSections(L);
  Print(L.CommaText);
  Print(M.ReadString('New', 'x', ''));
  S.Clear;
  M.SaveIniFileToStream(S);
  Print(S.Size > 0);
  M.Free;
  S.Free;
  L.Free;
  I := TIniFile.Create('%1');
  try
    Print(I.ReadInteger('A', 'b', 7));
    I.WriteString('A', 'b', 'c');
  finally
    I.Free;
  end;
end.
)").arg(missing));
    // Writing into a folder that does not exist fails loudly.
    EXPECT_TRUE(r->error.contains(QStringLiteral("Unable to write"))) << r->error.toStdString();
    // Loading from a stream replaces the contents, so the section Old is gone and New,Two remain.
    // Saving to nil is passed over without an error. The last 7 is the default from the missing
    // file, printed before the failing WriteString; the finally block frees the object and lets
    // the error through.
    EXPECT_EQ(r->out, (QStringList{QStringLiteral("dflt"), QStringLiteral("0"), QStringLiteral("New,Two"), QStringLiteral("1"),
                                   TvpValue(true).toString(), QStringLiteral("7")}));
}

// The same features through the command-line program, in a process of its own: the exit code and
// the printed lines are what can be checked.
TEST(BindIni, VpscriptWritesAndReadsAnIniFile)
{
    QTemporaryDir dir;
    tarmin::test::ProcessOptions inDir;
    // The program runs in the temporary folder, where the test looks for roundtrip.ini afterwards.
    inDir.workingDirectory = dir.path();
    const tarmin::test::ProcessResult r = tarmin::test::runBuilt(
        QStringLiteral("vpscript"),
        {QStringLiteral("run"), QStringLiteral("--lang"), QStringLiteral("PascalScript"), tarmin::test::dataPath(QStringLiteral("script/bind_ini.pas"))},
        inDir);
    EXPECT_EQ(r.code, 0) << r.errText().toStdString();
    const QStringList lines = r.outLines();
    EXPECT_EQ(lines, (QStringList{QStringLiteral("Relay unit"), QStringLiteral("42"), TvpValue(true).toString(), QStringLiteral("default"),
                                  QStringLiteral("first"), QStringLiteral("second"), QStringLiteral("Main,Lines")}));
    // Opened with the host's own IniFile class, so the file is checked apart from the script's
    // reading of it.
    IniFile written(dir.filePath(QStringLiteral("roundtrip.ini")));
    // The list held "first" and "second", hence a Count of 2.
    EXPECT_EQ(written.readString(QStringLiteral("Lines"), QStringLiteral("Count"), QString()), QStringLiteral("2"));
}

} // namespace

namespace {

// Typed values are written, read back once as raw text to pin the stored format, and once through
// their typed readers.
TEST(BindIni, DatesFloatsAndBinaryStreams)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("typed.ini"));
    // The script sets S.Position to 0 before WriteBinaryStream, because writing the buffer left
    // the position at the end of the stream.
    auto r = runBound(QStringLiteral(R"(var Ini: TMemIniFile; S, T: TMemoryStream; Buf: string; N: Integer;
begin
  Ini := TMemIniFile.Create('%1');
  Ini.WriteDate('D', 'date', EncodeDate(2024, 2, 29));
  Ini.WriteTime('D', 'time', EncodeTime(13, 5, 7, 0));
  Ini.WriteDateTime('D', 'both', EncodeDate(2024, 2, 29) + EncodeTime(13, 5, 7, 0));
  Ini.WriteFloat('D', 'float', 2.5);
  Ini.WriteString('D', 'bad', 'not a date');
  Print(Ini.ReadString('D', 'date', ''));
  Print(Ini.ReadString('D', 'time', ''));
  Print(Ini.ReadString('D', 'both', ''));
  Print(Ini.ReadString('D', 'float', ''));
  Print(Ini.ReadDate('D', 'date', 0) = EncodeDate(2024, 2, 29));
  Print(Ini.ReadDateTime('D', 'both', 0) = EncodeDate(2024, 2, 29) + EncodeTime(13, 5, 7, 0));
  Print(Ini.ReadFloat('D', 'float', 0));
  Print(Ini.ReadDate('D', 'bad', 1));
  Print(Ini.ReadFloat('D', 'bad', 1.5));
  S := TMemoryStream.Create;
  Buf := 'AB';
  S.Write(Buf, 4);
  S.Position := 0;
  Ini.WriteBinaryStream('B', 'data', S);
  Print(Ini.ReadString('B', 'data', ''));
  T := TMemoryStream.Create;
  N := Ini.ReadBinaryStream('B', 'data', T);
  Print(N);
  Print(T.Size);
  S.Free;
  T.Free;
  Ini.Free;
end.
)").arg(path));
    ASSERT_EQ(r->error, QString());
    // Dates are stored as day.month.year and floats with a decimal comma. Text that is not a date
    // or number gives the default: 1 is the day after 30.12.1899, so it prints 31.12.1899, and 1.5
    // prints 1,5. The four bytes of 'AB' are UTF-16 with the low byte first, 41 00 42 00, stored
    // as hex digits and read back as 4 bytes.
    EXPECT_EQ(r->out, (QStringList{QStringLiteral("29.02.2024"), QStringLiteral("13:05:07"), QStringLiteral("29.02.2024 13:05:07"),
                                   QStringLiteral("2,5"), TvpValue(true).toString(), TvpValue(true).toString(), QStringLiteral("2,5"),
                                   QStringLiteral("31.12.1899"), QStringLiteral("1,5"), QStringLiteral("41004200"), QStringLiteral("4"),
                                   QStringLiteral("4")}));
    EXPECT_FALSE(QFile::exists(path)) << "a memory ini file writes nothing by itself";
}

} // namespace
