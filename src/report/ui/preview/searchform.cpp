/*
 * Builds the find panel and turns user input into signals; the searching itself is left to whoever
 * listens. The button and Enter in the text box both raise FindClicked, and the listener can hang
 * hits under the nodes PageNode hands out. The result tree is shown only while the find-all box is
 * ticked.
 */
#include "report/ui/preview/searchform.h"

#include "report/base/resources.h"

#include <QKeyEvent>
#include <QVBoxLayout>

namespace tarmin::report {

namespace {
constexpr int kPanelMinWidth = 50;
constexpr int kTreeIndent = 19;
} // namespace

// The check boxes take gbSearch as parent in the initialiser list, so gbSearch must stay declared
// before them.
TqnvSearchForm::TqnvSearchForm(QWidget *Parent)
    : QWidget(Parent), lblFind(new QLabel(this)), edtFind(new QLineEdit(this)), gbSearch(new QGroupBox(this)),
      chkBeg(new QCheckBox(gbSearch)), chkCase(new QCheckBox(gbSearch)), chkFindAll(new QCheckBox(gbSearch)),
      btnFind(new QPushButton(this)), trvFind(new QTreeWidget(this))
{
    setObjectName(QStringLiteral("qnvSearchForm"));
    setMinimumWidth(kPanelMinWidth);
    auto *box = new QVBoxLayout(gbSearch);
    box->addWidget(chkBeg);
    box->addWidget(chkCase);
    box->addWidget(chkFindAll);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 4, 4, 4);
    layout->addWidget(lblFind);
    layout->addWidget(edtFind);
    layout->addWidget(gbSearch);
    layout->addWidget(btnFind, 0, Qt::AlignRight);
    layout->addWidget(trvFind, 1);
    // Takes up the spare height while the tree is hidden; once shown, the tree's stretch of 1 wins
    // over this 0.
    layout->addStretch(0);
    // Enter in the text box finds once: the button must not fire as the window's default too.
    btnFind->setAutoDefault(false);
    trvFind->setHeaderHidden(true);
    trvFind->setIndentation(kTreeIndent);
    trvFind->hide();
    connect(chkFindAll, &QCheckBox::toggled, trvFind, &QWidget::setVisible);
    connect(btnFind, &QPushButton::clicked, this, &TqnvSearchForm::FindClicked);
    connect(edtFind, &QLineEdit::returnPressed, this, &TqnvSearchForm::FindClicked);
    UpdateResouces();
}

void TqnvSearchForm::UpdateResouces()
{
    const TqnvResources &r = GlobalResources();
    lblFind->setText(r.Get(QStringLiteral("301")));
    chkCase->setText(r.Get(QStringLiteral("305")));
    btnFind->setText(r.Get(QStringLiteral("300")));
    chkBeg->setText(r.Get(QStringLiteral("304")));
    gbSearch->setTitle(r.Get(QStringLiteral("302")));
    chkFindAll->setText(r.Get(QStringLiteral("306")));
}

// Finds a page's node by its label, so repeated hits on a page share one node. New nodes go at the
// end, in the order pages are first asked for.
QTreeWidgetItem *TqnvSearchForm::PageNode(int PageNo)
{
    const QString label = GlobalResources().Get(QStringLiteral("202")) + QLatin1Char(' ') + QString::number(PageNo);
    for (int i = 0; i < trvFind->topLevelItemCount(); ++i)
        if (trvFind->topLevelItem(i)->text(0) == label)
            return trvFind->topLevelItem(i);
    auto *node = new QTreeWidgetItem(trvFind, QStringList(label));
    // The page travels as data: the label's wording is the string pack's.
    node->setData(0, kFindPageRole, PageNo - 1);
    return node;
}

void TqnvSearchForm::keyPressEvent(QKeyEvent *Event)
{
    // Other modifiers held along with Ctrl are accepted too. The panel only asks to be closed; it
    // does not hide itself.
    if ((Event->modifiers() & Qt::ControlModifier) && Event->key() == Qt::Key_F) {
        emit CloseRequested();
        return;
    }
    QWidget::keyPressEvent(Event);
}

void TqnvSearchForm::showEvent(QShowEvent *Event)
{
    QWidget::showEvent(Event);
    edtFind->setFocus();
    // The previous text is selected so that typing replaces it.
    edtFind->selectAll();
}

} // namespace tarmin::report
