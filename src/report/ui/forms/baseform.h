#pragma once
// The base of every window of the report engine: it follows the pixel density of the screen
// the window is on, tells density-aware controls about changes, and calls UpdateResouces once
// it is built so that its texts come from the string table. The toolkit scales widgets by
// itself, so a window's density in its own coordinates starts at 96 and changes only when a
// change is reported through ChangePPI.
#include "report/model/component.h"

#include <QDialog>
class QAbstractButton;
class QScreen;
#include <memory>
#include <QList>
#include <QPointer>
#include <optional>

namespace tarmin {
class CustomIniFile;
}

namespace tarmin::report {

// A control that wants to hear its form's new pixels per inch.
class IqnvDPIAwareControl {
public:
    virtual ~IqnvDPIAwareControl() = default;
    virtual void DPIChanged(int NewPPI) = 0;
};

// A panel of the engine's own controls that follows the pixel density of its form: the form
// tells it each change, and the panel rescales what it draws at fixed sizes.
class TqnvDPIAwareBasePanel : public QWidget, public IqnvDPIAwareControl {
    Q_OBJECT
public:
    explicit TqnvDPIAwareBasePanel(QWidget *Parent = nullptr);
    int CurrentPPI() const { return FCurrentPPI; }
    // The panel's pixels per inch over 96.
    float GetScale() const { return float(FCurrentPPI) / kScreenPPI; }
    // Takes a new density: the change operation runs when it differs, then it is kept.
    void ScaleForPPI(int NewPPI);
    void DPIChanged(int NewPPI) override { ScaleForPPI(NewPPI); }

protected:
    // What the panel redoes for a new density (nothing here); CurrentPPI is already the new one.
    virtual void UpdatePPI(int NewPPI, int OldPPI)
    {
        Q_UNUSED(NewPPI);
        Q_UNUSED(OldPPI);
    }

private:
    int FCurrentPPI;
};

// A strip of the tool bar holding controls of its own (the zoom box, the page entry) or only
// room: opaque, with the window's background rather than the tool bar's, 8 x 8 until sized.
class TqnvTBPanel : public QWidget {
    Q_OBJECT
public:
    explicit TqnvTBPanel(QWidget *Parent = nullptr);
};

enum TqnvPreferencesType { qvPtFormPos, qvPtFormSize, qvPtFormVisibility, qvPtFormDockInfo, qvPtFormDockPos, qvPtFormDockSize, qvPtFormCustom };
enum TqnvPreferencesLoadEvent { peAtCreate, peAtShowOnce, peAtShow };
enum TqnvPreferencesAction { qvPaLoad, qvPaSave, qvPaRestore };
// A set of TqnvPreferencesType as bits.
constexpr unsigned PreferenceBit(TqnvPreferencesType t) { return 1u << unsigned(t); }

class TqnvBaseForm : public QDialog {
    Q_OBJECT
public:
    explicit TqnvBaseForm(QWidget *Parent = nullptr, Qt::WindowFlags Flags = {});
    ~TqnvBaseForm() override;

    int CurrentFormPPI() const { return FCurrentFormPPI; }
    bool IsPPIChanging() const { return FIsPPIChanging; }

    // Ends construction: the form takes the screen's density, then its texts. The most derived
    // constructor calls it last, when its controls exist.
    void AfterConstruction();
    // Captions from the string table (subclasses).
    virtual void UpdateResouces() {}
    // Tells every density-aware control of the form and the string table's images.
    virtual void UpdateFormPPI(int NewPPI);
    // The screen reports a new density for the window. Before the first show the value waits
    // for the show; while a change is being handled, the latest further value waits for its end.
    void ChangePPI(int NewPPI);

    // Window position, size and visibility kept in a preference store (section
    // PreferenceSection()). Nothing happens without preference types or without a store; no
    // window of this program has one unless a subclass or its parent gives it.
    void ProcessPreferences(TqnvPreferencesAction Action, std::optional<unsigned> Types = std::nullopt);
    unsigned Preferences() const { return FPreferences; }
    void SetPreferences(unsigned Value) { FPreferences = Value; }
    TqnvPreferencesLoadEvent PrefEvent() const { return FPrefEvent; }
    void SetPrefEvent(TqnvPreferencesLoadEvent Value) { FPrefEvent = Value; }
    virtual QString PreferenceSection() const;
    // The store (or the default store) of the parent base form; null at the top.
    virtual std::unique_ptr<CustomIniFile> GetPreferencesStorage(bool Default);

    // Controls a host shows in place of this form (docked tool windows).
    void AddHostedControl(QWidget *Control) { FHostedControls.append(Control); }
    void HostControls(QWidget *Host);
    void UnhostControls(int ModalResult);

signals:
    void FormShown();
    void FormHidden();

protected:
    virtual void BeginPPIChange() { FIsPPIChanging = true; }
    virtual void EndPPIChange() { FIsPPIChanging = false; }
    virtual void AfterPPIChange() {}
    virtual void BeforeShow() {}
    virtual void BeforeToolkitShow() {}
    virtual void LoadPreferences(CustomIniFile &Store, CustomIniFile *DefaultStore);
    // False when the store refused a value.
    virtual bool SavePreferences(CustomIniFile &Store, CustomIniFile *DefaultStore);
    virtual void RestorePreferences(CustomIniFile &) {}
    virtual unsigned KeptPreferenceTypes() const { return 0; }
    void showEvent(QShowEvent *Event) override;
    void closeEvent(QCloseEvent *Event) override;
    void hideEvent(QHideEvent *Event) override;

private:
    void applyPPI(int NewPPI);
    // The window follows the density of the screen it is on (taken at once with
    // TakeDensity), and a change of that density.
    void watchScreen(bool TakeDensity);
    void followScreen(QScreen *Screen, bool TakeDensity);
    // What the toolkit does for a new density: the window and the controls placed by hand
    // (not by a layout) move and grow by To / From.
    void rescale(int From, int To);

    int FCurrentFormPPI = 0;
    bool FShowed = false;
    int FSavedPPI = 0;
    bool FNeedUpdatePPI = true;
    bool FUpdatingPPI = false;
    std::optional<int> FPendingPPI;
    bool FIsPPIChanging = false;
    QList<QPointer<QWidget>> FHostedControls;
    unsigned FPreferences = 0;
    bool FPrefIsLoaded = false;
    bool FPrefIsSaved = false;
    bool FPrefIsLocked = false;
    TqnvPreferencesLoadEvent FPrefEvent = peAtShowOnce;
    bool FScreenWatched = false;
    QMetaObject::Connection FScreenDensity;
};

// Whether the user's language is written right to left (the program's layout direction or
// the locale's): the engine's windows then lay themselves out mirrored.
bool RightToLeftLanguage();

// Gives a button the two-state glyph of main button Index (the resources' GlyphBitmap): its
// left half while enabled, its greyed right half while disabled, olive left transparent.
void SetGlyph(QAbstractButton &Button, int Index);

} // namespace tarmin::report
