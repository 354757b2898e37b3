/*
 * Manages an engine window's pixel density, stored placement and hosted controls, and supplies a
 * few shared widgets and helpers. AfterConstruction starts the form at kScreenPPI; later densities
 * go through ChangePPI, which holds them in FSavedPPI until the first show and in FPendingPPI
 * during a running change, and otherwise has applyPPI rescale the form and notify its controls.
 * showEvent ties this together: it loads preferences, lets the toolkit show the window, applies a
 * waiting density and only then watches the screen. Preferences pass through ProcessPreferences,
 * which needs a store and locks out nested calls.
 */
#include "report/ui/forms/baseform.h"

#include "common/inifile.h"
#include "common/rounding.h"
#include "report/base/drawing.h"
#include "report/base/resources.h"

#include <QAbstractButton>
#include <QCloseEvent>
#include <QIcon>
#include <QPixmap>
#include <QGuiApplication>
#include <QLocale>
#include <QScreen>
#include <QShowEvent>
#include <QFrame>
#include <QGroupBox>
#include <QLayout>
#include <QWindow>

namespace tarmin::report {

TqnvBaseForm::TqnvBaseForm(QWidget *Parent, Qt::WindowFlags Flags) : QDialog(Parent, Flags)
{
    // The engine's windows are designed in Tahoma 8.
    QFont f(QStringLiteral("Tahoma"));
    f.setPointSize(8);
    setFont(f);
}

TqnvBaseForm::~TqnvBaseForm()
{
    if ((FPrefEvent == peAtCreate || FPrefEvent == peAtShowOnce) && !FPrefIsSaved)
        ProcessPreferences(qvPaSave);
}

void TqnvBaseForm::AfterConstruction()
{
    FPreferences = KeptPreferenceTypes();
    BeginPPIChange();
    // Runs before FCurrentFormPPI is set, so an override that asks CurrentFormPPI() still gets the
    // old value, which is 0 at this point.
    UpdateFormPPI(kScreenPPI);
    FCurrentFormPPI = kScreenPPI;
    EndPPIChange();
    if (FPrefEvent == peAtCreate)
        ProcessPreferences(qvPaLoad);
    UpdateResouces();
}

QString TqnvBaseForm::PreferenceSection() const
{
    // Only the last part of the qualified class name is used: tarmin::report::TqnvBaseForm gives
    // the section "Form5.TqnvBaseForm".
    return QStringLiteral("Form5.") + QString::fromLatin1(metaObject()->className()).section(QLatin1String("::"), -1);
}

std::unique_ptr<CustomIniFile> TqnvBaseForm::GetPreferencesStorage(bool Default)
{
    // The nearest base form up the parent chain answers through its own override; plain widgets
    // between are passed over.
    for (QWidget *w = parentWidget(); w; w = w->parentWidget())
        if (auto *form = qobject_cast<TqnvBaseForm *>(w))
            return form->GetPreferencesStorage(Default);
    return nullptr;
}

void TqnvBaseForm::ProcessPreferences(TqnvPreferencesAction Action, std::optional<unsigned> Types)
{
    // Types replaces the form's own set for this call only; the kept value is put back at the end.
    const unsigned kept = FPreferences;
    if (Types)
        FPreferences = *Types;
    if (FPreferences != 0 && !FPrefIsLocked) {
        std::unique_ptr<CustomIniFile> store = GetPreferencesStorage(false);
        std::unique_ptr<CustomIniFile> defaults = GetPreferencesStorage(true);
        if (store) {
            // Loading can show the window, and showEvent would then ask for a load again; the lock
            // turns that nested call into nothing.
            FPrefIsLocked = true;
            switch (Action) {
            case qvPaLoad:
                LoadPreferences(*store, defaults.get());
                FPrefIsLoaded = true;
                break;
            case qvPaSave:
                // A refused value leaves FPrefIsSaved false, so under peAtShowOnce a later close
                // tries again.
                if (SavePreferences(*store, defaults.get()))
                    FPrefIsSaved = true;
                else
                    RestorePreferences(*store);
                break;
            case qvPaRestore:
                RestorePreferences(*store);
                break;
            }
            FPrefIsLocked = false;
        }
    }
    FPreferences = kept;
}

void TqnvBaseForm::LoadPreferences(CustomIniFile &Store, CustomIniFile *DefaultStore)
{
    const QString section = PreferenceSection();
    // The default store counts only when the form's own store lacks the whole section. A section
    // with some keys missing falls back to the current geometry for those.
    const CustomIniFile &from = DefaultStore && !Store.sectionExists(section) ? *DefaultStore : Store;
    // A window stored as maximized takes only that state; its stored bounds are not applied.
    if (from.readBool(section, QStringLiteral("Maximized"), false)) {
        setWindowState(windowState() | Qt::WindowMaximized);
    } else {
        QRect r = geometry();
        const int ppi = FCurrentFormPPI ? FCurrentFormPPI : kScreenPPI;
        // Stored values are at 96 pixels per inch; positions move only when the form's density
        // differs from the screen's.
        const auto scaled = [ppi](int stored, int current, bool position) {
            // A missing key reads back as the current value, which is already at the form's
            // density and must not be scaled again. Otherwise, at 144 per inch, a stored width of
            // 400 becomes 600.
            if (stored == current || (position && ppi == kScreenPPI))
                return stored;
            return mulDiv(stored, ppi, kScreenPPI);
        };
        if (FPreferences & PreferenceBit(qvPtFormPos)) {
            r.moveLeft(scaled(from.readInteger(section, QStringLiteral("Left"), r.left()), r.left(), true));
            r.moveTop(scaled(from.readInteger(section, QStringLiteral("Top"), r.top()), r.top(), true));
        }
        if (FPreferences & PreferenceBit(qvPtFormSize)) {
            r.setWidth(scaled(from.readInteger(section, QStringLiteral("Width"), r.width()), r.width(), false));
            r.setHeight(scaled(from.readInteger(section, QStringLiteral("Height"), r.height()), r.height(), false));
        }
        // Bounds that would put the window off every monitor are not taken.
        for (QScreen *s : QGuiApplication::screens())
            if (s->geometry().contains(r.topLeft()) || s->geometry().contains(r.bottomRight())) {
                // One of the two tested corners on one screen is enough. When no screen has
                // either, position and size both stay as they were.
                setGeometry(r);
                break;
            }
    }
    if (FPreferences & PreferenceBit(qvPtFormVisibility))
        setVisible(from.readBool(section, QStringLiteral("Visible"), true));
}

bool TqnvBaseForm::SavePreferences(CustomIniFile &Store, CustomIniFile *)
{
    const QString section = PreferenceSection();
    // For a maximized window the normal geometry holds the bounds it returns to, which are the
    // ones worth keeping.
    const QRect r = normalGeometry().isValid() ? normalGeometry() : geometry();
    const double factor = (FCurrentFormPPI ? FCurrentFormPPI : kScreenPPI) / double(kScreenPPI);
    bool ok = Store.writeInteger(section, QStringLiteral("Left"), r.left());
    // Each write stands before "&& ok", so one refused value does not keep the later ones from
    // being written.
    ok = Store.writeInteger(section, QStringLiteral("Top"), r.top()) && ok;
    ok = Store.writeBool(section, QStringLiteral("Maximized"), isMaximized()) && ok;
    ok = Store.writeBool(section, QStringLiteral("Visible"), isVisible()) && ok;
    // Windows of this program are never docked.
    ok = Store.writeString(section, QStringLiteral("Dock5"), QString()) && ok;
    // Sizes go back to 96 per inch, the reverse of loading: 600 pixels at 144 give a factor of 1.5
    // and store 400.
    ok = Store.writeInteger(section, QStringLiteral("Width"), roundToInt(r.width() / factor)) && ok;
    ok = Store.writeInteger(section, QStringLiteral("Height"), roundToInt(r.height() / factor)) && ok;
    return ok;
}

void TqnvBaseForm::closeEvent(QCloseEvent *Event)
{
    // Saved before the toolkit's handler hides the window, because SavePreferences records
    // isVisible(). With peAtShow each close that gets here saves; with peAtShowOnce only until a
    // save has succeeded.
    if (FPrefEvent == peAtShow || (FPrefEvent == peAtShowOnce && !FPrefIsSaved))
        ProcessPreferences(qvPaSave);
    QDialog::closeEvent(Event);
}

void TqnvBaseForm::UpdateFormPPI(int NewPPI)
{
    // The interface is no QObject, so dynamic_cast finds it. The search covers the whole tree, not
    // just direct children.
    for (QWidget *w : findChildren<QWidget *>())
        if (auto *aware = dynamic_cast<IqnvDPIAwareControl *>(w))
            aware->DPIChanged(NewPPI);
    GlobalResources().SetImagesPPI(NewPPI);
}

namespace {

// Containers whose children are placed by hand; other widgets place their own parts.
bool holdsPlacedControls(const QWidget *w)
{
    // Comparing metaobjects accepts the exact class only: a QLabel is a QFrame too, but its inside
    // is its own affair. A subclass without Q_OBJECT shares its base's metaobject and passes.
    return qobject_cast<const QGroupBox *>(w) || w->metaObject() == &QWidget::staticMetaObject ||
           w->metaObject() == &QFrame::staticMetaObject;
}

QSize scaledSize(QSize Size, int From, int To) { return QSize(mulDiv(Size.width(), To, From), mulDiv(Size.height(), To, From)); }

void rescaleChildren(QWidget *Parent, int From, int To)
{
    for (QWidget *w : Parent->findChildren<QWidget *>(Qt::FindDirectChildrenOnly)) {
        // Child windows are not scaled here; child forms get their own ChangePPI from applyPPI.
        if (w->isWindow())
            continue;
        const bool inLayout = Parent->layout() && Parent->layout()->indexOf(w) >= 0;
        if (!inLayout) {
            const QRect r = w->geometry();
            const bool fixed = w->minimumSize() == w->maximumSize();
            const QSize size = scaledSize(r.size(), From, To);
            // The limits must grow before the geometry is set, or setGeometry would clamp the new
            // size to the old fixed one. From 96 to 144, a control at 8, 8 of 40 x 20 goes to 12,
            // 12 and 60 x 30.
            if (fixed)
                w->setFixedSize(size);
            w->setGeometry(QRect(QPoint(mulDiv(r.x(), To, From), mulDiv(r.y(), To, From)), size));
        }
        if (holdsPlacedControls(w) && !w->layout())
            rescaleChildren(w, From, To);
    }
}

} // namespace

void TqnvBaseForm::rescale(int From, int To)
{
    // From is the divisor in the scaling, so zero must not get past this line.
    if (From <= 0 || To <= 0 || From == To)
        return;
    // With a layout, the children follow from the window's new size, and scaling them by hand
    // would be undone.
    if (!layout())
        rescaleChildren(this, From, To);
    const QSize size = scaledSize(this->size(), From, To);
    if (minimumSize() == maximumSize())
        setFixedSize(size);
    else
        resize(size);
}

void TqnvBaseForm::watchScreen(bool TakeDensity)
{
    QWindow *window = windowHandle();
    // There is no window handle before the native window exists, hence the call from showEvent.
    // The flag keeps later shows from connecting a second time.
    if (FScreenWatched || !window)
        return;
    FScreenWatched = true;
    connect(window, &QWindow::screenChanged, this, [this](QScreen *Screen) { followScreen(Screen, true); });
    followScreen(window->screen(), TakeDensity);
}

void TqnvBaseForm::followScreen(QScreen *Screen, bool TakeDensity)
{
    // The form listens to one screen at a time; without this a screen it has left could still
    // change its density.
    disconnect(FScreenDensity);
    if (!Screen)
        return;
    FScreenDensity = connect(Screen, &QScreen::logicalDotsPerInchChanged, this, [this](qreal Dpi) {
        if (const int ppi = roundToInt(Dpi); ppi > 0)
            ChangePPI(ppi);
    });
    if (const int ppi = roundToInt(Screen->logicalDotsPerInch()); TakeDensity && ppi > 0 && ppi != CurrentFormPPI())
        ChangePPI(ppi);
}

void TqnvBaseForm::applyPPI(int NewPPI)
{
    BeginPPIChange();
    // Needs the old density, so it comes before FCurrentFormPPI is overwritten.
    rescale(FCurrentFormPPI ? FCurrentFormPPI : kScreenPPI, NewPPI);
    UpdateFormPPI(NewPPI);
    FCurrentFormPPI = NewPPI;
    UpdateResouces();
    // A child form not yet shown only stores the value and applies it at its own first show.
    for (TqnvBaseForm *child : findChildren<TqnvBaseForm *>(Qt::FindDirectChildrenOnly))
        child->ChangePPI(NewPPI);
    EndPPIChange();
    AfterPPIChange();
}

void TqnvBaseForm::ChangePPI(int NewPPI)
{
    if (FUpdatingPPI) {
        FPendingPPI = NewPPI;
        return;
    }
    if (!FShowed) {
        FSavedPPI = NewPPI;
        return;
    }
    FUpdatingPPI = true;
    if (NewPPI != FCurrentFormPPI)
        applyPPI(NewPPI);
    // Cleared before the waiting value is replayed, or the call below would only park it again. If
    // 144 and then 192 arrive during a change to 120, just 192 follows.
    FUpdatingPPI = false;
    if (FPendingPPI) {
        const int next = *FPendingPPI;
        FPendingPPI.reset();
        ChangePPI(next);
    }
}

void TqnvBaseForm::showEvent(QShowEvent *Event)
{
    BeforeShow();
    if (FPrefEvent == peAtShow || (FPrefEvent == peAtShowOnce && !FPrefIsLoaded))
        ProcessPreferences(qvPaLoad);
    // Runs once, for a form no density was reported for; with a waiting one, ChangePPI below does
    // the notifying.
    if (FNeedUpdatePPI && FSavedPPI == 0) {
        UpdateFormPPI(FCurrentFormPPI ? FCurrentFormPPI : kScreenPPI);
        FNeedUpdatePPI = false;
    }
    BeforeToolkitShow();
    QDialog::showEvent(Event);
    // A density reported before the show is the screen's: it is applied, and the screen is not
    // asked again.
    const bool reported = !FShowed && FSavedPPI != 0;
    if (!FShowed) {
        // Must be set before ChangePPI, which would otherwise store the value again instead of
        // applying it.
        FShowed = true;
        if (FSavedPPI != 0) {
            const int saved = FSavedPPI;
            FSavedPPI = 0;
            ChangePPI(saved);
        }
    }
    watchScreen(!reported);
    emit FormShown();
}

void TqnvBaseForm::hideEvent(QHideEvent *Event)
{
    QDialog::hideEvent(Event);
    emit FormHidden();
}

void TqnvBaseForm::HostControls(QWidget *Host)
{
    for (const QPointer<QWidget> &c : FHostedControls)
        if (c) {
            // setParent() hides a widget, so each control has to be shown again. Controls
            // destroyed meanwhile have become null and are skipped.
            c->setParent(Host);
            c->show();
        }
    // The form itself is not shown, so showEvent does not run; its hook and signal are issued here
    // instead.
    BeforeShow();
    emit FormShown();
}

void TqnvBaseForm::UnhostControls(int ModalResult)
{
    setResult(ModalResult);
    for (const QPointer<QWidget> &c : FHostedControls)
        if (c) {
            c->setParent(this);
            c->show();
        }
    emit FormHidden();
}

namespace {
constexpr int kTBPanelSide = 8;
} // namespace

TqnvDPIAwareBasePanel::TqnvDPIAwareBasePanel(QWidget *Parent) : QWidget(Parent), FCurrentPPI(kScreenPPI) {}

void TqnvDPIAwareBasePanel::ScaleForPPI(int NewPPI)
{
    // A new panel starts at kScreenPPI, so a first report of that same density does not reach
    // UpdatePPI.
    if (NewPPI <= 0 || NewPPI == FCurrentPPI)
        return;
    const int old = FCurrentPPI;
    FCurrentPPI = NewPPI;
    UpdatePPI(NewPPI, old);
}

TqnvTBPanel::TqnvTBPanel(QWidget *Parent) : QWidget(Parent)
{
    setAutoFillBackground(true);
    setBackgroundRole(QPalette::Window);
    resize(kTBPanelSide, kTBPanelSide);
}

bool RightToLeftLanguage()
{
    return QGuiApplication::layoutDirection() == Qt::RightToLeft || QLocale().textDirection() == Qt::RightToLeft;
}

void SetGlyph(QAbstractButton &Button, int Index)
{
    const QImage glyph = WithTransparentColour(GlobalResources().GlyphBitmap(Index), kGlyphTransparent);
    // With an odd width the extra column goes to the right half: 33 pixels split into 16 and 17.
    // The icon size follows the left half.
    const int half = glyph.width() / 2;
    QIcon icon;
    icon.addPixmap(QPixmap::fromImage(glyph.copy(0, 0, half, glyph.height())), QIcon::Normal);
    icon.addPixmap(QPixmap::fromImage(glyph.copy(half, 0, glyph.width() - half, glyph.height())), QIcon::Disabled);
    Button.setIcon(icon);
    Button.setIconSize(QSize(half, glyph.height()));
}

} // namespace tarmin::report
