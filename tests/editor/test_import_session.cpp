// The design-system import as a whole: header texts, allocation, sorting and regrouping, the
// logic blocks, both images, failures that change nothing, and the commit into the main
// window's model.
#include "app/core/mainmodel.h"
#include "editor/canallocation.h"
#include "editor/logicimage.h"
#include "import_support.h"

#include <QRegularExpression>

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

using namespace tarmin;
using namespace tarmin::test;

namespace {

std::unique_ptr<ImportSession> importFixture(const QString &relative)
{
    auto s = std::make_unique<ImportSession>();
    EXPECT_TRUE(s->run(dataPath(relative))) << s->errorText().toStdString();
    return s;
}

std::unique_ptr<ImportSession> importText(const QString &xml)
{
    auto s = std::make_unique<ImportSession>();
    EXPECT_TRUE(s->runBytes(xml.toUtf8())) << s->errorText().toStdString();
    return s;
}

// A main window's model holding an earlier configuration, to see what an import touches.
std::unique_ptr<MainModel> modelWithEarlierConfiguration()
{
    auto m = std::make_unique<MainModel>();
    m->nodes[4].typeCode = 3;
    m->nodes[4].name = QStringLiteral("прежний");
    m->configImage.fill(0x5A);
    m->configLength = 1234;
    m->logicImage.fill(0xAB);
    m->logicLength = 5000;
    m->importDataFlag = 1;
    m->logicBlockCount = 3;
    m->logicBlocks[0].ID = QStringLiteral("OLD");
    m->listing = QStringList{QStringLiteral("NODE,4,прежний")};
    m->headerTexts = {QStringLiteral("№ заказа: 1"), QString(), QString(), QString()};
    return m;
}

void expectUnchanged(const MainModel &m)
{
    EXPECT_EQ(m.nodes[4].name, QStringLiteral("прежний"));
    EXPECT_EQ(m.configLength, 1234);
    EXPECT_EQ(std::count(m.configImage.begin(), m.configImage.end(), 0x5A), kConfigImageSize);
    EXPECT_EQ(m.logicLength, 5000);
    EXPECT_EQ(std::count(m.logicImage.begin(), m.logicImage.end(), 0xAB), kLogicImageSize);
    EXPECT_EQ(m.importDataFlag, 1);
    EXPECT_EQ(m.logicBlockCount, 3);
    EXPECT_EQ(m.logicBlocks[0].ID, QStringLiteral("OLD"));
    EXPECT_EQ(m.listing, QStringList{QStringLiteral("NODE,4,прежний")});
    EXPECT_EQ(m.headerTexts[0], QStringLiteral("№ заказа: 1"));
}

} // namespace

TEST(ImportSession, WorkedExampleGivesTheReferenceListingAndAnImageThatDecodesBack)
{
    const auto s = importFixture("import/worked_example.xml");
    ASSERT_TRUE(s->imageBuilt());
    ASSERT_EQ(s->listing().size(), 10);
    EXPECT_EQ(s->listing().first(), QStringLiteral("NODE,36,Блок выходов"));
    EXPECT_EQ(s->listing().mid(1), workedExampleProgram());
    EXPECT_EQ(s->logicOutputs(), QStringList{QStringLiteral("OUT_T1")});
    EXPECT_EQ(s->logicLength(), 1282u);
    EXPECT_EQ(s->importDataFlag(), 1);

    const sNode &b = s->nodes()[36];
    EXPECT_EQ(b.typeCode, 22);
    EXPECT_EQ(b.canAddress, 37);
    EXPECT_EQ(b.orderNumber, 1);
    EXPECT_EQ(b.inputs[0].identifier, QStringLiteral("DIN_A"));
    EXPECT_EQ(b.inputs[1].recordKind, 3);
    EXPECT_EQ(b.outputs[0].identifier, QStringLiteral("OUT_T1"));
    EXPECT_EQ(s->records().canMap[kCanMapFixedCount], 1);
    EXPECT_EQ(s->records().canMap[kCanMapChangeableCount], 0);
    EXPECT_EQ(s->grids().addresses.cells(1, 0, 4),
              (QStringList{"37", "22", "Блок выходов", "Фиксированный", "1"}));
    EXPECT_EQ(s->grids().addresses.rowCount(), 2);
    expectDecodesTo(s->configImage(), s->nodes());

    // The logic blocks in the order of the ranges.
    const EditorRecords &r = s->records();
    ASSERT_EQ(r.logicBlockCount, 4);
    EXPECT_EQ(r.logicBlocks[0].ID, QStringLiteral("DIN_A"));
    EXPECT_EQ(r.logicBlocks[2].ID, QStringLiteral("O1"));
    EXPECT_EQ(r.logicBlocks[2].InputList, QStringLiteral("DIN_A,DIN_B"));
    EXPECT_EQ(r.logicBlocks[3].Number, 2);
}

TEST(ImportSession, HeaderTextsAndLabels)
{
    const auto s = importFixture("import/worked_example.xml");
    // Present, present but empty, absent.
    EXPECT_EQ(s->headerTexts()[0], QStringLiteral("№ заказа: 7"));
    EXPECT_EQ(s->headerTexts()[1], QStringLiteral("Зав.№: "));
    EXPECT_EQ(s->headerTexts()[2], QString());
    EXPECT_EQ(s->headerTexts()[3], QStringLiteral("Объект: Подстанция 110 кВ Северная"));
    EXPECT_EQ(s->labelCaptions()[0], QStringLiteral("Клиент:Нет данных"));
    EXPECT_EQ(s->labelCaptions()[3], QStringLiteral("№ заказа: 7"));

    // The client's label is cut to 40 characters and the facility's to 50; the texts are not,
    // and neither is a long serial number.
    const QString client = QString(37, u'к');   // "Клиент: " + 37 = 45 characters
    const QString facility = QString(60, u'о');
    const QString serial = QString(70, u'7');
    const auto t = importText(QStringLiteral("<Project client=\"%1\" facility=\"%2\" serial=\"%3\"/>").arg(client, facility, serial));
    EXPECT_EQ(t->headerTexts()[2].size(), 45);
    EXPECT_EQ(t->labelCaptions()[0], t->headerTexts()[2].left(40));
    EXPECT_EQ(t->labelCaptions()[1].size(), 50);
    EXPECT_EQ(t->headerTexts()[3].size(), 8 + 60);
    EXPECT_EQ(t->labelCaptions()[2], QStringLiteral("Зав.№: ") + serial);
    EXPECT_EQ(t->labelCaptions()[3], QStringLiteral("№ заказа:Нет данных"));
    EXPECT_EQ(t->headerTexts()[0], QString());
}

TEST(ImportSession, ChangeableBlocksAreSortedAndSignalsRegrouped)
{
    // Declared in windows-1251; a comment among the children of "Project" keeps its position.
    const auto s = importFixture("import/changeable_cp1251.xml");
    EXPECT_EQ(s->headerTexts()[2], QStringLiteral("Клиент: ООО Энергосервис"));
    EXPECT_TRUE(s->warnings().isEmpty()) << s->warningText().toStdString();

    // Fixed: ВОД-Б1 at 1 (low range), ШУ-1 at 37. Changeable from 41 by class, then group number.
    const NodeArray &n = s->nodes();
    const struct {
        const char *name;
        int address;
        int order;
    } expected[] = {{"ВОД-Б1", 1, 1}, {"ШУ-1", 37, 2}, {"ВОД-4", 41, 3}, {"ВОД-3", 42, 4},
                    {"ВОД-5", 43, 5}, {"БДВ", 44, 6},  {"Реле-2", 47, 7}, {"ДВ-1", 48, 8}};
    for (const auto &e : expected) {
        SCOPED_TRACE(e.name);
        const int j = recordNamed(n, QString::fromUtf8(e.name));
        EXPECT_EQ(j + 1, e.address);
        if (j >= 0) {
            EXPECT_EQ(n[size_t(j)].orderNumber, e.order);
        }
    }
    EXPECT_EQ(s->records().canMap[kCanMapFixedCount], 2);
    EXPECT_EQ(s->records().canMap[kCanMapChangeableCount], 6);
    EXPECT_EQ(column(s->grids().modules, 2),
              (QStringList{"ВОД-Б1", "ШУ-1", "ВОД-4", "ВОД-3", "ВОД-5", "БДВ", "Реле-2", "ДВ-1"}));

    // Signals regrouped by the numbers in their descriptions; numbered groups first.
    EXPECT_EQ(column(s->grids().vodInputs, 4),
              (QStringList{"ВОД - 1.Яч. №1", "ВОД - 2.Яч. №2", "ВОД - 3.Яч. №1", "Без ячейки"}));
    EXPECT_EQ(column(s->grids().vodInputs, 0), (QStringList{"1", "2", "3", "4"}));
    EXPECT_EQ(column(s->grids().dinInputs, 4),
              (QStringList{"МТЗ - 1.Секция 2", "МТЗ - 2.Секция 1", "ЗМН - 1.Секция 1", "МТЗ - 0.Резерв", "Прочее"}));
    EXPECT_EQ(column(s->grids().outputs, 4), (QStringList{"Отключение - 1.Q3", "Отключение - 3.Q1", "Запрет АПВ - 2.Q4",
                                                          "Запрет АВР - 1.Q2", "Сигнализация"}));
    // The grids show the signals at their blocks' new addresses; an output numbered 22 is slot 2.
    EXPECT_EQ(s->grids().outputs.cells(1, 1, 5),
              (QStringList{"47", "Реле-2", "2", "Отключение - 1.Q3", "OUT_T4"}));
    const sNode &rele = n[46];
    EXPECT_EQ(rele.outputs[1].identifier, QStringLiteral("OUT_T4"));
    EXPECT_EQ(rele.outputs[1].orderNumber, 1);
    // The signal of an unknown kind is not taken.
    EXPECT_EQ(n[36].outputs[2].recordKind, 0);

    // Logic of a fixed block and of a changeable one; the type-2 and type-76 blocks always get a
    // program.
    QStringList nodeLines;
    for (const QString &line : s->listing())
        if (line.startsWith(QLatin1String("NODE,")))
            nodeLines << line;
    EXPECT_EQ(nodeLines, (QStringList{"NODE,36,ШУ-1", "NODE,42,ВОД-5", "NODE,43,БДВ", "NODE,46,Реле-2"}));
    const qsizetype rele0 = s->listing().indexOf(QStringLiteral("NODE,46,Реле-2"));
    ASSERT_GE(rele0, 0);
    // ВОД-3, a changeable block, now at 42: its input operand 2 x 41 + 0 with the changeable mark.
    EXPECT_EQ(s->listing()[rele0 + 2], QStringLiteral("AND FOS_3,0x8052,32850"));
    expectDecodesTo(s->configImage(), s->nodes());
}

TEST(ImportSession, AllocationCasesFromTheTable)
{
    const QStringList lines = QString::fromUtf8(readFixture("import/allocation_cases.txt")).split(u'\n');
    int cases = 0;
    for (const QString &line : lines) {
        if (line.trimmed().isEmpty() || line.startsWith(u'#'))
            continue;
        const QStringList f = line.split(u'|');
        ASSERT_EQ(f.size(), 4) << line.toStdString();
        const QString name = f[0].trimmed();
        SCOPED_TRACE(name.toStdString());
        const QStringList types = f[1].split(u' ', Qt::SkipEmptyParts);
        const QStringList addresses = f[2].split(u' ', Qt::SkipEmptyParts);
        const QStringList counts = f[3].split(u' ', Qt::SkipEmptyParts);
        ASSERT_EQ(types.size(), addresses.size());
        ++cases;

        // The allocation alone: the map's counts include the devices without an address.
        CanMap map{};
        CanCounters counters;
        for (int p = 0; p < types.size(); ++p)
            allocateCanAddress(map, counters, p, types[p].toInt());
        EXPECT_EQ(map[kCanMapFixedCount], counts[0].toInt());
        EXPECT_EQ(map[kCanMapChangeableCount], counts[1].toInt());

        // Through the whole import.
        QString xml = QStringLiteral("<Project>");
        for (int p = 0; p < types.size(); ++p)
            xml += QStringLiteral("<device type=\"%1\" name=\"D%2\" number=\"0\"/>").arg(types[p]).arg(p + 1);
        xml += QStringLiteral("</Project>");
        const auto s = importText(xml);
        int missing = 0;
        for (int p = 0; p < types.size(); ++p) {
            const int j = recordNamed(s->nodes(), QStringLiteral("D%1").arg(p + 1));
            const QString got = j < 0 ? QStringLiteral("-") : QString::number(j + 1);
            EXPECT_EQ(got, addresses[p]) << "device D" << p + 1;
            if (addresses[p] == QLatin1String("-")) {
                ++missing;
                EXPECT_TRUE(s->warningText().contains(QStringLiteral("\"D%1\"").arg(p + 1))) << "device D" << p + 1;
            }
        }
        EXPECT_EQ(s->warnings().size(), missing);
    }
    EXPECT_GE(cases, 12);
}

TEST(ImportSession, WarningSaysWhoTookTheAddress)
{
    const auto s = importText(QStringLiteral("<Project><device type=\"22\" name=\"первый\" number=\"1\"/>"
                                             "<device type=\"52\" name=\"второй\" number=\"1\"/>"
                                             "<device type=\"22\" name=\"третий\" number=\"1\"/></Project>"));
    ASSERT_EQ(s->warnings().size(), 1);
    EXPECT_TRUE(s->warnings()[0].contains(QStringLiteral("\"первый\""))) << s->warnings()[0].toStdString();
    EXPECT_TRUE(s->warnings()[0].contains(QStringLiteral("занят блоком \"третий\""))) << s->warnings()[0].toStdString();
    EXPECT_TRUE(s->warningText().startsWith(QStringLiteral("Не всем блокам назначен CAN адрес:")));
}

TEST(ImportSession, HostileExportsFailWithTheirMessageAndChangeNothing)
{
    const struct {
        const char *file;
        ImportErrorKind kind;
        const char *message; // a regular expression
    } cases[] = {
        {"no_project.xml", ImportErrorKind::NoProject, "^Ошибка чтения файла$"},
        {"malformed.xml", ImportErrorKind::Unreadable, "malformed\\.xml: .*line 1"},
        {"device_without_name.xml", ImportErrorKind::BadExport, "атрибут \"name\" элемента \"device\" \\(Project/device#1\\): .*Null"},
        {"type_not_a_number.xml", ImportErrorKind::BadExport, "\"type\" элемента \"device\".*Integer"},
        {"type_outside_table.xml", ImportErrorKind::BadExport, "\"type\" элемента \"device\".*80 вне таблицы типов"},
        {"type_negative.xml", ImportErrorKind::BadExport, "-1 вне таблицы типов"},
        {"group_number_missing.xml", ImportErrorKind::BadExport, "\"number\" элемента \"device\".*Null"},
        {"group_number_not_a_number.xml", ImportErrorKind::BadExport, "\"number\" элемента \"device\".*String"},
        {"signal_without_type.xml", ImportErrorKind::BadExport, "\"type\" элемента \"signal\" \\(Project/device#1/signal#1\\)"},
        {"signal_number_empty.xml", ImportErrorKind::BadExport, "\"number\" элемента \"signal\""},
        {"signal_without_id.xml", ImportErrorKind::BadExport, "\"ID\" элемента \"signal\""},
        {"input_number_nine.xml", ImportErrorKind::BadExport, "номер сигнала 9 вне пределов 1\\.\\.8"},
        {"output_number_41.xml", ImportErrorKind::BadExport, "номер сигнала 41 вне пределов 1\\.\\.40"},
        {"range_number_300.xml", ImportErrorKind::BadExport, "\"Number\" элемента \"Range\".*Overflow"},
        {"range_without_list.xml", ImportErrorKind::BadExport, "\"List\" элемента \"Range\""},
        {"logic_range_not_a_number.xml", ImportErrorKind::BadExport, "\"RANGE\" элемента \"Logic\""},
        {"logicblock_without_id.xml", ImportErrorKind::BadExport, "\"ID\" элемента \"Logicblock\" \\(Project/Logic#1/Logicblock#2\\)"},
        {"logicblock_without_inversion.xml", ImportErrorKind::BadExport, "\"Inversion\" элемента \"Logicblock\""},
        {"too_many_logic_blocks.xml", ImportErrorKind::BadExport, "\"List\" элемента \"Range\".*больше 1000 логических блоков"},
        {"device_past_255th_child.xml", ImportErrorKind::BadExport, "Project/device#256"},
        {"too_many_children.xml", ImportErrorKind::BadExport, "элемент \"Project\" \\(Project\\): больше 5000 вложенных узлов"},
        {"logic_input_unknown.xml", ImportErrorKind::Logic, "^Ошибка в файле \\(NOWHERE\\)$"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.file);
        auto model = modelWithEarlierConfiguration();
        ImportSession s;
        EXPECT_FALSE(s.run(dataPath(QStringLiteral("import/hostile/") + QLatin1String(c.file))));
        EXPECT_FALSE(s.imageBuilt());
        EXPECT_EQ(s.errorKind(), c.kind);
        EXPECT_EQ(s.errorCaption(), QStringLiteral("Ошибка"));
        EXPECT_TRUE(QRegularExpression(QString::fromUtf8(c.message)).match(s.errorText()).hasMatch())
            << s.errorText().toStdString();
        // Nothing half-built stays in the session, and a commit takes nothing over.
        EXPECT_EQ(s.configLength(), 0);
        EXPECT_EQ(s.records().logicBlockCount, 0);
        EXPECT_TRUE(s.listing().isEmpty());
        s.commit(ImportTarget::of(*model));
        expectUnchanged(*model);
    }
}

TEST(ImportSession, CommitTakesTheWholeImportOver)
{
    auto model = modelWithEarlierConfiguration();
    const auto s = importFixture("import/worked_example.xml");
    s->commit(ImportTarget::of(*model));
    EXPECT_EQ(model->nodes[36].name, QStringLiteral("Блок выходов"));
    EXPECT_EQ(model->nodes[4].typeCode, 0);
    EXPECT_EQ(model->configLength, s->configLength());
    EXPECT_TRUE(std::equal(model->configImage.begin(), model->configImage.end(), s->configImage()));
    EXPECT_EQ(model->logicLength, 1282);
    EXPECT_TRUE(std::equal(model->logicImage.begin(), model->logicImage.end(), s->logicImage()));
    EXPECT_EQ(model->importDataFlag, 1);
    EXPECT_EQ(model->logicBlockCount, 4);
    EXPECT_EQ(model->logicBlocks[0].ID, QStringLiteral("DIN_A"));
    EXPECT_EQ(model->listing, s->listing());
    EXPECT_EQ(model->headerTexts[0], QStringLiteral("№ заказа: 7"));
    expectDecodesTo(model->configImage.data(), model->nodes);
}

TEST(ImportSession, ExportWithoutLogicNeverKeepsAStaleLogicImage)
{
    auto model = modelWithEarlierConfiguration();
    const auto s = importText(QStringLiteral(
        "<Project><device type=\"22\" name=\"Б\" number=\"1\">"
        "<signal type=\"OUT_T\" number=\"1\" description=\"Q\" ID=\"1\"/></device></Project>"));
    s->commit(ImportTarget::of(*model));
    EXPECT_EQ(model->importDataFlag, 0);
    EXPECT_EQ(model->logicBlockCount, 0);
    // The type-22 block runs its program without logic: eight NOP and END, 20 bytes.
    EXPECT_EQ(model->logicLength, 1282);
    EXPECT_EQ(std::count(model->logicImage.begin(), model->logicImage.end(), 0xAB), 0);
    ASSERT_EQ(model->listing.size(), 10);
    EXPECT_EQ(model->listing[0], QStringLiteral("NODE,36,Б"));
    EXPECT_EQ(model->listing[9], QStringLiteral("END,0x0E00,3584"));
}

TEST(ImportSession, LogicBlocksFromRangesAndLogicblocks)
{
    const auto s = importText(QStringLiteral(
        "<Project><Logic RANGE=\"2\">"
        "<Range Number=\"2\" List=\"  U1 , U2 ,U3 \"/>"
        "<Range Number=\"0\" List=\"S1,S2\"/>"
        "<Range Number=\"1\" List=\"NONE,A1\"/>"
        "<Range Number=\"1\" List=\"A2\"/>"
        "<Logicblock ID=\"U1\" InputList=\"S1,S2\" Inversion=\"0\"/>"
        "<Logicblock ID=\"U2\" InputList=\"S1,S2\" Inversion=\"01\"/>"
        "<Logicblock ID=\"U3\" InputList=\"S1,S2\" Inversion=\"\"/>"
        "<Logicblock ID=\"A1\" InputList=\"S1\" Inversion=\"1\"/>"
        "<Logicblock ID=\"A2\" InputList=\"S1\" Inversion=\"0\"/>"
        "<Logicblock ID=\"A2\" InputList=\"S2\" Inversion=\"1\"/>"
        "</Logic></Project>"));
    const EditorRecords &r = s->records();
    EXPECT_EQ(s->importDataFlag(), 1);
    ASSERT_EQ(r.logicBlockCount, 8);
    const struct {
        const char *id;
        int number;
        const char *inputs;
        int inversion;
    } expected[] = {
        {"U1", 2, "S1,S2", 0}, {"U2", 2, "S1,S2", 1}, {"U3", 2, "S1,S2", 1}, {"S1", 0, "", 0}, {"S2", 0, "", 0},
        // "NONE" has no block: its entry is taken by the next item.
        {"A1", 1, "S1", 1}, {"A2", 1, "S1", 0},
        // The second "A2" block fills the next entry, which holds what was written there before.
        {"", 0, "S2", 1},
    };
    for (int i = 0; i < 8; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(r.logicBlocks[size_t(i)].ID, QString::fromUtf8(expected[i].id));
        EXPECT_EQ(r.logicBlocks[size_t(i)].Number, expected[i].number);
        EXPECT_EQ(r.logicBlocks[size_t(i)].InputList, QString::fromUtf8(expected[i].inputs));
        EXPECT_EQ(r.logicBlocks[size_t(i)].Inversion, expected[i].inversion);
    }

    // An empty "Logic" marks the import data and adds nothing.
    const auto e = importText(QStringLiteral("<Project><Logic/></Project>"));
    EXPECT_EQ(e->importDataFlag(), 1);
    EXPECT_EQ(e->records().logicBlockCount, 0);
}

TEST(ImportSession, AcceptRebuildsFromTheGridsOrRefusesWithoutChange)
{
    auto s = importFixture("import/changeable_cp1251.xml");
    // Drag ДВ-1 to the top of the module order.
    TextGrid &modules = s->grids().modules;
    const int last = modules.rowCount() - 1;
    const QStringList moved = modules.cells(last, 0, 2);
    for (int r = last; r > 1; --r)
        modules.setCells(r, 0, modules.cells(r - 1, 0, 2));
    modules.setCells(1, 0, moved);
    QString error;
    ASSERT_TRUE(s->accept(&error)) << error.toStdString();
    EXPECT_EQ(s->nodes()[size_t(recordNamed(s->nodes(), QStringLiteral("ДВ-1")))].orderNumber, 1);
    EXPECT_EQ(s->nodes()[0].orderNumber, 2);
    expectDecodesTo(s->configImage(), s->nodes());

    // A grid that no longer holds a number where one belongs: refused, nothing rebuilt.
    const uint16_t length = s->configLength();
    s->grids().addresses.setCell(1, 1, QStringLiteral("x1"));
    EXPECT_FALSE(s->accept(&error));
    EXPECT_EQ(error, QStringLiteral("'x1' is not a valid integer value"));
    EXPECT_EQ(s->nodes()[0].typeCode, 18);
    EXPECT_EQ(s->configLength(), length);
}

TEST(ImportSession, CommentsCountAsPositionsAndEmptyDiffersFromAbsent)
{
    ImportSession s;
    EXPECT_FALSE(s.runBytes(QByteArray("<Project><!-- a comment --><device type=\"3\" number=\"1\"/></Project>")));
    EXPECT_TRUE(s.errorText().contains(QStringLiteral("(Project/device#2)"))) << s.errorText().toStdString();
    // An empty name is a name.
    EXPECT_TRUE(s.runBytes(QByteArray("<Project><!-- a comment --><device type=\"3\" name=\"\" number=\"1\"/></Project>")))
        << s.errorText().toStdString();
    EXPECT_EQ(s.nodes()[0].typeCode, 3);
    EXPECT_EQ(s.nodes()[0].name, QString());
}
