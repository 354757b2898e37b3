#pragma once
// "Редактор текста": edits one text (a block's or a signal's name) in a box of at most 250
// characters. Enter in the box starts a new line; Ctrl+Enter anywhere in the window takes a
// text that is not empty.
#include <QDialog>

class QPushButton;
class QTextEdit;

namespace tarmin {

class TStringEditor : public QDialog {
    Q_OBJECT
public:
    static constexpr int kMaxLength = 250;

    explicit TStringEditor(QWidget *parent = nullptr);

    QTextEdit *RichEdit1;
    QPushButton *Button1; // "OK"
    QPushButton *Button2; // "Отмена"

    // The text being edited: set before LoadEditText, read after the dialog was accepted.
    QString editText;
    void LoadEditText();

public slots:
    void Button1Click();
    void Button2Click();
    // Ctrl+Enter.
    void ApplicationEvents1Message();

protected:
    void keyPressEvent(QKeyEvent *event) override; // FormKeyPress
    bool eventFilter(QObject *watched, QEvent *event) override; // RichEdit1KeyPress

private:
    void limitLength();
};

} // namespace tarmin
