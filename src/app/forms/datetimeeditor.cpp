#include "app/forms/datetimeeditor.h"

#include "app/core/timestamp.h"
#include "app/forms/textwidth.h"
#include "common/messages.h"
#include "common/ui/help.h"
#include "link/requests.h"

#include <QDateEdit>
#include <QDateTime>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QPushButton>
#include <QTimeEdit>
#include <QTimer>
#include <QVBoxLayout>

namespace tarmin {

namespace {

// Every text the clock line can show is as wide as one of these: each month name with
// two-digit fields.
QStringList widestClockTexts()
{
    DeviceTimeStamp s;
    s.msec = 999;
    s.second = s.minute = 58;
    s.hour = 23;
    s.day = 28;
    s.year = 88;
    QStringList out;
    for (int month = 1; month <= 12; ++month) {
        s.month = uint8_t(month);
        out << clockText(s);
    }
    return out;
}

} // namespace

TDateTimeEditor::TDateTimeEditor(QWidget *parent) : QDialog(parent)
{
    setWindowTitle(QStringLiteral("Установка даты и времени"));
    Label1 = new QLabel(QStringLiteral("Пожалуйста, подождите....."), this);
    QFont big = Label1->font();
    big.setBold(true);
    big.setPointSizeF(big.pointSizeF() * 1.5);
    Label1->setFont(big);
    Label1->setAlignment(Qt::AlignCenter);

    const QLocale russian(QLocale::Russian, QLocale::Russia);
    DateTimePicker1 = new QTimeEdit(this);
    DateTimePicker1->setDisplayFormat(QStringLiteral("HH:mm:ss"));
    DateTimePicker2 = new QDateEdit(this);
    DateTimePicker2->setLocale(russian);
    DateTimePicker2->setDisplayFormat(russian.dateFormat(QLocale::LongFormat));
    DateTimePicker2->setCalendarPopup(true);

    Button1 = new QPushButton(QStringLiteral("Установить дату и время"), this);
    Button2 = new QPushButton(QStringLiteral("Выход"), this);
    Timer1 = new QTimer(this);
    Timer1->setInterval(kPollMs);

    auto *pickers = new QGridLayout;
    pickers->addWidget(new QLabel(QStringLiteral("Время:"), this), 0, 0);
    pickers->addWidget(DateTimePicker1, 0, 1);
    pickers->addWidget(new QLabel(QStringLiteral("Дата:"), this), 1, 0);
    pickers->addWidget(DateTimePicker2, 1, 1);
    auto *buttons = new QHBoxLayout;
    buttons->addWidget(Button1);
    buttons->addStretch();
    buttons->addWidget(Button2);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(Label1);
    layout->addLayout(pickers);
    layout->addLayout(buttons);
    // The first device time is longer than the waiting text: the label is as wide as the
    // longest time it can show from the start, so that the dialog keeps its size and its place
    // over the main window while it runs.
    Label1->setMinimumWidth(widestLabelWidth(*Label1, widestClockTexts()));
    layout->setSizeConstraint(QLayout::SetFixedSize);

    connect(Timer1, &QTimer::timeout, this, &TDateTimeEditor::Timer1Timer);
    connect(Button1, &QPushButton::clicked, this, &TDateTimeEditor::Button1Click);
    connect(Button2, &QPushButton::clicked, this, &TDateTimeEditor::Button2Click);
    installHelpKey(this, QStringLiteral("TARMIN_Configurator.chm"), 15);
    FormCreate();
}

void TDateTimeEditor::FormCreate()
{
    Timer1->start();
    const QDateTime now = QDateTime::currentDateTime();
    DateTimePicker1->setTime(now.time());
    DateTimePicker2->setDate(now.date());
}

void TDateTimeEditor::Timer1Timer()
{
    // A tick while the link is away or held by another request is skipped, not queued.
    if (!link || !link->connected || link->busy)
        return;
    uint8_t data[kFrameDataSize] = {};
    if (ReadClock(*link, data) != 1)
        return; // the label keeps the last time read
    Label1->setText(clockText(DeviceTimeStamp::decode(data)));
}

void TDateTimeEditor::Button1Click()
{
    if (!link)
        return;
    if (link->busy) {
        QTimer::singleShot(kRetryMs, this, &TDateTimeEditor::Button1Click);
        return;
    }
    uint8_t data[kFrameDataSize] = {};
    DeviceTimeStamp::fromPicked(DateTimePicker1->time(), DateTimePicker2->date()).encode(data);
    if (WriteClock(*link, data) != 1)
        showError(writeErrorText());
}

void TDateTimeEditor::Button2Click()
{
    accept();
}

void TDateTimeEditor::done(int result)
{
    Timer1->stop();
    QDialog::done(result);
}

} // namespace tarmin
