/*
 * Shows a document's five tables in grid widgets and turns clicks, double clicks and row drags
 * into calls on that document. The widgets hold only copies: after an action the document's tables
 * are read again and redrawn, never the other way round. Table row 0 is the heading, so table rows
 * run one ahead of widget rows, and startRow_ and rowAt use the table's count. Dragging is built
 * from mouse events on the order grids: a press records the start, moves beyond a threshold begin
 * the drag, and the release drops the row. The document must outlive the dialog.
 */
#include "editor/forms/tqeltaimt.h"

#include "common/messages.h"
#include "common/strtoint.h"
#include "common/ui/dialogs.h"
#include "common/ui/help.h"
#include "common/ui/radiogroup.h"
#include "editor/forms/tnodeid.h"

#include <QApplication>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStyle>
#include <QTabBar>
#include <QTabWidget>
#include <QTableWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <initializer_list>

namespace tarmin {
namespace {

QTableWidget *makeGrid(QWidget *parent, std::initializer_list<int> widths, bool wholeRows)
{
    auto *g = new QTableWidget(parent);
    // The number of widths fixes the number of columns. It has to match the table shown in the
    // grid, since showTable addresses both by the same column index.
    g->setColumnCount(int(widths.size()));
    int c = 0;
    for (int w : widths)
        g->setColumnWidth(c++, w);
    g->verticalHeader()->setVisible(false);
    g->verticalHeader()->setDefaultSectionSize(20);
    g->horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
    g->horizontalHeader()->setHighlightSections(false);
    g->setEditTriggers(QAbstractItemView::NoEditTriggers);
    g->setSelectionMode(QAbstractItemView::SingleSelection);
    g->setSelectionBehavior(wholeRows ? QAbstractItemView::SelectRows : QAbstractItemView::SelectItems);
    // Qt's own item dragging stays off because eventFilter moves the rows itself.
    g->setDragEnabled(false);
    g->setWordWrap(false);
    return g;
}

// Shows a table: row 0 as the column headings, rows 1.. as the rows, column 0 in the colour of
// a fixed column.
void showHeadings(QTableWidget *w, const TextGrid &g)
{
    QStringList headings;
    for (int c = 0; c < g.columnCount(); ++c)
        headings << g.cell(0, c);
    w->setHorizontalHeaderLabels(headings);
}

void showTable(QTableWidget *w, const TextGrid &g)
{
    showHeadings(w, g);
    // The heading is not a widget row: a table of 4 rows fills 3 here, and widget row r shows
    // table row r + 1.
    const int rows = std::max(0, g.rowCount() - 1);
    w->setRowCount(rows);
    const QBrush fixed = w->palette().button();
    for (int r = 0; r < rows; ++r) {
        for (int c = 0; c < g.columnCount(); ++c) {
            QTableWidgetItem *item = w->item(r, c);
            // Items are created once and reused by later calls, so flags and background are set
            // only here. The flags leave out editing.
            if (!item) {
                item = new QTableWidgetItem;
                item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
                if (c == 0)
                    item->setBackground(fixed);
                w->setItem(r, c, item);
            }
            item->setText(g.cell(r + 1, c));
        }
    }
    // The widths are the least a column gets: one whose heading or texts need more grows.
    for (int c = 0; c < g.columnCount(); ++c) {
        // The cast is needed for access: sizeHintForColumn is public in QAbstractItemView but
        // protected in the table view class.
        const int need = std::max(w->horizontalHeader()->sectionSizeHint(c), static_cast<const QAbstractItemView *>(w)->sizeHintForColumn(c));
        if (need > w->columnWidth(c))
            w->setColumnWidth(c, need);
    }
}

// The page is made without a parent. Adding it to a tab widget gives it one, which then owns the
// page together with its content.
QWidget *page(QWidget *content)
{
    auto *p = new QWidget;
    auto *l = new QVBoxLayout(p);
    l->setContentsMargins(4, 4, 4, 4);
    l->addWidget(content);
    return p;
}

} // namespace

TQELTAImt::TQELTAImt(EditorDocument &document, QWidget *parent) : QDialog(parent), doc_(document)
{
    setWindowTitle(QStringLiteral("Редактор конфигурации"));
    resize(kDesignWidth, kDesignHeight);
    installHelpKey(this, QStringLiteral("TARMIN_Configurator.chm"), 12);

    GroupBox1 = new QGroupBox(QStringLiteral("Информация о файле конфигурации"), this);
    const std::array<QString, 4> captions = doc_.labelCaptions();
    // The captions arrive in a different order from the label numbers: the third goes to Label4 at
    // the bottom right, the fourth to Label3 at the top right.
    Label1 = new QLabel(captions[0], GroupBox1);
    Label2 = new QLabel(captions[1], GroupBox1);
    Label4 = new QLabel(captions[2], GroupBox1);
    Label3 = new QLabel(captions[3], GroupBox1);
    auto *info = new QGridLayout(GroupBox1);
    info->addWidget(Label1, 0, 0);
    info->addWidget(Label2, 1, 0);
    info->addWidget(Label3, 0, 1);
    info->addWidget(Label4, 1, 1);
    info->setColumnStretch(0, 3);
    info->setColumnStretch(1, 2);

    Button2 = new QPushButton(QStringLiteral("OK"), this);
    Button3 = new QPushButton(QStringLiteral("Отмена"), this);
    connect(Button2, &QPushButton::clicked, this, &TQELTAImt::Button2Click);
    connect(Button3, &QPushButton::clicked, this, &TQELTAImt::Button3Click);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(Button2);
    buttons->addWidget(Button3);

    PageControl1 = new QTabWidget(this);

    auto *addressPage = new QWidget;
    auto *al = new QVBoxLayout(addressPage);
    al->setContentsMargins(4, 4, 4, 4);
    RadioGroup1 = new RadioGroup(QStringLiteral("Режим отображения карты"),
                                 {QStringLiteral("Скрыть неиспользуемые"), QStringLiteral("Показать все")}, 2, addressPage);
    RadioGroup1->setItemIndex(1);
    connect(RadioGroup1, &RadioGroup::clicked, this, &TQELTAImt::RadioGroup1Click);
    StringGrid1 = makeGrid(addressPage, {64, 71, 162, 85, 64}, true);
    connect(StringGrid1, &QTableWidget::doubleClicked, this, &TQELTAImt::StringGrid1DblClick);
    al->addWidget(RadioGroup1);
    al->addWidget(StringGrid1, 1);
    PageControl1->addTab(addressPage, QStringLiteral("CAN адреса"));

    StringGrid2 = makeGrid(this, {64, 82, 414}, true);
    PageControl1->addTab(page(StringGrid2), QStringLiteral("Порядок модулей"));

    PageControl2 = new QTabWidget;
    StringGrid3 = makeGrid(PageControl2, {64, 77, 70, 83, 108, 64}, true);
    StringGrid4 = makeGrid(PageControl2, {64, 64, 66, 90, 62, 64}, true);
    PageControl2->addTab(page(StringGrid3), QStringLiteral("ВОД"));
    PageControl2->addTab(page(StringGrid4), QStringLiteral("Дискретные и токовые входы"));
    PageControl1->addTab(page(PageControl2), QStringLiteral("Порядок входных сигналов"));

    StringGrid5 = makeGrid(this, {64, 64, 97, 126, 183, 64}, true);
    PageControl1->addTab(page(StringGrid5), QStringLiteral("Порядок выходных сигналов"));

    auto *memoPage = new QWidget;
    auto *ml = new QHBoxLayout(memoPage);
    ml->setContentsMargins(4, 4, 4, 4);
    Memo1 = new QPlainTextEdit(memoPage);
    Memo2 = new QPlainTextEdit(memoPage);
    for (QPlainTextEdit *m : {Memo1, Memo2}) {
        m->setReadOnly(true);
        m->setLineWrapMode(QPlainTextEdit::NoWrap);
        m->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    }
    ml->addWidget(Memo1, 3);
    ml->addWidget(Memo2, 2);
    PageControl1->addTab(memoPage, QStringLiteral("Команды логики отключений"));
    PageControl1->setCurrentIndex(0);

    auto *top = new QVBoxLayout(this);
    top->addWidget(GroupBox1);
    top->addLayout(buttons);
    top->addWidget(PageControl1, 1);

    // Mouse events of a table arrive at its viewport, so the filter has to sit there. The address
    // grid is left out, as its blocks are moved through the address dialog.
    for (int n = 2; n <= 5; ++n)
        orderGrid(n)->viewport()->installEventFilter(this);

    // The headings must be in place before the width is computed from them. The rows follow later
    // in showGrids.
    for (const auto &[grid, table] : gridTables())
        showHeadings(grid, *table);
    setFixedSize(std::max(kDesignWidth, widthForTitlesAndHeadings()), kDesignHeight);

    // The document comes with its grids filled one row per block: the map shows that mode.
    RadioGroup1->setItemIndex(0);
    // Has to agree with the radio group, because a later address move refills the grids in the
    // mode kept here.
    hideFree_ = true;
    showGrids();
    showMemos();
}

int TQELTAImt::widthForTitlesAndHeadings()
{
    // What the dialog takes around the page control and around a grid, from a layout at the
    // design's size.
    layout()->activate();
    // The space around the pages and the grid is measured as a difference of widths, so it can be
    // added to the column widths computed below.
    const int aroundPages = width() - PageControl1->width();
    const int aroundGrid = width() - StringGrid1->width();
    const int frame = 2 * StringGrid1->frameWidth();

    // Every page title on the tab bar, with no scroll arrows.
    int need = aroundPages + PageControl1->tabBar()->sizeHint().width() + frame;
    // Every grid with each column at least as wide as its heading, beside a vertical scroll
    // bar.
    const int scrollBar = style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, StringGrid1);
    // The widths given to makeGrid are the starting point: StringGrid5 begins with 64 + 64 + 97 +
    // 126 + 183 + 64 = 598 and grows where a heading needs more. The widest demand of all grids
    // and the tab bar decides.
    for (QTableWidget *grid : {StringGrid1, StringGrid2, StringGrid3, StringGrid4, StringGrid5}) {
        int columns = 0;
        for (int c = 0; c < grid->columnCount(); ++c) {
            grid->setColumnWidth(c, std::max(grid->columnWidth(c), grid->horizontalHeader()->sectionSizeHint(c)));
            columns += grid->columnWidth(c);
        }
        // The input grids sit on a page of a second page control.
        const int nested = grid == StringGrid3 || grid == StringGrid4 ? aroundGrid - aroundPages : 0;
        // aroundGrid already covers one level of page control. For the two nested grids the same
        // margin, aroundGrid - aroundPages, is added a second time.
        need = std::max(need, aroundGrid + nested + columns + frame + scrollBar);
    }
    return need;
}

// The numbers 2 to 5 are the ones the document uses for its order grids, so a number found here
// can be passed on to dropRow unchanged.
QTableWidget *TQELTAImt::orderGrid(int number) const
{
    switch (number) {
    case 2: return StringGrid2;
    case 3: return StringGrid3;
    case 4: return StringGrid4;
    case 5: return StringGrid5;
    default: return nullptr;
    }
}

// The reverse of orderGrid. Gives 0 for null and for the address grid, which StringGrid2DragDrop
// takes as nothing to drop on.
int TQELTAImt::gridNumber(const QTableWidget *grid) const
{
    for (int n = 2; n <= 5; ++n)
        if (grid && orderGrid(n) == grid)
            return n;
    return 0;
}

// Pairs each widget with the document's table. The table pointers are borrowed from the document
// and fetched anew on each call.
std::array<std::pair<QTableWidget *, const TextGrid *>, 5> TQELTAImt::gridTables()
{
    const EditorGrids &g = doc_.grids();
    return {{{StringGrid1, &g.addresses},
             {StringGrid2, &g.modules},
             {StringGrid3, &g.vodInputs},
             {StringGrid4, &g.dinInputs},
             {StringGrid5, &g.outputs}}};
}

void TQELTAImt::showGrids()
{
    for (const auto &[grid, table] : gridTables())
        showTable(grid, *table);
}

void TQELTAImt::showMemos()
{
    Memo1->setPlainText(doc_.listingMemo().join(u'\n'));
    Memo2->setPlainText(doc_.outputsMemo().join(u'\n'));
}

int TQELTAImt::rowAt(const QTableWidget *grid, const QPoint &viewportPos)
{
    if (!grid->viewport()->rect().contains(viewportPos))
        return -1;
    // Qt gives -1 below the last row, and that is kept. Otherwise the result counts the heading:
    // the first data row is 1.
    const int r = grid->rowAt(viewportPos.y());
    return r < 0 ? -1 : r + 1;
}

void TQELTAImt::RadioGroup1Click()
{
    hideFree_ = RadioGroup1->itemIndex() == 0;
    // The refill covers the order grids as well as the address map, so all five widgets are
    // redrawn.
    doc_.fillGrids(hideFree_);
    showGrids();
}

void TQELTAImt::StringGrid1DblClick()
{
    const int row = StringGrid1->currentRow() + 1;
    // The address is read from the row's first cell, because row and address differ while free
    // addresses are hidden. A cell without a number counts as address 1.
    const int address = strToIntDef(doc_.grids().addresses.cell(row, 0), 1);
    TNodeID dialog(doc_.nodes(), address, this);
    if (execDialog(dialog) != QDialog::Accepted)
        return;
    QString error;
    // The move stays even when the images cannot be built, so the grids and memos are refreshed in
    // both cases and the error is shown afterwards.
    const bool built = doc_.afterMove(hideFree_, &error);
    showGrids();
    showMemos();
    if (!built)
        showError(error);
}

void TQELTAImt::Button2Click()
{
    QString error;
    // On failure the editor stays open with its grids, so the user can correct the entry named in
    // the message.
    if (!doc_.accept(&error)) {
        showError(error);
        return;
    }
    done(QDialog::Accepted);
}

// Undoes nothing: a block already moved through the address dialog stays moved, which the caller
// can learn from blocksMoved().
void TQELTAImt::Button3Click() { done(QDialog::Rejected); }

void TQELTAImt::StringGrid2MouseDown(QTableWidget *grid, const QPoint &pos)
{
    // Only remembers where the button went down. Whether this becomes a drag is decided by later
    // moves, so a plain click still selects a row. Outside the rows startRow_ becomes -1.
    const int row = rowAt(grid, pos);
    startRow_ = row;
    startColumn_ = row < 0 ? -1 : grid->columnAt(pos.x());
    dragSource_ = grid;
    pressPos_ = pos;
    pressed_ = true;
    dragging_ = false;
}

bool TQELTAImt::StringGrid2DragOver(QTableWidget *source, QTableWidget *under) const
{
    // A row can be dropped only in the grid it came from; null means the pointer is over none of
    // them.
    return under && source == under;
}

void TQELTAImt::StringGrid2DragDrop(QTableWidget *grid, const QPoint &pos)
{
    const int n = gridNumber(grid);
    const int target = rowAt(grid, pos);
    // The document moves the row in its own table and may refuse; then the widget is left as it
    // is.
    if (n == 0 || !doc_.dropRow(n, startRow_, target))
        return;
    showTable(grid, *doc_.orderGrid(n));
    // The target counts the heading, the widget does not: a drop on table row 4 selects widget row
    // 3. A start column of -1 becomes column 0.
    grid->setCurrentCell(target - 1, std::max(0, startColumn_));
}

QTableWidget *TQELTAImt::gridUnder(const QPoint &globalPos) const
{
    for (int n = 2; n <= 5; ++n) {
        QTableWidget *g = orderGrid(n);
        // Grids on hidden tabs can cover the same screen area, so visibility is tested along with
        // the position.
        if (g->isVisible() && g->viewport()->rect().contains(g->viewport()->mapFromGlobal(globalPos)))
            return g;
    }
    // Offscreen and while the editor is not shown, only the grid of the press can be found.
    if (dragSource_ && dragSource_->viewport()->rect().contains(dragSource_->viewport()->mapFromGlobal(globalPos)))
        return dragSource_;
    return nullptr;
}

void TQELTAImt::endDrag()
{
    if (dragSource_)
        dragSource_->viewport()->unsetCursor();
    // dragSource_ is kept on purpose: the release handler still compares it with the grid under
    // the pointer after this call.
    pressed_ = false;
    dragging_ = false;
}

bool TQELTAImt::eventFilter(QObject *watched, QEvent *event)
{
    QTableWidget *grid = nullptr;
    for (int n = 2; n <= 5; ++n)
        if (orderGrid(n)->viewport() == watched)
            grid = orderGrid(n);
    // Events of other watched objects go on to the base class untouched.
    if (!grid)
        return QDialog::eventFilter(watched, event);

    switch (event->type()) {
    case QEvent::MouseButtonPress: {
        auto *e = static_cast<QMouseEvent *>(event);
        // The press is not consumed, so the table still sets its current cell as usual.
        StringGrid2MouseDown(grid, e->position().toPoint());
        break;
    }
    case QEvent::MouseMove: {
        auto *e = static_cast<QMouseEvent *>(event);
        // While a button is held, Qt keeps sending moves to the viewport where it was pressed. The
        // grid here is therefore the source, and the one under the pointer must be looked up by
        // global position.
        if (!pressed_ || grid != dragSource_ || e->buttons() == Qt::NoButton)
            break;
        const QPoint pos = e->position().toPoint();
        // The distance is the sum of both directions: 3 right and 2 down count as 5. Once begun,
        // the drag lasts until release, even if the pointer returns to its start.
        if (!dragging_ && (pos - pressPos_).manhattanLength() >= kDragThreshold)
            dragging_ = true;
        if (dragging_) {
            const bool accepted = StringGrid2DragOver(dragSource_, gridUnder(e->globalPosition().toPoint()));
            grid->viewport()->setCursor(accepted ? Qt::DragMoveCursor : Qt::ForbiddenCursor);
            // Consumed, so the table does not change its selection while a row is being dragged.
            return true;
        }
        break;
    }
    case QEvent::MouseButtonRelease: {
        auto *e = static_cast<QMouseEvent *>(event);
        if (!pressed_ || grid != dragSource_)
            break;
        // Must be read before endDrag, which clears the flag.
        const bool wasDragging = dragging_;
        endDrag();
        // Without a drag this was an ordinary click, and the release goes on to the table.
        if (!wasDragging)
            break;
        QTableWidget *under = gridUnder(e->globalPosition().toPoint());
        if (StringGrid2DragOver(dragSource_, under))
            StringGrid2DragDrop(under, under->viewport()->mapFromGlobal(e->globalPosition().toPoint()));
        return true;
    }
    default:
        break;
    }
    return QDialog::eventFilter(watched, event);
}

} // namespace tarmin
