// The registration of the controls and forms module: its constants, enumerations and classes,
// and the adapters of the events of its classes.
#include "script/forms/vp_iformsparts.h"

#include "common/exception.h"
#include "common/messages.h"
#include "common/modalresults.h"
#include "common/ui/dialogs.h"
#include "script/forms/vp_idialogsrtti.h"
#include "script/vp_host.h"
#include "script/vp_ievents.h"
#include "script/vp_iclassesrtti.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QDialog>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMouseEvent>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>

namespace tarmin::script {

namespace {

// The adapter of every event property of the module, by the property's name.
TvpEventClass adapterFor(const QString &name)
{
    static const std::map<QString, TvpEventClass> adapters{
        {QStringLiteral("OnCanResize"), &TvpCanResizeEvent}, {QStringLiteral("OnMouseDown"), &TvpMouseEvent},
        {QStringLiteral("OnMouseUp"), &TvpMouseEvent},       {QStringLiteral("OnMouseMove"), &TvpMouseMoveEvent},
        {QStringLiteral("OnKeyDown"), &TvpKeyEvent},         {QStringLiteral("OnKeyUp"), &TvpKeyEvent},
        {QStringLiteral("OnKeyPress"), &TvpKeyPressEvent},   {QStringLiteral("OnClose"), &TvpCloseEvent},
        {QStringLiteral("OnCloseQuery"), &TvpCloseQueryEvent},
    };
    const auto it = adapters.find(name);
    return it == adapters.end() ? &TvpNotifyEvent : it->second;
}

// A class's event members (its own and the ones its description inherits) get the adapters
// of their signatures.
void bindEvents(TvpClassVariable *c)
{
    for (int i = 0; i < c->MembersCount(); ++i)
        if (auto *h = dynamic_cast<TvpEventHelper *>(c->GetMembers(i)))
            h->FEvent = adapterFor(h->Name());
}

// The event member of a class with its adapter: the one the description gave, or a new one.
void addEvent(TvpClassVariable *c, const QString &name, TvpEventClass adapter)
{
    for (int i = 0; i < c->MembersCount(); ++i)
        if (auto *h = dynamic_cast<TvpEventHelper *>(c->GetMembers(i)); h && h->Name().compare(name, Qt::CaseInsensitive) == 0) {
            h->FEvent = adapter;
            return;
        }
    c->AddEvent(name, adapter);
}

} // namespace

void vpBindFormsClass(TvpScript *script, const TvpBoundClass &cls, TvpEventAdapters events)
{
    // Every class gets the adapters of its events, the ones its description inherits too.
    TvpClassVariable *c = vpBindClass(script, cls);
    if (!c)
        return;
    bindEvents(c);
    for (const auto &[name, adapter] : events)
        addEvent(c, QLatin1String(name), adapter);
}

vp_iformsrtti::TFunctions::TFunctions(TvpScript *script) : TvpRTTIModule(script)
{
    const TvpGuiBindings gui;
    struct Const {
        const char *name;
        int value;
    };
    // The modal results scripts name, valued from the one table of them.
    static const char *const modal[] = {"mrNone", "mrOk", "mrCancel", "mrAbort", "mrRetry",    "mrIgnore",
                                        "mrYes",  "mrNo", "mrAll",    "mrNoToAll", "mrYesToAll"};
    static const Const cursors[] = {
        {"crDefault", 0},    {"crNone", -1},      {"crArrow", -2},     {"crCross", -3},      {"crIBeam", -4},     {"crSize", -22},
        {"crSizeNESW", -6},  {"crSizeNS", -7},    {"crSizeNWSE", -8},  {"crSizeWE", -9},     {"crUpArrow", -10},  {"crHourGlass", -11},
        {"crDrag", -12},     {"crNoDrop", -13},   {"crHSplit", -14},   {"crVSplit", -15},    {"crMultiDrag", -16}, {"crSQLWait", -17},
        {"crNo", -18},       {"crAppStart", -19}, {"crHelp", -20},     {"crHandPoint", -21}, {"crSizeAll", -22},
    };
    static const Const borders[] = {{"bsNone", 0}, {"bsSingle", 1}, {"bsSizeable", 2}, {"bsDialog", 3}, {"bsToolWindow", 4}, {"bsSizeToolWin", 5}};
    static const Const keys[] = {
        {"VK_RBUTTON", 2},  {"VK_CANCEL", 3},   {"VK_MBUTTON", 4}, {"VK_BACK", 8},     {"VK_TAB", 9},       {"VK_RETURN", 13},
        {"VK_SHIFT", 16},   {"VK_CONTROL", 17}, {"VK_MENU", 18},   {"VK_PAUSE", 19},   {"VK_CAPITAL", 20},  {"VK_ESCAPE", 27},
        {"VK_SPACE", 32},   {"VK_PRIOR", 33},   {"VK_NEXT", 34},   {"VK_END", 35},     {"VK_HOME", 36},     {"VK_LEFT", 37},
        {"VK_UP", 38},      {"VK_RIGHT", 39},   {"VK_DOWN", 40},   {"VK_INSERT", 45},  {"VK_DELETE", 46},   {"VK_HELP", 47},
        {"VK_LWIN", 91},    {"VK_RWIN", 92},    {"VK_APPS", 93},
    };
    auto add = [script](const Const &c) { script->AddConst(QLatin1String(c.name), QStringLiteral("Integer"), TvpValue(c.value)); };
    for (const char *name : modal)
        add({name, modalResultValue(name)});
    for (const Const &c : cursors)
        add(c);
    for (const Const &c : borders)
        add(c);
    for (const Const &c : keys)
        add(c);
    for (int i = 0; i <= 9; ++i)
        script->AddConst(QStringLiteral("VK_NUMPAD%1").arg(i), QStringLiteral("Integer"), TvpValue(96 + i));
    static const Const pad[] = {{"VK_MULTIPLY", 106}, {"VK_ADD", 107}, {"VK_SEPARATOR", 108}, {"VK_SUBTRACT", 109}, {"VK_DECIMAL", 110}, {"VK_DIVIDE", 111}};
    for (const Const &c : pad)
        add(c);
    for (int i = 1; i <= 12; ++i)
        script->AddConst(QStringLiteral("VK_F%1").arg(i), QStringLiteral("Integer"), TvpValue(111 + i));
    add({"VK_NUMLOCK", 144});
    add({"VK_SCROLL", 145});
    // The cursor names once more, as the module always did; existing names are skipped.
    for (const Const &c : cursors)
        add(c);
    for (const char *t : {"TFormBorderStyle", "TBorderStyle", "TAlignment", "TLeftRight"})
        script->AddType(QLatin1String(t), fvtInt);
    add({"taLeftJustify", 0});
    add({"taRightJustify", 1});
    add({"taCenter", 2});

    static const struct {
        const char *type;
        bool set;
        const char *names;
    } enums[] = {
        {"TShiftState", true, "ssShift, ssAlt, ssCtrl, ssLeft, ssRight, ssMiddle, ssDouble"},
        {"TAlign", false, "alNone, alTop, alBottom, alLeft, alRight, alClient"},
        {"TMouseButton", false, "mbLeft, mbRight, mbMiddle"},
        {"TAnchors", true, "akLeft, akTop, akRight, akBottom"},
        {"TBevelCut", false, "bvNone, bvLowered, bvRaised, bvSpace"},
        {"TTextLayout", false, "tlTop, tlCenter, tlBottom"},
        {"TEditCharCase", false, "ecNormal, ecUpperCase, ecLowerCase"},
        {"TScrollStyle", false, "ssNone, ssHorizontal, ssVertical, ssBoth"},
        {"TComboBoxStyle", false, "csDropDown, csSimple, csDropDownList, csOwnerDrawFixed, csOwnerDrawVariable"},
        {"TCheckBoxState", false, "cbUnchecked, cbChecked, cbGrayed"},
        {"TListBoxStyle", false, "lbStandard, lbOwnerDrawFixed, lbOwnerDrawVariable"},
        {"TWindowState", false, "wsNormal, wsMinimized, wsMaximized"},
        {"TFormStyle", false, "fsNormal, fsMDIChild, fsMDIForm, fsStayOnTop"},
        {"TBorderIcons", true, "biSystemMenu, biMinimize, biMaximize, biHelp"},
        {"TPosition", false, "poDesigned, poDefault, poDefaultPosOnly, poDefaultSizeOnly, poScreenCenter, poDesktopCenter"},
        {"TCloseAction", false, "caNone, caHide, caFree, caMinimize"},
    };
    for (const auto &e : enums) {
        if (e.set)
            script->AddEnumSet(QLatin1String(e.type), QLatin1String(e.names));
        else
            script->AddEnum(QLatin1String(e.type), QLatin1String(e.names));
    }

    vpBindControlClasses(script);
    vpBindFormClasses(script);
    script->AddObject(QStringLiteral("Application"), TvpApplication::instance());
}

void vpRegisterFormsBindings()
{
    auto &list = RTTIModuleClasses();
    if (std::find(list.begin(), list.end(), &vp_iformsrtti::TFunctions::Make) != list.end())
        return;
    // After every module there is, the graphics and the class library they build on included:
    // a program that leaves the dialogs and windows out of its scripts until one names them
    // keeps the modules it makes at once in one run before them. No name of theirs is another
    // module's, so where they stand changes nothing a script sees.
    list.push_back(&vp_idialogsrtti::TFunctions::Make);
    list.push_back(&vp_iformsrtti::TFunctions::Make);
}

} // namespace tarmin::script
