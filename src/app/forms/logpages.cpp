#include "app/forms/logpages.h"

#include "app/forms/textwidth.h"
#include "common/datetime.h"
#include "common/exception.h"
#include "common/messages.h"
#include "common/ui/dialogs.h"
#include "common/ui/radiogroup.h"
#include "link/tsprintm.h"

#include <QCheckBox>
#include <QDateEdit>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QTableWidget>
#include <QVBoxLayout>

#include <exception>

namespace tarmin {

namespace {

// No exception leaves a command: it ends with its message and the window goes on.
template <class F>
void guarded(F &&f)
{
    try {
        f();
    } catch (const Exception &e) {
        showError(e.message());
    } catch (const std::exception &e) {
        showError(QString::fromUtf8(e.what()));
    }
}

constexpr int kDateColumn = 1;
constexpr int kTimeColumn = 2;

// The longest texts the statistics can show: each header line with a full time, and the
// counters at their widest (five digits once past 9999).
QStringList widestStatisticsTexts(const LogTexts &texts)
{
    DeviceTimeStamp full;
    full.msec = 999;
    full.second = full.minute = 58;
    full.hour = 23;
    full.day = 28;
    full.month = 12;
    full.year = 88;
    QStringList out;
    for (const QString &prefix : texts.stampPrefixes) {
        out << headerStampText(prefix, full);
        out << headerStampText(prefix, DeviceTimeStamp{});
    }
    out << texts.currentPrefix + QStringLiteral("88888") << texts.allPrefix + QStringLiteral("88888");
    return out;
}

QString suffixOf(const QString &filter)
{
    const int dot = filter.lastIndexOf(u'.');
    return dot < 0 ? QString() : filter.mid(dot + 1);
}

} // namespace

QString chooserFilter(const QString &filter)
{
    const QStringList parts = filter.split(u'|');
    QStringList out;
    for (int i = 0; i + 1 < parts.size(); i += 2)
        out << parts[i] + QStringLiteral(" (") + QString(parts[i + 1]).replace(u';', u' ') + u')';
    return out.join(QStringLiteral(";;"));
}

TLogSheet::TLogSheet(LogBook &book, QWidget *parent) : QWidget(parent), book_(book)
{
    const LogTexts &texts = book.texts();
    grid = new QTableWidget(this);
    grid->setColumnCount(texts.gridHeader.size());
    grid->setHorizontalHeaderLabels(texts.gridHeader);
    grid->setRowCount(1);
    grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    grid->verticalHeader()->hide();
    grid->horizontalHeader()->setStretchLastSection(true);

    auto *stats = new QGroupBox(QStringLiteral("Статистика"), this);
    auto *statsLayout = new QVBoxLayout(stats);
    currentLabel = new QLabel(stats);
    allLabel = new QLabel(stats);
    statsLayout->addWidget(currentLabel);
    statsLayout->addWidget(allLabel);
    for (QLabel *&l : stampLabels) {
        l = new QLabel(stats);
        statsLayout->addWidget(l);
    }
    statsLayout->addStretch();

    auto *ordering = new QGroupBox(QStringLiteral("Упорядочивание и фильтрация"), this);
    // The order above the day range, so that the statistics beside them have room for their
    // longest lines.
    auto *orderingLayout = new QVBoxLayout(ordering);
    orderGroup = new RadioGroup(QStringLiteral("Порядок вывода событий"),
                                {QStringLiteral("по возрастанию даты"), QStringLiteral("по убыванию даты"),
                                 QStringLiteral("как в памяти устройства")},
                                1, ordering);
    orderGroup->setItemIndex(int(texts.initialOrder));
    orderingLayout->addWidget(orderGroup);

    auto *range = new QGroupBox(QStringLiteral("Диапазон отображаемых дат"), ordering);
    auto *rangeLayout = new QGridLayout(range);
    showAll = new QCheckBox(QStringLiteral("Отображать все"), range);
    showAll->setChecked(true);
    rangeLayout->addWidget(showAll, 0, 0, 1, 2);
    auto dateRow = [&](int row, const QString &caption) {
        rangeLayout->addWidget(new QLabel(caption, range), row, 0);
        auto *edit = new QDateEdit(QDate::currentDate(), range);
        edit->setCalendarPopup(true);
        edit->setDisplayFormat(QStringLiteral("dd.MM.yyyy"));
        rangeLayout->addWidget(edit, row, 1);
        return edit;
    };
    fromDate = dateRow(1, QStringLiteral("Начальная дата:"));
    toDate = dateRow(2, QStringLiteral("Конечная дата:"));
    orderingLayout->addWidget(range);
    orderingLayout->addStretch();
    ordering->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Preferred);

    // Each statistics line keeps one line whatever a read brings, and the statistics keep
    // their height from the start, so that the grid above keeps its rows.
    const int statsWidth = widestLabelWidth(*currentLabel, widestStatisticsTexts(texts));
    for (QLabel *l : stats->findChildren<QLabel *>()) {
        l->setWordWrap(false);
        l->setMinimumWidth(statsWidth);
        l->setMinimumHeight(l->fontMetrics().height());
    }
    auto *bottom = new QHBoxLayout;
    bottom->addWidget(stats, 1);
    bottom->addWidget(ordering, 0);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(grid, 1);
    layout->addLayout(bottom);

    // The date and time columns are as wide as their longest text from the start: a filter
    // that hides every row leaves them as they were.
    const double sample = encodeDateTime(2000, 12, 28, 23, 58, 58, 888);
    grid->setColumnWidth(kDateColumn, columnWidthFor(*grid, kDateColumn, {logDateText(sample)}));
    grid->setColumnWidth(kTimeColumn, columnWidthFor(*grid, kTimeColumn, {logTimeText(sample)}));

    connect(orderGroup, &RadioGroup::clicked, this, &TLogSheet::filterChanged);
    connect(showAll, &QCheckBox::toggled, this, &TLogSheet::filterChanged);
    connect(fromDate, &QDateEdit::dateChanged, this, &TLogSheet::filterChanged);
    connect(toDate, &QDateEdit::dateChanged, this, &TLogSheet::filterChanged);
}

LogOrder TLogSheet::order() const
{
    const int i = orderGroup->itemIndex();
    return i == 0 ? LogOrder::Ascending : i == 1 ? LogOrder::Descending : LogOrder::Device;
}

DayFilter TLogSheet::filter() const
{
    DayFilter f;
    f.showAll = showAll->isChecked();
    f.from = fromDate->date();
    f.to = toDate->date();
    return f;
}

void TLogSheet::filterChanged()
{
    guarded([this] { fill(); });
}

void TLogSheet::fill()
{
    if (book_.noRecords() == 1)
        return;
    grid->setHorizontalHeaderLabels(book_.texts().gridHeader);
    const QList<LogRow> rows = book_.rows(order(), filter());
    grid->setUpdatesEnabled(false);
    grid->clearContents();
    grid->setRowCount(int(rows.size()) + 1);
    for (int r = 0; r < rows.size(); ++r)
        for (int c = 0; c < rows[r].size() && c < grid->columnCount(); ++c)
            grid->setItem(r, c, new QTableWidgetItem(rows[r][c]));
    // "НЕИЗВЕСТНЫЙ БЛОК" and the like are read whole; the description takes what is left.
    // With no row shown the columns keep their widths.
    if (!rows.isEmpty())
        for (int c = 0; c + 1 < grid->columnCount(); ++c)
            if (c != kDateColumn && c != kTimeColumn)
                grid->resizeColumnToContents(c);
    grid->setUpdatesEnabled(true);
}

void TLogSheet::showStatistics(const LogStatistics &stats)
{
    for (int i = 0; i < 4 && i < stats.stamps.size(); ++i)
        stampLabels[size_t(i)]->setText(stats.stamps[i]);
    if (!stats.current.isEmpty())
        currentLabel->setText(stats.current);
    if (!stats.all.isEmpty())
        allLabel->setText(stats.all);
}

static QWidget *placeSheet(QWidget *page, TLogSheet *sheet)
{
    auto *layout = page->layout() ? page->layout() : new QVBoxLayout(page);
    layout->addWidget(sheet);
    return sheet;
}

TLogPages::TLogPages(LogHost host, QWidget *eventPage, QWidget *faultPage, QObject *parent)
    : QObject(parent), host_(std::move(host)), eventLog_(std::make_unique<EventLog>(*host_.model)),
      faultLog_(std::make_unique<FaultLog>(*host_.model, host_.findFaultText))
{
    events_ = new TLogSheet(*eventLog_, eventPage);
    faults_ = new TLogSheet(*faultLog_, faultPage);
    placeSheet(eventPage, events_);
    placeSheet(faultPage, faults_);
}

TLogPages::~TLogPages() = default;

void TLogPages::ToolButton4Click() { readFromDevice(events_); }
void TLogPages::ToolButton13Click() { openFile(events_); }
void TLogPages::ToolButton14Click() { saveFile(events_); }
void TLogPages::ToolButton6Click() { readFromDevice(faults_); }
void TLogPages::ToolButton16Click() { openFile(faults_); }
void TLogPages::ToolButton17Click() { saveFile(faults_); }

void TLogPages::FillEventGrid()
{
    guarded([this] { events_->fill(); });
}

void TLogPages::FillFaultGrid()
{
    guarded([this] { faults_->fill(); });
}

void TLogPages::readFromDevice(TLogSheet *sheet)
{
    guarded([&] {
        if (!host_.link || !host_.connectOnDemand || !host_.connectOnDemand())
            return;
        auto whenFree = [this](std::function<void()> fn) {
            if (host_.whenLinkFree)
                host_.whenLinkFree(std::move(fn));
            else
                fn();
        };
        whenFree([this, sheet, whenFree] {
            guarded([&] {
                if (host_.model->configLength == 0 && host_.loadConfigurationIfNone)
                    host_.loadConfigurationIfNone();
            });
            whenFree([this, sheet] { readWhenFree(sheet); });
        });
    });
}

void TLogPages::readWhenFree(TLogSheet *sheet)
{
    guarded([&] {
        const LogReadResult r = ReadLogFromDevice(*host_.link, sheet->book(), host_.progress,
                                                  [sheet](const LogStatistics &s) { sheet->showStatistics(s); });
        if (r != LogReadResult::Read)
            return;
        sheet->book().decode();
        sheet->fill();
        if (host_.showSheet)
            host_.showSheet(sheet);
        sheet->grid->setFocus();
    });
}

void TLogPages::openFile(TLogSheet *sheet)
{
    guarded([&] {
        const QString filter = sheet->book().texts().fileFilter;
        const QString path = fileChooser().openFile(host_.dialogParent, QString(), QString(), chooserFilter(filter));
        if (path.isEmpty())
            return;
        const LogOpenResult r = openLogBook(path, sheet->book(), host_.decodeConfigImage);
        if (r == LogOpenResult::Unreadable)
            showError(QStringLiteral("Ошибка чтения файла"));
        if (r != LogOpenResult::Opened)
            return;
        sheet->fill();
    });
}

void TLogPages::saveFile(TLogSheet *sheet)
{
    guarded([&] {
        const QString filter = sheet->book().texts().fileFilter;
        const QString path = fileChooser().saveFile(host_.dialogParent, QString(), QString(), chooserFilter(filter),
                                                    suffixOf(filter));
        if (path.isEmpty())
            return;
        if (!saveLogBook(path, sheet->book()))
            showError(QStringLiteral("Ошибка при сохранении файла"));
    });
}

} // namespace tarmin
