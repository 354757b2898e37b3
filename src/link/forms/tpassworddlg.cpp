/*
 * Asks for a numeric password and hands it over as a number through keyTarget, which the caller
 * sets before running the dialog. OK writes the number and accepts; Cancel rejects and leaves the
 * target untouched.
 */
#include "link/forms/tpassworddlg.h"

#include "common/ui/help.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QVBoxLayout>

namespace tarmin {

TPasswordDlg::TPasswordDlg(QWidget *parent) : QDialog(parent)
{
    setWindowTitle(QStringLiteral("Ввод пароля"));
    auto *label = new QLabel(QStringLiteral("Введите пароль:"), this);
    Password = new QLineEdit(this);
    Password->setMaxLength(4);
    Password->setEchoMode(QLineEdit::Password);
    Password->setStyleSheet(QStringLiteral("lineedit-password-character: 42;")); // shown as "*"
    // Zero digits are allowed too, so OK also works on an empty field. The largest entry, 9999,
    // fits the 32-bit key easily.
    Password->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]{0,4}")), Password));
    OKBtn = new QPushButton(QStringLiteral("OK"), this);
    OKBtn->setDefault(true);
    CancelBtn = new QPushButton(QStringLiteral("Отмена"), this);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(OKBtn);
    buttons->addWidget(CancelBtn);
    auto *box = new QVBoxLayout(this);
    box->addWidget(label);
    box->addWidget(Password);
    box->addLayout(buttons);
    setFixedSize(sizeHint().expandedTo(QSize(260, 0)));

    connect(OKBtn, &QPushButton::clicked, this, &TPasswordDlg::OKBtnClick);
    connect(CancelBtn, &QPushButton::clicked, this, &TPasswordDlg::CancelBtnClick);
    installHelpKey(this, QStringLiteral("TARMIN_Configurator.chm"), 13);
}

void TPasswordDlg::OKBtnClick()
{
    bool ok = false;
    // Leading zeros do not count: "0042" gives 42. An empty field does not parse and is stored as
    // 0, the same key as "0000".
    const uint32_t key = Password->text().toUInt(&ok);
    if (keyTarget)
        *keyTarget = ok ? key : 0;
    done(QDialog::Accepted);
}

void TPasswordDlg::CancelBtnClick() { done(QDialog::Rejected); }

} // namespace tarmin
