/*
 * Loads a logic transfer file into a list and writes the selected block over the link, with two
 * gauges for progress. Button1Click fills units_ and ListBox1 in the same order, so a list row is
 * also the index that Button2Click uses. While writing_ is set, a second load, a second write and
 * closing the dialog are all refused. The caller sets link beforehand; while it is null, a write
 * request does nothing.
 */
#include "app/forms/tform5.h"

#include "app/core/logicdownload.h"
#include "app/forms/tform1.h"
#include "common/boundedread.h"
#include "common/messages.h"
#include "common/ui/dialogs.h"
#include "common/ui/radiogroup.h"
#include "link/forms/tform2.h"
#include "link/tsprintm.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

namespace tarmin {
namespace {

const QString kCaption = QStringLiteral("Конфигуратор TARMIN");

} // namespace

TForm5::TForm5(QWidget *parent) : QDialog(parent)
{
    setWindowTitle(QStringLiteral("Запись логики"));
    ListBox1 = new QListWidget(this);
    Button1 = new QPushButton(QStringLiteral("Загрузить из файла"), this);
    Button2 = new QPushButton(QStringLiteral("Записать логику"), this);
    CGauge1 = new QProgressBar(this);
    CGauge2 = new QProgressBar(this);
    for (QProgressBar *g : {CGauge1, CGauge2}) {
        g->setRange(0, 100);
        g->setValue(0);
    }
    // The item's index, not the speed, goes to downloadLogic: 0 for 125 kbit/s and 1 for 500
    // kbit/s, so the order of these texts matters.
    RadioGroup1 = new RadioGroup(QStringLiteral("Скорость CAN"), {QStringLiteral("125 кбит/сек"), QStringLiteral("500 кбит/сек")}, 1, this);
    RadioGroup1->setItemIndex(0);

    auto *gauges = new QGridLayout;
    gauges->addWidget(new QLabel(QStringLiteral("Запись:"), this), 0, 0);
    gauges->addWidget(CGauge1, 0, 1);
    gauges->addWidget(new QLabel(QStringLiteral("Чтение:"), this), 1, 0);
    gauges->addWidget(CGauge2, 1, 1);
    auto *side = new QVBoxLayout;
    side->addWidget(Button1);
    side->addWidget(RadioGroup1);
    side->addWidget(Button2);
    side->addStretch();
    auto *top = new QHBoxLayout;
    top->addWidget(ListBox1, 1);
    top->addLayout(side);
    auto *main = new QVBoxLayout(this);
    main->addLayout(top, 1);
    main->addLayout(gauges);

    connect(Button1, &QPushButton::clicked, this, &TForm5::Button1Click);
    connect(Button2, &QPushButton::clicked, this, &TForm5::Button2Click);
    connect(ListBox1, &QListWidget::itemDoubleClicked, this, &TForm5::ListBox1DblClick);
}

void TForm5::Button1Click()
{
    if (writing_)
        return;
    // Cleared before the file is chosen. After a cancel or a failed load units_ still holds the
    // earlier blocks, but the empty list has no current row, so Button2Click returns at once.
    ListBox1->clear();
    const QString path = fileChooser().openFile(this, QString(), QString(), QStringLiteral("Файл передачи логики (*.tmd)"));
    if (path.isEmpty())
        return;
    TmdFile tmd;
    switch (loadTmdFile(path, tmd)) {
    case TmdLoad::NotFound:
        showMessage(kCaption, MsgIcon::Information, QStringLiteral("Файл не найден"));
        return;
    case TmdLoad::Unreadable:
        showMessage(kCaption, MsgIcon::Error, QStringLiteral("Ошибка чтения файла"));
        return;
    case TmdLoad::Ok:
        break;
    }
    // A new file replaces the old one's table whole: no block keeps bytes of an earlier file.
    units_ = tmd.units;
    for (const sUnitZDZ &u : units_)
        ListBox1->addItem(unitListItem(u));
    // QString::arg replaces every occurrence of the lowest marker, so the first arg() fills both
    // %1 places and the second fills %2.
    if (tmd.refusedBlocks > 0)
        showMessage(kCaption, MsgIcon::Information,
                    QStringLiteral("В файле больше %1 блоков. Загружены первые %1, остальные %2 не загружены.")
                        .arg(kMaxTmdBlocks)
                        .arg(tmd.refusedBlocks));
    for (const QString &name : tmd.overlongBlocks)
        showMessage(kCaption, MsgIcon::Information,
                    QStringLiteral("Данные блока \"%1\" длиннее %2 байт. Лишние данные не загружены.")
                        .arg(cutForMessage(name))
                        .arg(kUnitDataSize));
}

void TForm5::Button2Click()
{
    // Disabling the button does not cover every way in: a double click on the list and the retry
    // timer also arrive here. With no item selected the row is -1.
    const int row = ListBox1->currentRow();
    if (row < 0 || row >= int(units_.size()) || writing_ || !link)
        return;
    // The retry starts from the top and reads the row again, so it writes the block selected by
    // then. With this as the context object, a pending retry is dropped when the dialog is
    // destroyed.
    if (link->busy) {
        // Another request holds the link (it processes window messages while it runs).
        QTimer::singleShot(kRetryMs, this, &TForm5::Button2Click);
        return;
    }
    if (!link->connected) {
        TForm2 dialog(this);
        dialog.link = link;
        dialog.autoPort = 0;
        if (execDialog(dialog) != QDialog::Accepted || !link->connected)
            return;
    }
    // Set before the transfer starts, because window messages handled during it can call the slots
    // and done() again.
    writing_ = true;
    Button1->setEnabled(false);
    Button2->setEnabled(false);
    ProgressBarAdapter written(CGauge1), read(CGauge2);
    // qMax turns an index of -1, no speed selected, into 0, which is 125 kbit/s.
    downloadLogic(*link, units_[size_t(row)], qMax(0, RadioGroup1->itemIndex()), &written, &read);
    Button1->setEnabled(true);
    Button2->setEnabled(true);
    writing_ = false;
}

void TForm5::ListBox1DblClick() { Button2Click(); }

void TForm5::done(int result)
{
    // In Qt accept(), reject(), Escape and the window's close button all lead to done(), so
    // skipping the base call keeps the dialog open.
    if (!writing_)
        QDialog::done(result);
}

} // namespace tarmin
