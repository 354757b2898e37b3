#include "app/forms/stringgrid.h"

#include <QAction>
#include <QComboBox>
#include <QKeyEvent>
#include <QPainter>
#include <QPixmap>
#include <QStyledItemDelegate>

namespace tarmin {

namespace {

// The ellipsis of the button, drawn in the text colour.
QIcon ellipsisIcon(const QWidget *w)
{
    QPixmap p(16, 16);
    p.fill(Qt::transparent);
    QPainter painter(&p);
    painter.setPen(Qt::NoPen);
    painter.setBrush(w->palette().color(QPalette::ButtonText));
    for (int x : {3, 7, 11})
        painter.drawRect(x, 11, 2, 2);
    return QIcon(p);
}

} // namespace

TMyInplaceEditList::TMyInplaceEditList(QWidget *parent) : QLineEdit(parent)
{
    // Nothing is typed here, and nothing may look as if it could be: no text cursor, no text
    // selected for replacing, no I-beam pointer, and the background of a field that is read
    // only. The button is the way to the text.
    setReadOnly(true);
    setCursor(Qt::ArrowCursor);
    QPalette readOnly = palette();
    readOnly.setColor(QPalette::Base, readOnly.color(QPalette::Window));
    setPalette(readOnly);
    button_ = addAction(ellipsisIcon(this), QLineEdit::TrailingPosition);
    button_->setToolTip(QStringLiteral("..."));
    connect(button_, &QAction::triggered, this, &TMyInplaceEditList::CellButtonClick);
}

void TMyInplaceEditList::focusInEvent(QFocusEvent *event)
{
    QLineEdit::focusInEvent(event);
    // The view selects an editor's whole text for typing over it when it opens it.
    deselect();
}

// Chooses the editor of a value cell by the row's kind.
class GridCellDelegate : public QStyledItemDelegate {
public:
    explicit GridCellDelegate(TStringGrid *grid) : QStyledItemDelegate(grid), grid_(grid) {}

    QWidget *createEditor(QWidget *parent, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        switch (grid_->GetEditStyle(index.column(), index.row())) {
        case TStringGrid::esPickList: {
            auto *combo = new QComboBox(parent);
            combo->addItems(grid_->pickListOf(index.row()));
            // A pick is taken at once, as Enter would take a typed value.
            connect(combo, &QComboBox::activated, this, [this, combo] {
                emit const_cast<GridCellDelegate *>(this)->commitData(combo);
                emit const_cast<GridCellDelegate *>(this)->closeEditor(combo, SubmitModelCache);
            });
            return combo;
        }
        case TStringGrid::esEllipsis: {
            auto *edit = new TMyInplaceEditList(parent);
            connect(edit, &TMyInplaceEditList::CellButtonClick, grid_, [g = grid_, edit] { g->cellButtonClicked(edit); });
            return edit;
        }
        case TStringGrid::esSimple: break;
        }
        return QStyledItemDelegate::createEditor(parent, option, index);
    }

    void setEditorData(QWidget *editor, const QModelIndex &index) const override
    {
        if (auto *combo = qobject_cast<QComboBox *>(editor)) {
            combo->setCurrentIndex(combo->findText(index.data(Qt::EditRole).toString()));
            return;
        }
        QStyledItemDelegate::setEditorData(editor, index);
    }

    void setModelData(QWidget *editor, QAbstractItemModel *model, const QModelIndex &index) const override
    {
        if (auto *combo = qobject_cast<QComboBox *>(editor)) {
            if (combo->currentIndex() >= 0)
                model->setData(index, combo->currentText(), Qt::EditRole);
            return;
        }
        if (qobject_cast<TMyInplaceEditList *>(editor))
            return; // nothing can be typed there
        QStyledItemDelegate::setModelData(editor, model, index);
    }

private:
    TStringGrid *grid_;
};

TStringGrid::TStringGrid(int rows, int columns, QWidget *parent) : QTableWidget(rows, columns, parent)
{
    setItemDelegate(new GridCellDelegate(this));
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::SelectedClicked |
                    QAbstractItemView::EditKeyPressed | QAbstractItemView::AnyKeyPressed);
}

TStringGrid::EditStyle TStringGrid::GetEditStyle(int column, int row) const
{
    if (!perRowEditors_ || column != 1 || row < 0 || row >= kRows || !rowKinds_)
        return esSimple;
    switch ((*rowKinds_)[size_t(row)]) {
    case 1: return esPickList;
    case 2: return esEllipsis;
    default: return esSimple;
    }
}

QStringList TStringGrid::pickListOf(int row) const
{
    if (!pickLists_ || row < 0 || row >= kRows)
        return {};
    return (*pickLists_)[size_t(row)].split(QLatin1Char(','));
}

QWidget *TStringGrid::inplaceEditor() const
{
    const QModelIndex i = currentIndex();
    return i.isValid() ? indexWidget(i) : nullptr;
}

void TStringGrid::keyPressEvent(QKeyEvent *event)
{
    const int key = event->key();
    QTableWidget::keyPressEvent(event);
    if (key == Qt::Key_Return || key == Qt::Key_Enter)
        emit keyPressed(Qt::Key_Return);
    else if (key == Qt::Key_Escape)
        emit keyPressed(Qt::Key_Escape);
}

void TStringGrid::closeEditor(QWidget *editor, QAbstractItemDelegate::EndEditHint hint)
{
    QTableWidget::closeEditor(editor, hint);
    if (quietClose_)
        return;
    if (hint == QAbstractItemDelegate::SubmitModelCache)
        emit keyPressed(Qt::Key_Return);
    else if (hint == QAbstractItemDelegate::RevertModelCache)
        emit keyPressed(Qt::Key_Escape);
}

void TStringGrid::cellButtonClicked(QWidget *editor)
{
    // The editor goes first: the dialog that follows may change the cell, and an editor still
    // open would write its old text back when it closes.
    quietClose_ = true;
    QTableWidget::closeEditor(editor, QAbstractItemDelegate::NoHint);
    quietClose_ = false;
    emit editButtonClicked();
}

} // namespace tarmin
