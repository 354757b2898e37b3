// Hostile exports of any size or shape are refused by their limits, in little memory, with the
// program's message for an unreadable file and without a file written.
#include "support/boundedrun.h"
#include "support/files.h"
#include "support/testenv.h"

#include "common/xmldom.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>

using namespace tarmin;
using namespace tarmin::test;

namespace {

QByteArray repeated(const QByteArray &piece, int times)
{
    QByteArray out;
    out.reserve(piece.size() * times);
    for (int i = 0; i < times; ++i)
        out += piece;
    return out;
}

const char *const kUnreadable = "Ошибка чтения файла";

struct HostileExport {
    const char *name;
    // Writes the file (or returns another path to read) and gives the path to import.
    std::function<QString(const QString &path)> make;
    const char *message = kUnreadable;
};

QString written(const QString &path, const QByteArray &bytes)
{
    return writeFileBytes(path, bytes) ? path : QString();
}

const HostileExport kHostile[] = {
    {"nested_100000_deep",
     [](const QString &p) {
         return written(p, "<Project>" + repeated("<a>", 100000) + repeated("</a>", 100000) + "</Project>");
     }},
    {"nested_devices",
     [](const QString &p) {
         return written(p, "<Project>" + repeated("<device type=\"1\" name=\"b\">", 100000) + repeated("</device>", 100000) +
                               "</Project>");
     }},
    {"140000_devices_within_the_size_limit",
     [](const QString &p) {
         return written(p, "<Project>" + repeated("<device type=\"1\" name=\"b\"/>", 140000) + "</Project>");
     }},
    {"100_MB_file",
     [](const QString &p) {
         QFile f(p);
         // Sparse: the size alone must refuse it, before a byte is read.
         if (!f.open(QIODevice::WriteOnly) || f.write("<Project><!--") != 13 || !f.resize(100 * 1024 * 1024))
             return QString();
         return p;
     }},
    {"3_MB_comment",
     [](const QString &p) { return written(p, "<Project><!--" + QByteArray(3 * 1024 * 1024, 'x') + "--></Project>"); }},
    {"3_MB_attribute",
     [](const QString &p) { return written(p, "<Project client=\"" + QByteArray(3 * 1024 * 1024, 'A') + "\"/>"); }},
    {"3_MB_attribute_cp1251",
     [](const QString &p) {
         return written(p, "<?xml version=\"1.0\" encoding=\"windows-1251\"?><Project client=\"" +
                               QByteArray(3 * 1024 * 1024, '\xC0') + "\"/>");
     }},
    {"entity_expansion",
     [](const QString &p) {
         QByteArray dtd = "<!DOCTYPE Project [<!ENTITY a0 \"xxxxxxxxxxxxxxxx\">";
         for (int i = 1; i < 12; ++i)
             dtd += QStringLiteral("<!ENTITY a%1 \"%2\">").arg(i).arg(QString(QStringLiteral("&a%1;").arg(i - 1)).repeated(10)).toLatin1();
         return written(p, dtd + "]><Project client=\"&a11;\"/>");
     }},
    {"endless_device", [](const QString &) { return QStringLiteral("/dev/zero"); }},
    // The most a document within the limits can hold: parsed, and refused by the import's own
    // check, still in bounded time and memory.
    {"largest_document_within_the_limits",
     [](const QString &p) {
         QByteArray blocks;
         for (int i = 0; i < 9990; ++i)
             blocks += QStringLiteral("<Logicblock ID=\"U%1\" InputList=\"%2\"/>\n").arg(i, 30, 10, QLatin1Char('0')).arg(QString(100, u'V')).toLatin1();
         return written(p, "<Project><Logic>" + blocks + "</Logic></Project>");
     },
     "Ошибка в файле экспорта: элемент \"Logic\" (Project/Logic#1): больше 5000 вложенных узлов"},
};

} // namespace

TEST(ImportBounds, HostileExportsAreRefusedWithTheMessageAndNothingWritten)
{
    for (const HostileExport &h : kHostile) {
        SCOPED_TRACE(h.name);
        QTemporaryDir dir;
        const QString source = h.make(dir.filePath(QStringLiteral("export.xml")));
        ASSERT_FALSE(source.isEmpty());
        const QString config = dir.filePath("config.bin"), logic = dir.filePath("logic.bin"),
                      listing = dir.filePath("listing.txt");
        const BoundedRun r = runBounded(QStringLiteral("tarmin-tool"),
                                        {"import", source, "--config", config, "--logic", logic, "--listing", listing});
        EXPECT_EQ(r.code, 1);
        EXPECT_EQ(r.errText().trimmed(), QString::fromUtf8(h.message));
        EXPECT_TRUE(r.out.isEmpty());
        EXPECT_LT(r.peakKb, kHostileMemoryLimitKb);
        EXPECT_FALSE(QFile::exists(config) || QFile::exists(logic) || QFile::exists(listing));
    }
}

// The limits themselves, at their edges, through the document layer that every reader of files
// from outside goes through.
TEST(ImportBounds, DocumentLimitsHoldAtTheirEdges)
{
    XmlLimits limits;
    limits.maxDepth = 4;
    limits.maxNodes = 10;
    limits.maxValueLength = 8;
    limits.maxBytes = 200;
    struct Case {
        const char *text;
        XmlLoadError error;
    };
    const Case cases[] = {
        {"<a><b><c><d/></c></b></a>", XmlLoadError::None},
        {"<a><b><c><d><e/></d></c></b></a>", XmlLoadError::TooLarge},
        {"<a x=\"12345678\"><!--12345678--></a>", XmlLoadError::None},
        {"<a x=\"123456789\"/>", XmlLoadError::TooLarge},
        {"<a><!--123456789--></a>", XmlLoadError::TooLarge},
        {"<a>123456789</a>", XmlLoadError::TooLarge},
        {"<a><?p 123456789?></a>", XmlLoadError::TooLarge},
        {"<a><b/><b/><b/><b/><b/><b/><b/><b/><b/></a>", XmlLoadError::None},
        {"<a><b/><b/><b/><b/><b/><b/><b/><b/><b/><b/></a>", XmlLoadError::TooLarge},
        {"<a><b/><b/><b/><b/><b x=\"1\" y=\"2\"/></a>", XmlLoadError::None},
        {"<!DOCTYPE a [<!ENTITY e \"x\">]><a/>", XmlLoadError::TooLarge},
        // A fault inside the limits is the parser's to name.
        {"<a><b></a>", XmlLoadError::Malformed},
        {"<a/><b/>", XmlLoadError::Malformed},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text);
        XmlDocument doc;
        EXPECT_EQ(doc.loadBytes(c.text, limits), c.error == XmlLoadError::None);
        EXPECT_EQ(doc.error(), c.error);
        EXPECT_FALSE(doc.errorText().contains(QLatin1String("12345")));
    }
    XmlDocument doc;
    EXPECT_FALSE(doc.loadBytes("<a>" + QByteArray(200, ' ') + "</a>", limits));
    EXPECT_EQ(doc.error(), XmlLoadError::TooLarge);
}
