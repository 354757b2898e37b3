/*
 * Gives scripts the common dialogs and the question functions on top of Qt. A dialog class keeps
 * its settings in plain fields that scripts reach as properties; its execute() first makes sure
 * that someone can be asked, then runs a dialog made for this one call and writes the answer back
 * if the user confirmed. Open and save go to the program's file chooser instead of a Qt dialog.
 * MessageDlg tries the message service first and builds its own box for other button sets. The
 * TFunctions constructor registers the types, classes and functions with a script.
 */
#include "script/forms/vp_idialogsrtti.h"

#include "common/colors.h"
#include "common/exception.h"
#include "common/messages.h"
#include "common/stringlist.h"
#include "common/ui/dialogs.h"
#include "script/vp_host.h"
#include "script/vp_igraphicsrtti.h"

#include <QApplication>
#include <QColorDialog>
#include <QDir>
#include <QFileInfo>
#include <QFontDialog>
#include <QInputDialog>
#include <QMessageBox>
#include <QPageSetupDialog>
#include <QPrintDialog>
#include <QPrinter>
#include <QPushButton>
#include <optional>

namespace tarmin::script {

namespace {

// Makes a property that reads and writes one member directly, with no check and no side effect, so
// it suits fields that are looked at when execute() runs. ToValue names the QVariant conversion
// for the setter; toInt turns a value that is no number into 0.
#define FIELD(Cls, Name, Kind, Type, Field, ToValue)                                                                 \
    typedProperty<Cls>(Name, PropKind::Kind, Type, [](Cls *d) { return QVariant(d->Field); }, [](Cls *d, const QVariant &v) { \
        d->Field = v.ToValue();                                                                                      \
    })

QWidget *dialogParent() { return QApplication::activeWindow(); }

// Before a dialog waits for the user: a program with no one to ask (no display) refuses it
// through its message service, and without the window system it cannot be made at all.
void requireAsking(const QString &dialog)
{
    // requireAnswer() comes first, so the message service can refuse before the window system is
    // looked at. The second check matters because Qt ends the process when a widget is made
    // without a QApplication; a plain QCoreApplication, or no application object, fails the cast
    // and becomes an exception instead.
    requireAnswer(dialog);
    if (!qobject_cast<QApplication *>(QCoreApplication::instance()))
        throw Exception(QStringLiteral("%1 cannot be shown: the program runs without a window system").arg(dialog),
                        QStringLiteral("EInvalidOperation"));
}

QString quoted(const QString &text) { return QLatin1Char('"') + text + QLatin1Char('"'); }

// "Text files (*.txt)|*.txt|All files|*.*" as the toolkit's "Text files (*.txt);;All files (*.*)".
QString toolkitFilter(const QString &filter)
{
    // Names and patterns alternate, so the loop takes them in pairs and drops a last name without
    // patterns. An empty filter splits into one empty part, makes no pair and gives an empty
    // string.
    const QStringList parts = filter.split(QLatin1Char('|'));
    QStringList out;
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
        QString name = parts[i].trimmed();
        const QString patterns = QString(parts[i + 1]).replace(QLatin1Char(';'), QLatin1Char(' ')).trimmed();
        // A name that already shows its patterns keeps them shown once.
        const qsizetype open = name.lastIndexOf(QLatin1Char('('));
        // In "Text files (*.txt)" the bracket stands at 11, so the name is cut to "Text files" and
        // gets its patterns back below. With open > 0 a name that is nothing but a bracketed text
        // stays whole instead of becoming empty.
        if (open > 0 && name.endsWith(QLatin1Char(')')))
            name = name.left(open).trimmed();
        // Both values go in with one arg() call, so a %2 inside the name is not taken for a
        // placeholder.
        out << QStringLiteral("%1 (%2)").arg(name, patterns);
    }
    return out.join(QStringLiteral(";;"));
}

class TvpOpenDialog : public TvpCommonDialog {
public:
    const ClassInfo &classInfo() const override { return staticClassInfo(); }
    static const ClassInfo &staticClassInfo();
    bool execute() override
    {
        requireAsking(className() + QStringLiteral(".Execute"));
        // InitialDir wins; without it the folder of the current FileName is used, and with both
        // empty the chooser gets an empty folder. FileName /data/a.txt and no InitialDir start in
        // /data.
        QString dir = FInitialDir;
        if (dir.isEmpty() && !FFileName.isEmpty())
            dir = QFileInfo(FFileName).absolutePath();
        const QString chosen = choose(dir);
        // An empty answer means that the user left the chooser. Returning here keeps FileName and
        // Files as they were.
        if (chosen.isEmpty())
            return false;
        FFileName = chosen;
        FFiles.clear();
        FFiles.add(chosen);
        return true;
    }
    virtual QString choose(const QString &dir)
    {
        return fileChooser().openFile(dialogParent(), FTitle, dir, toolkitFilter(FFilter));
    }
    QString FFileName, FFilter, FInitialDir, FTitle, FDefaultExt;
    int FFilterIndex = 1;
    int FOptions = 4; // ofHideReadOnly
    StringList FFiles;
};

const ClassInfo &TvpOpenDialog::staticClassInfo()
{
    static const ClassInfo info{
        QStringLiteral("TOpenDialog"),
        &TvpCommonDialog::staticClassInfo(),
        [] { return new TvpOpenDialog; },
        {FIELD(TvpOpenDialog, "DefaultExt", String, "String", FDefaultExt, toString),
         FIELD(TvpOpenDialog, "FileName", String, "String", FFileName, toString),
         typedProperty<TvpOpenDialog>("Files", PropKind::Class, "TStrings", [](TvpOpenDialog *d) { return QVariant::fromValue<Object *>(&d->FFiles); }, nullptr),
         FIELD(TvpOpenDialog, "Filter", String, "String", FFilter, toString),
         FIELD(TvpOpenDialog, "FilterIndex", Integer, "Integer", FFilterIndex, toInt),
         FIELD(TvpOpenDialog, "InitialDir", String, "String", FInitialDir, toString),
         FIELD(TvpOpenDialog, "Options", Set, "TOpenOptions", FOptions, toInt),
         FIELD(TvpOpenDialog, "Title", String, "String", FTitle, toString)}};
    return info;
}

class TvpSaveDialog : public TvpOpenDialog {
public:
    const ClassInfo &classInfo() const override { return staticClassInfo(); }
    static const ClassInfo &staticClassInfo()
    {
        static const ClassInfo info{QStringLiteral("TSaveDialog"), &TvpOpenDialog::staticClassInfo(), [] { return new TvpSaveDialog; }, {}};
        return info;
    }
    QString choose(const QString &dir) override
    {
        // Saving starts from a file, not just a folder. The folder comes from dir and the name
        // from FileName: InitialDir /out and FileName /data/a.txt start at /out/a.txt. Without a
        // FileName the folder alone is passed.
        QString start = dir;
        if (!FFileName.isEmpty())
            start = QFileInfo(dir, QFileInfo(FFileName).fileName()).filePath();
        return fileChooser().saveFile(dialogParent(), FTitle, start, toolkitFilter(FFilter), FDefaultExt);
    }
};

class TvpColorDialog : public TvpCommonDialog {
public:
    const ClassInfo &classInfo() const override { return staticClassInfo(); }
    static const ClassInfo &staticClassInfo()
    {
        static const ClassInfo info{QStringLiteral("TColorDialog"),
                                    &TvpCommonDialog::staticClassInfo(),
                                    [] { return new TvpColorDialog; },
                                    {FIELD(TvpColorDialog, "Color", Integer, "TColor", FColor, toInt),
                                     FIELD(TvpColorDialog, "Options", Set, "TColorDialogOptions", FOptions, toInt)}};
        return info;
    }
    bool execute() override
    {
        requireAsking(className() + QStringLiteral(".Execute"));
        QColorDialog dialog(vpColorToQColor(FColor, Qt::black), dialogParent());
        if (execDialog(dialog) != QDialog::Accepted)
            return false;
        // Reached only after the user confirmed, so a cancelled dialog leaves the script's Color
        // alone. The color is turned back into the platform's number format, in which FColor is
        // kept.
        FColor = int32_t(colorToPlatform(dialog.currentColor()));
        return true;
    }
    int32_t FColor = clBlack;
    int FOptions = 0;
};

class TvpFontDialog : public TvpCommonDialog {
public:
    const ClassInfo &classInfo() const override { return staticClassInfo(); }
    static const ClassInfo &staticClassInfo()
    {
        static const ClassInfo info{
            QStringLiteral("TFontDialog"),
            &TvpCommonDialog::staticClassInfo(),
            [] { return new TvpFontDialog; },
            {typedProperty<TvpFontDialog>("Font", PropKind::Class, "TFont", [](TvpFontDialog *d) { return QVariant::fromValue<Object *>(&d->FFont); },
                                 [](TvpFontDialog *d, const QVariant &v) {
                                     // A value that is no TvpFont, null included, is ignored. A
                                     // font is taken over with assign() into the dialog's own
                                     // FFont, so the property keeps handing out the same object.
                                     if (auto *f = dynamic_cast<TvpFont *>(v.value<Object *>()))
                                         d->FFont.assign(f);
                                 }),
             FIELD(TvpFontDialog, "Device", Enum, "TFontDialogDevice", FDevice, toInt),
             FIELD(TvpFontDialog, "MinFontSize", Integer, "Integer", FMinFontSize, toInt),
             FIELD(TvpFontDialog, "MaxFontSize", Integer, "Integer", FMaxFontSize, toInt),
             FIELD(TvpFontDialog, "Options", Set, "TFontDialogOptions", FOptions, toInt)}};
        return info;
    }
    bool execute() override
    {
        requireAsking(className() + QStringLiteral(".Execute"));
        QFontDialog dialog(FFont.font(), dialogParent());
        if (execDialog(dialog) != QDialog::Accepted)
            return false;
        FFont.setFont(dialog.currentFont());
        return true;
    }
    TvpFont FFont;
    int FDevice = 0;
    int FMinFontSize = 0;
    int FMaxFontSize = 0;
    int FOptions = 4; // fdEffects
};

class TvpPrintDialog : public TvpCommonDialog {
public:
    // Bits of TPrintDialogOptions by position in the list registered below: poPageNums is second,
    // 1 << 1 = 2, and poDisablePrintToFile sixth, 1 << 5 = 32. A change of order there has to be
    // made here as well.
    enum { poPrintToFile = 1, poPageNums = 2, poSelection = 4, poDisablePrintToFile = 32 };
    const ClassInfo &classInfo() const override { return staticClassInfo(); }
    static const ClassInfo &staticClassInfo()
    {
        static const ClassInfo info{QStringLiteral("TPrintDialog"),
                                    &TvpCommonDialog::staticClassInfo(),
                                    [] { return new TvpPrintDialog; },
                                    {FIELD(TvpPrintDialog, "Collate", Bool, "Boolean", FCollate, toBool),
                                     FIELD(TvpPrintDialog, "Copies", Integer, "Integer", FCopies, toInt),
                                     FIELD(TvpPrintDialog, "FromPage", Integer, "Integer", FFromPage, toInt),
                                     FIELD(TvpPrintDialog, "MinPage", Integer, "Integer", FMinPage, toInt),
                                     FIELD(TvpPrintDialog, "MaxPage", Integer, "Integer", FMaxPage, toInt),
                                     FIELD(TvpPrintDialog, "Options", Set, "TPrintDialogOptions", FOptions, toInt),
                                     FIELD(TvpPrintDialog, "PrintRange", Enum, "TPrintRange", FPrintRange, toInt),
                                     FIELD(TvpPrintDialog, "PrintToFile", Bool, "Boolean", FPrintToFile, toBool),
                                     FIELD(TvpPrintDialog, "ToPage", Integer, "Integer", FToPage, toInt)}};
        return info;
    }
    bool execute() override
    {
        requireAsking(className() + QStringLiteral(".Execute"));
        QPrinter printer;
        printer.setCopyCount(std::max(1, FCopies));
        printer.setCollateCopies(FCollate);
        QPrintDialog dialog(&printer, dialogParent());
        QAbstractPrintDialog::PrintDialogOptions options = QAbstractPrintDialog::PrintShowPageSize;
        if (FOptions & poPageNums)
            options |= QAbstractPrintDialog::PrintPageRange;
        if (FOptions & poSelection)
            options |= QAbstractPrintDialog::PrintSelection;
        if (!(FOptions & poDisablePrintToFile))
            options |= QAbstractPrintDialog::PrintToFile;
        options |= QAbstractPrintDialog::PrintCollateCopies;
        dialog.setOptions(options);
        // The default limits 0 and 0 mean no limits and skip the call. The test also keeps the
        // pair in order, which setMinMax() requires.
        if (FMaxPage >= FMinPage && FMaxPage > 0)
            dialog.setMinMax(FMinPage, FMaxPage);
        // The page numbers are passed on for prPageNums (2) and a range in order, such as 3 to 5.
        // With FromPage 5 and ToPage 3 the dialog starts without them.
        if (FPrintRange == 2 && FFromPage > 0 && FToPage >= FFromPage)
            dialog.setFromTo(FFromPage, FToPage);
        // TPrintRange counts prAllPages 0, prSelection 1, prPageNums 2; other numbers fall back to
        // all pages. The same mapping runs backwards after the dialog, where a choice without a
        // member, such as the current page, becomes 0.
        dialog.setPrintRange(FPrintRange == 1 ? QAbstractPrintDialog::Selection
                             : FPrintRange == 2 ? QAbstractPrintDialog::PageRange
                                                : QAbstractPrintDialog::AllPages);
        if (execDialog(dialog) != QDialog::Accepted)
            return false;
        FCopies = printer.copyCount();
        FCollate = printer.collateCopies();
        FPrintRange = dialog.printRange() == QAbstractPrintDialog::Selection   ? 1
                      : dialog.printRange() == QAbstractPrintDialog::PageRange ? 2
                                                                               : 0;
        if (FPrintRange == 2) {
            FFromPage = dialog.fromPage();
            FToPage = dialog.toPage();
        }
        FPrintToFile = !printer.outputFileName().isEmpty();
        return true;
    }
    bool FCollate = false;
    int FCopies = 1;
    int FFromPage = 0, FToPage = 0, FMinPage = 0, FMaxPage = 0;
    int FOptions = 0;
    int FPrintRange = 0;
    bool FPrintToFile = false;
};

class TvpPrinterSetupDialog : public TvpCommonDialog {
public:
    const ClassInfo &classInfo() const override { return staticClassInfo(); }
    static const ClassInfo &staticClassInfo()
    {
        static const ClassInfo info{QStringLiteral("TPrinterSetupDialog"), &TvpCommonDialog::staticClassInfo(),
                                    [] { return new TvpPrinterSetupDialog; }, {}};
        return info;
    }
    bool execute() override
    {
        requireAsking(className() + QStringLiteral(".Execute"));
        QPrinter printer;
        QPageSetupDialog dialog(&printer, dialogParent());
        return execDialog(dialog) == QDialog::Accepted;
    }
};

#undef FIELD

// A set argument: its value, or an array of its members' values.
int setBits(const TvpValue &v)
{
    if (!v.isArray())
        return v.toInt();
    // Members are joined with or, so an array of mbYes and mbNo gives 1 | 2 = 3 and a repeated
    // member changes nothing. The bounds are inclusive and belong to dimension 1; an empty array
    // runs no step and gives 0, as does an array of more than one dimension.
    int bits = 0;
    if (v.dimCount() == 1)
        for (int i = v.lowBound(1); i <= v.highBound(1); ++i)
            bits |= v.element(&i, 1).toInt();
    return bits;
}

// InputBox and InputQuery: the text the user confirmed, or none when the dialog was left.
std::optional<QString> askText(const char *function, const TvpCall &c)
{
    // Checked before QInputDialog exists, because making a widget is what fails without a window
    // system. The caption goes into the text so that a refusal can show which question was not
    // asked.
    requireAsking(QLatin1String(function) + QLatin1Char(' ') + quoted(c.strArg(0)));
    QInputDialog dialog(dialogParent());
    dialog.setInputMode(QInputDialog::TextInput);
    dialog.setWindowTitle(c.strArg(0));
    dialog.setLabelText(c.strArg(1));
    dialog.setTextValue(c.strArg(2));
    // nullopt stands for a cancelled dialog and must stay apart from an empty text, which the user
    // may confirm.
    if (execDialog(dialog) != QDialog::Accepted)
        return std::nullopt;
    return dialog.textValue();
}

} // namespace

const ClassInfo &TvpCommonDialog::staticClassInfo()
{
    static const ClassInfo info{QStringLiteral("TCommonDialog"), &Component::staticClassInfo(), {}, {}};
    return info;
}

// Chooses between two ways to ask. If buttons is one of the sets listed in simple, the message
// service asks and its answer is translated to a modal result; otherwise a QMessageBox is built
// with the requested buttons. Both ways give the same numbers: 1 OK, 2 Cancel, 6 Yes, 7 No.
int vpMessageDlg(const QString &msg, int dlgType, int buttons)
{
    enum { mbYes = 1, mbNo = 2, mbOK = 4, mbCancel = 8, mbAbort = 16, mbRetry = 32, mbIgnore = 64, mbAll = 128, mbNoToAll = 256, mbYesToAll = 512, mbHelp = 1024 };
    static const char *const captions[] = {"Warning", "Error", "Information", "Confirm"};
    // Types 0 to 3 have a caption of their own; mtCustom (4) and numbers out of range show the
    // program's display name.
    const QString caption = dlgType >= 0 && dlgType < 4 ? QLatin1String(captions[dlgType]) : QGuiApplication::applicationDisplayName();
    // The button sets that the message service knows go through it.
    static const struct {
        int set;
        MsgButtons kind;
    } simple[] = {{0, MsgButtons::Ok}, {mbOK, MsgButtons::Ok}, {mbOK | mbCancel, MsgButtons::OkCancel}, {mbYes | mbNo, MsgButtons::YesNo},
                  {mbYes | mbNo | mbCancel, MsgButtons::YesNoCancel}};
    static const MsgIcon icons[] = {MsgIcon::Warning, MsgIcon::Error, MsgIcon::Information, MsgIcon::Question, MsgIcon::None};
    const MsgIcon icon = icons[std::clamp(dlgType, 0, 4)];
    for (const auto &s : simple) {
        // The set has to match as a whole. mbYes | mbNo = 3 is found, but mbYes | mbNo | mbAll =
        // 131 is not and goes on to the box below. An empty set counts as OK.
        if (s.set != buttons)
            continue;
        switch (messageService().show(Message{caption, icon, msg, s.kind, false, QStringLiteral("MessageDlg")})) {
        case MsgResult::Ok: return 1;
        case MsgResult::Cancel: return 2;
        case MsgResult::Yes: return 6;
        case MsgResult::No: return 7;
        }
        return 0;
    }
    // Only this way needs a window system, so the check comes after the message service had its
    // chance.
    requireAsking(QStringLiteral("MessageDlg ") + quoted(msg));
    static const QMessageBox::Icon boxIcons[] = {QMessageBox::Warning, QMessageBox::Critical, QMessageBox::Information, QMessageBox::Question,
                                                 QMessageBox::NoIcon};
    QMessageBox box(boxIcons[std::clamp(dlgType, 0, 4)], caption, msg, QMessageBox::NoButton, dialogParent());
    box.setWindowFlag(Qt::WindowStaysOnTopHint);
    // QMessageBox has no standard button for mbAll, so NoButton marks it and the loop below makes
    // that button by hand. It has no standard code either, which is why results keeps pointers to
    // the buttons.
    static const struct {
        int bit;
        QMessageBox::StandardButton button;
        int result;
    } map[] = {{mbYes, QMessageBox::Yes, 6},       {mbNo, QMessageBox::No, 7},           {mbOK, QMessageBox::Ok, 1},
               {mbCancel, QMessageBox::Cancel, 2}, {mbAbort, QMessageBox::Abort, 3},     {mbRetry, QMessageBox::Retry, 4},
               {mbIgnore, QMessageBox::Ignore, 5}, {mbAll, QMessageBox::NoButton, 12},   {mbNoToAll, QMessageBox::NoToAll, 13},
               {mbYesToAll, QMessageBox::YesToAll, 14}, {mbHelp, QMessageBox::Help, 0}};
    std::vector<std::pair<QAbstractButton *, int>> results;
    for (const auto &m : map) {
        if (!(buttons & m.bit))
            continue;
        QAbstractButton *b = m.button == QMessageBox::NoButton ? box.addButton(QStringLiteral("&All"), QMessageBox::AcceptRole)
                                                               : box.addButton(m.button);
        results.emplace_back(b, m.result);
    }
    // With no known bit set, as in 2048, nothing was added above; the box gets an OK button that
    // counts as 1.
    if (results.empty())
        results.emplace_back(box.addButton(QMessageBox::Ok), 1);
    const int r = execDialog(box);
    if (QAbstractButton *clicked = box.clickedButton())
        for (const auto &[b, result] : results)
            if (b == clicked)
                return result;
    // A test's answer without a click: the standard button's code.
    for (const auto &m : map)
        if (m.button != QMessageBox::NoButton && r == int(m.button))
            return m.result;
    return 2; // closed: mrCancel
}

vp_idialogsrtti::TFunctions::TFunctions(TvpScript *script) : TvpRTTIModule(script)
{
    const TvpGuiBindings gui;
    // The order of the names matters: the C++ code counts enum members 0, 1, 2 and set members 1,
    // 2, 4 in it. captions[dlgType], FPrintRange == 2 and the mb enum in vpMessageDlg() rest on
    // these numbers, so a name cannot be moved or inserted without changing them too.
    script->AddEnumSet(QStringLiteral("TOpenOptions"),
                       QStringLiteral("ofReadOnly, ofOverwritePrompt, ofHideReadOnly,ofNoChangeDir, ofShowHelp, ofNoValidate, "
                                      "ofAllowMultiSelect,ofExtensionDifferent, ofPathMustExist, ofFileMustExist, ofCreatePrompt,"
                                      "ofShareAware, ofNoReadOnlyReturn, ofNoTestFileCreate, ofNoNetworkButton,ofNoLongNames, "
                                      "ofOldStyleDialog, ofNoDereferenceLinks, ofEnableIncludeNotify,ofEnableSizing"));
    script->AddEnum(QStringLiteral("TFileEditStyle"), QStringLiteral("fsEdit, fsComboBox"));
    script->AddEnumSet(QStringLiteral("TColorDialogOptions"), QStringLiteral("cdFullOpen, cdPreventFullOpen, cdShowHelp,cdSolidColor, cdAnyColor"));
    script->AddEnumSet(QStringLiteral("TFontDialogOptions"),
                       QStringLiteral("fdAnsiOnly, fdTrueTypeOnly, fdEffects,fdFixedPitchOnly, fdForceFontExist, fdNoFaceSel, "
                                      "fdNoOEMFonts,fdNoSimulations, fdNoSizeSel, fdNoStyleSel,  fdNoVectorFonts,fdShowHelp, "
                                      "fdWysiwyg, fdLimitSize, fdScalableOnly, fdApplyButton"));
    script->AddEnum(QStringLiteral("TFontDialogDevice"), QStringLiteral("fdScreen, fdPrinter, fdBoth"));
    script->AddEnum(QStringLiteral("TPrintRange"), QStringLiteral("prAllPages, prSelection, prPageNums"));
    script->AddEnumSet(QStringLiteral("TPrintDialogOptions"),
                       QStringLiteral("poPrintToFile, poPageNums, poSelection,poWarning, poHelp, poDisablePrintToFile"));
    script->AddEnum(QStringLiteral("TMsgDlgType"), QStringLiteral("mtWarning, mtError, mtInformation, mtConfirmation, mtCustom"));
    script->AddEnumSet(QStringLiteral("TMsgDlgButtons"),
                       QStringLiteral("mbYes, mbNo, mbOK, mbCancel, mbAbort, mbRetry, mbIgnore, mbAll, mbNoToAll, mbYesToAll, mbHelp"));

    // Execute is bound once, here. The call goes through the virtual execute(), so the six classes
    // bound below need no method of their own; they name TCommonDialog as ancestor and come after
    // it.
    vpBindClass(script, {.info = TvpCommonDialog::staticClassInfo(),
                         .ancestor = "TComponent",
                         .methods = {{"function Execute: Boolean", [](const TvpCall &c) { return c.self<TvpCommonDialog>()->execute(); }}}});
    for (const ClassInfo *info : {&TvpOpenDialog::staticClassInfo(), &TvpSaveDialog::staticClassInfo(), &TvpColorDialog::staticClassInfo(),
                                  &TvpFontDialog::staticClassInfo(), &TvpPrintDialog::staticClassInfo(),
                                  &TvpPrinterSetupDialog::staticClassInfo()})
        vpBindClass(script, {.info = *info, .ancestor = "TCommonDialog"});
    vpBindFunctions(script, QStringLiteral("ctOther"),
                    {{"function MessageDlg(Msg: string; DlgType: TMsgDlgType; Buttons: TMsgDlgButtons; HelpCtx: Longint): Integer",
                      [](const TvpCall &c) { return vpMessageDlg(c.strArg(0), c.intArg(1), setBits(c.arg(2))); }},
                     {"function InputBox(ACaption, APrompt, ADefault: string): string",
                      [](const TvpCall &c) { return askText("InputBox", c).value_or(c.strArg(2)); }},
                     {"function InputQuery(ACaption, APrompt: string; var Value: string): Boolean", [](const TvpCall &c) {
                          // InputBox above gives the default back when the dialog is cancelled, so
                          // a script cannot tell that from a confirmed default. InputQuery can:
                          // the var argument is written only on confirmation, and the result is
                          // False otherwise.
                          const std::optional<QString> text = askText("InputQuery", c);
                          if (text)
                              c.setArg(2, TvpValue(*text));
                          return text.has_value();
                      }}});
}

} // namespace tarmin::script
