/*
 * Publishes the fields of four option records as named properties that are read and written
 * through QVariant, and implements how the records are copied, reset and, for the report record,
 * checked for a password. Each record has one static table, built on the first call of
 * staticClassInfo from small helpers that wrap a member pointer in a getter and a setter. Defaults
 * can stand in the table, in the member initialisers and in Clear, so a changed default must be
 * changed wherever it is stated. The assign methods do nothing for a null source or one of another
 * class.
 */
#include "report/model/options.h"

#include "common/datetime.h"
#include "report/model/reflect.h"

#include <QDateTime>
#include <QSettings>

namespace tarmin::report {

namespace {

double currentDateTime()
{
    // The clock is read once and then split; separate readings of date and time around midnight
    // could pair the old date with the new time, a moment almost a day early.
    const QDateTime now = QDateTime::currentDateTime();
    const QDate d = now.date();
    const QTime t = now.time();
    return encodeDateTime(d.year(), d.month(), d.day(), t.hour(), t.minute(), t.second(), t.msec());
}

// Properties over plain fields, so that the tables stay one line per property.
template <class T>
PropInfo boolField(const char *name, bool T::*m, QVariant def)
{
    PropInfo p = typedProperty<T>(name, PropKind::Bool, "Boolean", [m](T *o) { return QVariant(o->*m); },
                                  [m](T *o, const QVariant &v) { o->*m = v.toBool(); });
    p.enumNames = QStringList{QStringLiteral("False"), QStringLiteral("True")};
    p.defaultValue = def;
    return p;
}

template <class T>
PropInfo intField(const char *name, int T::*m, QVariant def)
{
    // QVariant::toInt yields 0 for a value it cannot convert, so unreadable text stores 0 rather
    // than leaving the field as it was.
    PropInfo p = typedProperty<T>(name, PropKind::Integer, "Integer", [m](T *o) { return QVariant(o->*m); },
                                  [m](T *o, const QVariant &v) { o->*m = v.toInt(); });
    p.defaultValue = def;
    return p;
}

template <class T>
PropInfo stringField(const char *name, QString T::*m)
{
    return typedProperty<T>(name, PropKind::String, "String", [m](T *o) { return QVariant(o->*m); },
                            [m](T *o, const QVariant &v) { o->*m = v.toString(); });
}

template <class T>
PropInfo floatField(const char *name, double T::*m, const char *type = "Extended")
{
    return typedProperty<T>(name, PropKind::Float, type, [m](T *o) { return QVariant(o->*m); },
                            [m](T *o, const QVariant &v) { o->*m = v.toDouble(); });
}

template <class T, class E>
PropInfo enumField(const char *name, const char *type, QStringList names, E T::*m, E def)
{
    PropInfo p = typedProperty<T>(name, PropKind::Enum, type, [m](T *o) { return QVariant(int(o->*m)); },
                                  [m, n = names.size()](T *o, const QVariant &v) {
                                      // The names must follow the order of E's values counted from
                                      // 0, because their number is the upper bound of the range
                                      // check. With the three names of TqnvPrintPages, 2 stores
                                      // ppEven, while 3 and -1 leave the field unchanged; text
                                      // that is no number converts to 0 and stores the first
                                      // value.
                                      const int i = v.toInt();
                                      if (i >= 0 && i < n)
                                          o->*m = E(i);
                                  });
    p.enumNames = names;
    p.defaultValue = int(def);
    return p;
}

} // namespace

// Must hold a callable whenever a TqnvReportOptions is constructed, or cleared without Info, since
// calling an empty std::function throws std::bad_function_call.
std::function<double()> TqnvReportOptions::Now = currentDateTime;

// ---------------------------------------------------------------------------------------------

const ClassInfo &TqnvEngineOptions::staticClassInfo()
{
    using T = TqnvEngineOptions;
    static const ClassInfo info = makeClassInfo<T, Persistent>("TqnvEngineOptions", [](PropertyTable<T> &t) {
        t.custom(boolField<T>("ConvertNulls", &T::ConvertNulls, true));
        t.custom(boolField<T>("DoublePass", &T::DoublePass, false));
        t.custom(intField<T>("MaxMemSize", &T::MaxMemSize, 10));
        t.custom(boolField<T>("PrintIfEmpty", &T::PrintIfEmpty, true));
        t.custom(enumField<T, TqnvSilentMode>("NewSilentMode", "TqnvSilentMode",
                                                 {"simMessageBoxes", "simSilent", "simReThrow"}, &T::NewSilentMode, simMessageBoxes));
        // A second view of NewSilentMode with no storage of its own. It reads false for simReThrow
        // as well, and writing false turns simReThrow into simMessageBoxes, so the order matters
        // when both properties are written.
        PropInfo silent = typedProperty<T>("SilentMode", PropKind::Bool, "Boolean", [](T *o) { return QVariant(o->SilentMode()); },
                                           [](T *o, const QVariant &v) { o->SetSilentMode(v.toBool()); });
        silent.enumNames = QStringList{QStringLiteral("False"), QStringLiteral("True")};
        silent.defaultValue = false;
        t.custom(silent);
        t.custom(stringField<T>("TempDir", &T::TempDir));
        t.custom(boolField<T>("UseFileCache", &T::UseFileCache, false));
        t.custom(boolField<T>("IgnoreDevByZero", &T::IgnoreDevByZero, false));
        t.custom(boolField<T>("IgnoreExprError", &T::IgnoreExprError, false));
    });
    return info;
}

const ClassInfo &TqnvEngineOptions::classInfo() const { return staticClassInfo(); }

void TqnvEngineOptions::assign(const Persistent *Source)
{
    const auto *s = dynamic_cast<const TqnvEngineOptions *>(Source);
    if (!s)
        return;
    ConvertNulls = s->ConvertNulls;
    DoublePass = s->DoublePass;
    MaxMemSize = s->MaxMemSize;
    PrintIfEmpty = s->PrintIfEmpty;
    NewSilentMode = s->NewSilentMode;
    TempDir = s->TempDir;
    UseFileCache = s->UseFileCache;
    IgnoreDevByZero = s->IgnoreDevByZero;
    IgnoreExprError = s->IgnoreExprError;
}

void TqnvEngineOptions::AssignThreadProps(const TqnvEngineOptions *Source)
{
    if (!Source)
        return;
    NewSilentMode = Source->NewSilentMode;
    UseFileCache = Source->UseFileCache;
    DestroyForms = Source->DestroyForms;
    EnableThreadSafe = Source->EnableThreadSafe;
    UseGlobalDataSetList = Source->UseGlobalDataSetList;
}

void TqnvEngineOptions::Clear()
{
    // The constructor calls this too; fields not reset here, such as MaxMemSize, start from their
    // member initialisers and keep whatever was set later.
    ConvertNulls = true;
    IgnoreDevByZero = false;
    IgnoreExprError = false;
    DoublePass = false;
}

// ---------------------------------------------------------------------------------------------

const ClassInfo &TqnvPreviewOptions::staticClassInfo()
{
    using T = TqnvPreviewOptions;
    static const ClassInfo info = makeClassInfo<T, Persistent>("TqnvPreviewOptions", [](PropertyTable<T> &t) {
        t.custom(boolField<T>("AllowEdit", &T::AllowEdit, true));
        t.custom(boolField<T>("AllowPreviewEdit", &T::AllowPreviewEdit, true));
        // Built as an integer field and then relabelled as a set, so the getter and setter still
        // carry the whole bit mask. The names follow the bit order of TqnvPreviewButton: pbFind is
        // the sixth name, value 5, bit 1 << 5 = 32. kDefaultButtons takes all 19 bits, 524287, and
        // removes bits 12, 13, 14 and 16, together 94208, which leaves 430079.
        PropInfo buttons = intField<T>("Buttons", &T::Buttons, kDefaultButtons);
        buttons.kind = PropKind::Set;
        buttons.typeName = QStringLiteral("TqnvPreviewButtons");
        buttons.enumNames = QStringList{"pbPrint", "pbLoad", "pbSave", "pbExport", "pbZoom", "pbFind", "pbOutline",
                                        "pbPageSetup", "pbTools", "pbEdit", "pbNavigator", "pbExportQuick", "pbNoClose",
                                        "pbNoFullScreen", "pbNoEmail", "pbCopy", "pbPaste", "pbSelection", "pbInplaceEdit"};
        t.custom(buttons);
        t.custom(boolField<T>("DoubleBuffered", &T::DoubleBuffered, true));
        t.custom(boolField<T>("Maximized", &T::Maximized, true));
        t.custom(boolField<T>("MDIChild", &T::MDIChild, false));
        t.custom(boolField<T>("Modal", &T::Modal, true));
        t.custom(boolField<T>("OutlineExpand", &T::OutlineExpand, true));
        t.custom(boolField<T>("OutlineVisible", &T::OutlineVisible, false));
        t.custom(intField<T>("OutlineWidth", &T::OutlineWidth, 120));
        t.custom(intField<T>("PagesInCache", &T::PagesInCache, 50));
        t.custom(boolField<T>("ShowCaptions", &T::ShowCaptions, false));
        t.custom(boolField<T>("ThumbnailVisible", &T::ThumbnailVisible, false));
        t.custom(floatField<T>("Zoom", &T::Zoom));
        t.custom(enumField<T, TqnvZoomMode>("ZoomMode", "TqnvZoomMode", {"zmDefault", "zmWholePage", "zmPageWidth", "zmManyPages"},
                                               &T::ZoomMode, zmDefault));
        t.custom(boolField<T>("PictureCacheInFile", &T::PictureCacheInFile, false));
    });
    return info;
}

const ClassInfo &TqnvPreviewOptions::classInfo() const { return staticClassInfo(); }

void TqnvPreviewOptions::assign(const Persistent *Source)
{
    if (const auto *s = dynamic_cast<const TqnvPreviewOptions *>(Source)) {
        AllowEdit = s->AllowEdit;
        AllowPreviewEdit = s->AllowPreviewEdit;
        Buttons = s->Buttons;
        DoubleBuffered = s->DoubleBuffered;
        Maximized = s->Maximized;
        MDIChild = s->MDIChild;
        Modal = s->Modal;
        OutlineExpand = s->OutlineExpand;
        OutlineVisible = s->OutlineVisible;
        OutlineWidth = s->OutlineWidth;
        PagesInCache = s->PagesInCache;
        ShowCaptions = s->ShowCaptions;
        ThumbnailVisible = s->ThumbnailVisible;
        Zoom = s->Zoom;
        ZoomMode = s->ZoomMode;
        PictureCacheInFile = s->PictureCacheInFile;
        RTLPreview = s->RTLPreview;
    }
}

void TqnvPreviewOptions::Clear()
{
    OutlineExpand = true;
    OutlineVisible = false;
    // This 120 and the 50 below also stand in the property table and in the member initialisers;
    // if they drift apart, the table states a default that a cleared record does not have.
    OutlineWidth = 120;
    PagesInCache = 50;
    ThumbnailVisible = false;
}

// ---------------------------------------------------------------------------------------------

const ClassInfo &TqnvPrintOptions::staticClassInfo()
{
    using T = TqnvPrintOptions;
    static const ClassInfo info = makeClassInfo<T, Persistent>("TqnvPrintOptions", [](PropertyTable<T> &t) {
        t.custom(intField<T>("Copies", &T::Copies, 1));
        t.custom(boolField<T>("Collate", &T::Collate, true));
        t.custom(stringField<T>("PageNumbers", &T::PageNumbers));
        t.custom(stringField<T>("Printer", &T::Printer));
        t.custom(enumField<T, TqnvPrintMode>("PrintMode", "TqnvPrintMode", {"pmDefault", "pmSplit", "pmJoin", "pmScale"},
                                                &T::PrintMode, pmDefault));
        t.custom(intField<T>("PrintOnSheet", &T::PrintOnSheet, 0));
        t.custom(enumField<T, TqnvPrintPages>("PrintPages", "TqnvPrintPages", {"ppAll", "ppOdd", "ppEven"}, &T::PrintPages, ppAll));
        t.custom(boolField<T>("Reverse", &T::Reverse, false));
        t.custom(boolField<T>("ShowDialog", &T::ShowDialog, true));
        PropInfo swap = boolField<T>("SwapPageSize", &T::SwapPageSize, false);
        // The predicate answers false for each object, whatever the value, so the property can be
        // read and set by name but reports itself as not to be stored.
        swap.stored = [](const Object *) { return false; };
        t.custom(swap);
    });
    return info;
}

const ClassInfo &TqnvPrintOptions::classInfo() const { return staticClassInfo(); }

void TqnvPrintOptions::assign(const Persistent *Source)
{
    if (const auto *s = dynamic_cast<const TqnvPrintOptions *>(Source)) {
        Copies = s->Copies;
        Collate = s->Collate;
        PageNumbers = s->PageNumbers;
        Printer = s->Printer;
        PrintMode = s->PrintMode;
        PrintOnSheet = s->PrintOnSheet;
        PrintPages = s->PrintPages;
        Reverse = s->Reverse;
        ShowDialog = s->ShowDialog;
        SplicingLine = s->SplicingLine;
    }
}

void TqnvPrintOptions::Clear()
{
    Copies = 1;
    Collate = true;
    PageNumbers.clear();
    PagesOnSheet = 0;
    // Looked up at each Clear, and the constructor calls Clear, so a new record already holds this
    // text, and GlobalResources must be usable by then.
    Printer = GlobalResources().Get(QStringLiteral("prDefault"));
    PrintMode = pmDefault;
    PrintOnSheet = 0;
    PrintPages = ppAll;
    Reverse = false;
    ShowDialog = true;
    SwapPageSize = false;
    PrnOutFileName.clear();
    Duplex = dmNone;
    SplicingLine = 3;
}

// ---------------------------------------------------------------------------------------------

TqnvReportOptions::TqnvReportOptions()
    : FDescription(std::make_unique<StringList>()), FPictureData(std::make_unique<TqnvPictureData>(&FPicture, &FUnreadPicture))
{
    // One reading of the clock fills both dates, so they are equal in a new record. FPictureData
    // was handed the addresses of FPicture and FUnreadPicture, which the class declares before it,
    // so they are built before it and destroyed after it.
    CreateDate = LastChange = Now();
}

const ClassInfo &TqnvReportOptions::staticClassInfo()
{
    using T = TqnvReportOptions;
    static const ClassInfo info = makeClassInfo<T, Persistent>("TqnvReportOptions", [](PropertyTable<T> &t) {
        t.custom(stringField<T>("Author", &T::Author));
        t.custom(boolField<T>("Compressed", &T::Compressed, false));
        // Writing this property goes through SetConnectionName, so setting it by name can call
        // OnSetConnection; a plain stringField would only store the text.
        t.custom(typedProperty<T>("ConnectionName", PropKind::String, "String", [](T *o) { return QVariant(o->ConnectionName()); },
                                     [](T *o, const QVariant &v) { o->SetConnectionName(v.toString()); }));
        t.custom(floatField<T>("CreateDate", &T::CreateDate, "TDateTime"));
        PropInfo description = typedProperty<T>("Description", PropKind::Class, "TStrings",
                                                [](T *o) { return QVariant::fromValue<Object *>(o->Description()); },
                                                [](T *o, const QVariant &v) {
                                                    // The incoming object is handed to assign of the
                                                    // list the record already owns, so the pointer
                                                    // itself is not taken over. An empty variant, null
                                                    // or an object that is not Persistent is ignored.
                                                    if (auto *s = dynamic_cast<Persistent *>(v.value<Object *>()))
                                                        o->Description()->assign(s);
                                                });
        description.subObject = true;
        t.custom(description);
        t.custom(stringField<T>("InitString", &T::InitString));
        t.custom(stringField<T>("Name", &T::Name));
        t.custom(floatField<T>("LastChange", &T::LastChange, "TDateTime"));
        t.custom(stringField<T>("Password", &T::Password));
        t.owned<TqnvPictureData, T>("Picture", "TPicture", &T::PictureData);
        t.custom(stringField<T>("VersionBuild", &T::VersionBuild));
        t.custom(stringField<T>("VersionMajor", &T::VersionMajor));
        t.custom(stringField<T>("VersionMinor", &T::VersionMinor));
        t.custom(stringField<T>("VersionRelease", &T::VersionRelease));
    });
    return info;
}

const ClassInfo &TqnvReportOptions::classInfo() const { return staticClassInfo(); }

void TqnvReportOptions::assign(const Persistent *Source)
{
    if (const auto *s = dynamic_cast<const TqnvReportOptions *>(Source)) {
        Author = s->Author;
        Compressed = s->Compressed;
        // The field is written directly and not through SetConnectionName, so copying options does
        // not call OnSetConnection.
        FConnectionName = s->FConnectionName;
        CreateDate = s->CreateDate;
        FDescription->assign(s->FDescription.get());
        FPictureData->assign(s->FPictureData.get());
        InitString = s->InitString;
        Name = s->Name;
        LastChange = s->LastChange;
        Password = s->Password;
        VersionBuild = s->VersionBuild;
        VersionMajor = s->VersionMajor;
        VersionMinor = s->VersionMinor;
        VersionRelease = s->VersionRelease;
    }
}

void TqnvReportOptions::Clear()
{
    if (!Info) {
        Author.clear();
        Compressed = false;
        CreateDate = LastChange = Now();
        FDescription->clear();
        // Both members behind FPictureData are emptied, so that no unread bytes of the former
        // picture remain beside an empty one.
        FPicture.Clear();
        FUnreadPicture.clear();
        VersionBuild.clear();
        VersionMajor.clear();
        VersionMinor.clear();
        VersionRelease.clear();
    }
    FConnectionName.clear();
    InitString.clear();
    Name.clear();
    Password.clear();
    // Without this, a template loaded next with the password accepted last would pass
    // CheckPassword without a question.
    PrevPassword.clear();
}

void TqnvReportOptions::SetConnectionName(const QString &Value)
{
    // Stored before the lookup, so the name is kept even when no callback is set or no text is
    // found, and the callback can already read it through ConnectionName.
    FConnectionName = Value;
    if (Value.isEmpty() || !OnSetConnection)
        return;
    // The search does not stop at the first hit: each non-empty text is passed on, up to four in
    // one call, so a callback that simply overwrites ends with the last one. A user-scope
    // QSettings falls back to the system scope for keys it lacks, so a text stored only there is
    // delivered twice.
    for (const char *key : {"Connections", "ConnectionsFIB"})
        for (QSettings::Scope scope : {QSettings::SystemScope, QSettings::UserScope}) {
            QSettings settings(QSettings::NativeFormat, scope, QStringLiteral("Quillon"));
            settings.beginGroup(QLatin1String(key));
            const QString text = settings.value(Value).toString();
            if (!text.isEmpty())
                OnSetConnection(text);
        }
}

bool TqnvReportOptions::CheckPassword(const std::function<bool(QString &Entered)> &Ask, QStringList &Errors, TqnvSilentMode Mode)
{
    // With a non-empty Password, the empty PrevPassword and HiddenPassword of a new record match
    // nothing, so its first check goes on to Ask.
    if (Password.isEmpty() || Password == PrevPassword || Password == HiddenPassword)
        return true;
    QString entered;
    // The tests run left to right: a missing Ask counts as a refusal, and entered is compared only
    // after Ask returned true. The comparison is case-sensitive, so "abc" does not match "ABC".
    if (Ask && Ask(entered) && entered == Password) {
        PrevPassword = Password;
        return true;
    }
    const QString invalid = GlobalResources().Get(QStringLiteral("Invalid password"));
    // Errors belongs to the caller and may already hold other messages; two failed tries with the
    // same list leave this text in it once.
    if (!Errors.contains(invalid))
        Errors << invalid;
    // The whole list is sorted, so the caller's earlier messages may change places too, and the
    // report shows them in that order, one per line under the heading.
    Errors.sort(Qt::CaseInsensitive);
    ReportErrorMessage(Mode, GlobalResources().Get(QStringLiteral("clErrors")) + QLatin1String("\r\n") + Errors.join(QLatin1String("\r\n")));
    return false;
}

} // namespace tarmin::report
