// The truth table of the compiled trip logic: the worked example through the whole import, the
// machine's cells, the reduction of the combinations, the limit and the window.
#include "editor/forms/ttruthtable.h"
#include "editor/truthtable.h"

#include "common/ui/dialogs.h"
#include "editor_support.h"
#include "import_support.h"
#include "support/fakes.h"
#include "support/events.h"

#include <QCoreApplication>
#include <QPlainTextEdit>
#include <QRegularExpression>

#include <gtest/gtest.h>

#include <set>

namespace tarmin::test {
namespace {

// A listing line for an instruction word of opcode `op` and operand `x`.
QString word(const char *mnemonic, int op, int x = 0)
{
    const int w = (op << 9) | (x & 0x1FF) | ((x & 0x200) ? 0x1000 : 0);
    return QStringLiteral("%1,0x%2,%3").arg(QString::fromLatin1(mnemonic)).arg(w, 4, 16, QChar(u'0')).arg(w).toUpper();
}

// The 32 table lines of one row with the given cells.
QStringList tableRow(const QString &caption, const std::map<int, QString> &cells)
{
    QStringList out{caption};
    for (int d = 0; d < 32; ++d) {
        const auto it = cells.find(d);
        out << QStringLiteral("\t%1: %2").arg(d).arg(it == cells.end() ? QString() : it->second);
    }
    return out;
}

QStringList runToEnd(TruthTable &t)
{
    while (!t.advance(7)) {
    }
    return t.lines();
}

TEST(EditorTruthTable, WorkedExampleThroughTheImport)
{
    // The worked example's block of type 22 in record 36 (O1 = DIN_A or DIN_B drives OUT_T1)
    // and a block with one ВОД input that the logic does not read.
    QByteArray xml = readFixture("import/worked_example.xml");
    xml.replace("<Logic RANGE", "<device type=\"18\" name=\"ВОД\" number=\"1\"><signal type=\"FOS\" number=\"1\" "
                          "description=\"ВОД 1\" ID=\"_1\"/></device>\n  <Logic RANGE");
    ImportSession s;
    ASSERT_TRUE(s.runBytes(xml)) << s.errorText().toStdString();
    const QStringList program = workedExampleProgram();
    const qsizetype at = s.listing().indexOf(QRegularExpression(QStringLiteral("NODE,36,.*")));
    ASSERT_GE(at, 0) << s.listing().join(u'\n').toStdString();
    EXPECT_EQ(s.listing().mid(at + 1, program.size()), program);

    TruthTable t(s.listing(), s.nodes());
    EXPECT_EQ(t.vodCount(), 1);
    EXPECT_EQ(t.discreteCount(), 2);
    EXPECT_EQ(t.simulate(0, 0b01), QStringLiteral("1(T)"));
    EXPECT_EQ(t.simulate(0, 0b00), QString());
    // Inputs 1 and 2 together set the same output as input 1 alone: that line is left out.
    QStringList expected{QStringLiteral("1, 1, 1(T)"), QStringLiteral("2, 1, 1(T)")};
    expected << tableRow(QStringLiteral(" 1"), {{0, QStringLiteral(" 1(T)")}, {1, QStringLiteral(" 1(T)")}});
    EXPECT_EQ(runToEnd(t), expected);
}

// Record 0: ВОД inputs 1 and 2 (operands 0, 1); record 2, type 22: discrete input 1 (operand 4)
// and output slot 3 with order number 7; record 5, type 5 (changeable address): output 9.
struct Machine {
    std::unique_ptr<NodeArray> nodes = std::make_unique<NodeArray>();
    Machine()
    {
        placeBlock(*nodes, 1, 18, QStringLiteral("ВОД"));
        addInput(*nodes, 1, 0, 2, 1, QStringLiteral("FOS_1"));
        addInput(*nodes, 1, 1, 2, 2, QStringLiteral("FOS_2"));
        placeBlock(*nodes, 3, 22, QStringLiteral("ШУ"));
        addInput(*nodes, 3, 0, 3, 1, QStringLiteral("DIN_A"));
        addOutput(*nodes, 3, 3, 7, QStringLiteral("OUT_P4"));
        placeBlock(*nodes, 6, 5, QStringLiteral("Реле"));
        addOutput(*nodes, 6, 0, 9, QStringLiteral("OUT_T1"));
    }
};

TEST(EditorTruthTable, TimersOutputsAndBlocksOfTheOtherMap)
{
    Machine m;
    // timer 0 = (ВОД 1 or ВОД 2) with its "_M" set; P output of slot 3 = timer 0 and DIN 1.
    const QStringList listing{QStringLiteral("NODE,2,ШУ"),
                              word("RED FOS_1", 6, 0),
                              word("ORL FOS_2", 1, 1),
                              word("SAV U0_T", 5, 963),
                              word("ST1", 4),
                              word("SAV U0_M", 5, 953),
                              word("RED U0", 6, 973),
                              word("AND DIN_A", 0, 4),
                              word("SAV RP3", 5, 990),
                              word("END", 7),
                              // A block of the changeable-address map is not simulated.
                              QStringLiteral("NODE,5,Реле"),
                              word("ST1", 4),
                              word("SAV RT0", 5, 985),
                              word("END", 7),
                              QStringLiteral("a line that does not parse")};
    TruthTable t(listing, *m.nodes);
    EXPECT_EQ(t.simulate(0, 1), QStringLiteral("7(P)"));
    EXPECT_EQ(t.simulate(1, 1), QStringLiteral("7(P)"));
    EXPECT_EQ(t.simulate(0, 2), QString()); // the mask past the inputs: no discrete input
    // Two ВОД inputs with the same cells share one row.
    QStringList expected{QStringLiteral("1, 1, 7(P)"), QStringLiteral("1, 2, 7(P)")};
    expected << tableRow(QStringLiteral(" 1;  2"), {{0, QStringLiteral(" 7(P)")}});
    EXPECT_EQ(runToEnd(t), expected);
}

TEST(EditorTruthTable, WithoutDiscreteInputsEachVodIsSimulatedOnce)
{
    Machine m;
    (*m.nodes)[2].inputs[0] = sSignal();
    const QStringList listing{QStringLiteral("NODE,2,ШУ"), word("RED FOS_2", 6, 1), word("SAV RT3", 5, 991),
                              word("END", 7)};
    TruthTable t(listing, *m.nodes);
    EXPECT_EQ(t.discreteCount(), 0);
    EXPECT_EQ(t.total(), 2 + 2);
    QStringList expected{QStringLiteral(", 2, 7(T)")};
    // Two ВОД inputs with no cells at all share a row whose caption is only the separator.
    expected << tableRow(QStringLiteral("; "), {});
    EXPECT_EQ(runToEnd(t), expected);
}

// The reduction checked against the plain rule over every pair of lines, on a design whose
// results vary enough that both ways of finding subsets are taken.
TEST(EditorTruthTable, ReductionMatchesThePlainRule)
{
    auto nodes = std::make_unique<NodeArray>();
    placeBlock(*nodes, 1, 18, QStringLiteral("ВОД"));
    for (int s = 0; s < 3; ++s)
        addInput(*nodes, 1, s, 2, uint8_t(s + 1), QStringLiteral("FOS_%1").arg(s));
    for (int b = 0; b < 2; ++b) {
        const int address = 10 + 3 * b;
        placeBlock(*nodes, address, 22, QStringLiteral("ШУ%1").arg(b));
        for (int s = 0; s < 4; ++s)
            addInput(*nodes, address, s, 3, uint8_t(4 * b + s + 1), QStringLiteral("DIN_%1%2").arg(b).arg(s));
        for (int s = 0; s < 3; ++s)
            addOutput(*nodes, address, s, uint8_t(10 * (b + 1) + s), QStringLiteral("OUT_T%1%2").arg(b).arg(s));
    }
    auto din = [](int b, int s) { return 2 * (9 + 3 * b) + s; };
    QStringList listing;
    for (int b = 0; b < 2; ++b) {
        listing << QStringLiteral("NODE,%1,x").arg(9 + 3 * b);
        // out0 = d0 and d1; out1 = d2 or (ВОД b); out2 = not d3 and d0
        listing << word("RED", 6, din(b, 0)) << word("AND", 0, din(b, 1)) << word("SAV", 5, 985);
        listing << word("RED", 6, din(b, 2)) << word("ORL", 1, b) << word("SAV", 5, 987);
        listing << word("RED", 6, din(b, 3)) << word("NOT", 2) << word("AND", 0, din(b, 0)) << word("SAV", 5, 989);
        listing << word("END", 7);
    }
    TruthTable t(listing, *nodes);
    ASSERT_EQ(t.discreteCount(), 8);
    const QStringList lines = runToEnd(t);

    struct Line {
        int vod;
        uint32_t set;
        QString result;
    };
    std::vector<Line> all;
    for (uint32_t mask = 1; mask <= 256; ++mask)
        for (int v = 0; v < 3; ++v) {
            const QString r = t.simulate(v, mask & 255);
            if (!r.isEmpty())
                all.push_back({v, mask & 255, r});
        }
    QStringList expected;
    for (size_t i = 0; i < all.size(); ++i) {
        bool redundant = false;
        for (size_t j = 0; j + 1 < all.size() && !redundant; ++j)
            redundant = j != i && all[j].vod == all[i].vod && all[j].result == all[i].result &&
                        (all[j].set & ~all[i].set) == 0 && all[j].set != all[i].set;
        if (redundant)
            continue;
        QStringList inputs;
        for (int d = 0; d < 8; ++d)
            if ((all[i].set >> d) & 1u)
                inputs << QString::number(d + 1);
        expected << inputs.join(QStringLiteral("; ")) + QStringLiteral(", %1, ").arg(all[i].vod + 1) + all[i].result;
    }
    ASSERT_GT(expected.size(), 10);
    EXPECT_EQ(lines.mid(0, expected.size()), expected);
    EXPECT_EQ(lines.size(), expected.size() + 3 * 33) << "one table row per ВОД input here";
}

TEST(EditorTruthTable, RefusesPastTheLimit)
{
    auto nodes = std::make_unique<NodeArray>();
    placeBlock(*nodes, 1, 18, QStringLiteral("ВОД"));
    addInput(*nodes, 1, 0, 2, 1, QStringLiteral("FOS_1"));
    int order = 0;
    for (int b = 0; b < 3; ++b) {
        placeBlock(*nodes, 10 + 3 * b, 22, QStringLiteral("ШУ"));
        for (int s = 0; s < 6; ++s)
            addInput(*nodes, 10 + 3 * b, s, 3, uint8_t(++order), QStringLiteral("DIN"));
    }
    TruthTable t({QStringLiteral("NODE,9,ШУ")}, *nodes);
    EXPECT_EQ(t.discreteCount(), 18);
    EXPECT_TRUE(t.done());
    EXPECT_TRUE(t.refusal().contains(QStringLiteral("18 дискретных входов")));

    RecordingMessages messages;
    TTruthTable window({}, *nodes);
    window.FormShow();
    ASSERT_EQ(messages.shown.size(), 1);
    EXPECT_EQ(messages.shown[0].text, t.refusal());
    EXPECT_TRUE(window.Memo1->toPlainText().isEmpty());
}

TEST(EditorTruthTable, WindowWorksInSlicesAndShowsTheMemo)
{
    Machine m;
    const QStringList listing{QStringLiteral("NODE,2,ШУ"), word("RED FOS_1", 6, 0), word("SAV RT3", 5, 991),
                              word("END", 7)};
    int shownDialogs = 0;
    const DialogHook previous = setDialogHook([&](QDialog &d) {
        ++shownDialogs;
        auto *w = qobject_cast<TTruthTable *>(&d);
        d.show();
        processEventsUntil([w] { return w->finished(); });
        const QString text = w->Memo1->toPlainText();
        EXPECT_TRUE(text.startsWith(QStringLiteral("1, 1, 7(T)\n, 1, 7(T)\n"))) << text.toStdString();
        d.close();
        return int(QDialog::Rejected);
    });
    RecordingMessages messages;
    showTruthTable(listing, *m.nodes, nullptr);
    setDialogHook(previous);
    EXPECT_EQ(shownDialogs, 1);
    EXPECT_TRUE(messages.shown.isEmpty());
}

} // namespace
} // namespace tarmin::test
