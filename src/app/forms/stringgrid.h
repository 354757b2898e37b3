#pragma once
// The parameter grid: a two-column table whose value cells are edited with the editor each
// row's kind asks for: free typing, a drop-down pick list, or an ellipsis button beside a text
// that cannot be typed into.
#include <QLineEdit>
#include <QTableWidget>

#include <array>
#include <cstdint>

class QAction;

namespace tarmin {

// The ellipsis editor: the cell's text, read only and looking so, with a button at its end that
// asks the grid for the row's own editing.
class TMyInplaceEditList : public QLineEdit {
    Q_OBJECT
public:
    explicit TMyInplaceEditList(QWidget *parent = nullptr);
    QAction *button() const { return button_; }

signals:
    void CellButtonClick();

protected:
    void focusInEvent(QFocusEvent *event) override;

private:
    QAction *button_;
};

class TStringGrid : public QTableWidget {
    Q_OBJECT
public:
    enum EditStyle { esSimple, esPickList, esEllipsis };
    static constexpr int kRows = 40;

    explicit TStringGrid(int rows, int columns, QWidget *parent = nullptr);

    // Per-row editors (off at creation), with the kinds (0 typed, 1 pick list, 2 ellipsis) and
    // the comma-separated pick lists of the rows.
    void setPerRowEditors(bool on) { perRowEditors_ = on; }
    bool perRowEditors() const { return perRowEditors_; }
    void setRowEditors(const std::array<int32_t, kRows> *kinds, const std::array<QString, kRows> *pickLists)
    {
        rowKinds_ = kinds;
        pickLists_ = pickLists;
    }

    EditStyle GetEditStyle(int column, int row) const;
    // The pick list of a row, split at commas.
    QStringList pickListOf(int row) const;
    // The in-place editor of the current cell, when one is open.
    QWidget *inplaceEditor() const;

signals:
    // Enter (also a pick from a list) or Esc in a value cell, with or without its editor open.
    void keyPressed(int key);
    // The ellipsis button of the current row was pressed; the editor is already closed.
    void editButtonClicked();

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void closeEditor(QWidget *editor, QAbstractItemDelegate::EndEditHint hint) override;

private:
    friend class GridCellDelegate;
    void cellButtonClicked(QWidget *editor);

    bool perRowEditors_ = false;
    const std::array<int32_t, kRows> *rowKinds_ = nullptr;
    const std::array<QString, kRows> *pickLists_ = nullptr;
    bool quietClose_ = false;
};

} // namespace tarmin
