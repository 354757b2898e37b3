// The report's lists and field values over hand-built block models: which signals are listed,
// in which order, and the register and bit each one gets from its place in its list.
#include "app/report/configreport.h"
#include "modelbuilder.h"
#include "report/model/options.h"
#include "report/model/reportinit.h"
#include "support/files.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace tarmin;
using namespace tarmin::test;
using report::TqnvDataSet;

namespace {

// Tests describe blocks as tables, hand them to collect and read the data sets back through value
// and row, or count records with recordsSeen. A signal in a table is {slot, kind, order, name},
// and its printed connection number is slot + 1.
class ReportData : public ::testing::Test {
protected:
    // GoogleTest runs this once, before the first fixture of the suite and its data member are
    // built.
    static void SetUpTestSuite() { report::InitReportObject(); }

    void collect(const std::vector<BlockSpec> &blocks)
    {
        nodes = makeNodes(blocks);
        data.nodes = nodes.get();
        data.CollectLists();
        data.SetRecordCounts();
    }

    // The data set moved to record `r` the way a data band moves it.
    static void seek(TqnvDataSet *ds, int r)
    {
        // The end is pushed out to r + 1 so that the walk can reach a record past the list. With
        // one record and r = 1 it goes from 1 to 2, First and one Next lead to record 1, and the
        // old end is put back, which leaves the set past its end.
        const int end = ds->RangeEndCount();
        ds->SetRangeEndCount(std::max(end, r + 1));
        ds->First();
        for (int i = 0; i < r; ++i)
            ds->Next();
        ds->SetRangeEndCount(end);
    }

    static QVariant value(TqnvDataSet *ds, int r, const char *field)
    {
        seek(ds, r);
        return ds->GetValue(QString::fromUtf8(field));
    }

    // Name, block, connection, register and bit of record r, as the report prints them.
    static QStringList row(TqnvDataSet *ds, const char *nameField, int r)
    {
        QStringList out;
        for (const char *f : {nameField, "UnitName", "ConnectionNum", "Register", "BiyNum"})
            out << value(ds, r, f).toString();
        return out;
    }

    // Runs the data set as a data band does: First, then Next until its end.
    static int recordsSeen(TqnvDataSet *ds)
    {
        // The limit of 1000 ends the loop even if Eof never turns true, so such a set gives a
        // wrong count and not a hung test.
        int n = 0;
        for (ds->First(); !ds->Eof() && n < 1000; ds->Next())
            ++n;
        return n;
    }

    // data keeps a plain pointer to this array. Members are destroyed in reverse order, so
    // declaring nodes first keeps the array alive until data is gone.
    std::unique_ptr<NodeArray> nodes;
    ConfigReportData data;
};

TEST_F(ReportData, FirstSignalOfEachOrderNumberInRecordThenSlotOrder)
{
    // Order 3 occurs three times: in slots 4 and 2 of record 0 and slot 0 of record 1. Slot 2 of
    // record 0 wins although the table names slot 4 first, and it prints connection 3. Input
    // orders 200 and 255 are dropped, while output orders 0 and 199 are kept. Gaps in the orders
    // leave none in the bits: orders 1 and 3 get bits 00 and 01.
    collect({
        {0, 1, "Б1", {{4, 2, 3, "поздний слот"}, {6, 2, 1, "один"}, {2, 2, 3, "первый слот"}}},
        {1, 2, "Б2", {{0, 2, 3, "вторая запись"}, {1, 2, 200, "вне порядка"}, {2, 2, 255, "вне порядка"}}},
        {2, 3, "Б3", {{0, 3, 7, "вход"}}, {{19, 4, 0, "выход нулевой"}, {0, 4, 199, "выход последний"}}},
    });
    ASSERT_EQ(data.fosCount, 2);
    EXPECT_EQ(row(data.qnvUserDataSet1(), "FosName", 0), (QStringList{"один", "Б1", "7", "0592", "00"}));
    EXPECT_EQ(row(data.qnvUserDataSet1(), "FosName", 1), (QStringList{"первый слот", "Б1", "3", "0592", "01"}));
    ASSERT_EQ(data.dinCount, 1);
    EXPECT_EQ(row(data.qnvUserDataSet2(), "DinName", 0), (QStringList{"вход", "Б3", "1", "0608", "00"}));
    ASSERT_EQ(data.outCount, 2);
    EXPECT_EQ(row(data.qnvUserDataSet3(), "OutName", 0), (QStringList{"выход нулевой", "Б3", "20", "0624", "00"}));
    EXPECT_EQ(row(data.qnvUserDataSet3(), "OutName", 1), (QStringList{"выход последний", "Б3", "1", "0624", "01"}));
    // The connection number is a number, the register and bit are texts.
    EXPECT_EQ(value(data.qnvUserDataSet3(), 0, "ConnectionNum").typeId(), QMetaType::Int);
    EXPECT_EQ(value(data.qnvUserDataSet3(), 0, "Register").typeId(), QMetaType::QString);
}

TEST_F(ReportData, RegisterAndBitFollowThePlaceInTheList)
{
    std::vector<SlotSpec> din;
    for (int i = 0; i < 8; ++i)
        din.push_back({i, 3, 10 + i, QStringLiteral("d%1").arg(i)});
    std::vector<SlotSpec> din2;
    for (int i = 0; i < 8; ++i)
        din2.push_back({i, 3, 18 + i, QStringLiteral("d%1").arg(8 + i)});
    collect({
        {0, 1, "Б1", {{0, 2, 9, "c"}, {1, 2, 3, "a"}, {2, 2, 5, "b"}}},
        {1, 2, "Б2", din},
        {2, 3, "Б3", din2},
        {3, 4, "Б4", {{0, 3, 99, "семнадцатый"}}},
    });
    // Place p in a list gives register base + p / 16 and bit p % 16. Place 15 of the discrete
    // inputs is 0608 bit 15, and place 16 is 608 + 1 = 0609 bit 00. The ВОД inputs stand by order
    // 3, 5, 9, so a, b, c, whatever their slots.
    const struct {
        TqnvDataSet *ds;
        const char *field;
        int r;
        QStringList expected;
    } cases[] = {
        {data.qnvUserDataSet1(), "FosName", 0, {"a", "Б1", "2", "0592", "00"}},
        {data.qnvUserDataSet1(), "FosName", 1, {"b", "Б1", "3", "0592", "01"}},
        {data.qnvUserDataSet1(), "FosName", 2, {"c", "Б1", "1", "0592", "02"}},
        {data.qnvUserDataSet2(), "DinName", 15, {"d15", "Б3", "8", "0608", "15"}},
        {data.qnvUserDataSet2(), "DinName", 16, {"семнадцатый", "Б4", "1", "0609", "00"}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.expected.join(u' ').toStdString());
        EXPECT_EQ(row(c.ds, c.field, c.r), c.expected);
    }
    EXPECT_EQ(data.dinCount, 17);
}

TEST_F(ReportData, BlocksInAddressOrderAndTheControlUnitRenamed)
{
    // Records 125 and 126 carry signals with ordinary kinds and orders, yet the three signal lists
    // stay empty, while the blocks themselves are listed. The lower-case name in record 0 is
    // printed as it stands; the record at address 127 comes out under the Russian name.
    collect({
        {4, 5, "Пятый", {}},
        {0, 1, "control unit", {}},
        {125, 126, "Б126", {{0, 2, 1, "не в списке"}}, {{0, 4, 1, "не в списке"}}},
        {126, 127, "Control Unit", {{0, 3, 1, "не в списке"}}},
    });
    EXPECT_EQ(data.fosCount, 0);
    EXPECT_EQ(data.dinCount, 0);
    EXPECT_EQ(data.outCount, 0);
    ASSERT_EQ(data.blockCount, 4);
    const QStringList expected[] = {{"control unit", "1"}, {"Пятый", "5"}, {"Б126", "126"}, {"Блок управления ТЛМ", "127"}};
    for (int r = 0; r < 4; ++r)
        EXPECT_EQ((QStringList{value(data.qnvUserDataSet4(), r, "UnitName").toString(),
                               value(data.qnvUserDataSet4(), r, "NID").toString()}),
                  expected[r]);
}

TEST_F(ReportData, FieldsPastTheEndAndUnknownNames)
{
    collect({{0, 1, "Б1", {{0, 2, 1, "a"}}}});
    data.headerTexts = {"№ заказа: 17", "Зав.№: 42", "Клиент: X", "Объект: Y"};
    // Past the end the signal lists give empty texts, the block list nothing at all.
    EXPECT_EQ(value(data.qnvUserDataSet1(), 1, "FosName"), QVariant(QString()));
    // Inside the list this field is an integer; past the end it is an empty text like the others.
    EXPECT_EQ(value(data.qnvUserDataSet1(), 1, "ConnectionNum"), QVariant(QString()));
    EXPECT_TRUE(report::IsNullValue(value(data.qnvUserDataSet4(), 1, "UnitName")));
    // Field names are matched exactly.
    EXPECT_TRUE(report::IsNullValue(value(data.qnvUserDataSet1(), 0, "fosname")));
    EXPECT_TRUE(report::IsNullValue(value(data.qnvUserDataSet1(), 0, "DinName")));
    EXPECT_TRUE(report::IsNullValue(value(data.qnvUserDataSet5(), 0, "Serial")));
    // The header texts, whatever the record.
    for (int r : {0, 7}) {
        EXPECT_EQ(value(data.qnvUserDataSet5(), r, "OrderNumber").toString(), "№ заказа: 17");
        EXPECT_EQ(value(data.qnvUserDataSet5(), r, "SerialNumber").toString(), "Зав.№: 42");
        EXPECT_EQ(value(data.qnvUserDataSet5(), r, "Client").toString(), "Клиент: X");
        EXPECT_EQ(value(data.qnvUserDataSet5(), r, "Object").toString(), "Объект: Y");
    }
}

TEST_F(ReportData, EachDataSetRunsToItsListEnd)
{
    collect({{0, 1, "Б1", {{0, 2, 1, "a"}, {1, 2, 2, "b"}}, {{0, 4, 1, "o"}}}});
    EXPECT_EQ(recordsSeen(data.qnvUserDataSet1()), 2);
    EXPECT_EQ(recordsSeen(data.qnvUserDataSet2()), 0);
    EXPECT_EQ(recordsSeen(data.qnvUserDataSet3()), 1);
    EXPECT_EQ(recordsSeen(data.qnvUserDataSet4()), 1);
    EXPECT_EQ(recordsSeen(data.qnvUserDataSet5()), 1);
    QStringList fields;
    data.qnvUserDataSet1()->GetFieldList(fields);
    EXPECT_EQ(fields, (QStringList{"FosName", "UnitName", "ConnectionNum", "Register", "BiyNum"}));
    EXPECT_EQ(data.qnvUserDataSet4()->UserName(), "qnvUserDataSet4");
}

TEST_F(ReportData, ASecondCollectionListsTheCurrentRecordsAgain)
{
    collect({{0, 1, "Б1", {{0, 2, 1, "a"}, {1, 3, 1, "b"}}, {{0, 4, 1, "o"}}}});
    // The counts must start again from zero: if this pass added to the first one, each would be 2.
    data.CollectLists();
    EXPECT_EQ(data.fosCount, 1);
    EXPECT_EQ(data.dinCount, 1);
    EXPECT_EQ(data.outCount, 1);
    EXPECT_EQ(data.blockCount, 1);
    (*nodes)[0].inputs[0].name = QStringLiteral("переименован");
    (*nodes)[0].inputs[2].recordKind = 2;
    (*nodes)[0].inputs[2].orderNumber = 0;
    // The added input has order 0, so it comes ahead of the renamed one with order 1, which moves
    // to record 1. SetRecordCounts is not called again, as seek widens the range itself.
    data.CollectLists();
    EXPECT_EQ(data.fosCount, 2);
    EXPECT_EQ(value(data.qnvUserDataSet1(), 1, "FosName").toString(), "переименован");
}

// Free records that still carry signals, an address that names no record, names that look
// like expressions: nothing is read outside the records, and names stay as they are.
TEST_F(ReportData, DamagedModelsStayInsideTheRecords)
{
    const QString longName(300, QChar(u'Ж'));
    // Address 0 marks a free record, so the signals of records 0 and 126 are skipped. Address 200
    // keeps record 3 out of the block list but not its signals: the input in slot 7 is listed with
    // connection 8.
    collect({
        {0, 0, "свободная", {{0, 2, 1, "из свободной"}}, {{0, 4, 1, "из свободной"}}},
        {3, 200, "[Page#]", {{7, 2, 2, "[qnvUserDataSet1.\"FosName\"]"}}, {{19, 4, 2, longName}}},
        {126, 0, "свободная", {{0, 3, 1, "из свободной"}}},
    });
    ASSERT_EQ(data.fosCount, 1);
    EXPECT_EQ(row(data.qnvUserDataSet1(), "FosName", 0),
              (QStringList{"[qnvUserDataSet1.\"FosName\"]", "[Page#]", "8", "0592", "00"}));
    // The entry holds the index in the array; address - 1 would give 199, which is no record.
    EXPECT_EQ(data.fosList[0].record, 3);
    EXPECT_EQ(data.dinCount, 0);
    ASSERT_EQ(data.outCount, 1);
    EXPECT_EQ(value(data.qnvUserDataSet3(), 0, "OutName").toString(), longName);
    EXPECT_EQ(data.blockCount, 0); // 200 is no CAN address
    // Without any nodes set, collecting finds nothing and a field still reads as an empty text.
    ConfigReportData empty;
    empty.CollectLists();
    EXPECT_EQ(empty.fosCount + empty.blockCount, 0);
    EXPECT_EQ(empty.qnvUserDataSet1()->GetValue("FosName"), QVariant(QString()));
}

// The report window's report takes the page file cache settings the program keeps beside it;
// a value that is missing or wrong keeps the engine's own.
TEST(ReportEngineSettings, ComeFromTheProgramsSettingsFile)
{
    // The value yes counts as wrong and leaves the cache off. Sizes 0 and -3 are refused and leave
    // 10, the same value as when the section is absent.
    const struct {
        const char *text;
        bool useFileCache;
        int maxMemSize;
        const char *tempDir;
    } cases[] = {
        {"[EngineOptions]\r\nUseFileCache=1\r\nMaxMemSize=20\r\nTempDir=/var/tmp/pages\r\n", true, 20, "/var/tmp/pages"},
        {"[EngineOptions]\r\nUseFileCache=yes\r\nMaxMemSize=0\r\n", false, 10, ""},
        {"[EngineOptions]\r\nMaxMemSize=-3\r\nTempDir=\r\n", false, 10, ""},
        {"[MainParams]\r\nDevFilesPath=E:\\\r\n", false, 10, ""},
    };
    QTemporaryDir dir;
    const QByteArray oldProgram = qgetenv("TARMIN_PROGRAM_DIR");
    qputenv("TARMIN_PROGRAM_DIR", dir.path().toLocal8Bit());
    for (const auto &c : cases) {
        ASSERT_TRUE(writeFileBytes(dir.filePath("config.dat"), c.text));
        // A new report for each row, made after its file is written, so that no value carries over
        // from the row before.
        ConfigReport report;
        const report::TqnvEngineOptions &options = *report.qnvReport2.EngineOptions();
        EXPECT_EQ(options.UseFileCache, c.useFileCache) << c.text;
        EXPECT_EQ(options.MaxMemSize, c.maxMemSize) << c.text;
        EXPECT_EQ(options.TempDir, QString::fromUtf8(c.tempDir)) << c.text;
    }
    qputenv("TARMIN_PROGRAM_DIR", oldProgram);
}

} // namespace
