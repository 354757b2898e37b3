#include "app/forms/seditor.h"

#include "common/ui/help.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QPushButton>
#include <QShortcut>
#include <QTextEdit>
#include <QVBoxLayout>

namespace tarmin {

TStringEditor::TStringEditor(QWidget *parent) : QDialog(parent)
{
    setWindowTitle(QStringLiteral("Редактор текста"));
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowCloseButtonHint);
    RichEdit1 = new QTextEdit(this);
    RichEdit1->setAcceptRichText(false);
    RichEdit1->setTabChangesFocus(true);
    RichEdit1->installEventFilter(this);
    connect(RichEdit1, &QTextEdit::textChanged, this, &TStringEditor::limitLength);
    Button1 = new QPushButton(QStringLiteral("OK"), this);
    Button2 = new QPushButton(QStringLiteral("Отмена"), this);
    // Enter belongs to the text box and to the form, never to a button.
    for (QPushButton *b : {Button1, Button2}) {
        b->setAutoDefault(false);
        b->setDefault(false);
    }
    connect(Button1, &QPushButton::clicked, this, &TStringEditor::Button1Click);
    connect(Button2, &QPushButton::clicked, this, &TStringEditor::Button2Click);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(Button1);
    buttons->addWidget(Button2);
    auto *box = new QVBoxLayout(this);
    box->addWidget(RichEdit1, 1);
    box->addLayout(buttons);
    resize(420, 220);

    // The hot key belongs to this window alone and goes with it.
    auto *hotKey = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_Return), this);
    hotKey->setContext(Qt::WindowShortcut);
    connect(hotKey, &QShortcut::activated, this, &TStringEditor::ApplicationEvents1Message);
    auto *hotKeyPad = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_Enter), this);
    hotKeyPad->setContext(Qt::WindowShortcut);
    connect(hotKeyPad, &QShortcut::activated, this, &TStringEditor::ApplicationEvents1Message);

    installHelpKey(this, QStringLiteral("TARMIN_Configurator.chm"), 17);
    RichEdit1->setFocus();
}

void TStringEditor::LoadEditText()
{
    RichEdit1->clear();
    RichEdit1->setPlainText(editText);
}

void TStringEditor::Button1Click()
{
    editText = RichEdit1->toPlainText();
    accept();
}

void TStringEditor::Button2Click() { reject(); }

void TStringEditor::ApplicationEvents1Message()
{
    const QString text = RichEdit1->toPlainText();
    if (text.isEmpty())
        return;
    editText = text;
    accept();
}

void TStringEditor::keyPressEvent(QKeyEvent *event)
{
    if (event->modifiers() == Qt::NoModifier || event->modifiers() == Qt::KeypadModifier) {
        if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
            editText = RichEdit1->toPlainText();
            accept();
            return;
        }
        if (event->key() == Qt::Key_Escape) {
            reject();
            return;
        }
    }
    QDialog::keyPressEvent(event);
}

bool TStringEditor::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == RichEdit1 && event->type() == QEvent::KeyPress &&
        static_cast<QKeyEvent *>(event)->key() == Qt::Key_Escape) {
        reject();
        return true;
    }
    return QDialog::eventFilter(watched, event);
}

void TStringEditor::limitLength()
{
    const int excess = int(RichEdit1->toPlainText().size()) - kMaxLength;
    if (excess <= 0)
        return;
    // What was just typed or pasted ends at the cursor: the part that does not fit goes, the
    // text around it stays.
    QTextCursor cursor = RichEdit1->textCursor();
    const int end = cursor.position();
    const QSignalBlocker block(RichEdit1);
    if (end >= excess) {
        cursor.setPosition(end - excess);
        cursor.setPosition(end, QTextCursor::KeepAnchor);
    } else {
        cursor.setPosition(kMaxLength);
        cursor.movePosition(QTextCursor::End, QTextCursor::KeepAnchor);
    }
    cursor.removeSelectedText();
    RichEdit1->setTextCursor(cursor);
}

} // namespace tarmin
