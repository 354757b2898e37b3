#pragma once
// The four option records of a report (stored as dotted attributes of the report element,
// "PrintOptions.Printer"): engine, preview, print and report options, with their defaults,
// Clear and Assign rules, the password check and the connection-name lookup.
#include "common/classinfo.h"
#include "common/stringlist.h"
#include "report/model/picturedata.h"
#include "report/base/resources.h"

#include <functional>
#include <memory>

namespace tarmin::report {

enum TqnvZoomMode { zmDefault, zmWholePage, zmPageWidth, zmManyPages };
enum TqnvPrintMode { pmDefault, pmSplit, pmJoin, pmScale };
enum TqnvPrintPages { ppAll, ppOdd, ppEven };
enum TqnvDuplexMode { dmNone, dmVertical, dmHorizontal, dmSimplex };
// Of report pages and of printers.
enum TqnvPrinterOrientation { poPortrait, poLandscape };
enum TqnvPreviewButton {
    pbPrint, pbLoad, pbSave, pbExport, pbZoom, pbFind, pbOutline, pbPageSetup, pbTools, pbEdit,
    pbNavigator, pbExportQuick, pbNoClose, pbNoFullScreen, pbNoEmail, pbCopy, pbPaste, pbSelection, pbInplaceEdit
};
// A set of preview buttons as bits (1 << TqnvPreviewButton).
constexpr int PreviewButtonBit(TqnvPreviewButton b) { return 1 << int(b); }

class TqnvEngineOptions : public Persistent {
public:
    TqnvEngineOptions() { Clear(); }
    const ClassInfo &classInfo() const override;
    static const ClassInfo &staticClassInfo();
    // Copies the engine settings, not DestroyForms, EnableThreadSafe or UseGlobalDataSetList.
    void assign(const Persistent *Source) override;
    // Copies exactly the silent mode, UseFileCache, DestroyForms, EnableThreadSafe and
    // UseGlobalDataSetList.
    void AssignThreadProps(const TqnvEngineOptions *Source);
    // ConvertNulls true; IgnoreDevByZero, IgnoreExprError and DoublePass false; the rest stays.
    void Clear();

    bool ConvertNulls = true;
    bool DestroyForms = true;
    bool DoublePass = false;
    int MaxMemSize = 10;
    // A memory limit past what a machine holds is a typing error, not a setting.
    static constexpr int kMaxMemSizeLimit = 1 << 20;
    bool PrintIfEmpty = true;
    bool EnableThreadSafe = false;
    TqnvSilentMode NewSilentMode = simMessageBoxes;
    QString TempDir;
    bool UseFileCache = false;
    bool UseGlobalDataSetList = true;
    bool IgnoreDevByZero = false;
    bool IgnoreExprError = false;

    // True exactly in simSilent; writing true sets simSilent, false simMessageBoxes.
    bool SilentMode() const { return NewSilentMode == simSilent; }
    void SetSilentMode(bool Value) { NewSilentMode = Value ? simSilent : simMessageBoxes; }
};

class TqnvPreviewOptions : public Persistent {
public:
    TqnvPreviewOptions() { Clear(); }
    const ClassInfo &classInfo() const override;
    static const ClassInfo &staticClassInfo();
    void assign(const Persistent *Source) override;
    // The outline and thumbnail settings and the page cache back to their defaults.
    void Clear();

    static constexpr int kDefaultButtons = ((1 << (pbInplaceEdit + 1)) - 1) & ~((1 << pbNoClose) | (1 << pbNoFullScreen) | (1 << pbNoEmail) | (1 << pbPaste));

    bool AllowEdit = true;
    bool AllowPreviewEdit = true;
    int Buttons = kDefaultButtons;
    bool DoubleBuffered = true;
    bool Maximized = true;
    bool MDIChild = false;
    bool Modal = true;
    bool OutlineExpand = true;
    bool OutlineVisible = false;
    int OutlineWidth = 120;
    int PagesInCache = 50;
    bool ShowCaptions = false;
    bool ThumbnailVisible = false;
    double Zoom = 1;
    TqnvZoomMode ZoomMode = zmDefault;
    bool PictureCacheInFile = false;
    bool RTLPreview = false;
};

class TqnvPrintOptions : public Persistent {
public:
    TqnvPrintOptions() { Clear(); }
    const ClassInfo &classInfo() const override;
    static const ClassInfo &staticClassInfo();
    void assign(const Persistent *Source) override;
    // Every field back to its default; Printer to the text of "prDefault".
    void Clear();

    int Copies = 1;
    bool Collate = true;
    QString PageNumbers;
    int PagesOnSheet = 0;
    QString Printer;
    TqnvPrintMode PrintMode = pmDefault;
    int PrintOnSheet = 0;
    TqnvPrintPages PrintPages = ppAll;
    bool Reverse = false;
    bool ShowDialog = true;
    bool SwapPageSize = false;
    QString PrnOutFileName;
    TqnvDuplexMode Duplex = dmNone;
    int SplicingLine = 3;
};

class TqnvReportOptions : public Persistent {
public:
    TqnvReportOptions();
    const ClassInfo &classInfo() const override;
    static const ClassInfo &staticClassInfo();
    void assign(const Persistent *Source) override;
    // Unless Info: the descriptive options and both dates (now); always ConnectionName,
    // InitString, Name, Password and the last accepted password.
    void Clear();

    QString Author;
    bool Compressed = false;
    QString ConnectionName() const { return FConnectionName; }
    // Stores the name; with OnSetConnection set, the connection text stored under that name
    // (system settings first, then the user's; "Connections", then "ConnectionsFIB") is
    // handed to it.
    void SetConnectionName(const QString &Value);
    double CreateDate = 0; // days since 30.12.1899
    StringList *Description() const { return FDescription.get(); }
    // A picture the template carries to show what the report is.
    TPicture &Picture() { return FPicture; }
    TqnvPictureData *PictureData() const { return FPictureData.get(); }
    QString InitString;
    QString Name;
    double LastChange = 0;
    QString Password;
    QString VersionBuild, VersionMajor, VersionMinor, VersionRelease;
    QString PrevPassword;
    QString HiddenPassword;
    bool Info = false;

    std::function<void(const QString &ConnectionString)> OnSetConnection;

    // The check after a template is loaded: an empty password, or the one last accepted or
    // supplied, passes; otherwise Ask is shown and must return exactly Password. A failure
    // adds "Invalid password" to Errors and reports "clErrors" with the errors in Mode.
    bool CheckPassword(const std::function<bool(QString &Entered)> &Ask, QStringList &Errors, TqnvSilentMode Mode);

    // The clock that stamps new and cleared options (tests fix it).
    static std::function<double()> Now;

private:
    QString FConnectionName;
    std::unique_ptr<StringList> FDescription;
    TPicture FPicture;
    QByteArray FUnreadPicture;
    std::unique_ptr<TqnvPictureData> FPictureData;
};

} // namespace tarmin::report
