#pragma once
// The configuration report's data: where the control unit publishes every signal in its Modbus
// register map and at which CAN address each block sits. The block records and the project's
// header texts are turned into four lists (ВОД inputs, discrete inputs, outputs, blocks),
// served to the template "MBrep.qv3" through five user data sets that the report engine reads
// while it prepares the report. The report window drives this; tools and tests drive it
// without a window.
#include "blocks/nodes.h"
#include "report/model/datasets.h"
#include "report/model/report.h"

#include <QString>
#include <QVariant>

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>

namespace tarmin::report {
class TqnvPreviewPages;
}

namespace tarmin {

class SaveFile;

constexpr int kReportOrderNumbers = 200;  // order numbers 0..199 are listed, one signal each
constexpr int kSignalScanRecords = 125;   // CAN addresses 126 and 127 carry no listed signal
constexpr int kFosRegister = 592;         // first register of the ВОД inputs
constexpr int kDinRegister = 608;         // of the discrete inputs
constexpr int kOutRegister = 624;         // of the outputs
constexpr int kBitsPerRegister = 16;

inline QString reportTemplateFileName() { return QStringLiteral("MBrep.qv3"); }
// The template beside the program's executable.
QString reportTemplatePath();

// A listed signal. The record index, not the CAN address, names the block record: a damaged
// model may carry an address that names no record.
struct sSignalRef {
    uint8_t canAddress = 0;
    uint8_t slot = 0;
    uint8_t record = 0;
};

struct sNodeOrder {
    uint8_t canAddress = 0;
    QString name;
};

// The four passes over the block records; the data side of the report window.
class ConfigReportData {
public:
    ConfigReportData();
    ~ConfigReportData();
    ConfigReportData(const ConfigReportData &) = delete;
    ConfigReportData &operator=(const ConfigReportData &) = delete;

    // Borrowed from the caller, read only; must outlive every preparation of the report.
    const NodeArray *nodes = nullptr;
    // [0] order number, [1] serial number, [2] client, [3] facility.
    std::array<QString, 4> headerTexts;

    std::array<sSignalRef, kReportOrderNumbers> fosList{};
    uint8_t fosCount = 0;
    std::array<sSignalRef, kReportOrderNumbers> dinList{};
    uint8_t dinCount = 0;
    std::array<sSignalRef, kReportOrderNumbers> outList{};
    uint8_t outCount = 0;
    std::array<sNodeOrder, kNodeCount> blockList{};
    uint8_t blockCount = 0;

    // Rebuilds the four lists from the block records (empty lists without records).
    void CollectLists();
    // Each data set runs to its list's end.
    void SetRecordCounts();

    report::TqnvUserDataSet *qnvUserDataSet1() const { return dataSets_[0].get(); }
    report::TqnvUserDataSet *qnvUserDataSet2() const { return dataSets_[1].get(); }
    report::TqnvUserDataSet *qnvUserDataSet3() const { return dataSets_[2].get(); }
    report::TqnvUserDataSet *qnvUserDataSet4() const { return dataSets_[3].get(); }
    report::TqnvUserDataSet *qnvUserDataSet5() const { return dataSets_[4].get(); }

    // The data sets' events; each reads its data set's current record number.
    void qnvUserDataSet1GetValue(const QString &VarName, QVariant &Value) const;
    void qnvUserDataSet2GetValue(const QString &VarName, QVariant &Value) const;
    void qnvUserDataSet3GetValue(const QString &VarName, QVariant &Value) const;
    void qnvUserDataSet4GetValue(const QString &VarName, QVariant &Value) const;
    void qnvUserDataSet5GetValue(const QString &VarName, QVariant &Value) const;
    void qnvUserDataSet1CheckEOF(report::TqnvDataSet *Sender, bool &Eof) const;
    void qnvUserDataSet2CheckEOF(report::TqnvDataSet *Sender, bool &Eof) const;
    void qnvUserDataSet3CheckEOF(report::TqnvDataSet *Sender, bool &Eof) const;
    void qnvUserDataSet4CheckEOF(report::TqnvDataSet *Sender, bool &Eof) const;
    void qnvUserDataSet5CheckEOF(report::TqnvDataSet *Sender, bool &Eof) const;

private:
    void collectBlocks();
    void signalValue(const std::array<sSignalRef, kReportOrderNumbers> &list, int count, int base,
                     const QString &nameField, bool outputs, int recNo, const QString &VarName, QVariant &Value) const;

    std::array<std::unique_ptr<report::TqnvUserDataSet>, 5> dataSets_;
};

// The report object and its data together: what "Показать отчет" works on, without the window.
class ConfigReport {
public:
    ConfigReport();

    ConfigReportData data;
    report::TqnvReport qnvReport2;

    // Rebuilds the lists, loads the template (a missing file leaves the report empty; the
    // template's own errors are the report's to show) and sets the record counts. Errors of
    // opening the file itself propagate before any count is set.
    void PrepareData(const QString &templatePath = reportTemplatePath());
    // PrepareData, then the report prepares itself into its pages (Pages()) as the window
    // has it do, without a window. False when the preparation failed (the report's Errors
    // say why; templateErrors and templateWarnings hold the load's, which a template restored
    // after its run would read again without).
    bool Prepare(const QString &templatePath = reportTemplatePath());
    report::TqnvPreviewPages &Pages();

    QStringList templateErrors;
    QStringList templateWarnings;
};

// The report engine's settings the program keeps in its settings file (config.dat beside the
// program, section "EngineOptions"): whether prepared pages move to a file past a memory limit
// (UseFileCache 0 or 1), the limit in megabytes (MaxMemSize) and the folder of that file
// (TempDir, the system's temporary folder when empty). Templates do not change them. Keys
// that are missing or wrong keep the options' own values.
void ReadReportEngineSettings(const QString &settingsFile, report::TqnvEngineOptions &options);

// Draws prepared pages into a PDF file, each page on its own paper. False with `error` set
// when the file cannot be written or a page cannot be built; the file is then as it was.
bool WritePreparedPagesPdf(report::TqnvPreviewPages &pages, const QString &fileName, QString &error);
// The same into an opened save, which is left to commit (with other outputs of one run); on
// failure the save is cancelled.
bool DrawPreparedPagesPdf(report::TqnvPreviewPages &pages, SaveFile &target, QString &error);

} // namespace tarmin
