/*
 * Checks the table that gives the report engine its texts, button images and help paths. Packs of
 * XML go in through AddXML, AddEnglishPack or name=value lines, and Get, Count and CodePage show
 * what the table then holds. The built-in English pack is compared with outside readers (xmllint
 * and the bytes on disk) and with its own form that is read late. One test ties the table to the
 * script interpreter, whose messages follow the table of the living ReportEnvironment, so there
 * the scope of that object matters.
 */
#include "core_support.h"

#include "report/base/resources.h"
#include "report/base/xml.h"
#include "report/model/coreinit.h"
#include "script/vp_messages.h"

#include <QBuffer>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace tarmin;
using namespace tarmin::report;
using namespace tarmin::test;

namespace {

// Wraps items in a root that carries the numeric CodePage AddXML insists on. The default header
// names its encoding; a test of the old 8-bit format passes its own 1.0 header instead. The blank
// after the closing tag stays in each pack, so these tests also show that bytes behind the root do
// no harm.
QByteArray pack(const QByteArray &items, const QByteArray &header = "<?xml version=\"1.1\" encoding=\"utf-8\"?>")
{
    return header + "<Resources CodePage=\"1252\">" + items + "</Resources> ";
}

} // namespace

TEST(ReportResources, EnglishPackTexts)
{
    TqnvResources r;
    r.AddXML(EnglishPack());
    EXPECT_EQ(r.Count(), 272);
    EXPECT_EQ(r.CodePage(), 1252u);
    // mbError and MBERROR give the same text, because names are matched without regard to case.
    const std::pair<const char *, const char *> texts[] = {
        {"1", "OK"},
        {"mbError", "Error"},
        {"MBERROR", "Error"},
        {"clPageOf", "Page %d of %d"},
        {"207", "Other"},
        {"210", "Print to file"},
        {"poReverse", "Reverse (9-1)"},
        {"clDSNotExist", "Dataset \"%s\" does not exist"},
        {"clErrors", "The following error(s) have occured:"},
        {"Code39 Extended", "Code39 Extended"},
    };
    for (const auto &[key, text] : texts)
        EXPECT_EQ(r.Get(QLatin1String(key)), QLatin1String(text)) << key;
    // Keys the engine uses that the pack does not hold show as themselves.
    for (const char *key : {"prDupl", "prInvProp", "clDecryptError", "dsComprRepFilter", "obReport", "obRepPage", "obBand",
                            "obDataBand", "obSubRep", "4117", "4328", "4329", "4330", "5000", "5001", "6000", "6001", "6002", "6003"})
        EXPECT_EQ(r.Get(QLatin1String(key)), QLatin1String(key));
    // A leading '!' is dropped when the key is not found, so the bare name is shown.
    EXPECT_EQ(r.Get(QStringLiteral("!missing")), QStringLiteral("missing"));
    // A number is looked up as the name it spells: 2 finds the entry called "2".
    EXPECT_EQ(r.ResourceById(2), QStringLiteral("Cancel"));
}

TEST(ReportResources, EnglishPackAsXmllintReadsIt)
{
    const QString path = QStringLiteral(TARMIN_CORE_RES "/en_pack.xml");
    const ProcessResult count = runProcess(QStringLiteral("xmllint"), {QStringLiteral("--xpath"), QStringLiteral("count(/Resources/StrRes)"), path});
    EXPECT_EQ(count.out.trimmed(), QByteArray("272"));
    const ProcessResult text = runProcess(QStringLiteral("xmllint"),
                                       {QStringLiteral("--xpath"), QStringLiteral("string(//StrRes[@Name=\"clDSNotExist\"]/@Text)"), path});
    // xmllint decodes the attribute once and still shows &#34;, so the pack escapes its quotes
    // twice. The table decodes a second time, which is why Get in the test above returns plain
    // quotes.
    EXPECT_EQ(text.out.trimmed(), QByteArray("Dataset &#34;%s&#34; does not exist"));
    const ProcessResult names = runProcess(QStringLiteral("xmllint"), {QStringLiteral("--xpath"), QStringLiteral("//StrRes/@Name"), path});
    // The count relies on xmllint printing one attribute per line. A name listed twice would
    // shrink the list once duplicates are removed.
    QStringList keys = QString::fromUtf8(names.out).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    EXPECT_EQ(keys.size(), 272);
    keys.removeDuplicates();
    EXPECT_EQ(keys.size(), 272);
    // The compiled-in bytes are the file.
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), EnglishPack());
}

// The built-in pack kept as bytes answers as the pack read whole: every name of it in three
// cases, one only Unicode folding matches, missing ones; and whatever changes the table reads
// it whole first, so later texts still win.
TEST(ReportResources, EnglishPackKeptAsBytesReadsAsWhole)
{
    TqnvResources whole;
    whole.AddXML(EnglishPack());
    TqnvResources kept;
    kept.AddEnglishPack();
    QByteArray bytes = EnglishPack();
    QBuffer buffer(&bytes);
    ASSERT_TRUE(buffer.open(QIODevice::ReadOnly));
    TqnvXMLDocument doc;
    doc.LoadFromStream(buffer);
    // U+017F, the long s, folds to a plain s, so this key has to reach the entry clSaving. Upper
    // or lower casing of ASCII letters alone would miss it.
    QStringList keys = {QStringLiteral("cl\u017Faving"), QStringLiteral("nope"), QStringLiteral("!1"), QString(), QStringLiteral("Code39")};
    for (int i = 0; i < doc.Root()->Count(); ++i) {
        const QString name = doc.Root()->Items(i)->GetProp(QStringLiteral("Name"));
        keys << name << name.toUpper() << name.toLower();
    }
    // Five special keys and three spellings of 272 names make 821. The check stops the loop below
    // from passing on a pack that was read as empty.
    ASSERT_GT(keys.size(), 800);
    for (const QString &key : keys)
        EXPECT_EQ(kept.Get(key), whole.Get(key)) << key.toStdString();
    // The loop above compares two tables, which could both be wrong; fixed answers pin the result
    // itself.
    EXPECT_EQ(kept.Get(QStringLiteral("cl\u017Faving")), QStringLiteral("Saving file..."));
    EXPECT_EQ(kept.Count(), 272);
    EXPECT_EQ(kept.CodePage(), 1252u);

    // The new text replaces the entry under another spelling, so the count stays at 272. Key 2
    // still answers, which shows that the rest of the pack was not lost by the change.
    kept.Add(QStringLiteral("MBERROR"), QStringLiteral("Fehler"));
    EXPECT_EQ(kept.Get(QStringLiteral("mbError")), QStringLiteral("Fehler"));
    EXPECT_EQ(kept.Get(QStringLiteral("2")), QStringLiteral("Cancel"));
    EXPECT_EQ(kept.Count(), 272);

    TqnvResources loaded;
    loaded.AddEnglishPack();
    // Changing the bytes turns CodePage into 1251, and the pack loaded last decides it. One new
    // name makes 272 + 1 = 273.
    loaded.AddXML(pack("<StrRes Name=\"x\" Text=\"y\"/>").replace("1252", "1251"));
    EXPECT_EQ(loaded.CodePage(), 1251u);
    EXPECT_EQ(loaded.Count(), 273);
    EXPECT_EQ(loaded.Get(QStringLiteral("1")), QStringLiteral("OK"));

    TqnvResources cleared;
    cleared.AddEnglishPack();
    // Clearing has to drop the pack even though nothing has been read from it yet, or its texts
    // would come back on the next Get.
    cleared.Clear();
    EXPECT_EQ(cleared.Count(), 0);
    EXPECT_EQ(cleared.Get(QStringLiteral("1")), QStringLiteral("1"));
}

TEST(ReportResources, PacksAndLines)
{
    TqnvResources r;
    // Of four elements two entries remain: the second 210 replaces the first, and Other is no
    // StrRes. In x, &#38;#34; becomes &#34; on the first decoding and a quote on the second.
    r.AddXML(pack("<StrRes Name=\"210\" Text=\"first\"/><StrRes Name=\"x\" Text=\"q &#38;#34;a&#38;#34;\"/>"
                  "<Other Name=\"y\" Text=\"no\"/><StrRes Name=\"210\" Text=\"last\"/>"));
    EXPECT_EQ(r.Get(QStringLiteral("210")), QStringLiteral("last"));
    EXPECT_EQ(r.Get(QStringLiteral("x")), QStringLiteral("q \"a\""));
    EXPECT_EQ(r.Get(QStringLiteral("y")), QStringLiteral("y"));
    EXPECT_EQ(r.Count(), 2);

    // Lines are cut at the first '=', so c gets "x=y". The line without a name and the one without
    // a text are skipped: the count goes from 2 to 4, for a and c.
    r.AddStrings(QStringLiteral("a=1\r\n=2\r\nb=\r\nc=x=y"));
    EXPECT_EQ(r.Get(QStringLiteral("a")), QStringLiteral("1"));
    EXPECT_EQ(r.Get(QStringLiteral("c")), QStringLiteral("x=y"));
    EXPECT_EQ(r.Count(), 4);

    // An old 8-bit pack held UTF-8 bytes.
    r.AddXML(pack("<StrRes Name=\"ru\" Text=\"\xD0\x9E\xD0\x9A\"/>", "<?xml version=\"1.0\"?>"));
    // Taken as code page 1251 the four bytes would give four characters; two come back, so they
    // were read as UTF-8.
    EXPECT_EQ(r.Get(QStringLiteral("ru")), QStringLiteral("ОК"));

    // A pack without a numeric CodePage fails and keeps what was there.
    EXPECT_THROW(r.AddXML("<?xml version=\"1.1\"?><Resources><StrRes Name=\"z\" Text=\"1\"/></Resources>"), Exception);
    EXPECT_EQ(r.Get(QStringLiteral("210")), QStringLiteral("last"));
    try {
        r.AddXML("not xml");
        ADD_FAILURE();
    } catch (const Exception &e) {
        EXPECT_EQ(e.message(), QStringLiteral("Invalid file format: the file ends before any tag at byte offset 7"));
    }
    r.Clear();
    EXPECT_EQ(r.Count(), 0);
    // A pack file that does not exist is passed over; an exception here would fail the test.
    r.LoadFromFile(QStringLiteral("/no/such/pack.xml"));
}

TEST(ReportResources, InterpreterMessagesFollowTheEnvironmentsTable)
{
    // The interpreter reads the environment's table when it asks: a pack loaded into it shows
    // at once, a table of its own does not, and the environment's end gives the English back.
    {
        ReportEnvironment env;
        InitReportCore();
        EXPECT_EQ(script::SIdUndeclared(), QStringLiteral("Undeclared identifier: "));
        TqnvResources own;
        own.AddXML(pack("<StrRes Name=\"SIdUndeclared\" Text=\"Nicht deklariert: \"/>"));
        EXPECT_EQ(script::SIdUndeclared(), QStringLiteral("Undeclared identifier: "));
        GlobalResources().AddXML(pack("<StrRes Name=\"SIdUndeclared\" Text=\"Nicht deklariert: \"/>"));
        EXPECT_EQ(script::SIdUndeclared(), QStringLiteral("Nicht deklariert: "));
        // The two texts the table does not carry stay the interpreter's.
        EXPECT_EQ(script::SComponentError(), script::defaultMessageText(script::Message::ComponentError));
        EXPECT_EQ(GlobalResources().Get(QStringLiteral("mbError")), QStringLiteral("Error"));
    }
    EXPECT_EQ(script::SIdUndeclared(), QStringLiteral("Undeclared identifier: "));
}

TEST(ReportResources, PreviewImagesAndHelp)
{
    TqnvResources r;
    const QList<QImage> &images = r.PreviewButtonImages();
    // The strip is 448 by 32 pixels, which gives 28 columns in 2 rows of 16-pixel images, 56 in
    // all.
    ASSERT_EQ(images.size(), 56);
    EXPECT_EQ(images[2].size(), QSize(16, 16));
    // The strip's transparent colour becomes transparent; the glyphs stay opaque.
    EXPECT_EQ(qAlpha(images[2].pixel(0, 0)), 0);
    EXPECT_EQ(qAlpha(images[2].pixel(8, 8)), 255);
    // Main buttons have no built-in strip to fall back on, so asking before SetButtonImages is an
    // error.
    EXPECT_THROW(r.MainButtonImages(), Exception);

    r.SetImagesPPI(150);
    // 150 is brought to 144, and the images grow with it: 16 * 144 / 96 = 24 pixels.
    EXPECT_EQ(r.ImagesPPI(), 144);
    EXPECT_EQ(r.PreviewButtonImages()[0].size(), QSize(24, 24));
    r.SetImagesPPI(144);
    // Equal addresses mean that repeated calls hand out one kept list and do not build it anew.
    EXPECT_EQ(&r.PreviewButtonImages(), &r.PreviewButtonImages());

    // Main buttons given as a strip get greyed copies: ((R+G+B) div 3) / 3 + 150.
    QImage strip(32, 16, QImage::Format_RGB32);
    strip.fill(qRgb(255, 0, 255));
    strip.setPixel(1, 1, qRgb(90, 90, 90));
    // Back at 96 the images are 16 pixels wide, so the strip of 32 gives two. The grey of the
    // pixel set above is (90 + 90 + 90) / 3 = 90, then 90 / 3 + 150 = 180.
    r.SetImagesPPI(96);
    r.SetButtonImages(strip, true);
    ASSERT_EQ(r.DisabledButtonImages().size(), 2);
    EXPECT_EQ(r.DisabledButtonImages()[0].pixel(1, 1), qRgb(180, 180, 180));

    EXPECT_TRUE(r.HelpPath(QStringLiteral("TqnvPreviewForm")).endsWith(QStringLiteral("QVUser.chm")));
    // The form's name is matched in any case, and a form may lead to a page inside the help file,
    // given after "::".
    EXPECT_TRUE(r.HelpPath(QStringLiteral("tqnvmemoeditorform")).endsWith(QStringLiteral("QVUser.chm::/Text_object.htm")));
}
