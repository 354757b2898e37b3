#pragma once
// "Конфигуратор TARMIN": the main window. It owns the model of one installation (MainModel),
// the one link object and the device session (poll, lamps, reset), and hosts the commands.
//
// Every command has one QAction, shared by its tool button or button and its menu item.
// A command whose handler is not in the program yet stays disabled; wiring one means
// connecting its action's triggered() and enabling it.
#include "app/forms/stringgrid.h"
#include "link/progress.h"

#include <QMainWindow>

#include <functional>
#include <memory>

class QAction;
class QLabel;
class QProgressBar;
class QPushButton;
class QTabWidget;
class QTextEdit;
class QTimer;
class QToolButton;
class QTreeWidget;

namespace tarmin {

struct TSprintM;
class DeviceCatalogue;
class DeviceSession;
class Lamp;
class MainModel;
class TLogPages;

// The link's block transfers advance ProgressBar1 through this.
class ProgressBarAdapter : public LinkProgress {
public:
    explicit ProgressBarAdapter(QProgressBar *bar) : bar_(bar) {}
    void setMaximum(int maximum) override;
    void setPosition(int position) override;
    void step() override;

private:
    QProgressBar *bar_;
};

class TForm1 : public QMainWindow {
    Q_OBJECT
public:
    explicit TForm1(QWidget *parent = nullptr);
    ~TForm1() override;

    MainModel &model() { return *model_; }
    TSprintM &link() { return *link_; }
    DeviceSession &session() { return *session_; }
    LinkProgress &progress() { return progress_; }
    // The device catalogue beside the program, read by every block-type lookup.
    DeviceCatalogue &catalogue() { return *catalogue_; }

    // Shows the block model in TreeView1 again; every command that rebuilt the model calls it.
    void rebuildConfigTree();

    // Connect on demand, the first step of every command that needs the device: when not
    // connected, shows the connection dialog; when that connects, starts the poll and shows the
    // connection. Returns whether the link is connected, i.e. whether the command goes on.
    bool connectOnDemand();
    // Runs fn once no request holds the link (now, or re-posted a little later; the window
    // stays responsive meanwhile). Commands that talk to the device start through this; an
    // exception that fn lets out is shown as an error message.
    void whenLinkFree(std::function<void()> fn);

    // The program's first command-line argument (the path of a design-system export), set
    // before the event loop starts; Timer2 then runs the command-line mode on it. While it is
    // set, the write command asks no question and ends the program after writing.
    void setProgramArgument(const QString &argument) { programArgument_ = argument; }
    const QString &programArgument() const { return programArgument_; }
    // The status the program ends with: non-zero after a write of the command-line mode failed.
    int exitStatus() const { return exitStatus_; }
    bool programEnded() const { return programEnded_; }

    // Controls, by the names the program's documentation uses.
    QTabWidget *PageControl1;
    QWidget *TabSheet1;      // "Данные устройства и управление"
    QWidget *LogsPage;       // "Журналы"
    QTabWidget *LogsPages;   // its two pages
    QWidget *TabSheet2;      // "Журнал событий"
    QWidget *TabSheet4;      // "Журнал неисправностей"
    QTreeWidget *TreeView1;
    TStringGrid *StringGrid1;
    QTextEdit *RichEdit1;
    QPushButton *Button1;    // "Сохранить"
    QPushButton *Button2;    // "Редактирование конфигурации"
    QPushButton *Button3;    // "Настройка модулей"
    QPushButton *Button4;    // "Загрузка логики"
    QPushButton *Button5;    // "Дата и время"
    QPushButton *Button6;    // "Сброс"
    Lamp *Shape1, *Shape2, *Shape3, *Shape4; // front panel
    Lamp *Shape5;            // connection
    QProgressBar *ProgressBar1;
    QTimer *Timer2;
    QToolButton *ToolButton1, *ToolButton2, *ToolButton3, *ToolButton4, *ToolButton5, *ToolButton6,
        *ToolButton7, *ToolButton8, *ToolButton13, *ToolButton14, *ToolButton16, *ToolButton17,
        *ToolButton19, *ToolButton21;

    // Commands.
    QAction *actOpenProject;       // ToolButton8, "Открыть..."
    QAction *actSaveProject;       // ToolButton7, "Сохранить..."
    QAction *actImport;            // ToolButton2, "Импорт конфигурации"
    QAction *actLoadConfig;        // ToolButton1, "Загрузить конфигурацию"
    QAction *actWriteConfig;       // ToolButton3, "Записать конфигурацию"
    QAction *actEditConfig;        // Button2, "Редактировать конфигурацию"
    QAction *actClock;             // Button5, "Установить дату и время"
    QAction *actModules;           // Button3, "Настройка модулей"
    QAction *actConnection;        // ToolButton5, "Настройка соединения"
    QAction *actLogicDownload;     // Button4
    QAction *actCanReport;         // ToolButton19
    QAction *actTruthTable;        // ToolButton21
    QAction *actLoadEvents;        // ToolButton4
    QAction *actEventsFromFile;    // ToolButton13
    QAction *actSaveEvents;        // ToolButton14
    QAction *actLoadFaults;        // ToolButton6
    QAction *actFaultsFromFile;    // ToolButton16
    QAction *actSaveFaults;        // ToolButton17
    QAction *actHelp;              // "Справка" (no action)
    QAction *actAbout;             // "О программе"

    // Fills the parameter grid for the tree's selected node, as a click on it does.
    void showTreeSelection();

    // The pages of "Журналы" with the log commands.
    TLogPages *logPages() { return logPages_; }

public slots:
    void FormCreate();
    void ToolButton1Click();
    void ToolButton5Click();
    void Button5Click();
    void ToolButton19Click(); // "Адреса CAN": the configuration report window
    void ToolButton21Click(); // truth table
    void Timer1Timer();
    void Timer2Timer();
    void Button6Click();
    void Button3Click(); // "Настройка модулей"
    void Button4Click(); // "Загрузка логики"
    void N3Click();      // "О программе"
    // The configuration tree and the parameter grid.
    void TreeView1Click();
    void TreeView1Change();
    void StringGrid1Click();
    void StringGrid1KeyPress(int key);
    void StringGrid1Exit();
    void Button1Click(); // "Сохранить"
    void CellButtonClick();
    void ToolButton2Click(); // "Импорт конфигурации"
    void Button2Click();     // "Редактирование конфигурации"
    void ToolButton3Click(); // "Записать конфигурацию"
    void ToolButton7Click(); // "Сохранить..."
    void ToolButton8Click(); // "Открыть..."

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    void buildWindow();
    void showSession();
    bool runConnectionDialog();
    void closeWhenIdle();
    void wireParameterGrid();
    void clearParamGrid();
    void fillParamGrid();
    void StringGrid1DrawCell();
    void checkGridEdits();
    void runCommandLineMode();
    void endProgram(int status);

    std::unique_ptr<MainModel> model_;
    std::unique_ptr<TSprintM> link_;
    std::unique_ptr<DeviceSession> session_;
    std::unique_ptr<DeviceCatalogue> catalogue_;
    ProgressBarAdapter progress_;
    QString programArgument_;
    int exitStatus_ = 0;
    bool programEnded_ = false;
    bool closePending_ = false;
    bool treeClickBusy_ = false;
    bool treeClickQueued_ = false;
    bool checkingEdits_ = false;
    TLogPages *logPages_ = nullptr;
};

} // namespace tarmin
