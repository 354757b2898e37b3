/*
 * Turns the block records into lists of signals and blocks, serves them to the report template
 * through five user data sets, and can draw the prepared pages into a PDF. PrepareData sets the
 * order: collect the lists, load the template, then set the record counts. After that the data
 * sets' callbacks answer from the lists, using the data set's current record number as the row.
 * Signal rows hold only positions in the borrowed records, so those records must not change while
 * a report is being prepared.
 */
#include "app/report/configreport.h"
#include "common/paths.h"

#include "common/inifile.h"
#include "common/paths.h"
#include "common/savefile.h"
#include "report/canvas/paintercanvas.h"
#include "report/engine/previewpages.h"
#include "report/engine/engine.h"
#include "report/model/options.h"
#include "report/model/pages.h"

#include <QFile>
#include <QFileInfo>

namespace tarmin {

using report::TqnvDataSet;
using report::TqnvUserDataSet;

namespace {

// Values of a slot's recordKind. Kinds 2 and 3 are both looked for among the inputs, kind 4 among
// the outputs.
constexpr uint8_t kFosKind = 2;
constexpr uint8_t kDinKind = 3;
constexpr uint8_t kOutKind = 4;
// Resolution of the PDF that the tools write: what a printer would get.
constexpr int kPdfResolution = 600;
constexpr double kReportUnitsPerInch = 96;

const QString &controlUnitEnglishName()
{
    static const QString t = QStringLiteral("Control Unit");
    return t;
}

struct DataSetShape {
    const char *name;
    QStringList fields;
};

const std::array<DataSetShape, 5> &dataSetShapes()
{
    // The position in this table is also the index into dataSets_, so it must agree with the
    // callbacks and with the counts in SetRecordCounts. The field names, "BiyNum" included, must
    // match the texts that the value callbacks compare with.
    static const std::array<DataSetShape, 5> shapes{{
        {"qnvUserDataSet1", {"FosName", "UnitName", "ConnectionNum", "Register", "BiyNum"}},
        {"qnvUserDataSet2", {"DinName", "UnitName", "ConnectionNum", "Register", "BiyNum"}},
        {"qnvUserDataSet3", {"OutName", "UnitName", "ConnectionNum", "Register", "BiyNum"}},
        {"qnvUserDataSet4", {"UnitName", "NID"}},
        {"qnvUserDataSet5", {"SerialNumber", "Client", "Object", "OrderNumber"}},
    }};
    return shapes;
}

// For each order number the first signal of the kind, in record then slot order. Free
// records are skipped: a record released without clearing its slots would otherwise list
// signals of a block that does not exist.
template <class Slots>
void collectSignals(const NodeArray &nodes, Slots sNode::*member, uint8_t kind,
                    std::array<sSignalRef, kReportOrderNumbers> &list, uint8_t &count)
{
    // The order number drives the outer loop, so the list comes out in ascending order with at
    // most one entry per number. Unused numbers leave no gap: if only 0, 2 and 5 occur, they fill
    // rows 0, 1 and 2 and count ends at 3. The count cannot pass 200, which fits both the array
    // and uint8_t.
    for (int n = 0; n < kReportOrderNumbers; ++n) {
        bool found = false;
        for (int r = 0; r < kSignalScanRecords && !found; ++r) {
            const sNode &node = nodes[size_t(r)];
            if (node.canAddress == 0)
                continue;
            const Slots &slotList = node.*member;
            for (size_t s = 0; s < slotList.size() && !found; ++s) {
                if (slotList[s].recordKind == kind && slotList[s].orderNumber == n) {
                    list[count++] = {node.canAddress, uint8_t(s), uint8_t(r)};
                    found = true;
                }
            }
        }
    }
}

} // namespace

QString reportTemplatePath() { return besideProgram(reportTemplateFileName()); }

ConfigReportData::ConfigReportData()
{
    // Made before any template is loaded: the template finds them by name in the process's
    // list of data sets while it is read.
    for (size_t i = 0; i < dataSets_.size(); ++i) {
        auto ds = std::make_unique<TqnvUserDataSet>();
        const QString name = QString::fromLatin1(dataSetShapes()[i].name);
        ds->SetName(name);
        ds->SetUserName(name);
        ds->SetRangeEnd(report::reCount);
        for (const QString &field : dataSetShapes()[i].fields)
            ds->Fields()->add(field);
        dataSets_[i] = std::move(ds);
    }
    // The callbacks capture this, so the object must stay where it was built; the class forbids
    // copying for that reason to hold.
    dataSets_[0]->OnGetValue = [this](const QString &n, QVariant &v) { qnvUserDataSet1GetValue(n, v); };
    dataSets_[1]->OnGetValue = [this](const QString &n, QVariant &v) { qnvUserDataSet2GetValue(n, v); };
    dataSets_[2]->OnGetValue = [this](const QString &n, QVariant &v) { qnvUserDataSet3GetValue(n, v); };
    dataSets_[3]->OnGetValue = [this](const QString &n, QVariant &v) { qnvUserDataSet4GetValue(n, v); };
    dataSets_[4]->OnGetValue = [this](const QString &n, QVariant &v) { qnvUserDataSet5GetValue(n, v); };
    dataSets_[0]->OnCheckEOF = [this](TqnvDataSet *s, bool &e) { qnvUserDataSet1CheckEOF(s, e); };
    dataSets_[1]->OnCheckEOF = [this](TqnvDataSet *s, bool &e) { qnvUserDataSet2CheckEOF(s, e); };
    dataSets_[2]->OnCheckEOF = [this](TqnvDataSet *s, bool &e) { qnvUserDataSet3CheckEOF(s, e); };
    dataSets_[3]->OnCheckEOF = [this](TqnvDataSet *s, bool &e) { qnvUserDataSet4CheckEOF(s, e); };
    dataSets_[4]->OnCheckEOF = [this](TqnvDataSet *s, bool &e) { qnvUserDataSet5CheckEOF(s, e); };
}

ConfigReportData::~ConfigReportData() = default;

void ConfigReportData::CollectLists()
{
    // Only the counts are reset. Entries of an earlier run stay in the arrays, so nothing may read
    // a list at or past its count.
    fosCount = dinCount = outCount = blockCount = 0;
    if (!nodes)
        return;
    collectSignals(*nodes, &sNode::inputs, kFosKind, fosList, fosCount);
    collectSignals(*nodes, &sNode::inputs, kDinKind, dinList, dinCount);
    collectSignals(*nodes, &sNode::outputs, kOutKind, outList, outCount);
    collectBlocks();
}

void ConfigReportData::collectBlocks()
{
    // Searching by address sorts the list and keeps one block per address: records with addresses
    // 5, 2 and 5 give 2, then the first 5. Free records have address 0, which is never searched
    // for, and the count cannot exceed kNodeCount, the size of blockList.
    for (int a = 1; a <= kNodeCount; ++a) {
        for (const sNode &node : *nodes) {
            if (node.canAddress != a)
                continue;
            // A control unit stored under its English name is listed under controlUnitName();
            // every other block keeps its stored name.
            const bool controlUnit = node.name == controlUnitEnglishName();
            blockList[blockCount++] = {uint8_t(a), controlUnit ? controlUnitName() : node.name};
            break;
        }
    }
}

void ConfigReportData::SetRecordCounts()
{
    // Each count is one more than the number of rows, while the CheckEOF callbacks already report
    // the end at the row count. With 3 signals the count is 4 and the end is reported from record
    // 3 on; the header set has one row, hence 2.
    const std::array<int, 5> counts{fosCount + 1, dinCount + 1, outCount + 1, blockCount + 1, 2};
    for (size_t i = 0; i < dataSets_.size(); ++i) {
        // The mode is set again along with the count, so the count applies whatever mode the data
        // set is in after the template was loaded.
        dataSets_[i]->SetRangeEnd(report::reCount);
        dataSets_[i]->SetRangeEndCount(counts[i]);
    }
}

void ConfigReportData::signalValue(const std::array<sSignalRef, kReportOrderNumbers> &list, int count, int base,
                                   const QString &nameField, bool outputs, int recNo, const QString &VarName,
                                   QVariant &Value) const
{
    static const QString unitName = QStringLiteral("UnitName");
    static const QString connectionNum = QStringLiteral("ConnectionNum");
    static const QString registerField = QStringLiteral("Register");
    static const QString bitField = QStringLiteral("BiyNum");
    const bool known = VarName == nameField || VarName == unitName || VarName == connectionNum ||
                       VarName == registerField || VarName == bitField;
    // A name that is not one of this set's fields leaves Value untouched, whereas a known field
    // without a row gets an empty string below.
    if (!known)
        return;
    // The record counts reach one past the list, so a request for the row just after the last one
    // must be answered here and not by reading a stale entry.
    if (recNo < 0 || recNo >= count || !nodes) {
        Value = QString();
        return;
    }
    const sSignalRef &e = list[size_t(recNo)];
    const sNode &node = (*nodes)[e.record];
    // The slot number alone does not tell an input from an output, so the caller's flag picks the
    // array, and the modulo keeps the index below the slot count. The register and bit come from
    // the row: with base 592, row 17 gives register 592 + 17 / 16 = 593, printed "0593", and bit
    // 17 % 16 = 1, printed "01".
    if (VarName == nameField)
        Value = outputs ? node.outputs[e.slot % kOutputSlots].name : node.inputs[e.slot % kInputSlots].name;
    else if (VarName == unitName)
        Value = node.name;
    else if (VarName == connectionNum)
        Value = int(e.slot) + 1;
    else if (VarName == registerField)
        Value = QString::asprintf("%.4d", base + recNo / kBitsPerRegister);
    else
        Value = QString::asprintf("%.2d", recNo % kBitsPerRegister);
}

// The three signal sets differ in list, name field and base register. The bases lie 16 registers
// apart, and 200 rows take at most 13 registers, so the ranges cannot overlap.
void ConfigReportData::qnvUserDataSet1GetValue(const QString &VarName, QVariant &Value) const
{
    signalValue(fosList, fosCount, kFosRegister, QStringLiteral("FosName"), false, dataSets_[0]->RecNo(), VarName,
                Value);
}

void ConfigReportData::qnvUserDataSet2GetValue(const QString &VarName, QVariant &Value) const
{
    signalValue(dinList, dinCount, kDinRegister, QStringLiteral("DinName"), false, dataSets_[1]->RecNo(), VarName,
                Value);
}

void ConfigReportData::qnvUserDataSet3GetValue(const QString &VarName, QVariant &Value) const
{
    signalValue(outList, outCount, kOutRegister, QStringLiteral("OutName"), true, dataSets_[2]->RecNo(), VarName,
                Value);
}

void ConfigReportData::qnvUserDataSet4GetValue(const QString &VarName, QVariant &Value) const
{
    const int r = dataSets_[3]->RecNo();
    // Unlike signalValue, a record outside the list leaves Value as it was.
    if (r < 0 || r >= blockCount)
        return;
    if (VarName == QLatin1String("UnitName"))
        Value = blockList[size_t(r)].name;
    else if (VarName == QLatin1String("NID"))
        Value = QString::number(blockList[size_t(r)].canAddress);
}

void ConfigReportData::qnvUserDataSet5GetValue(const QString &VarName, QVariant &Value) const
{
    // The record number is not looked at, since this set has a single row. The order number is
    // element 0 although its field is tested last.
    if (VarName == QLatin1String("SerialNumber"))
        Value = headerTexts[1];
    else if (VarName == QLatin1String("Client"))
        Value = headerTexts[2];
    else if (VarName == QLatin1String("Object"))
        Value = headerTexts[3];
    else if (VarName == QLatin1String("OrderNumber"))
        Value = headerTexts[0];
}

// An empty list is at its end from record 0, so no row of it is reported as present.
void ConfigReportData::qnvUserDataSet1CheckEOF(TqnvDataSet *Sender, bool &Eof) const { Eof = Sender->RecNo() >= fosCount; }
void ConfigReportData::qnvUserDataSet2CheckEOF(TqnvDataSet *Sender, bool &Eof) const { Eof = Sender->RecNo() >= dinCount; }
void ConfigReportData::qnvUserDataSet3CheckEOF(TqnvDataSet *Sender, bool &Eof) const { Eof = Sender->RecNo() >= outCount; }
void ConfigReportData::qnvUserDataSet4CheckEOF(TqnvDataSet *Sender, bool &Eof) const
{
    Eof = Sender->RecNo() >= blockCount;
}
// Record 0 is the only row; the end is reported from record 1 on.
void ConfigReportData::qnvUserDataSet5CheckEOF(TqnvDataSet *Sender, bool &Eof) const { Eof = Sender->RecNo() > 0; }

ConfigReport::ConfigReport()
{
    qnvReport2.SetIniFile(QStringLiteral("\\Software\\Quillon"));
    qnvReport2.SetScriptLanguage(QStringLiteral("PascalScript"));
    // The preview's buttons stay the report's own when a template loads; the number of pages
    // in the cache is the template's, which holds the same one.
    using namespace report;
    TqnvPreviewOptions *preview = qnvReport2.PreviewOptions();
    // Cleared first, so that exactly the buttons named below remain, whatever the options held
    // before.
    preview->Buttons = 0;
    for (TqnvPreviewButton b : {pbPrint, pbLoad, pbSave, pbExport, pbZoom, pbFind, pbOutline, pbPageSetup, pbTools, pbEdit,
                                pbNavigator, pbExportQuick, pbCopy, pbSelection})
        preview->Buttons |= PreviewButtonBit(b);
    preview->PagesInCache = 1;
    preview->Zoom = 1;
    // Read once for each ConfigReport, so a change in config.dat is seen by the next object built
    // and not by this one.
    ReadReportEngineSettings(besideProgram(QStringLiteral("config.dat")), *qnvReport2.EngineOptions());
}

void ConfigReport::PrepareData(const QString &templatePath)
{
    // The lists come first because SetRecordCounts takes its numbers from them.
    data.CollectLists();
    qnvReport2.LoadFromFile(templatePath);
    data.SetRecordCounts();
}

bool ConfigReport::Prepare(const QString &templatePath)
{
    PrepareData(templatePath);
    // The load's errors were the template's to report; the preparation starts its own list.
    templateErrors = qnvReport2.Errors();
    templateWarnings = qnvReport2.LoadWarnings();
    return qnvReport2.PrepareReport(true);
}

report::TqnvPreviewPages &ConfigReport::Pages() { return *qnvReport2.PreviewPages(); }

void ReadReportEngineSettings(const QString &settingsFile, report::TqnvEngineOptions &options)
{
    if (!QFileInfo::exists(settingsFile))
        return;
    const IniFile settings(settingsFile);
    const QString section = QStringLiteral("EngineOptions");
    const QString useFileCache = settings.readString(section, QStringLiteral("UseFileCache"), QString()).trimmed();
    // Only the exact texts "0" and "1" count; a missing key reads as empty and, like any other
    // text, leaves the option alone.
    if (useFileCache == QLatin1String("0") || useFileCache == QLatin1String("1"))
        options.UseFileCache = useFileCache == QLatin1String("1");
    bool ok = false;
    const int maxMemSize = settings.readString(section, QStringLiteral("MaxMemSize"), QString()).trimmed().toInt(&ok);
    // Text that is not a whole number clears ok, so "12MB" is ignored, just as 0, a negative
    // number or a value above the limit is.
    if (ok && maxMemSize >= 1 && maxMemSize <= report::TqnvEngineOptions::kMaxMemSizeLimit)
        options.MaxMemSize = maxMemSize;
    // An empty folder is a valid setting, so the key's presence is tested: the text alone could
    // not tell an empty value from a missing key.
    if (settings.valueExists(section, QStringLiteral("TempDir")))
        options.TempDir = settings.readString(section, QStringLiteral("TempDir"), QString()).trimmed();
}

bool DrawPreparedPagesPdf(report::TqnvPreviewPages &pages, SaveFile &target, QString &error)
{
    const QString fileName = target.fileName();
    // Every page keeps its own paper: an endless page is as long as what it holds.
    const auto paperOf = [](const std::shared_ptr<report::TqnvComponent> &held) {
        // A null page, an object that is not a report page, or a page without a positive width and
        // height falls through to A4, 210 x 297.
        if (auto *page = dynamic_cast<report::TqnvReportPage *>(held.get()))
            if (page->PaperWidth() > 0 && page->PaperHeight() > 0)
                return QSizeF(page->PaperWidth(), page->PaperHeight());
        return QSizeF(210, 297);
    };
    // A page that cannot be built would be a blank page of the file: the file is not written.
    QString missing;
    // Fetches a page and notes the first failure in missing, which then doubles as the stop flag
    // for the loop and the cause given in error. The text counts pages from 1, so index 0 is
    // reported as "page 1".
    const auto pageAt = [&](int Index) {
        std::shared_ptr<report::TqnvComponent> held = pages.GetPage(Index);
        if (!held && missing.isEmpty())
            missing = QStringLiteral("page %1 cannot be built: %2")
                          .arg(Index + 1)
                          .arg(pages.Errors().isEmpty() ? QStringLiteral("it holds nothing readable") : pages.Errors().last());
        return held;
    };
    bool written = true;
    {
        // The canvas needs its first paper size on creation, so page 0 is fetched ahead of the
        // loop; a report with no pages gets the fallback size. The inner block destroys the canvas
        // before target is cancelled or returned to the caller.
        report::PdfCanvas canvas(&target, paperOf(pages.Count() > 0 ? pageAt(0) : nullptr), kPdfResolution);
        written = canvas.painter() && canvas.painter()->isActive();
        // 600 / 96 = 6.25 PDF dots for each report unit, the same in both directions.
        const double scale = kPdfResolution / kReportUnitsPerInch;
        for (int i = 0; i < pages.Count() && written && missing.isEmpty(); ++i) {
            // The canvas was created with the first page's paper, so newPage is needed only from
            // the second page on.
            if (i > 0) {
                const QSizeF paper = paperOf(pageAt(i));
                // Tested before newPage, so no sheet is started for a page that could not be
                // built.
                if (!missing.isEmpty())
                    break;
                written = canvas.newPage(paper);
            }
            pages.DrawPage(i, canvas, scale, scale, 0, 0);
            // Cleared after each page, so that built pages do not pile up in the cache over a long
            // report.
            pages.ClearPageCache();
        }
        // finish() stands on the left so that it runs even when written is already false; && would
        // skip it the other way round.
        written = canvas.finish() && written;
    }
    if (!missing.isEmpty() || !written) {
        target.cancelWriting();
        // The cause noted by pageAt takes precedence; the general text is used when the canvas
        // itself failed.
        error = QStringLiteral("cannot write %1: %2").arg(fileName, missing.isEmpty() ? QStringLiteral("the PDF could not be drawn") : missing);
        return false;
    }
    return true;
}

bool WritePreparedPagesPdf(report::TqnvPreviewPages &pages, const QString &fileName, QString &error)
{
    // Moved over the target only when whole: a file of the same name stays as it was when
    // writing fails.
    SaveFile target(fileName);
    if (!target.open(QIODevice::WriteOnly)) {
        error = QStringLiteral("cannot write %1: %2").arg(fileName, target.errorString());
        return false;
    }
    // On failure the save is already cancelled and error already filled in, so there is nothing to
    // add here.
    if (!DrawPreparedPagesPdf(pages, target, error))
        return false;
    // The target is replaced only at this step, so a failure here must be reported just like a
    // failed open.
    if (!target.commit()) {
        error = QStringLiteral("cannot write %1: %2").arg(fileName, target.errorString());
        return false;
    }
    return true;
}

} // namespace tarmin
