// The configuration editor form over an import and over the main window's model: the grids it
// shows, the display modes, OK and Cancel.
#include "editor/forms/tqeltaimt.h"

#include "app/core/mainmodel.h"
#include "common/ui/dialogs.h"
#include "common/ui/radiogroup.h"
#include "editor_support.h"
#include "import_support.h"
#include "support/fakes.h"

#include <QCoreApplication>
#include <QHeaderView>
#include <QTabBar>
#include <QToolButton>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTableWidget>
#include <QTimer>

#include <gtest/gtest.h>

#include <cstring>

namespace tarmin::test {
namespace {

// Reads a column as displayed. A cell without an item gives an empty string, so the list has one
// entry per row. Rows count from 0 and leave out the heading, whereas rowCentre counts data rows
// from 1.
QStringList shown(const QTableWidget *g, int column)
{
    QStringList out;
    for (int r = 0; r < g->rowCount(); ++r)
        out << (g->item(r, column) ? g->item(r, column)->text() : QString());
    return out;
}

QStringList shownRow(const QTableWidget *g, int row)
{
    QStringList out;
    for (int c = 0; c < g->columnCount(); ++c)
        out << (g->item(row, c) ? g->item(row, c)->text() : QString());
    return out;
}

// Needs a header item on each column: horizontalHeaderItem returns null where none was set, and
// the result is used directly.
QStringList headings(const QTableWidget *g)
{
    QStringList out;
    for (int c = 0; c < g->columnCount(); ++c)
        out << g->horizontalHeaderItem(c)->text();
    return out;
}

TEST(EditorForm, ShowsAnImportedExport)
{
    // Declaration order matters here and in the tests below: the form is destroyed first, then the
    // document, then the session, so none outlives what it was built on.
    ImportSession s;
    ASSERT_TRUE(s.run(dataPath("import/editor_sample.xml")));
    ImportEditorDocument doc(s);
    TQELTAImt form(doc);
    EXPECT_EQ(form.windowTitle(), QStringLiteral("Редактор конфигурации"));
    EXPECT_EQ(form.Label1->text(), QStringLiteral("Клиент: ООО Север"));
    EXPECT_EQ(form.Label2->text(), QStringLiteral("Объект: ПС Озёрная"));
    EXPECT_EQ(form.Label3->text(), QStringLiteral("№ заказа: 31"));
    EXPECT_EQ(form.Label4->text(), QStringLiteral("Зав.№: 2048"));
    EXPECT_EQ(form.PageControl1->currentIndex(), 0);
    EXPECT_EQ(form.PageControl1->tabText(4), QStringLiteral("Команды логики отключений"));
    EXPECT_EQ(form.RadioGroup1->itemIndex(), 0); // the grids hold one row per block

    EXPECT_EQ(headings(form.StringGrid1),
              (QStringList{"Адрес", "Тип блока", "Имя блока", "Тип адреса", "Номер в группе"}));
    EXPECT_EQ(headings(form.StringGrid3),
              (QStringList{"Позиция", "Адрес", "Имя блока", "№ сигнала", "Имя ВОД", "Идентификато ВОД"}));
    EXPECT_EQ(form.StringGrid1->columnWidth(2), 162);

    // Only the first address of a block gets a row in this mode. Addresses 2 and 4 are taken by
    // the blocks at 1 and 3 and are therefore absent.
    EXPECT_EQ(shown(form.StringGrid1, 0), (QStringList{"1", "3", "5", "25", "37"}));
    EXPECT_EQ(shownRow(form.StringGrid1, 3), (QStringList{"25", "23", "Выходы-1", "Фиксированный", "4"}));
    EXPECT_EQ(shown(form.StringGrid2, 2), (QStringList{"ВОД-1", "ВОД-2", "ВОД-3", "Выходы-1", "ШУ-1"}));
    // Position runs through the inputs of all blocks, while the signal number belongs to the
    // block: position 5 is signal 1 of the block at address 3.
    EXPECT_EQ(shownRow(form.StringGrid3, 4), (QStringList{"5", "3", "ВОД-2", "1", "ВОД 5", "FOS_5"}));
    EXPECT_EQ(shown(form.StringGrid4, 5), (QStringList{"DIN_A", "DIN_B"}));
    EXPECT_EQ(shownRow(form.StringGrid5, 2), (QStringList{"3", "37", "ШУ-1", "2", "Отключение Q2", "OUT_P2"}));
    EXPECT_EQ(form.Memo1->toPlainText(), s.listing().join(u'\n'));
    EXPECT_TRUE(form.Memo2->toPlainText().contains(QStringLiteral("OUT_T11")));
    // Nothing in the grids can be edited.
    EXPECT_EQ(form.StringGrid3->editTriggers(), QAbstractItemView::NoEditTriggers);
}

TEST(EditorForm, ShowAllListsEveryAddress)
{
    ImportSession s;
    ASSERT_TRUE(s.run(dataPath("import/editor_sample.xml")));
    ImportEditorDocument doc(s);
    TQELTAImt form(doc);
    form.RadioGroup1->click(1); // "Показать все"
    ASSERT_EQ(form.StringGrid1->rowCount(), 125);
    EXPECT_EQ(shownRow(form.StringGrid1, 0), (QStringList{"1", "18", "ВОД-1", "Фиксированный", "1"}));
    // A star marks an address occupied by a block that starts lower. The block of type 18 at
    // address 1 also takes address 2, whose row repeats its name, address kind and group number.
    EXPECT_EQ(shownRow(form.StringGrid1, 1), (QStringList{"2", "*18", "*ВОД-1", "Фиксированный", "1"}));
    EXPECT_EQ(shownRow(form.StringGrid1, 3), (QStringList{"4", "*18", "*ВОД-2", "Фиксированный", "2"}));
    EXPECT_EQ(shownRow(form.StringGrid1, 6), (QStringList{"7", "", "", "", ""}));
    EXPECT_EQ(shownRow(form.StringGrid1, 24), (QStringList{"25", "23", "Выходы-1", "Фиксированный", "4"}));
    // Type 23 at address 25 takes ten addresses, 25 to 34, so nine starred rows follow its own and
    // 35 is empty again. Row index is address minus one.
    for (int a = 26; a <= 34; ++a)
        EXPECT_EQ(shownRow(form.StringGrid1, a - 1),
                  (QStringList{QString::number(a), "*23", "*Выходы-1", "Фиксированный", "4"}));
    EXPECT_EQ(shownRow(form.StringGrid1, 34), (QStringList{"35", "", "", "", ""}));
    EXPECT_EQ(shown(form.StringGrid1, 0).last(), QStringLiteral("125"));
    // The order grids are the same in both modes.
    EXPECT_EQ(shown(form.StringGrid2, 2), (QStringList{"ВОД-1", "ВОД-2", "ВОД-3", "Выходы-1", "ШУ-1"}));

    form.RadioGroup1->click(0); // "Скрыть неиспользуемые"
    EXPECT_EQ(shown(form.StringGrid1, 0), (QStringList{"1", "3", "5", "25", "37"}));
}

TEST(EditorForm, OkAndCancelThroughTheModalLoop)
{
    ImportSession s;
    ASSERT_TRUE(s.run(dataPath("import/editor_sample.xml")));
    ImportEditorDocument doc(s);
    for (bool ok : {false, true}) {
        TQELTAImt form(doc);
        // exec() blocks in its own event loop, so the click is queued beforehand. The zero timer
        // fires once that loop runs, when the form is the active modal widget.
        QTimer::singleShot(0, [ok] {
            auto *w = qobject_cast<TQELTAImt *>(QApplication::activeModalWidget());
            ASSERT_NE(w, nullptr);
            (ok ? w->Button2 : w->Button3)->click();
        });
        EXPECT_EQ(form.exec(), ok ? QDialog::Accepted : QDialog::Rejected);
    }
}

// The main window's model after an accepted import of the sample.
std::unique_ptr<MainModel> importedModel()
{
    // The checks in here are EXPECT, not ASSERT, because a fatal gtest assertion can only stand in
    // a function returning void.
    auto model = std::make_unique<MainModel>();
    ImportSession s;
    EXPECT_TRUE(s.run(dataPath("import/editor_sample.xml")));
    s.commit(ImportTarget::of(*model));
    return model;
}

TEST(EditorForm, EditModeWorksOnTheMainWindowsModel)
{
    RecordingMessages messages;
    auto model = importedModel();
    // A copy taken before the fill below, to compare the rebuilt image against.
    const auto config = model->configImage;
    const uint16_t configLength = model->configLength;
    model->configImage.fill(0xEE); // whatever stands there is replaced from the records
    const QStringList listing = model->listing;
    {
        ModelEditorDocument doc(ImportTarget::of(*model));
        // Creating the document is enough to rebuild the image: length and bytes match the
        // import's again before any form exists.
        EXPECT_EQ(model->configLength, configLength);
        EXPECT_EQ(std::memcmp(model->configImage.data(), config.data(), config.size()), 0);
        TQELTAImt form(doc);
        // Over an import this label also carries the client's name; over the model only the
        // caption is left.
        EXPECT_EQ(form.Label1->text(), QStringLiteral("Клиент:"));
        EXPECT_EQ(shown(form.StringGrid1, 0), (QStringList{"1", "3", "5", "25", "37"}));
        // Outputs: OUT_T1 of ШУ-1 to the top, then OK.
        QTableWidget *g = form.StringGrid5;
        // The output grid has to be on the current page, shown and laid out before the drag, which
        // takes its points from the cells' visual rectangles.
        form.PageControl1->setCurrentIndex(3);
        form.show();
        QCoreApplication::processEvents();
        // Presses on the second output, moves to three pixels below the centre of the first row,
        // then to the centre itself, and releases there.
        drag(g, rowCentre(g, 2), rowCentre(g, 1) + QPoint(0, 3), rowCentre(g, 1));
        // The handler is called directly, without exec(), so the outcome is read from result()
        // afterwards.
        form.Button2Click();
        EXPECT_EQ(form.result(), QDialog::Accepted);
    }
    EXPECT_TRUE(messages.shown.isEmpty()) << messages.texts().join(u'\n').toStdString();
    const int shu = recordNamed(model->nodes, "ШУ-1");
    const int out = recordNamed(model->nodes, "Выходы-1");
    // The dragged output takes number 1 and the one it displaced number 2, while each stays in
    // slot 0 of its own block: reordering changes numbers, not slots.
    EXPECT_EQ(model->nodes[size_t(shu)].outputs[0].orderNumber, 1);
    EXPECT_EQ(model->nodes[size_t(out)].outputs[0].orderNumber, 2);
    // A signal's node is the index of its record, which is the block's address minus one.
    EXPECT_EQ(model->nodes[size_t(shu)].outputs[0].node, shu);
    // Decoding the rebuilt image must give the new order numbers too, so this shows that OK wrote
    // the change into the image and not just into the records.
    expectDecodesTo(model->configImage.data(), model->nodes);
    // The design came with the import, so the logic image was rebuilt: same programs.
    EXPECT_EQ(model->listing, listing);
    EXPECT_EQ(model->logicBlockCount, 10); // four sources and six computed blocks
}

TEST(EditorForm, EditOfADeviceModelKeepsItsLogicImage)
{
    auto model = importedModel();
    model->importDataFlag = 0; // as after loading from the device
    // Marker contents: a rebuild on OK would overwrite the fill and the length 77.
    model->logicImage.fill(0x5A);
    model->logicLength = 77;
    const QStringList listing = model->listing;
    ModelEditorDocument doc(ImportTarget::of(*model));
    TQELTAImt form(doc);
    form.Button2Click();
    EXPECT_EQ(form.result(), QDialog::Accepted);
    EXPECT_EQ(model->logicLength, 77);
    // Byte 5000 lies far beyond the length of 77, so clearing the rest of the buffer would be
    // noticed as well.
    EXPECT_EQ(model->logicImage[5000], 0x5A);
    EXPECT_EQ(model->listing, listing);
    // The memo stays empty although the model still holds its listing.
    EXPECT_TRUE(form.Memo1->toPlainText().isEmpty());
}

TEST(EditorForm, CancelledEditLeavesTheModelAndOkDropsBlocksWithoutAddressKind)
{
    auto model = importedModel();
    // A block of a type that has no address kind.
    placeBlock(model->nodes, 80, 14, QStringLiteral("Чужой"));
    // A full copy of the records, since the document works on the model itself.
    const NodeArray before = model->nodes;
    {
        ModelEditorDocument doc(ImportTarget::of(*model));
        TQELTAImt form(doc);
        form.PageControl1->setCurrentIndex(1);
        form.show();
        QCoreApplication::processEvents();
        // Drags the third block to the top, so that Cancel has a real change to discard.
        drag(form.StringGrid2, rowCentre(form.StringGrid2, 3), rowCentre(form.StringGrid2, 2),
             rowCentre(form.StringGrid2, 1));
        form.Button3Click();
        EXPECT_EQ(form.result(), QDialog::Rejected);
        EXPECT_FALSE(doc.blocksMoved());
    }
    // Compares all records, including the foreign block at address 80, which a cancelled edit must
    // leave in place.
    for (int j = 0; j < kNodeCount; ++j) {
        EXPECT_EQ(model->nodes[size_t(j)].name, before[size_t(j)].name);
        EXPECT_EQ(model->nodes[size_t(j)].orderNumber, before[size_t(j)].orderNumber);
    }
    ModelEditorDocument doc(ImportTarget::of(*model));
    TQELTAImt form(doc);
    // The model holds six blocks now, but the one without an address kind gets no row.
    EXPECT_EQ(form.StringGrid1->rowCount(), 5);
    form.Button2Click();
    // Index 79 is the record of address 80. OK clears the type code, and recordNamed passes over
    // records whose type code is 0.
    EXPECT_EQ(model->nodes[79].typeCode, 0);
    EXPECT_EQ(recordNamed(model->nodes, "Чужой"), -1);
}

TEST(EditorForm, OkThatCannotBuildTheImagesStaysOpen)
{
    RecordingMessages messages;
    ImportSession s;
    ASSERT_TRUE(s.run(dataPath("import/editor_sample.xml")));
    ImportEditorDocument doc(s);
    TQELTAImt form(doc);
    // A number cell that no longer holds a number.
    doc.grids().addresses.setCell(1, 4, QStringLiteral("x"));
    // Cell (1, 4) is the group number of the first block, as the text grid keeps its headings in
    // row 0. OK has to read it as a number and fails.
    form.Button2Click();
    // QDialog starts with result 0, which also equals Rejected, so this shows that OK did not
    // accept; the single error message shows that it was tried.
    EXPECT_EQ(form.result(), 0);
    // ASSERT, because the next line indexes the first message.
    ASSERT_EQ(messages.shown.size(), 1);
    EXPECT_EQ(messages.shown[0].caption, QStringLiteral("Ошибка"));
}

TEST(EditorForm, AnEmptyConfiguration)
{
    auto model = std::make_unique<MainModel>();
    ModelEditorDocument doc(ImportTarget::of(*model));
    TQELTAImt form(doc);
    // Without blocks the address grid keeps one blank row, while each order grid keeps one row
    // that already bears position 1.
    EXPECT_EQ(shownRow(form.StringGrid1, 0), (QStringList{"", "", "", "", ""}));
    EXPECT_EQ(form.StringGrid1->rowCount(), 1);
    for (QTableWidget *g : {form.StringGrid2, form.StringGrid3, form.StringGrid4, form.StringGrid5}) {
        ASSERT_EQ(g->rowCount(), 1);
        EXPECT_EQ(g->item(0, 0)->text(), QStringLiteral("1"));
    }
}

} // namespace
} // namespace tarmin::test

namespace tarmin::test {

// At the size it opens with, every page title shows without scroll arrows and every column
// heading whole, in the grids' own pages.
TEST(EditorForm, PageTitlesAndHeadingsShowWhole)
{
    ImportSession s;
    ASSERT_TRUE(s.run(dataPath("import/worked_example.xml")));
    ImportEditorDocument doc(s);
    TQELTAImt form(doc);
    form.show();
    QCoreApplication::processEvents();
    // The width has only a lower bound, the height is exact, and equal minimum and maximum sizes
    // mean the user cannot resize the form.
    EXPECT_GE(form.width(), 694);
    EXPECT_EQ(form.height(), 718);
    EXPECT_EQ(form.minimumSize(), form.maximumSize());

    for (QTabWidget *pages : {form.PageControl1, form.PageControl2}) {
        QTabBar *bar = pages->tabBar();
        for (int i = 0; i < bar->count(); ++i) {
            pages->setCurrentIndex(i);
            QCoreApplication::processEvents();
            EXPECT_TRUE(bar->rect().contains(bar->tabRect(i))) << bar->tabText(i).toStdString();
            // Strictly wider than the text, so the title has room without being shortened.
            EXPECT_GT(bar->tabRect(i).width(), bar->fontMetrics().horizontalAdvance(bar->tabText(i))) << bar->tabText(i).toStdString();
        }
        // Selecting a tab can scroll it into view, so the check above could pass on a bar that is
        // too narrow. Hidden scroll buttons rule that out.
        for (QWidget *arrow : bar->findChildren<QToolButton *>())
            EXPECT_FALSE(arrow->isVisible());
        pages->setCurrentIndex(0);
    }

    // For grids 1 to 5, the page of PageControl1 and then that of PageControl2, or -1 where the
    // grid is not on an inner page. Grids 3 and 4 share outer page 2.
    const std::pair<int, int> gridPages[] = {{0, -1}, {1, -1}, {2, 0}, {2, 1}, {3, -1}};
    for (int n = 1; n <= 5; ++n) {
        form.PageControl1->setCurrentIndex(gridPages[n - 1].first);
        if (gridPages[n - 1].second >= 0)
            form.PageControl2->setCurrentIndex(gridPages[n - 1].second);
        // Lets the page change take effect in the layout before visibility and widths are read.
        QCoreApplication::processEvents();
        QTableWidget *grid = n == 1 ? form.StringGrid1 : form.orderGrid(n);
        ASSERT_TRUE(grid->isVisible()) << n;
        QHeaderView *header = grid->horizontalHeader();
        for (int c = 0; c < grid->columnCount(); ++c) {
            const QString heading = grid->horizontalHeaderItem(c)->text();
            // The section must be at least as wide as its heading asks for, and its right edge
            // must lie within the viewport, so no column needs horizontal scrolling.
            EXPECT_GE(header->sectionSize(c), header->sectionSizeHint(c)) << heading.toStdString();
            EXPECT_LE(header->sectionViewportPosition(c) + header->sectionSize(c), grid->viewport()->width())
                << heading.toStdString();
        }
    }
}

} // namespace tarmin::test
