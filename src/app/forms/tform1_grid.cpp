// The main window's parameter grid: filled from the configuration tree's selected node, edited
// in place, written with "Сохранить", and the name row's text editor that renames a block or a
// signal.
#include "app/core/catalogue.h"
#include "app/core/configtree.h"
#include "app/core/mainmodel.h"
#include "app/core/paramgrid.h"
#include "app/forms/configtreeview.h"
#include "app/forms/seditor.h"
#include "app/forms/tform1.h"
#include "common/colors.h"
#include "common/messages.h"
#include "common/ui/dialogs.h"
#include "link/tsprintm.h"

#include <QApplication>
#include <QGuiApplication>
#include <QPushButton>
#include <QTextEdit>
#include <QTimer>
#include <QTreeWidget>

namespace tarmin {

namespace {

// All three bytes are equal, so the colour is the same whichever order red and blue are packed in.
constexpr uint32_t kSilver = 0xC0C0C0;

// Walks up the parent chain from w, so a widget counts as within itself and an in-place cell
// editor counts as within its grid. A null w gives false.
bool isWithin(const QWidget *w, const QWidget *ancestor)
{
    for (; w; w = w->parentWidget())
        if (w == ancestor)
            return true;
    return false;
}

} // namespace

void TForm1::wireParameterGrid()
{
    StringGrid1->setPerRowEditors(true);
    StringGrid1->setRowEditors(&model_->rowKinds, &model_->pickLists);
    connect(TreeView1, &QTreeWidget::itemPressed, this, &TForm1::TreeView1Click);
    connect(TreeView1, &QTreeWidget::currentItemChanged, this, &TForm1::TreeView1Change);
    connect(StringGrid1, &QTableWidget::cellClicked, this, &TForm1::StringGrid1Click);
    connect(StringGrid1, &QTableWidget::currentCellChanged, this, &TForm1::StringGrid1Click);
    connect(StringGrid1, &TStringGrid::keyPressed, this, &TForm1::StringGrid1KeyPress);
    connect(StringGrid1, &TStringGrid::editButtonClicked, this, &TForm1::CellButtonClick);
    // Leaving the grid is detected application-wide, because focus may sit in a cell editor, a
    // child of the grid, rather than in the grid itself. Moving between cell and editor is
    // therefore no exit. Nor is a null now, which Qt reports when no widget of the program has the
    // focus.
    connect(qApp, &QApplication::focusChanged, this, [this](QWidget *old, QWidget *now) {
        if (now && isWithin(old, StringGrid1) && !isWithin(now, StringGrid1))
            StringGrid1Exit();
    });
    connect(Button1, &QPushButton::clicked, this, &TForm1::Button1Click);
}

void TForm1::TreeView1Change() { TreeView1Click(); }

void TForm1::TreeView1Click()
{
    // Only the mouse chooses what the grid shows: moving through the tree with the keys does
    // not read the device for every node passed. A press that both selects and clicks a node
    // is handled once.
    if (treeClickBusy_ || treeClickQueued_ || !(QGuiApplication::mouseButtons() & Qt::LeftButton))
        return;
    // One press can raise both itemPressed and currentItemChanged. The first sets this flag and
    // the second returns early; the zero timer then runs showTreeSelection from the event loop,
    // once the tree's current item has settled.
    treeClickQueued_ = true;
    QTimer::singleShot(0, this, [this] {
        treeClickQueued_ = false;
        showTreeSelection();
    });
}

void TForm1::clearParamGrid()
{
    // Resizing and replacing cells can raise currentCellChanged, which would run StringGrid1Click
    // on half-cleared rows.
    const QSignalBlocker quiet(StringGrid1);
    ResetParamRows(*model_);
    // With a count of 0, StringGrid1Click and checkGridEdits return at once. It is set before the
    // grid is disabled because that can move the focus and so reach StringGrid1Exit, which the
    // signal blocker does not cover.
    model_->paramRowCount = 0;
    StringGrid1->setRowCount(1);
    StringGrid1->setItem(0, 0, new QTableWidgetItem);
    StringGrid1->setItem(0, 1, new QTableWidgetItem);
    for (int c = 0; c < 2; ++c)
        StringGrid1->item(0, c)->setFlags(Qt::ItemIsEnabled);
    StringGrid1->setEnabled(false);
    Button1->setEnabled(false);
    RichEdit1->clear();
}

// Clears the grid first, then fills it in a second stage when the link is free. treeClickBusy_
// spans both stages, so further tree clicks are ignored until the reads end; each early return has
// to reset it by hand.
void TForm1::showTreeSelection()
{
    if (treeClickBusy_)
        return;
    treeClickBusy_ = true;
    clearParamGrid();
    const std::optional<sTreeEntry> entry = treeEntryOf(TreeView1->currentItem());
    // A group entry has no block behind it, so its node index is not checked; any other kind must
    // index model_->nodes, from 0 to kNodeCount - 1.
    if (!entry || (entry->kind != TreeGroup && (entry->node < 0 || entry->node >= kNodeCount))) {
        treeClickBusy_ = false;
        return;
    }
    if (entry->kind == TreeGroup) {
        RichEdit1->setPlainText(entry->description);
        treeClickBusy_ = false;
        return;
    }
    // The values come from the device: the reads start once no other request holds the link.
    whenLinkFree([this, e = *entry] {
        // Resets the busy flag however the function is left, including by an exception from a
        // read; otherwise the tree would stop responding to clicks.
        struct Release {
            bool &busy;
            ~Release() { busy = false; }
        } release{treeClickBusy_};
        const sNode &record = model_->nodes[size_t(e.node)];
        ParamListing shown = ParamListing::NotShown;
        switch (e.kind) {
        case TreeConfigured:
        case TreeUnknownType:
        case TreeControlUnit:
            shown = ShowBlockParameters(*catalogue_, *model_, *link_, &progress_, record.canAddress, false);
            break;
        case TreeBusOnly:
        case TreeConflict:
            shown = ShowBlockParameters(*catalogue_, *model_, *link_, &progress_, record.canAddress, true);
            break;
        case TreeInput:
        case TreeOutput:
            shown = ShowSignalParameters(*catalogue_, *model_, *link_, &progress_, record.canAddress,
                                         e.kind == TreeOutput, e.slot);
            break;
        default: break;
        }
        // Any other outcome leaves the blank, disabled grid that clearParamGrid made before the
        // reads.
        if (shown == ParamListing::Shown) {
            fillParamGrid();
        } else if (shown == ParamListing::NoCatalogue) {
            clearParamGrid();
            RichEdit1->setPlainText(noParameterListText());
        }
    });
}

void TForm1::fillParamGrid()
{
    // Keeps StringGrid1Click, and with it checkGridEdits, from comparing rows whose cells are not
    // all in place yet.
    const QSignalBlocker quiet(StringGrid1);
    const int count = model_->paramRowCount;
    StringGrid1->setRowCount(count);
    for (int r = 0; r < count; ++r) {
        const sNodeSetting &row = model_->paramRows[size_t(r)];
        auto *name = new QTableWidgetItem(row.name);
        name->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
        auto *value = new QTableWidgetItem(row.value);
        value->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable |
                        (isEditableRow(*model_, r) ? Qt::ItemIsEditable : Qt::NoItemFlags));
        StringGrid1->setItem(r, 0, name);
        StringGrid1->setItem(r, 1, value);
    }
    // Needs the items created above, as it skips rows without a name item.
    StringGrid1DrawCell();
    StringGrid1->setEnabled(true);
    RichEdit1->clear();
    RichEdit1->setPlainText(model_->paramRows[0].description);
}

void TForm1::StringGrid1DrawCell()
{
    // Bounded by both counts, because a cleared grid still has one row while the model has none.
    for (int r = 0; r < StringGrid1->rowCount() && r < model_->paramRowCount; ++r) {
        QTableWidgetItem *name = StringGrid1->item(r, 0);
        if (!name)
            continue;
        name->setBackground(colorFromPlatform(kSilver));
        name->setTextAlignment(Qt::AlignCenter);
        QFont f = StringGrid1->font();
        // Bold marks a row whose modified flag is 1; Button1Click calls this again after writing
        // to refresh the marks.
        f.setBold(model_->paramRows[size_t(r)].modified == 1);
        name->setFont(f);
    }
}

// Hands the text of the whole value column to CheckEdits, not just the current row, so it does not
// matter which cell was left. It only ever enables Button1; disabling is left to clearParamGrid
// and Button1Click.
void TForm1::checkGridEdits()
{
    // Showing the error and moving the current cell below can raise focus and cell signals that
    // lead back here; the flag stops that nested check.
    if (checkingEdits_ || model_->paramRowCount == 0)
        return;
    checkingEdits_ = true;
    QStringList cells;
    for (int r = 0; r < model_->paramRowCount && r < StringGrid1->rowCount(); ++r)
        cells << (StringGrid1->item(r, 1) ? StringGrid1->item(r, 1)->text() : QString());
    const EditCheckResult result = CheckEdits(*model_, cells);
    if (result.anyChanged)
        Button1->setEnabled(true);
    if (result.refusedRow >= 0) {
        showError(refusedNumberText(model_->paramRows[size_t(result.refusedRow)]));
        // The cell gets the model's value back before it is selected again, so the refused text
        // does not come up at the next check.
        if (QTableWidgetItem *cell = StringGrid1->item(result.refusedRow, 1))
            cell->setText(model_->paramRows[size_t(result.refusedRow)].value);
        StringGrid1->setCurrentCell(result.refusedRow, 1);
        StringGrid1->setFocus();
    }
    StringGrid1DrawCell();
    checkingEdits_ = false;
}

// Serves both cellClicked and currentCellChanged, so one click on another cell may run it twice.
void TForm1::StringGrid1Click()
{
    const int r = StringGrid1->currentRow();
    if (model_->paramRowCount == 0 || r < 0 || r >= model_->paramRowCount)
        return;
    RichEdit1->setPlainText(model_->paramRows[size_t(r)].description);
    checkGridEdits();
}

void TForm1::StringGrid1KeyPress(int key)
{
    const int r = StringGrid1->currentRow();
    // With no current cell the column is -1, so the row is not looked up at all.
    if (StringGrid1->currentColumn() != 1 || !isEditableRow(*model_, r))
        return;
    if (key == Qt::Key_Escape) {
        // Escape returns to the value held in the model row, which may differ from the one read
        // from the device if an edit was already accepted.
        if (QTableWidgetItem *cell = StringGrid1->item(r, 1))
            cell->setText(model_->paramRows[size_t(r)].value);
    } else if (key == Qt::Key_Return) {
        checkGridEdits();
    }
}

void TForm1::StringGrid1Exit() { checkGridEdits(); }

void TForm1::Button1Click()
{
    whenLinkFree([this] {
        // The tree selection is read when the link becomes free, not when the button is pressed.
        // Without an entry the target stays empty.
        const std::optional<sTreeEntry> entry = treeEntryOf(TreeView1->currentItem());
        const std::optional<int> target = entry ? writeTargetAddress(*model_, *entry) : std::nullopt;
        const WriteResult result = WriteParameterValues(*model_, *link_, target);
        StringGrid1DrawCell();
        // Rows the device did not take stay marked, and the button stays to try them again.
        bool marked = false;
        // For example, if two rows were marked and one was written, the other still has modified
        // at 1, so marked is true and the button stays enabled.
        for (int r = 0; r < kParamRows; ++r)
            marked = marked || model_->paramRows[size_t(r)].modified == 1;
        Button1->setEnabled(marked);
        if (result.failed > 0)
            showError(writeErrorText());
    });
}

void TForm1::CellButtonClick()
{
    const int r = StringGrid1->currentRow();
    if (r < 0 || r >= model_->paramRowCount || model_->rowKinds[size_t(r)] != RowEllipsis)
        return;
    const sNodeSetting &row = model_->paramRows[size_t(r)];
    // Only the name row names the block or signal; the catalogue's texts are the device's own.
    if (row.valueType != QLatin1String("STRING") || row.accType != QLatin1String("STATIC"))
        return;
    QTableWidgetItem *cell = StringGrid1->item(r, 1);
    if (!cell)
        return;
    TStringEditor editor(this);
    editor.editText = cell->text();
    editor.LoadEditText();
    // Cancelling, or accepting unchanged text, ends here before the model or the tree is touched.
    if (execDialog(editor) != QDialog::Accepted || editor.editText == cell->text())
        return;
    const QString text = editor.editText;

    QTreeWidgetItem *node = TreeView1->currentItem();
    const std::optional<sTreeEntry> entry = treeEntryOf(node);
    if (!entry) {
        model_->listing.clear();
        cell->setText(text);
        model_->paramRows[size_t(r)].value = text;
        return;
    }
    QString nodeText;
    // The rename comes before the cell and row are changed, so a name that does not fit leaves
    // both with the old text.
    if (RenameTreeEntry(*model_, *entry, text, nodeText) == RenameResult::DoesNotFit) {
        showError(refusedNameText());
        return;
    }
    cell->setText(text);
    // Cell and model row are set together, keeping them equal for the next checkGridEdits.
    model_->paramRows[size_t(r)].value = text;
    node->setText(0, nodeText);
}

} // namespace tarmin
