/*
 * Asks for a new CAN address and has moveNodeAddress carry out the move directly in the caller's
 * records. The dialog's result tells the caller whether anything moved: accepted means yes. The
 * records must outlive the dialog, which keeps only a pointer to them.
 */
#include "editor/forms/tnodeid.h"

#include "common/messages.h"
#include "editor/nodemove.h"

#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>

namespace tarmin {

TNodeID::TNodeID(NodeArray &nodes_, int selectedAddress_, QWidget *parent)
    : QDialog(parent), selectedAddress(selectedAddress_), nodes(&nodes_)
{
    setWindowTitle(QStringLiteral("Установка CAN адреса"));
    setFixedSize(172, 91);
    Edit1 = new QLineEdit(this);
    Edit1->setGeometry(16, 12, 140, 24);
    Edit1->setMaxLength(3);
    // Lets only digits through, but an empty field or 999 is still possible, so the range is left
    // to moveNodeAddress.
    Edit1->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), Edit1));
    Button1 = new QPushButton(QStringLiteral("OK"), this);
    Button1->setGeometry(8, 52, 75, 27);
    Button2 = new QPushButton(QStringLiteral("Отмена"), this);
    Button2->setGeometry(89, 52, 75, 27);
    // Enter in the field runs OK once; the buttons do not take Enter as default buttons.
    Button1->setAutoDefault(false);
    Button2->setAutoDefault(false);
    connect(Button1, &QPushButton::clicked, this, &TNodeID::Button1Click);
    connect(Button2, &QPushButton::clicked, this, &TNodeID::Button2Click);
    connect(Edit1, &QLineEdit::returnPressed, this, &TNodeID::Button1Click);
    FormShow();
    Edit1->setFocus();
}

void TNodeID::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // Puts the selected address back at each showing, replacing text typed earlier.
    FormShow();
    Edit1->setFocus();
}

void TNodeID::FormShow()
{
    Edit1->setText(QString::number(selectedAddress));
}

void TNodeID::Button1Click()
{
    const NodeMoveResult r = moveNodeAddress(*nodes, selectedAddress, Edit1->text());
    switch (r.outcome) {
    case NodeMoveResult::Moved: done(QDialog::Accepted); break;
    case NodeMoveResult::NoBlock: done(QDialog::Rejected); break;
    case NodeMoveResult::BadAddress:
    // The dialog stays open with the typed text, so the user can correct it.
    case NodeMoveResult::Overlap: showError(r.message); break;
    }
}

void TNodeID::Button2Click() { done(QDialog::Rejected); }

} // namespace tarmin
