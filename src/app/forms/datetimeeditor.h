#pragma once
// "Установка даты и времени": shows the device clock twice a second and sets it from a picked
// date and time.
#include <QDialog>

class QDateEdit;
class QLabel;
class QPushButton;
class QTimeEdit;
class QTimer;

namespace tarmin {

struct TSprintM;

class TDateTimeEditor : public QDialog {
    Q_OBJECT
public:
    explicit TDateTimeEditor(QWidget *parent = nullptr);

    TSprintM *link = nullptr; // set by the command before the dialog is shown

    QLabel *Label1;                  // the device time
    QTimeEdit *DateTimePicker1;      // "Время:"
    QDateEdit *DateTimePicker2;      // "Дата:"
    QPushButton *Button1;            // "Установить дату и время"
    QPushButton *Button2;            // "Выход"
    QTimer *Timer1;                  // 500 ms poll

    static constexpr int kPollMs = 500;
    static constexpr int kRetryMs = 50; // a set re-posted while the link is held

public slots:
    void FormCreate();
    void Timer1Timer();
    void Button1Click();
    void Button2Click();

protected:
    void done(int result) override; // FormClose
};

} // namespace tarmin
