// Reordering modules and signals by dragging rows of the order grids, and the order numbers the
// editor's OK then gives them.
#include "editor/forms/tqeltaimt.h"
#include "editor/orderdrag.h"

#include "common/ui/radiogroup.h"
#include "editor_support.h"
#include "import_support.h"
#include "support/fakes.h"

#include <QCoreApplication>

#include <gtest/gtest.h>

namespace tarmin::test {
namespace {

// Row 0 is the header and gets no text here, hence the extra row; data rows count from 1. Column 0
// holds the position, and each other cell holds its row's starting letter plus the column number,
// so row 2, column 3 reads "B3" and still shows where it came from after a move.
TextGrid lettered(int columns, int rows)
{
    TextGrid g(columns);
    g.setRowCount(rows + 1);
    for (int r = 1; r <= rows; ++r) {
        g.setCell(r, 0, QString::number(r));
        for (int c = 1; c < columns; ++c)
            g.setCell(r, c, QString(QChar(u'A' + r - 1)) + QString::number(c));
    }
    return g;
}

// Skips the header and joins the first character of column 1 from top to bottom, so the whole row
// order compares as one string.
QString letters(const TextGrid &g)
{
    QString out;
    for (int r = 1; r < g.rowCount(); ++r)
        out += g.cell(r, 1).left(1);
    return out;
}

// An accepted drop takes the source row out and puts it back at the target position, shifting the
// rows between by one: 2 onto 4 gives ACDBE, 4 onto 2 gives ADBCE. Dropping a row on itself is
// accepted and changes nothing. The module grid also refuses the row before the last, so with five
// rows 3 is the highest target and with two rows there is none.
TEST(EditorReorder, DropRules)
{
    struct Case {
        OrderGridKind kind;
        int rows, source, target;
        bool accepted;
        const char *after;
    } cases[] = {
        {OrderGridKind::Signals, 5, 4, 2, true, "ADBCE"},
        {OrderGridKind::Signals, 5, 2, 4, true, "ACDBE"},
        {OrderGridKind::Signals, 5, 5, 1, true, "EABCD"},
        {OrderGridKind::Signals, 5, 3, 3, true, "ABCDE"},
        {OrderGridKind::Signals, 5, 1, 5, false, "ABCDE"}, // the last row is never a target
        {OrderGridKind::Signals, 5, 2, 0, false, "ABCDE"}, // header row
        {OrderGridKind::Signals, 5, 0, 2, false, "ABCDE"},
        {OrderGridKind::Signals, 5, -1, 2, false, "ABCDE"}, // drag began outside the rows
        {OrderGridKind::Signals, 5, 6, 2, false, "ABCDE"},
        {OrderGridKind::Signals, 1, 1, 1, false, "A"},
        {OrderGridKind::Modules, 5, 4, 2, true, "ADBCE"},
        {OrderGridKind::Modules, 5, 1, 3, true, "BCADE"},
        {OrderGridKind::Modules, 5, 1, 4, false, "ABCDE"},
        {OrderGridKind::Modules, 5, 1, 5, false, "ABCDE"},
        {OrderGridKind::Modules, 2, 2, 1, false, "AB"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << (c.kind == OrderGridKind::Modules ? "modules " : "signals ") << c.source
                                        << " -> " << c.target);
        const int columns = c.kind == OrderGridKind::Modules ? 3 : 6;
        TextGrid g = lettered(columns, c.rows);
        // The return value and the resulting order are checked separately, because a refused drop
        // must also leave the grid untouched.
        EXPECT_EQ(dropOrderRow(g, c.kind, c.source, c.target), c.accepted);
        EXPECT_EQ(letters(g), QString::fromLatin1(c.after));
        for (int r = 1; r <= c.rows; ++r) {
            EXPECT_EQ(g.cell(r, 0), QString::number(r)); // the positions stay
            // Every moved column travelled with its row.
            const QChar letter = g.cell(r, 1)[0];
            for (int col = 2; col < columns; ++col)
                EXPECT_EQ(g.cell(r, col), QString(letter) + QString::number(col));
        }
    }
}

class EditorReorderForm : public testing::Test {
protected:
    // A failed ASSERT here keeps the test body from running, so the tests can use doc and form
    // without null checks. The form is shown and pending events are processed so that the grids
    // have a real layout for mouse positions.
    void SetUp() override
    {
        ASSERT_TRUE(session.run(dataPath("import/editor_sample.xml")));
        doc = std::make_unique<ImportEditorDocument>(session);
        form = std::make_unique<TQELTAImt>(*doc);
        form->show();
        QCoreApplication::processEvents();
    }
    // Call this before computing row positions. StringGrid3 sits inside a nested page control, so
    // both the outer and the inner page must be selected; StringGrid2 needs only the outer one.
    void showGrid(QTableWidget *g)
    {
        if (g == form->StringGrid3) {
            form->PageControl1->setCurrentIndex(2);
            form->PageControl2->setCurrentIndex(0);
        } else if (g == form->StringGrid2) {
            form->PageControl1->setCurrentIndex(1);
        }
        QCoreApplication::processEvents();
    }
    // Counts widget rows from 0 without a header, whereas rowCentre and TextGrid count data rows
    // from 1. Each cell read must have an item.
    QStringList column(QTableWidget *g, int c)
    {
        QStringList out;
        for (int r = 0; r < g->rowCount(); ++r)
            out << g->item(r, c)->text();
        return out;
    }

    RecordingMessages messages;
    // Declaration order matters: the document is built on the session and the form on the
    // document, and destruction runs in reverse, so the form goes first.
    ImportSession session;
    std::unique_ptr<ImportEditorDocument> doc;
    std::unique_ptr<TQELTAImt> form;
};

TEST_F(EditorReorderForm, MouseDragPastTheThresholdMovesTheRow)
{
    QTableWidget *g = form->StringGrid3; // six ВОД inputs
    showGrid(g);
    const QPoint from = rowCentre(g, 4), to = rowCentre(g, 2);
    // The first move is exactly kDragThreshold pixels, which is already enough to start a drag.
    drag(g, from, from + QPoint(0, -kDragThreshold), to);
    EXPECT_EQ(column(g, 5), (QStringList{"FOS_1", "FOS_4", "FOS_2", "FOS_3", "FOS_5", "FOS_6"}));
    EXPECT_EQ(column(g, 0), (QStringList{"1", "2", "3", "4", "5", "6"}));
    // The document's own grid must follow the widget; its row 2 is widget row 1.
    EXPECT_EQ(doc->grids().vodInputs.cell(2, 5), QStringLiteral("FOS_4"));

    // Back: row 2 onto row 4.
    drag(g, rowCentre(g, 2), rowCentre(g, 2) + QPoint(6, 0), rowCentre(g, 4));
    // Moving 2 onto 4 exactly undoes 4 onto 2. This drag began with a sideways move, so the
    // direction does not matter.
    EXPECT_EQ(column(g, 5), (QStringList{"FOS_1", "FOS_2", "FOS_3", "FOS_4", "FOS_5", "FOS_6"}));
}

TEST_F(EditorReorderForm, NoDropWithoutDragOrOutsideTheRows)
{
    QTableWidget *g = form->StringGrid3;
    showGrid(g);
    const QStringList before = column(g, 5);
    // Under the threshold: a click, not a drag, however far the release lands.
    sendMouse(g, QEvent::MouseButtonPress, rowCentre(g, 4), Qt::LeftButton);
    sendMouse(g, QEvent::MouseMove, rowCentre(g, 4) + QPoint(2, 2), Qt::LeftButton);
    // Row 2 would be a valid target for row 4, so only the missing drag start keeps the order.
    sendMouse(g, QEvent::MouseButtonRelease, rowCentre(g, 2), Qt::NoButton);
    EXPECT_EQ(column(g, 5), before);
    // Released above the rows (over the header) or outside the grid.
    drag(g, rowCentre(g, 4), rowCentre(g, 3), QPoint(rowCentre(g, 1).x(), -10));
    drag(g, rowCentre(g, 4), rowCentre(g, 3), QPoint(g->viewport()->width() + 40, rowCentre(g, 2).y()));
    // Begun below the last row.
    const QPoint below(rowCentre(g, 1).x(), rowCentre(g, 6).y() + 60);
    // Guards the setup: the press must land in the empty area inside the viewport, not outside the
    // grid.
    ASSERT_LT(below.y(), g->viewport()->height());
    drag(g, below, rowCentre(g, 3), rowCentre(g, 2));
    // Dropped on the last row.
    drag(g, rowCentre(g, 2), rowCentre(g, 3), rowCentre(g, 6));
    EXPECT_EQ(column(g, 5), before);
}

TEST_F(EditorReorderForm, ModuleOrderBecomesTheOrderNumbersOnOk)
{
    QTableWidget *g = form->StringGrid2;
    showGrid(g);
    EXPECT_EQ(column(g, 2), (QStringList{"ВОД-1", "ВОД-2", "ВОД-3", "Выходы-1", "ШУ-1"}));
    drag(g, rowCentre(g, 4), rowCentre(g, 3), rowCentre(g, 2));
    EXPECT_EQ(column(g, 2), (QStringList{"ВОД-1", "Выходы-1", "ВОД-2", "ВОД-3", "ШУ-1"}));
    // Row 4 of five is no target in the module grid.
    drag(g, rowCentre(g, 1), rowCentre(g, 2), rowCentre(g, 4));
    EXPECT_EQ(column(g, 2), (QStringList{"ВОД-1", "Выходы-1", "ВОД-2", "ВОД-3", "ШУ-1"}));
    // A ВОД reordered as well.
    showGrid(form->StringGrid3);
    drag(form->StringGrid3, rowCentre(form->StringGrid3, 5), rowCentre(form->StringGrid3, 4),
         rowCentre(form->StringGrid3, 1));

    // The fifth input row, now first, is the first input of ВОД-2. It gets number 1, and the four
    // inputs of ВОД-1 that stood above it move from 1-4 to 2-5.
    form->Button2Click();
    EXPECT_EQ(form->result(), QDialog::Accepted);
    EXPECT_TRUE(messages.shown.isEmpty()) << messages.texts().join(u'\n').toStdString();
    // Decoding the image checks what OK really wrote; the last expectation checks that the
    // session's records agree.
    const auto decoded = decodeImage(session.configImage());
    const NodeArray &n = *decoded;
    EXPECT_EQ(n[size_t(recordNamed(n, "ВОД-1"))].orderNumber, 1);
    EXPECT_EQ(n[size_t(recordNamed(n, "Выходы-1"))].orderNumber, 2);
    EXPECT_EQ(n[size_t(recordNamed(n, "ВОД-2"))].orderNumber, 3);
    EXPECT_EQ(n[size_t(recordNamed(n, "ВОД-3"))].orderNumber, 4);
    EXPECT_EQ(n[size_t(recordNamed(n, "ШУ-1"))].orderNumber, 5);
    EXPECT_EQ(n[size_t(recordNamed(n, "ВОД-2"))].inputs[0].orderNumber, 1);
    EXPECT_EQ(n[size_t(recordNamed(n, "ВОД-1"))].inputs[0].orderNumber, 2);
    EXPECT_EQ(n[size_t(recordNamed(n, "ВОД-1"))].inputs[3].orderNumber, 5);
    EXPECT_EQ(session.nodes()[size_t(recordNamed(n, "Выходы-1"))].orderNumber, 2);
}

TEST_F(EditorReorderForm, SwitchingTheDisplayModeRestoresTheStoredOrder)
{
    QTableWidget *g = form->StringGrid2;
    showGrid(g);
    drag(g, rowCentre(g, 3), rowCentre(g, 2), rowCentre(g, 1));
    EXPECT_EQ(g->item(0, 2)->text(), QStringLiteral("ВОД-3"));
    // Before OK a drag changes only the grid order, not the stored order numbers, so refilling the
    // grid on a mode change drops it.
    form->RadioGroup1->click(1);
    EXPECT_EQ(column(g, 2), (QStringList{"ВОД-1", "ВОД-2", "ВОД-3", "Выходы-1", "ШУ-1"}));
}

} // namespace
} // namespace tarmin::test
