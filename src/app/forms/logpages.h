#pragma once
// The pages of "Журналы": one sheet per log (grid, statistics, order and day filter) and the
// six log commands of the main window (read from the device, open, save, for each log).
#include "app/core/devicelogs.h"
#include "app/core/logread.h"

#include <QWidget>

#include <array>
#include <functional>
#include <memory>

class QCheckBox;
class QDateEdit;
class QLabel;
class QTableWidget;

namespace tarmin {

class RadioGroup;
struct TSprintM;
class LinkProgress;

// One log's page: "Журнал событий" (StringGrid2, RadioGroup1, CheckBox1, DateTimePicker1/2,
// Label4, Label1 and Label7, Label2, Label6, Label3) or "Журнал неисправностей" (StringGrid3,
// RadioGroup2, CheckBox2, DateTimePicker3/4, Label13, Label10 and Label16, Label11, Label15,
// Label12).
class TLogSheet : public QWidget {
    Q_OBJECT
public:
    TLogSheet(LogBook &book, QWidget *parent = nullptr);

    LogBook &book() { return book_; }
    LogOrder order() const;
    DayFilter filter() const;

    // FillEventGrid / FillFaultGrid: nothing while the log has no records; else the header,
    // the shown entries in the chosen order, and one empty row at the end.
    void fill();
    // Shows what a device read brought of the statistics.
    void showStatistics(const LogStatistics &stats);

    QTableWidget *grid;
    RadioGroup *orderGroup;  // "Порядок вывода событий"
    QCheckBox *showAll;      // "Отображать все"
    QDateEdit *fromDate;     // "Начальная дата:"
    QDateEdit *toDate;       // "Конечная дата:"
    QLabel *currentLabel;
    QLabel *allLabel;
    std::array<QLabel *, 4> stampLabels{};

private:
    // One handler for the order, the check box and both dates (RadioGroup1Click,
    // CheckBox1Click, DateTimePicker1Change, ... of the window).
    void filterChanged();

    LogBook &book_;
};

// What the log commands need of the main window.
struct LogHost {
    MainModel *model = nullptr;
    TSprintM *link = nullptr;
    LinkProgress *progress = nullptr;
    // Connect on demand; true when the link is connected afterwards.
    std::function<bool()> connectOnDemand;
    // Runs the function once no request holds the link.
    std::function<void(std::function<void()>)> whenLinkFree;
    // Loads the configuration from the device when none is loaded (reports its own failures).
    std::function<void()> loadConfigurationIfNone;
    // Decodes the model's configuration image into the block model (a log file's image);
    // false when it refused the image (after its own message).
    std::function<bool(MainModel &)> decodeConfigImage;
    // The device catalogue's fault texts.
    FaultTextLookup findFaultText;
    // Brings "Журналы" and in it the given sheet to the front.
    std::function<void(TLogSheet *)> showSheet;
    // Parent of the file dialogs.
    QWidget *dialogParent = nullptr;
};

class TLogPages : public QObject {
    Q_OBJECT
public:
    // Puts a sheet into each of the two page widgets.
    TLogPages(LogHost host, QWidget *eventPage, QWidget *faultPage, QObject *parent = nullptr);
    ~TLogPages() override;

    TLogSheet *eventSheet() { return events_; }
    TLogSheet *faultSheet() { return faults_; }
    EventLog &eventLog() { return *eventLog_; }
    FaultLog &faultLog() { return *faultLog_; }

public slots:
    void ToolButton4Click();  // "Загрузить журнал событий"
    void ToolButton13Click(); // "Загрузить журнал событий из файла"
    void ToolButton14Click(); // "Сохранить журнал событий в файл"
    void ToolButton6Click();  // "Загрузить журнал неисправностей"
    void ToolButton16Click(); // "Загрузить журнал неисправностей из файла"
    void ToolButton17Click(); // "Сохранить журнал неисправностей в файл"
    void FillEventGrid();
    void FillFaultGrid();

private:
    void readFromDevice(TLogSheet *sheet);
    void readWhenFree(TLogSheet *sheet);
    void openFile(TLogSheet *sheet);
    void saveFile(TLogSheet *sheet);

    LogHost host_;
    std::unique_ptr<EventLog> eventLog_;
    std::unique_ptr<FaultLog> faultLog_;
    TLogSheet *events_;
    TLogSheet *faults_;
};

// "Файл журнала событий TARMIN|*.ke5" as a file chooser's filter.
QString chooserFilter(const QString &filter);

} // namespace tarmin
