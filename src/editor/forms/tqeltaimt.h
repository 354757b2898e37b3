#pragma once
// "Редактор конфигурации": shows one configuration (an import just run, or the main window's
// model) in its CAN address map and the four order grids, moves blocks to other CAN addresses
// (double click in the map) and reorders modules and signals by dragging rows. OK rebuilds the
// model and both images from the grids; Cancel leaves. The data and the rules live in the
// EditorDocument (editor/editordocument.h), which also shows how the commands open the editor.
#include "editor/editordocument.h"

#include <QDialog>
#include <QPoint>

#include <array>
#include <utility>

class QGroupBox;
class QLabel;
class QPlainTextEdit;
class QPushButton;
class QTabWidget;
class QTableWidget;

namespace tarmin {

class RadioGroup;

class TQELTAImt : public QDialog {
    Q_OBJECT
public:
    explicit TQELTAImt(EditorDocument &document, QWidget *parent = nullptr);

    EditorDocument &document() { return doc_; }

    QGroupBox *GroupBox1; // "Информация о файле конфигурации"
    QLabel *Label1;       // "Клиент:"
    QLabel *Label2;       // "Объект:"
    QLabel *Label3;       // "№ заказа:"
    QLabel *Label4;       // "Зав.№:"
    QPushButton *Button2; // "OK"
    QPushButton *Button3; // "Отмена"
    QTabWidget *PageControl1;
    QTabWidget *PageControl2; // "ВОД", "Дискретные и токовые входы"
    RadioGroup *RadioGroup1;  // "Режим отображения карты"
    QTableWidget *StringGrid1; // CAN addresses
    QTableWidget *StringGrid2; // modules
    QTableWidget *StringGrid3; // ВОД inputs
    QTableWidget *StringGrid4; // discrete inputs
    QTableWidget *StringGrid5; // outputs
    QPlainTextEdit *Memo1;     // logic listing
    QPlainTextEdit *Memo2;     // output identifiers

    // The grids' contents shown anew from the document.
    void showGrids();
    // The order grid of a number 2..5, and the number of a grid (0 when it is none).
    QTableWidget *orderGrid(int number) const;
    int gridNumber(const QTableWidget *grid) const;
    // Grid row (1 = first data row) under a point of a grid's viewport; -1 outside the rows.
    static int rowAt(const QTableWidget *grid, const QPoint &viewportPos);

public slots:
    void RadioGroup1Click();
    void StringGrid1DblClick();
    void Button2Click();
    void Button3Click();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void StringGrid2MouseDown(QTableWidget *grid, const QPoint &pos);
    bool StringGrid2DragOver(QTableWidget *source, QTableWidget *under) const;
    void StringGrid2DragDrop(QTableWidget *grid, const QPoint &pos);
    QTableWidget *gridUnder(const QPoint &globalPos) const;
    void endDrag();
    void showMemos();
    // The five grids, each with the document's table it shows.
    std::array<std::pair<QTableWidget *, const TextGrid *>, 5> gridTables();
    // The width at which every page title and every column heading shows whole.
    int widthForTitlesAndHeadings();

    // The size the dialog was designed for; it grows wider where this font needs more.
    static constexpr int kDesignWidth = 694;
    static constexpr int kDesignHeight = 718;

    EditorDocument &doc_;
    bool hideFree_ = true;
    // The drag: the cell where a button last went down in an order grid, and its grid.
    int startRow_ = -1;
    int startColumn_ = -1;
    QTableWidget *dragSource_ = nullptr;
    QPoint pressPos_;
    bool pressed_ = false;
    bool dragging_ = false;
};

} // namespace tarmin
