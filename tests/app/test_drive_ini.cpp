// The shared ini files (config.dat and the scripts' ini classes) and the text-to-integer rule.
#include "support/files.h"
#include "common/inifile.h"
#include "common/strtoint.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace tarmin;

namespace {

// ASSERT_TRUE returns only from this helper, so a failed open marks the test as failed while its
// caller runs on. The QFile destructor closes the file, so the bytes are on disk once the helper
// returns.
void writeAll(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

} // namespace

TEST(DriveStrToInt, Table)
{
    // An empty value means the text must be refused.
    struct Case {
        const char16_t *text;
        std::optional<int32_t> value;
    };
    // Hex text may fill all 32 bits and is taken as a bit pattern, so $FFFFFFFF gives -1, while
    // decimal text must fit the signed range and 2147483648 is refused. Blanks may lead but not
    // trail, and a sign goes before the hex prefix, never after it.
    const Case cases[] = {
        {u"12", 12}, {u"+12", 12}, {u"-12", -12}, {u" \t7", 7}, {u"0012", 12},
        {u"$1F", 31}, {u"0x1f", 31}, {u"0X1F", 31}, {u"-$10", -16}, {u"-0x10", -16},
        {u"$FFFFFFFF", -1}, {u"$80000000", INT32_MIN}, {u"2147483647", INT32_MAX}, {u"-2147483648", INT32_MIN},
        {u"2147483648", std::nullopt}, {u"$100000000", std::nullopt}, {u"99999999999999999999", std::nullopt},
        {u"", std::nullopt}, {u"-", std::nullopt}, {u"$", std::nullopt}, {u"0x", std::nullopt},
        {u"12 ", std::nullopt}, {u"1a", std::nullopt}, {u"+-1", std::nullopt}, {u"$-1", std::nullopt},
        {u"A", std::nullopt}, {u"١٢", std::nullopt}, {u"$G", std::nullopt},
    };
    for (const Case &c : cases)
        EXPECT_EQ(strToInt(QStringView(c.text)), c.value) << QString::fromUtf16(c.text).toStdString();
    EXPECT_EQ(strToIntDef(u"x", -5), -5);
}

TEST(DriveIni, ReadsWithProfileSemantics)
{
    // The braces matter: with round brackets this line would declare a function instead of an
    // object.
    MemIniFile ini{QString()};
    ini.setStrings({
        "orphan=before any section",
        "; comment=not a key",
        "[MainParams]",
        "  DevFilesPath =  /media/block/  ",
        "Quoted=\" padded \"",
        "Single='x'",
        "Half=\"x",
        "NoEquals",
        "=empty key",
        "devfilespath=second, ignored",
        "[ mainparams ]",
        "Other=in a duplicate section",
        "[Empty]",
    });
    // Section and key match without regard to case, blanks around the key and the value are
    // dropped, and the first of two equal keys wins.
    EXPECT_EQ(ini.readString("mainparams", "DEVFILESPATH", "E"), QStringLiteral("/media/block/"));
    EXPECT_EQ(ini.readString("MainParams", "Quoted", ""), QStringLiteral(" padded "));
    EXPECT_EQ(ini.readString("MainParams", "Single", ""), QStringLiteral("x"));
    // Quotes come off only as a matching pair, so a lone opening quote stays part of the value.
    EXPECT_EQ(ini.readString("MainParams", "Half", ""), QStringLiteral("\"x"));
    // The second header names the same section once trimmed, but lookups stop at the first one, so
    // its keys stay out of reach.
    EXPECT_EQ(ini.readString("MainParams", "Other", "none"), QStringLiteral("none"));
    EXPECT_EQ(ini.readString("MainParams", "NoEquals", "none"), QStringLiteral("none"));
    EXPECT_EQ(ini.readString("Missing", "x", "dflt"), QStringLiteral("dflt"));
    // Names come back in file order and in the file's own spelling. The line without an equals
    // sign, the one with an empty key and the repeated key are left out.
    EXPECT_EQ(ini.readSection("MainParams"), (QStringList{"DevFilesPath", "Quoted", "Single", "Half"}));
    EXPECT_EQ(ini.readSections(), (QStringList{"MainParams", "Empty"}));
    EXPECT_TRUE(ini.sectionExists("empty"));
    EXPECT_FALSE(ini.sectionExists("orphan"));
    EXPECT_TRUE(ini.valueExists("MAINPARAMS", "single"));
    EXPECT_EQ(ini.readSectionValues("MainParams").first(), QStringLiteral("DevFilesPath=/media/block/"));
}

TEST(DriveIni, WritesKeepTheRestOfTheFile)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("config.dat");
    writeAll(path, "; settings\r\n[MainParams]\r\nDevFilesPath=/a/\r\n\r\n[Other]\r\nK=1\r\n");
    IniFile ini(path);
    // A new key goes after the last key of its section, ahead of the blank line that separates it
    // from the next one.
    ASSERT_TRUE(ini.writeString("mainparams", "TempFolder", "/docs/Kestrin/Temp"));
    // Replacing a value rewrites the whole line, so the key takes the caller's spelling.
    ASSERT_TRUE(ini.writeString("MainParams", "devfilespath", "/b/"));
    // Blanks at the ends would be trimmed on reading, so the value is wrapped in quotes. The inner
    // quotes need no escape, because reading takes off just the outer pair.
    ASSERT_TRUE(ini.writeString("New", "X", "  blanks and \"quotes\"  "));
    EXPECT_EQ(test::readFileBytes(path), QByteArray("; settings\r\n[MainParams]\r\ndevfilespath=/b/\r\nTempFolder=/docs/Kestrin/Temp\r\n\r\n"
                                        "[Other]\r\nK=1\r\n\r\n[New]\r\nX=\"  blanks and \"quotes\"  \"\r\n"));
    // Every value reads back exactly as written.
    for (const QString &v : {QStringLiteral(" a "), QStringLiteral("\"q\""), QStringLiteral("'"), QStringLiteral("x=y;z"), QString()}) {
        ASSERT_TRUE(ini.writeString("RoundTrip", "V", v));
        // A new object reads the value from the disk, and the default "absent" tells an empty
        // value from a lost key.
        EXPECT_EQ(IniFile(path).readString("RoundTrip", "V", "absent"), v);
    }
    // Names and values that an ini line cannot hold are refused and change nothing.
    const QByteArray before = test::readFileBytes(path);
    // Written out, this would read back as key A with the value "B=1".
    EXPECT_FALSE(ini.writeString("MainParams", "A=B", "1"));
    EXPECT_FALSE(ini.writeString("MainParams", "", "1"));
    // A leading semicolon would turn the line into a comment.
    EXPECT_FALSE(ini.writeString("MainParams", ";c", "1"));
    EXPECT_FALSE(ini.writeString("Sec]tion", "A", "1"));
    EXPECT_FALSE(ini.writeString("MainParams", "A", "two\nlines"));
    EXPECT_EQ(test::readFileBytes(path), before);

    ASSERT_TRUE(ini.deleteKey("MAINPARAMS", "TEMPFOLDER"));
    ASSERT_TRUE(ini.eraseSection("other"));
    EXPECT_EQ(ini.readSections(), (QStringList{"MainParams", "New", "RoundTrip"}));
    EXPECT_FALSE(ini.valueExists("MainParams", "TempFolder"));
}

TEST(DriveIni, MemoryImageAndFileBackedKinds)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("x.ini");
    MemIniFile mem(path); // no file yet: empty
    ASSERT_TRUE(mem.writeInteger("S", "N", -5));
    // Writes to the memory kind reach the disk only through updateFile.
    EXPECT_FALSE(QFile::exists(path));
    ASSERT_TRUE(mem.updateFile());
    IniFile file(path);
    EXPECT_EQ(file.readInteger("S", "N", 0), -5);
    ASSERT_TRUE(file.writeString("S", "H", "$1F"));
    EXPECT_EQ(file.readInteger("S", "H", 0), 31);
    ASSERT_TRUE(file.writeString("S", "Bad", "12abc"));
    // The whole text must be a number: "12abc" gives the default, not 12.
    EXPECT_EQ(file.readInteger("S", "Bad", 77), 77);
    // N holds -5, and a value other than zero counts as true.
    EXPECT_TRUE(file.readBool("S", "N", false));
    EXPECT_TRUE(file.readBool("S", "Absent", true));
    // H was written through the other object after mem had loaded, and mem keeps its own image.
    EXPECT_EQ(mem.readString("S", "H", "not reloaded"), QStringLiteral("not reloaded"));

    // A file in a folder that does not exist cannot be written.
    IniFile nowhere(dir.filePath("missing/folder/x.ini"));
    EXPECT_FALSE(nowhere.writeString("S", "K", "v"));
    // The refused value must not linger in the object either, so the read falls back to the
    // default.
    EXPECT_EQ(nowhere.readString("S", "K", "d"), QStringLiteral("d"));
}

TEST(DriveIni, StringListsAsItemsAndCount)
{
    MemIniFile ini{QString()};
    ASSERT_TRUE(ini.writeString("S", "Stale", "gone after a clearing write"));
    ASSERT_TRUE(ini.writeStrings("S", {"a", "b", "c"}));
    // The default call clears the section first, which removes Stale, and Count is written after
    // the items.
    EXPECT_EQ(ini.readSection("S"), (QStringList{"Items0", "Items1", "Items2", "Count"}));
    EXPECT_EQ(ini.readInteger("S", "Count", -1), 3);

    QStringList list{"x"};
    // With false the items are appended; by default the list is emptied first.
    ini.readStrings("S", list, false);
    EXPECT_EQ(list, (QStringList{"x", "a", "b", "c"}));
    ini.readStrings("S", list);
    EXPECT_EQ(list, (QStringList{"a", "b", "c"}));

    ASSERT_TRUE(ini.writeStrings("S", {"z"}, false)); // keeps Items1, Items2
    // Items0 is overwritten and Count becomes 1, so two old items stay beside them. Reading goes
    // by Count and yields just "z".
    EXPECT_EQ(ini.readSection("S").size(), 4);
    ini.readStrings("S", list);
    EXPECT_EQ(list, (QStringList{"z"}));

    // No Count: nothing; Count beyond the items: empty lines; a hostile Count stays bounded.
    ini.setStrings({"[T]", "Items0=q", "[U]", "Count=2", "Items1=w", "[V]", "Count=2147483647"});
    list = {"keep"};
    ini.readStrings("T", list, false);
    EXPECT_EQ(list, (QStringList{"keep"}));
    ini.readStrings("U", list);
    // Items0 is absent but Count covers it, so its place is held by an empty line and "w" keeps
    // index 1.
    EXPECT_EQ(list, (QStringList{"", "w"}));
    ini.readStrings("V", list);
    EXPECT_LE(list.size(), 1 << 20);
}

TEST(DriveIni, EncodingsAreKeptAndNothingIsLost)
{
    QTemporaryDir dir;
    struct Case {
        QByteArray bytes;
        QString value;
    };
    // The UTF-16 row needs its explicit length of 18, as the text holds zero bytes. It also has no
    // final line break, so the key added below must start a line of its own.
    const Case cases[] = {
        {QByteArray("[S]\r\nK=\xCF\xE0\xEF\xEA\xE0\r\n"), QStringLiteral("Папка")},              // Windows-1251
        {QByteArray("[S]\nK=\xD0\x9F\xD0\xB0\xD0\xBF\xD0\xBA\xD0\xB0\n"), QStringLiteral("Папка")}, // UTF-8
        {QByteArray("\xEF\xBB\xBF[S]\rK=\xD0\x9F\r"), QStringLiteral("П")},                      // UTF-8 with BOM, CR only
        {QByteArray("\xFF\xFE[\0S\0]\0\r\0\n\0K\0=\0\x1F\x04", 18), QStringLiteral("П")},        // UTF-16
    };
    int n = 0;
    for (const Case &c : cases) {
        const QString path = dir.filePath(QString::number(n++));
        writeAll(path, c.bytes);
        IniFile ini(path);
        // n has already moved on, so a failure prints one more than the file's name.
        EXPECT_EQ(ini.readString("S", "K", ""), c.value) << n;
        ASSERT_TRUE(ini.writeString("S", "New", "Ж"));
        EXPECT_EQ(ini.readString("S", "K", ""), c.value) << n;
        EXPECT_EQ(ini.readString("S", "New", ""), QStringLiteral("Ж")) << n;
    }
    // A Windows-1251 file stays one while its text fits; a character outside the code page
    // turns it into UTF-8 with a byte-order mark rather than a '?'.
    EXPECT_EQ(test::readFileBytes(dir.filePath("0")), QByteArray("[S]\r\nK=\xCF\xE0\xEF\xEA\xE0\r\nNew=\xC6\r\n"));
    IniFile ini(dir.filePath("0"));
    // These characters have no Windows-1251 code, which forces the change of encoding.
    ASSERT_TRUE(ini.writeString("S", "Path", "/home/用户/"));
    EXPECT_TRUE(test::readFileBytes(dir.filePath("0")).startsWith("\xEF\xBB\xBF"));
    EXPECT_EQ(ini.readString("S", "Path", ""), QStringLiteral("/home/用户/"));
    // The older value must be converted along with the rest, not copied as raw bytes.
    EXPECT_EQ(ini.readString("S", "K", ""), QStringLiteral("Папка"));
}
