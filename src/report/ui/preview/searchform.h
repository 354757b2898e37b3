#pragma once
// The find panel at the right edge of a preview: the text, three options, the Find button
// and, with "Show all found", the tree of every hit grouped by page.
#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTreeWidget>
#include <QWidget>

namespace tarmin::report {

class TqnvSearchForm : public QWidget {
    Q_OBJECT
public:
    explicit TqnvSearchForm(QWidget *Parent = nullptr);
    void UpdateResouces();
    // Empties the result tree.
    void CleartrvFind() { trvFind->clear(); }
    // The page node of a 1-based page, made at the end when there is none.
    QTreeWidgetItem *PageNode(int PageNo);

    QLabel *lblFind;
    QLineEdit *edtFind;
    QGroupBox *gbSearch;
    QCheckBox *chkBeg;
    QCheckBox *chkCase;
    QCheckBox *chkFindAll;
    QPushButton *btnFind;
    QTreeWidget *trvFind;

signals:
    void FindClicked();
    // Ctrl+F inside the panel closes it.
    void CloseRequested();

protected:
    void keyPressEvent(QKeyEvent *Event) override;
    void showEvent(QShowEvent *Event) override;
};

// Item data roles of the result tree: the 0-based page and the hit's box (page pixels).
constexpr int kFindPageRole = Qt::UserRole + 1;
constexpr int kFindRectRole = Qt::UserRole + 2;

} // namespace tarmin::report
