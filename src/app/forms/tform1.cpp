/*
 * Builds the main window and ties its commands to the device link, the session and the
 * configuration model. The constructor lays out the widgets, then points the progress adapter at
 * the new bar, then creates the link, the session and the log pages, each of which needs the parts
 * before it. Menu entries, tool buttons and the control buttons share one QAction per command, so
 * a command is enabled and run in one place. Connecting and reading the configuration go through
 * whenLinkFree, and a successful decode ends in rebuildConfigTree. Closing is put off while a
 * request is running.
 */
#include "app/forms/tform1.h"

#include "app/core/catalogue.h"
#include "app/core/configdecode.h"
#include "app/core/configtree.h"
#include "app/core/devicesession.h"
#include "app/core/mainmodel.h"
#include "app/core/reportservice.h"
#include "app/forms/configtreeview.h"
#include "app/forms/datetimeeditor.h"
#include "app/forms/lamp.h"
#include "editor/forms/ttruthtable.h"
#include "app/forms/logpages.h"
#include "common/messages.h"
#include "common/ui/dialogs.h"
#include "common/ui/help.h"
#include "link/forms/tform2.h"
#include "link/tsprintm.h"

#include <QAction>
#include <QCloseEvent>
#include <QGroupBox>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMenuBar>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QStyle>
#include <QTabWidget>
#include <QTableWidget>
#include <QTextEdit>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace tarmin {

namespace {

// Pixels without the menu bar, whose height is added when the size is fixed: a bar 22 high gives a
// window of 793 by 775.
constexpr int kClientWidth = 793;
constexpr int kClientHeight = 753;
const char kHelpFile[] = "TARMIN_Configurator.chm";

// A page button that runs its command's action and follows its enabled state.
void bindButton(QPushButton *button, QAction *action)
{
    // The state is copied once by hand because the changed signal reports later changes alone. An
    // action that was enabled before the binding would otherwise leave its button out of step.
    button->setEnabled(action->isEnabled());
    QObject::connect(button, &QPushButton::clicked, action, &QAction::trigger);
    // The signal also comes for a new text or icon; setting the same enabled state again then has
    // no effect. With the button as context object the connection ends when the button is
    // destroyed.
    QObject::connect(action, &QAction::changed, button, [button, action] { button->setEnabled(action->isEnabled()); });
}

} // namespace

void ProgressBarAdapter::setMaximum(int maximum)
{
    // An adapter without a bar is valid and ignores all three calls. TForm1 starts with one like
    // that until buildWindow has made the bar.
    if (bar_)
        bar_->setMaximum(maximum);
}

void ProgressBarAdapter::setPosition(int position)
{
    if (bar_)
        bar_->setValue(position);
}

void ProgressBarAdapter::step()
{
    // Capped because QProgressBar ignores a value above its maximum. With a maximum of 100, a step
    // from 99 gives 100 and further steps stay there.
    if (bar_)
        bar_->setValue(qMin(bar_->value() + 1, bar_->maximum()));
}

TForm1::TForm1(QWidget *parent)
    : QMainWindow(parent), model_(std::make_unique<MainModel>()), catalogue_(std::make_unique<DeviceCatalogue>()),
      progress_(nullptr)
{
    // The order matters: the adapter needs the bar that buildWindow creates, and FormCreate hands
    // the adapter's address to the log pages and colours lamps that must already exist.
    buildWindow();
    progress_ = ProgressBarAdapter(ProgressBar1);
    FormCreate();
}

TForm1::~TForm1()
{
    // The session refers to the link; end it first.
    session_.reset();
    // The reverse of the order in FormCreate, where the session is given a reference to the link.
    link_.reset();
}

// Creates the widgets, actions and connections without touching the link or the session, which do
// not exist yet. The slots connected here may use both, because they run from user actions or from
// a timer that FormCreate starts at its end.
void TForm1::buildWindow()
{
    setWindowTitle(QStringLiteral("Конфигуратор TARMIN"));

    // SP_CustomBase serves as the mark for "no icon" here, so an action made without a second
    // argument gets text alone.
    auto action = [this](const QString &text, QStyle::StandardPixmap icon = QStyle::SP_CustomBase) {
        auto *a = new QAction(text, this);
        if (icon != QStyle::SP_CustomBase)
            a->setIcon(style()->standardIcon(icon));
        a->setEnabled(false); // until its command is wired
        return a;
    };
    actOpenProject = action(QStringLiteral("Открыть..."), QStyle::SP_DialogOpenButton);
    actSaveProject = action(QStringLiteral("Сохранить..."), QStyle::SP_DialogSaveButton);
    actImport = action(QStringLiteral("Импорт конфигурации"), QStyle::SP_FileDialogNewFolder);
    actLoadConfig = action(QStringLiteral("Загрузить конфигурацию"), QStyle::SP_ArrowDown);
    actWriteConfig = action(QStringLiteral("Записать конфигурацию"), QStyle::SP_ArrowUp);
    actEditConfig = action(QStringLiteral("Редактировать конфигурацию"));
    actClock = action(QStringLiteral("Установить дату и время"));
    actModules = action(QStringLiteral("Настройка модулей"));
    actConnection = action(QStringLiteral("Настройка соединения"), QStyle::SP_DriveNetIcon);
    actLogicDownload = action(QStringLiteral("Загрузка логики"));
    actCanReport = action(QStringLiteral("Адреса CAN"), QStyle::SP_FileDialogContentsView);
    actTruthTable = action(QString(), QStyle::SP_FileDialogInfoView);
    actLoadEvents = action(QStringLiteral("Загрузить журнал событий"), QStyle::SP_FileDialogDetailedView);
    actEventsFromFile = action(QStringLiteral("Загрузить журнал событий из файла"), QStyle::SP_DirOpenIcon);
    actSaveEvents = action(QStringLiteral("Сохранить журнал событий"), QStyle::SP_DriveFDIcon);
    actLoadFaults = action(QStringLiteral("Загрузить журнал неисправностей"), QStyle::SP_MessageBoxWarning);
    actFaultsFromFile = action(QStringLiteral("Загрузить журнал неисправностей из файла"), QStyle::SP_DirOpenIcon);
    actSaveFaults = action(QStringLiteral("Сохранить журнал неисправностей"), QStyle::SP_DriveFDIcon);
    actHelp = new QAction(QStringLiteral("Справка"), this); // has no command of its own
    actAbout = action(QStringLiteral("О программе"));

    // A click flips the checked state before the handler runs, and ToolButton5Click puts it back
    // through showSession. Connecting to triggered matters: setChecked emits toggled but not
    // triggered, so showing the state does not run the command again.
    actConnection->setCheckable(true);
    actConnection->setEnabled(true);
    connect(actConnection, &QAction::triggered, this, &TForm1::ToolButton5Click);
    actClock->setEnabled(true);
    connect(actClock, &QAction::triggered, this, &TForm1::Button5Click);
    // The truth table's command is there but, like its button, stays hidden and disabled.
    connect(actTruthTable, &QAction::triggered, this, &TForm1::ToolButton21Click);
    actCanReport->setEnabled(true);
    connect(actCanReport, &QAction::triggered, this, &TForm1::ToolButton19Click);
    actLoadConfig->setEnabled(true);
    connect(actLoadConfig, &QAction::triggered, this, &TForm1::ToolButton1Click);
    for (QAction *a : {actModules, actLogicDownload, actAbout, actWriteConfig, actOpenProject, actSaveProject, actImport,
                       actEditConfig})
        a->setEnabled(true);
    connect(actImport, &QAction::triggered, this, &TForm1::ToolButton2Click);
    connect(actEditConfig, &QAction::triggered, this, &TForm1::Button2Click);
    connect(actWriteConfig, &QAction::triggered, this, &TForm1::ToolButton3Click);
    connect(actOpenProject, &QAction::triggered, this, &TForm1::ToolButton8Click);
    connect(actSaveProject, &QAction::triggered, this, &TForm1::ToolButton7Click);
    connect(actModules, &QAction::triggered, this, &TForm1::Button3Click);
    connect(actLogicDownload, &QAction::triggered, this, &TForm1::Button4Click);
    connect(actAbout, &QAction::triggered, this, &TForm1::N3Click);
    // The log commands are connected to the log pages once the link exists (FormCreate).
    for (QAction *a : {actLoadEvents, actEventsFromFile, actSaveEvents, actLoadFaults, actFaultsFromFile, actSaveFaults})
        a->setEnabled(true);

    // Menus.
    QMenu *file = menuBar()->addMenu(QStringLiteral("Файл"));
    file->addAction(actOpenProject);
    file->addAction(actSaveProject);
    QMenu *device = menuBar()->addMenu(QStringLiteral("Устройство"));
    device->addAction(actImport);
    device->addAction(actLoadConfig);
    device->addAction(actWriteConfig);
    device->addAction(actEditConfig);
    device->addAction(actClock);
    device->addAction(actModules);
    device->addAction(actConnection);
    QMenu *logs = menuBar()->addMenu(QStringLiteral("Журналы"));
    logs->addAction(actLoadEvents);
    logs->addAction(actEventsFromFile);
    logs->addAction(actSaveEvents);
    logs->addSeparator();
    logs->addAction(actLoadFaults);
    logs->addAction(actFaultsFromFile);
    logs->addAction(actSaveFaults);
    QMenu *help = menuBar()->addMenu(QStringLiteral("Справка"));
    help->addAction(actHelp);
    help->addAction(actAbout);

    // Tool bar: the buttons show their hints, not the menu texts.
    QToolBar *bar = addToolBar(QStringLiteral("Панель инструментов"));
    bar->setMovable(false);
    bar->setFloatable(false);
    bar->setIconSize(QSize(24, 24));
    // Together with the context menu policy below, this leaves no menu from which the user could
    // switch the tool bar off.
    bar->toggleViewAction()->setVisible(false);
    setContextMenuPolicy(Qt::NoContextMenu);
    auto tool = [this, bar](QAction *a, const QString &hint) {
        auto *b = new QToolButton(this);
        b->setDefaultAction(a);
        b->setFixedSize(37, 33);
        b->setAutoRaise(true);
        // Set after setDefaultAction, which copies the action's own tool tip to the button and
        // would overwrite the hint.
        b->setToolTip(hint);
        bar->addWidget(b);
        return b;
    };
    ToolButton8 = tool(actOpenProject, QStringLiteral("Открыть проект"));
    ToolButton7 = tool(actSaveProject, QStringLiteral("Сохраниь проект"));
    bar->addSeparator();
    ToolButton2 = tool(actImport, QStringLiteral("Импорт конфигурации"));
    ToolButton1 = tool(actLoadConfig, QStringLiteral("Загрузить конфигурацию"));
    ToolButton3 = tool(actWriteConfig, QStringLiteral("Записать конфигурацию"));
    bar->addSeparator();
    ToolButton4 = tool(actLoadEvents, QStringLiteral("Загрузить журнал событий"));
    ToolButton13 = tool(actEventsFromFile, QStringLiteral("Загрузить журнал событий из файла"));
    ToolButton14 = tool(actSaveEvents, QStringLiteral("Сохранить журнал событий в файл"));
    bar->addSeparator();
    ToolButton6 = tool(actLoadFaults, QStringLiteral("Загрузить журнал неисправностей"));
    ToolButton16 = tool(actFaultsFromFile, QStringLiteral("Загрузить журнал неисправностей из файла"));
    ToolButton17 = tool(actSaveFaults, QStringLiteral("Сохранить журнал неисправностей в файл"));
    bar->addSeparator();
    ToolButton5 = tool(actConnection, QStringLiteral("Настройка соединения"));
    ToolButton19 = tool(actCanReport, QStringLiteral("Адреса CAN"));
    ToolButton21 = tool(actTruthTable, QString());
    // The truth table's button exists from the start but is neither shown nor usable.
    for (QAction *a : bar->actions())
        if (bar->widgetForAction(a) == ToolButton21)
            a->setVisible(false);
    // A tool bar controls an added widget through the action that wraps it, so the loop above
    // hides that action. Hiding the button by itself is not enough to keep it off the bar.
    ToolButton21->setVisible(false);

    // Pages.
    auto *central = new QWidget(this);
    setCentralWidget(central);
    PageControl1 = new QTabWidget(central);
    // Created without a parent because addTab takes the page over; the same holds for the other
    // pages below.
    TabSheet1 = new QWidget;
    PageControl1->addTab(TabSheet1, QStringLiteral("Данные устройства и управление"));
    LogsPage = new QWidget;
    PageControl1->addTab(LogsPage, QStringLiteral("Журналы"));
    LogsPages = new QTabWidget(LogsPage);
    TabSheet2 = new QWidget;
    TabSheet4 = new QWidget;
    LogsPages->addTab(TabSheet2, QStringLiteral("Журнал событий"));
    LogsPages->addTab(TabSheet4, QStringLiteral("Журнал неисправностей"));
    auto *logsBox = new QVBoxLayout(LogsPage);
    logsBox->addWidget(LogsPages);

    TreeView1 = new QTreeWidget(TabSheet1);
    TreeView1->setHeaderHidden(true);
    TreeView1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    TreeView1->setFixedWidth(280);

    StringGrid1 = new TStringGrid(0, 2, TabSheet1);
    StringGrid1->horizontalHeader()->setVisible(false);
    StringGrid1->verticalHeader()->setVisible(false);
    StringGrid1->horizontalHeader()->setStretchLastSection(true);
    RichEdit1 = new QTextEdit(TabSheet1);
    RichEdit1->setReadOnly(true);
    RichEdit1->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    RichEdit1->setFixedHeight(90);
    Button1 = new QPushButton(QStringLiteral("Сохранить"), TabSheet1);
    Button1->setEnabled(false);

    auto *control = new QGroupBox(QStringLiteral("Управление"), TabSheet1);
    Button2 = new QPushButton(QStringLiteral("Редактирование конфигурации"), control);
    Button5 = new QPushButton(QStringLiteral("Дата и время"), control);
    Button3 = new QPushButton(QStringLiteral("Настройка модулей"), control);
    Button4 = new QPushButton(QStringLiteral("Загрузка логики"), control);
    bindButton(Button2, actEditConfig);
    bindButton(Button5, actClock);
    bindButton(Button3, actModules);
    bindButton(Button4, actLogicDownload);
    auto *controlBox = new QVBoxLayout(control);
    for (QPushButton *b : {Button2, Button5, Button3, Button4})
        controlBox->addWidget(b);
    controlBox->addStretch();

    auto *panel = new QGroupBox(QStringLiteral("Лицевая панель"), TabSheet1);
    auto *panelGrid = new QGridLayout(panel);
    // Holds the addresses of the members, so the loop can create each lamp and store it in its own
    // field. Lamp, caption and the index given to frontLamp in showSession must keep the same
    // order: index 2 is Shape3, the third caption and frontLamp(2).
    Lamp **lamps[] = {&Shape1, &Shape2, &Shape3, &Shape4};
    const QString captions[] = {QStringLiteral("СРАБАТЫВАНИЕ"), QStringLiteral("НЕИСПРАВНОСТЬ"),
                                QStringLiteral("КОНТРОЛЬ ПО ТОКУ"), QStringLiteral("ВЫВЕДЕНЫЕ ВОД/БЛОКИ")};
    for (int i = 0; i < 4; ++i) {
        *lamps[i] = new Lamp(panel);
        panelGrid->addWidget(*lamps[i], i, 0);
        panelGrid->addWidget(new QLabel(captions[i], panel), i, 1);
    }
    Button6 = new QPushButton(QStringLiteral("Сброс"), panel);
    // Row 4, below the four lamps in rows 0 to 3, spanning both columns.
    panelGrid->addWidget(Button6, 4, 0, 1, 2, Qt::AlignLeft);
    panelGrid->setColumnStretch(1, 1);
    connect(Button6, &QPushButton::clicked, this, &TForm1::Button6Click);

    auto *right = new QVBoxLayout;
    right->addWidget(new QLabel(QStringLiteral("Параметры"), TabSheet1));
    right->addWidget(StringGrid1, 1);
    right->addWidget(new QLabel(QStringLiteral("Описание параметра"), TabSheet1));
    right->addWidget(RichEdit1);
    auto *saveRow = new QHBoxLayout;
    saveRow->addStretch();
    saveRow->addWidget(Button1);
    right->addLayout(saveRow);
    auto *groups = new QHBoxLayout;
    groups->addWidget(control);
    groups->addWidget(panel, 1);
    right->addLayout(groups);
    auto *page = new QHBoxLayout(TabSheet1);
    page->addWidget(TreeView1);
    page->addLayout(right, 1);

    // Bottom: progress and connection state.
    ProgressBar1 = new QProgressBar(central);
    ProgressBar1->setTextVisible(false);
    ProgressBar1->setRange(0, 100);
    ProgressBar1->setValue(0);
    Shape5 = new Lamp(central);
    auto *bottom = new QHBoxLayout;
    bottom->addWidget(new QLabel(QStringLiteral("Ход выполнения операции:"), central));
    bottom->addWidget(ProgressBar1, 1);
    bottom->addSpacing(16);
    bottom->addWidget(new QLabel(QStringLiteral("Статус соединения с устройством"), central));
    bottom->addWidget(Shape5);
    auto *main = new QVBoxLayout(central);
    main->addWidget(PageControl1, 1);
    main->addLayout(bottom);

    Timer2 = new QTimer(this);
    // Fires once, half a second after FormCreate starts it, so the command line is handled from
    // the event loop with the window fully built.
    Timer2->setSingleShot(true);
    Timer2->setInterval(500);
    connect(Timer2, &QTimer::timeout, this, &TForm1::Timer2Timer);

    // A fixed window whose client area below the menu is the form's size, centred.
    const int menuHeight = menuBar()->sizeHint().height();
    setFixedSize(kClientWidth, kClientHeight + menuHeight);
    // Centring needs the final size, so it follows setFixedSize. It uses the area left free by
    // task bars, and without a screen the window is not moved.
    if (QScreen *screen = QGuiApplication::primaryScreen()) {
        QRect r(QPoint(0, 0), size());
        r.moveCenter(screen->availableGeometry().center());
        move(r.topLeft());
    }
    installHelpKey(this, QString::fromLatin1(kHelpFile), 6);
}

void TForm1::FormCreate()
{
    // No cell of the grid is selected.
    StringGrid1->setCurrentCell(-1, -1);
    wireParameterGrid();
    link_ = std::make_unique<TSprintM>();
    // The session is given references to the link and the model, so both must exist before it and
    // stay alive as long as it does.
    session_ = std::make_unique<DeviceSession>(*link_, *model_);
    connect(session_.get(), &DeviceSession::displayChanged, this, &TForm1::showSession);
    StringGrid1->setColumnWidth(0, 120);
    model_->rowKinds.fill(RowTypedValue);
    model_->noDeviceData = 1;
    model_->noEvents = 1;
    model_->failedPollCount = 0;
    model_->importDataFlag = 0;
    // Sets the first lamp colours directly, without waiting for the session to report a change.
    showSession();

    // Gives the log pages what they need from the window as pointers and callbacks. The pointers
    // refer to members of this window, so model_ and link_ must not be replaced, nor progress_
    // moved, while the log pages are in use.
    LogHost logs;
    logs.model = model_.get();
    logs.link = link_.get();
    logs.progress = &progress_;
    logs.connectOnDemand = [this] { return connectOnDemand(); };
    logs.whenLinkFree = [this](std::function<void()> fn) { whenLinkFree(std::move(fn)); };
    logs.showSheet = [this](TLogSheet *sheet) {
        PageControl1->setCurrentWidget(LogsPage);
        // The inner tab widget selects by page, not by the sheet on it. A sheet's direct parent
        // must therefore be TabSheet2 or TabSheet4. The outer tab is switched first so that the
        // page is really in view.
        LogsPages->setCurrentWidget(sheet->parentWidget());
    };
    logs.dialogParent = this;
    logs.loadConfigurationIfNone = [this] {
        LinkConfigSource source(*link_, &progress_);
        // A result of 1 means there is a configuration to show. Any other result leaves the tree
        // and the parameter grid as they were.
        if (BuildDeviceModel(*model_, *catalogue_, &source) == 1)
            rebuildConfigTree();
    };
    logs.decodeConfigImage = [this](MainModel &m) {
        // No source is passed, so nothing is read over the link for this call. The tree is then
        // rebuilt from model_, so m has to be that same object, the one handed over in logs.model.
        if (BuildDeviceModel(m, *catalogue_, nullptr) != 1)
            return false;
        rebuildConfigTree();
        return true;
    };
    logs.findFaultText = [this](const QString &code, sDDFError &e) { return catalogue_->FindFaultText(code, e); };
    // logs is moved from here, so every callback must be set above this line. The window is the
    // parent and deletes the log pages.
    logPages_ = new TLogPages(std::move(logs), TabSheet2, TabSheet4, this);
    // Pairs each log action with its handler, and the loop below connects them. A further log
    // command needs an entry here and also has to be enabled in buildWindow, since actions start
    // disabled.
    const std::pair<QAction *, void (TLogPages::*)()> logCommands[] = {
        {actLoadEvents, &TLogPages::ToolButton4Click},   {actEventsFromFile, &TLogPages::ToolButton13Click},
        {actSaveEvents, &TLogPages::ToolButton14Click},  {actLoadFaults, &TLogPages::ToolButton6Click},
        {actFaultsFromFile, &TLogPages::ToolButton16Click}, {actSaveFaults, &TLogPages::ToolButton17Click},
    };
    for (const auto &[action, handler] : logCommands)
        connect(action, &QAction::triggered, logPages_, handler);
    // Started last, so that runCommandLineMode finds the link, the session and the log pages in
    // place.
    Timer2->start();
}

// Copies the session's state into the lamps and the connection button. It changes nothing in the
// session, so it can be called at any time after the session exists and as often as wanted.
void TForm1::showSession()
{
    Shape1->setColor(session_->frontLamp(0));
    Shape2->setColor(session_->frontLamp(1));
    Shape3->setColor(session_->frontLamp(2));
    Shape4->setColor(session_->frontLamp(3));
    Shape5->setColor(session_->connectionLamp());
    actConnection->setChecked(session_->connectionButtonDown());
}

void TForm1::whenLinkFree(std::function<void()> fn)
{
    // The command may run later from the event loop, where nothing may escape: a failure is
    // shown as the application shows any error, and the window goes on.
    session_->whenLinkFree(this, [fn = std::move(fn)] {
        try {
            fn();
        } catch (const std::exception &e) {
            showMessage(QCoreApplication::applicationName(), MsgIcon::Error, QString::fromUtf8(e.what()));
        } catch (...) {
            // Something other than a std::exception carries no text to show, so the box appears
            // with an empty message.
            showMessage(QCoreApplication::applicationName(), MsgIcon::Error, QString());
        }
    });
}

bool TForm1::runConnectionDialog()
{
    TForm2 dialog(this);
    // The dialog borrows the link and lives on this stack frame, so it is gone before the function
    // returns and the window keeps ownership.
    dialog.link = link_.get();
    dialog.autoPort = 0;
    return execDialog(dialog) == QDialog::Accepted;
}

// Makes sure there is a connection before a command that needs one. With the link already
// connected it returns true at once and shows no dialog.
bool TForm1::connectOnDemand()
{
    if (link_->connected)
        return true;
    // An accepted dialog alone does not count: the link itself must report that it is connected.
    // If either test fails, the session is not told of a connection and the caller gives up.
    if (!runConnectionDialog() || !link_->connected)
        return false;
    session_->connectionMade(false);
    return true;
}

void TForm1::ToolButton5Click()
{
    showSession(); // a click toggles the button; it shows the link's state, not the click
    whenLinkFree([this] {
        // The state is tested when the command runs, not when the button was clicked, because the
        // link may have changed while the command waited.
        if (link_->connected) {
            session_->disconnectLink();
        } else {
            runConnectionDialog();
            session_->connectionMade(true);
        }
        // Brings the button and lamps up to date after either branch, including a dialog the user
        // cancelled.
        showSession();
    });
}

void TForm1::rebuildConfigTree()
{
    // The grid's rows belong to a node of the tree being replaced; left standing, a changed row
    // would be written to whatever block the new tree's current node happens to be.
    clearParamGrid();
    fillConfigTree(TreeView1, BuildConfigTree(*model_));
}

void TForm1::ToolButton1Click()
{
    // Connecting comes first because its dialog needs the user's answer now. If it is declined, no
    // read is queued.
    if (!connectOnDemand())
        return;
    whenLinkFree([this] {
        try {
            // The source borrows the link and the progress adapter and lasts for this one read. An
            // exception from the read skips the rebuild, so the tree on screen stays as it was and
            // the message is shown.
            LinkConfigSource source(*link_, &progress_);
            if (BuildDeviceModel(*model_, *catalogue_, &source) == 1)
                rebuildConfigTree();
        } catch (const std::exception &e) {
            showMessage(QCoreApplication::applicationName(), MsgIcon::Error, QString::fromUtf8(e.what()));
        }
    });
}

void TForm1::Button5Click()
{
    // The clock dialog is offered only while connected; otherwise the command does nothing.
    if (!link_->connected)
        return;
    TDateTimeEditor dialog(this);
    dialog.link = link_.get();
    execDialog(dialog);
}

// Works from the model already in memory, so it needs no connection.
void TForm1::ToolButton19Click() { showConfigurationReportWindow(model_->nodes, model_->headerTexts); }

void TForm1::ToolButton21Click() { showTruthTable(model_->listing, model_->nodes, this); }

void TForm1::Timer1Timer() { session_->pollFrontPanel(); }

void TForm1::Timer2Timer()
{
    Timer2->stop();
    runCommandLineMode();
}

void TForm1::Button6Click() { session_->resetDevice(); }

void TForm1::closeEvent(QCloseEvent *event)
{
    // A request processes window messages while it runs; the window closes once it has ended,
    // so that the link object outlives every request that uses it.
    if (link_ && link_->busy) {
        event->ignore();
        // Repeated attempts to close during one request must not each start their own chain of
        // timers; the flag lets the first one start it and the rest are just refused.
        if (!closePending_) {
            closePending_ = true;
            closeWhenIdle();
        }
        return;
    }
    closePending_ = false;
    // The session's timer is stopped before the window goes, so it starts no further work during
    // closing. The test covers a close that arrives before FormCreate has made the session.
    if (session_)
        session_->timer1().stop();
    Timer2->stop();
    QMainWindow::closeEvent(event);
}

// Looks at the link again after each delay until it is idle, then closes. Each look schedules the
// next from the event loop, so a long request does not deepen the call stack. With the window as
// context object, a look still pending is dropped if the window is destroyed. The close() call
// passes through closeEvent again, which now finds the link free and clears closePending_.
void TForm1::closeWhenIdle()
{
    QTimer::singleShot(DeviceSession::kRetryDelayMs, this, [this] {
        if (link_->busy)
            closeWhenIdle();
        else
            close();
    });
}

} // namespace tarmin
