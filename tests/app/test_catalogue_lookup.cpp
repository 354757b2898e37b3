// The XML layer's conversions and the device catalogue's lookups, listings and messages.
#include "app/core/catalogue.h"
#include "common/xmldom.h"
#include "support/fakes.h"
#include "support/files.h"
#include "support/testenv.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>

using namespace tarmin;
using tarmin::test::RecordingMessages;
using tarmin::test::writeFileBytes;

namespace {

// Checks how XML attribute values convert, how documents are walked, and how the device catalogue
// finds types and fault texts, fills the model's parameter rows and reports unreadable files.
// Tests give a DeviceCatalogue the path of an XML file, most often one this holder has written,
// and read the results back from plain structs or from the model. RecordingMessages collects what
// would be shown to the user, so silence can be asserted as well as wording. Block listings load
// the file themselves, while signal listings use the document left open, so their order matters.
// The holder deletes its directory when destroyed and must outlive the lookups.
class CatalogueFile {
public:
    explicit CatalogueFile(const QByteArray &content)
    {
        // The directory member is constructed before this body runs, so it can already supply the
        // path.
        path = dir.filePath(QStringLiteral("kestrin_devs.xml"));
        // The local QFile closes when the constructor returns, which flushes the content before a
        // catalogue opens the same path.
        QFile f(path);
        f.open(QIODevice::WriteOnly);
        f.write(content);
    }
    QTemporaryDir dir;
    QString path;
};

// Entries are placed to catch wrong matches. Code 268 stands before 12 because 268 - 256 = 12: a
// lookup that cut codes down to a byte would return "Not 12". The second 12 shows whether the
// first match wins, code 7 lacks OutCount and NIDsUsed, and 0x0005 sits directly under the root
// instead of inside an errors element. The element names anyname and e show that fault entries are
// found by attribute, not by tag.
const QByteArray kSmall = R"(<?xml version="1.0" encoding="UTF-8"?>
<anything>
  <!-- a comment counts as a child but is no device -->
  <device code="268" InCount="9" OutCount="9" NIDsUsed="9" name_ru="Не 12" name_eng="Not 12"/>
  <device code="12" InCount="0" OutCount="0" NIDsUsed="1" name_ru="Блок управления" name_eng="Control unit">
    <Parameter acc_type="CU_INT_SET" rw_def="RW" num="1" name_ru="Уставка" type="UNSIGNED8" min_val="0" max_val="15" decription="Описание" Index="" SubIndex=""/>
  </device>
  <device code="12" InCount="5" OutCount="5" NIDsUsed="5" name_ru="Второй" name_eng="Second"/>
  <device code="1" InCount="2" OutCount="1" NIDsUsed="1" name_ru="Тип 1" name_eng="Type 1">
    <Parameter acc_type="CAN_ACCESS" rw_def="R" num="2" name_ru="Версия" type="UNSIGNED16" min_val="0" max_val="65535" decription="d" Index="8192" SubIndex="1"/>
    <input number="x"><Parameter acc_type="A" rw_def="R" num="1" name_ru="Буква" type="T" min_val="" max_val="" decription="" Index="" SubIndex=""/></input>
    <input number="03"><Parameter acc_type="B" rw_def="RW" num="1" name_ru="Третий" type="T" min_val="" max_val="" decription="" Index="" SubIndex=""/></input>
    <input number="3"><Parameter acc_type="C" rw_def="RW" num="1" name_ru="Не первый" type="T" min_val="" max_val="" decription="" Index="" SubIndex=""/></input>
    <output number="1"><Parameter acc_type="D" rw_def="W" num="1" name_ru="Выход" type="T" min_val="" max_val="" decription="" Index="" SubIndex=""/><Parameter acc_type="E" rw_def="W" num="1" name_ru="Выход 2" type="T" min_val="" max_val="" decription="" Index="" SubIndex=""/></output>
  </device>
  <device code="7" InCount="1" name_ru="Без OutCount" name_eng=""/>
  <error Ecode="0x0005" num="5" type="вне" Description_short_ru="не найти" Description_short_eng="" Description_full_ru="" Description_full_eng=""/>
  <errors>
    <!-- комментарий -->
    <anyname Ecode="0x001A" num="26" type="ПИТ" Description_short_ru="Кратко" Description_short_eng="Short" Description_full_ru="Полно" Description_full_eng="Full"/>
    <e Ecode="0x001A" num="99" type="" Description_short_ru="второй" Description_short_eng="" Description_full_ru="" Description_full_eng=""/>
  </errors>
  <errors>
    <e Ecode="0x0030" num="48" type="t" Description_short_ru="из второго" Description_short_eng="" Description_full_ru="" Description_full_eng=""/>
  </errors>
</anything>
)";

} // namespace

TEST(XmlLayer, ConversionsFailLikeThePlatform)
{
    // Integer and byte outcomes have separate flags because a text can suit one and not the other:
    // 268 fits int32_t but exceeds 255.
    struct Case {
        const char *text; // nullptr = absent attribute
        bool intOk;
        int32_t intValue;
        bool byteOk;
        uint8_t byteValue;
    };
    // Surrounding blanks are accepted, fractions are not rounded, and out-of-range numbers fail
    // instead of wrapping: -3 must not become byte 253, nor 268 byte 12.
    const Case cases[] = {
        {"12", true, 12, true, 12},       {" 7 ", true, 7, true, 7},       {"-3", true, -3, false, 0},
        {"268", true, 268, false, 0},     {"255", true, 255, true, 255},   {"abc", false, 0, false, 0},
        {"", false, 0, false, 0},         {"1.5", false, 0, false, 0},     {"99999999999", false, 0, false, 0},
        {nullptr, false, 0, false, 0},
    };
    for (const Case &c : cases) {
        // An absent attribute is a default-built value, while an empty one holds text of length
        // zero. Both refuse to become numbers, but only the absent one is null.
        const XmlValue v = c.text ? XmlValue(QString::fromUtf8(c.text)) : XmlValue();
        EXPECT_EQ(v.isNull(), c.text == nullptr);
        if (c.intOk)
            EXPECT_EQ(v.toInt32(), c.intValue) << c.text;
        else
            EXPECT_THROW(v.toInt32(), XmlConversionError) << (c.text ? c.text : "null");
        if (c.byteOk)
            EXPECT_EQ(v.toUInt8(), c.byteValue) << c.text;
        else
            EXPECT_THROW(v.toUInt8(), XmlConversionError) << (c.text ? c.text : "null");
    }
    // Caught by hand because the message text is compared too. FAIL() leaves the test if nothing
    // is thrown.
    try {
        XmlValue().toText();
        FAIL() << "null converted to text";
    } catch (const XmlConversionError &e) {
        EXPECT_EQ(e.message(), QStringLiteral("Could not convert variant of type (Null) into type (String)"));
    }
    // Wrapping a null QString still counts as having text, so this conversion must give an empty
    // string and not throw as the default-built value does.
    EXPECT_EQ(XmlValue(QString()).toText(), QString());
}

TEST(XmlLayer, DocumentWalkAndEncodings)
{
    // One document object is loaded again and again below, so each load must fully replace the one
    // before.
    XmlDocument doc;
    ASSERT_TRUE(doc.loadBytes("<?xml version=\"1.0\"?>\n<!-- top --><r a=\"\"><!-- c --><x b=\"1\"/>text<y/></r>"));
    EXPECT_EQ(doc.findTopLevel(QStringLiteral("#comment")).isNull(), false);
    EXPECT_EQ(doc.findTopLevel(QStringLiteral("r")).name(), QStringLiteral("r"));
    const XmlNode r = doc.documentElement();
    // The four children are the comment, x, the text and y, so valid indexes run from 0 to 3.
    ASSERT_EQ(r.childCount(), 4);
    EXPECT_EQ(r.child(0).name(), QStringLiteral("#comment"));
    EXPECT_EQ(r.child(1).name(), QStringLiteral("x"));
    EXPECT_EQ(r.child(2).name(), QStringLiteral("#text"));
    // An index outside the range, on either side, gives a null node, so callers can test the
    // result instead of the index.
    EXPECT_TRUE(r.child(4).isNull());
    EXPECT_TRUE(r.child(-1).isNull());
    EXPECT_TRUE(r.hasAttribute(QStringLiteral("a")));
    // The attribute a is present but empty and so not null; b belongs to the child x and is null
    // when asked of r.
    EXPECT_FALSE(r.attribute(QStringLiteral("a")).isNull());
    EXPECT_TRUE(r.attribute(QStringLiteral("b")).isNull());
    // Nodes that are not elements can be asked for attributes too and answer null.
    EXPECT_TRUE(r.child(0).attribute(QStringLiteral("a")).isNull());

    // Blank text between elements is no node; comments are.
    ASSERT_TRUE(doc.loadBytes("<r>\n  <a/>\n  <!-- c -->\n\t<b/>\n</r>\n"));
    ASSERT_EQ(doc.documentElement().childCount(), 3);
    EXPECT_EQ(doc.documentElement().child(2).name(), QStringLiteral("b"));

    // A file declared in the Cyrillic code page reads as such.
    QByteArray cp = "<?xml version=\"1.0\" encoding=\"windows-1251\"?><r n=\"";
    // In windows-1251 these four bytes spell the expected word; they are not valid UTF-8, so the
    // declared encoding has to be honoured.
    cp += QByteArray("\xC1\xEB\xEE\xEA");
    cp += "\"/>";
    ASSERT_TRUE(doc.loadBytes(cp));
    EXPECT_EQ(doc.documentElement().attribute(QStringLiteral("n")).toText(), QStringLiteral("Блок"));

    // A failed load must also drop the document loaded before it, or the windows-1251 root would
    // still be returned.
    EXPECT_FALSE(doc.loadBytes("<r><unclosed></r>"));
    EXPECT_TRUE(doc.documentElement().isNull());
    EXPECT_FALSE(doc.loadBytes(""));
    doc.close();
    EXPECT_FALSE(doc.isLoaded());
}

TEST(Catalogue, TypeLookupByIntegerCodeFirstWins)
{
    RecordingMessages messages;
    CatalogueFile file(kSmall);
    DeviceCatalogue catalogue(file.path);
    sDDFdevice d;
    // InCount 0 tells the first entry with code 12 from the second, which has 5.
    ASSERT_TRUE(catalogue.FindDeviceType(12, d));
    EXPECT_EQ(d.name_ru, QStringLiteral("Блок управления"));
    EXPECT_EQ(d.name_eng, QStringLiteral("Control unit"));
    EXPECT_EQ(d.InCount, 0);
    EXPECT_EQ(d.NIDsUsed, 1);
    // The same struct is reused, so each hit has to overwrite what the previous one left.
    ASSERT_TRUE(catalogue.FindDeviceType(1, d));
    EXPECT_EQ(d.InCount, 2);
    EXPECT_EQ(d.OutCount, 1);
    // A code the file does not hold is an ordinary answer: false, and no message.
    EXPECT_FALSE(catalogue.FindDeviceType(2, d));
    EXPECT_TRUE(messages.shown.isEmpty());
    // A matched element without an attribute the lookup reads ends the command.
    EXPECT_THROW(catalogue.FindDeviceType(7, d), XmlConversionError);

    // Every lookup sees the file as it stands now.
    QFile f(file.path);
    // Opening with WriteOnly truncates, so the new content replaces the old file completely.
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("<x><device code=\"2\" InCount=\"1\" OutCount=\"0\" NIDsUsed=\"1\" name_ru=\"new\" name_eng=\"\"/></x>");
    // Closed before the lookup, otherwise buffered bytes might not be on disk when the catalogue
    // reads the file.
    f.close();
    // Code 2 was refused above by this same catalogue object, so finding it proves that the file
    // was read again; 12 is gone for the same reason.
    ASSERT_TRUE(catalogue.FindDeviceType(2, d));
    EXPECT_EQ(d.name_ru, QStringLiteral("new"));
    EXPECT_FALSE(catalogue.FindDeviceType(12, d));
}

TEST(Catalogue, MissingAndUnreadableFiles)
{
    struct Case {
        const char *name;
        // Separates a file that was never created from one that exists with no bytes; the two give
        // different messages.
        bool present;
        QByteArray content;
        const char *message;
        XmlLoadError error; // the document's own account (none when there is no file): a limit hit is TooLarge
    };
    // Hostile files are refused by the document's limits before they become a document.
    const Case cases[] = {
        {"missing", false, {}, "Не найден файл описания аппаратуры", XmlLoadError::None},
        {"malformed", true, "<devices><device code=\"1\"></devices>", "Ошибка чтения файла описания аппаратуры", XmlLoadError::Malformed},
        {"empty", true, "", "Ошибка чтения файла описания аппаратуры", XmlLoadError::Malformed},
        {"nested 100000 deep", true, "<devices>" + QByteArray("<device>").repeated(100000) + QByteArray("</device>").repeated(100000) + "</devices>",
         "Ошибка чтения файла описания аппаратуры", XmlLoadError::TooLarge},
        {"200000 devices", true, "<devices>" + QByteArray("<device code=\"1\"/>").repeated(200000) + "</devices>",
         "Ошибка чтения файла описания аппаратуры", XmlLoadError::TooLarge},
        {"6 MB", true, "<devices><!--" + QByteArray(6 * 1024 * 1024, 'x') + "--></devices>", "Ошибка чтения файла описания аппаратуры",
         XmlLoadError::TooLarge},
    };
    // The three oversized rows are large in different ways: 100000 nested levels, 200000 siblings,
    // and one comment of 6 * 1024 * 1024 = 6291456 bytes.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Recorder, directory and catalogue are new for each case, so the message count starts
        // from zero.
        RecordingMessages messages;
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("kestrin_devs.xml"));
        if (c.present) {
            ASSERT_TRUE(writeFileBytes(path, c.content));
        }
        DeviceCatalogue catalogue(path);
        sDDFdevice d;
        sDDFError e;
        EXPECT_FALSE(catalogue.FindDeviceType(1, d));
        EXPECT_FALSE(catalogue.FindFaultText(QStringLiteral("0x001A"), e));
        // The user sees one wording for malformed and oversized files alike; only the document's
        // error code tells them apart.
        EXPECT_EQ(catalogue.document().error(), c.error) << catalogue.document().errorText().toStdString();
        // One message for each of the two lookups: the second tries the file again and reports
        // again.
        ASSERT_EQ(messages.shown.size(), 2);
        for (const Message &m : messages.shown) {
            EXPECT_EQ(m.caption, QStringLiteral("Error"));
            EXPECT_EQ(m.icon, MsgIcon::Error);
            EXPECT_EQ(m.text, QString::fromUtf8(c.message));
        }
        EXPECT_FALSE(catalogue.document().isLoaded());
    }
}

TEST(Catalogue, FaultTextsOnlyInsideErrorsAndExact)
{
    RecordingMessages messages;
    CatalogueFile file(kSmall);
    DeviceCatalogue catalogue(file.path);
    sDDFError e;
    ASSERT_TRUE(catalogue.FindFaultText(QStringLiteral("0x001A"), e));
    // Two entries carry 0x001A, with num 26 and 99; the first one wins.
    EXPECT_EQ(e.num, 26);
    EXPECT_EQ(e.type, QStringLiteral("ПИТ"));
    EXPECT_EQ(e.Description_short_ru, QStringLiteral("Кратко"));
    EXPECT_EQ(e.Description_full_eng, QStringLiteral("Full"));
    // This code stands in the second errors element, so the search must not stop after the first
    // group.
    ASSERT_TRUE(catalogue.FindFaultText(QStringLiteral("0x0030"), e));
    EXPECT_EQ(e.num, 48);
    // Codes are compared as text, so the lower-case form misses although both spellings mean 26.
    EXPECT_FALSE(catalogue.FindFaultText(QStringLiteral("0x001a"), e));
    EXPECT_FALSE(catalogue.FindFaultText(QStringLiteral("0x0005"), e));
    EXPECT_TRUE(messages.shown.isEmpty());
}

TEST(Catalogue, BlockAndSignalListings)
{
    RecordingMessages messages;
    CatalogueFile file(kSmall);
    DeviceCatalogue catalogue(file.path);
    auto model = std::make_unique<MainModel>();
    // Address 3 lives at index 2; the status table entry set below uses the same index.
    sNode &b = model->nodes[2];
    b.typeCode = 1;
    b.canAddress = 3;
    b.occupied = 1;
    b.busType = 12;
    b.name = QStringLiteral("Мой блок");
    // Slots count from 0 and the catalogue's signal numbers from 1, so slot 2 is number 3.
    b.inputs[2].name = QStringLiteral("Вход 3");
    b.outputs[0].name = QStringLiteral("Выход 1");
    model->statusTables[3][2] = 2;

    // Four fixed rows plus the single Parameter directly under device 1. Those nested in its input
    // and output elements belong to signals and are not counted.
    ASSERT_EQ(ListBlockParameters(catalogue, *model, 1, 3, false), 5);
    EXPECT_EQ(model->paramRowCount, 5);
    // A reference, so the checks below see the rows of whichever listing ran last.
    const auto &r = model->paramRows;
    EXPECT_EQ(r[0].name, QStringLiteral("Имя блока"));
    EXPECT_EQ(r[0].value, QStringLiteral("Мой блок"));
    EXPECT_EQ(r[0].access, QStringLiteral("RW"));
    EXPECT_EQ(r[0].valueType, QStringLiteral("STRING"));
    EXPECT_EQ(r[1].value, QStringLiteral("003"));
    EXPECT_EQ(r[1].valueType, QStringLiteral("NIDLIST"));
    EXPECT_EQ(r[2].value, QStringLiteral("Тип 1"));
    EXPECT_EQ(r[3].value, QStringLiteral("Подключен"));
    // The c is a Latin letter inside a Cyrillic word, written separately because the two look
    // alike but do not compare equal.
    EXPECT_EQ(r[3].description, QString::fromUtf8("Стату") + QLatin1Char('c') + QStringLiteral(" соединения по CAN шине"));
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(r[i].accType, QStringLiteral("STATIC"));
    EXPECT_EQ(r[4].accType, QStringLiteral("CAN_ACCESS"));
    // Index stays the text found in the file; it is not turned into a number.
    EXPECT_EQ(r[4].objectIndex, QStringLiteral("8192"));
    EXPECT_EQ(r[4].description, QStringLiteral("d"));

    // A conflicting block: by its configured type it reads as not linked; by its bus type
    // the name is the bus type's.
    b.typeConflict = 1;
    // Only the conflict flag has changed. The status table still holds 2, yet row 3 now reads as
    // not linked.
    ASSERT_EQ(ListBlockParameters(catalogue, *model, 1, 3, false), 5);
    EXPECT_EQ(r[3].value, QStringLiteral("Отключен"));
    // Type 12 also has one Parameter, hence 4 + 1 rows. The block's own name gives way to the
    // catalogue's name for that type.
    ASSERT_EQ(ListBlockParameters(catalogue, *model, 12, 3, true), 5);
    EXPECT_EQ(r[0].value, QStringLiteral("Блок управления"));
    EXPECT_EQ(r[3].value, QStringLiteral("Подключен"));
    EXPECT_EQ(r[4].accType, QStringLiteral("CU_INT_SET"));

    // A type the catalogue lacks: the fixed rows alone.
    ASSERT_EQ(ListBlockParameters(catalogue, *model, 0x2B, 3, true), 4);
    EXPECT_EQ(r[0].value, QStringLiteral("Неопределеный (0x2B)"));
    EXPECT_EQ(r[2].value, QStringLiteral("Неопределенный (0x2B)"));

    // Signals: "03" matches slot 2, a letter never matches, the first match wins.
    ASSERT_EQ(ListSignalParameters(catalogue, *model, 3, false, false, 2), 2);
    // Two rows: the name row, then the one Parameter of the matching input. The last block listing
    // asked for an absent type, so the signal listing has to find device 1 in the document itself.
    EXPECT_EQ(r[0].name, QStringLiteral("Имя сигнала"));
    EXPECT_EQ(r[0].value, QStringLiteral("Вход 3"));
    // "03" converts to 3, which is slot 2 + 1; the later input numbered "3", with access type C,
    // is passed over.
    EXPECT_EQ(r[1].accType, QStringLiteral("B"));
    // Device 1 has no input number 1, so the name row stands alone.
    EXPECT_EQ(ListSignalParameters(catalogue, *model, 3, false, false, 0), 1);
    // Output 1 has two Parameters, and both follow the name row in file order.
    ASSERT_EQ(ListSignalParameters(catalogue, *model, 3, false, true, 0), 3);
    EXPECT_EQ(r[0].value, QStringLiteral("Выход 1"));
    EXPECT_EQ(r[2].name, QStringLiteral("Выход 2"));
    EXPECT_TRUE(messages.shown.isEmpty());

    // Listings read what the last lookup left; with nothing loaded they report and list none.
    catalogue.close();
    // The file is still on disk, but a signal listing does not reload it. Even the name row is
    // left out, and the stored count is reset so that the three earlier rows no longer count.
    EXPECT_EQ(ListSignalParameters(catalogue, *model, 3, false, false, 2), 0);
    EXPECT_EQ(model->paramRowCount, 0);
    ASSERT_EQ(messages.texts(), QStringList{QStringLiteral("Ошибка чтения файла описания аппаратуры")});
}

TEST(Catalogue, ListingKeepsToTheGridsRows)
{
    QByteArray xml = "<d><device code=\"5\" InCount=\"0\" OutCount=\"0\" NIDsUsed=\"1\" name_ru=\"n\" name_eng=\"e\">";
    // 60 parameters and the 4 fixed rows would make 64, more than the grid takes, so the listing
    // has to stop at kParamRows.
    for (int i = 0; i < 60; ++i)
        xml += "<Parameter acc_type=\"LIST\" rw_def=\"R\" num=\"1\" name_ru=\"p\" type=\"T\" min_val=\"\" max_val=\"\" "
               "decription=\"\" Index=\"\" SubIndex=\"\"/>";
    xml += "</device></d>";
    CatalogueFile file(xml);
    DeviceCatalogue catalogue(file.path);
    auto model = std::make_unique<MainModel>();
    model->nodes[0].occupied = 1;
    EXPECT_EQ(ListBlockParameters(catalogue, *model, 5, 1, false), kParamRows);
}

TEST(Catalogue, TestCatalogueCoversTheBuiltInTypes)
{
    RecordingMessages messages;
    DeviceCatalogue catalogue(tarmin::test::dataPath(QStringLiteral("catalogue/kestrin_devs.xml")));
    sDDFdevice d;
    int found = 0;
    // The counter is an int because a uint8_t would wrap from 255 to 0 and the loop would never
    // end.
    for (int code = 0; code < 256; ++code)
        found += catalogue.FindDeviceType(uint8_t(code), d) ? 1 : 0;
    // Counts codes, not elements, so a repeated code would not raise it. Adding or removing a type
    // in the data file means changing this number.
    EXPECT_EQ(found, 53);
    // Looked up again because the loop left the struct holding its last hit.
    ASSERT_TRUE(catalogue.FindDeviceType(12, d));
    EXPECT_EQ(d.name_ru, QStringLiteral("Блок управления ТЛМ"));
    sDDFError e;
    EXPECT_TRUE(catalogue.FindFaultText(QStringLiteral("0x001A"), e));
    // The 256 - 53 = 203 misses in the loop must all have been silent.
    EXPECT_TRUE(messages.shown.isEmpty());
}
