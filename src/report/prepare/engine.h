#pragma once
// The preparation engine: builds the band tree of every report page, runs the master data
// bands over their data sets and writes the bands it shows into the store of prepared pages,
// breaking pages where a band no longer fits above the page footer.
#include <QJsonObject>
#include <QString>
#include <QStringList>
#include <vector>

namespace tarmin::report {

class TqnvBand;
class TqnvDataBand;
class TqnvDataSet;
class TqnvPreviewPages;
class TqnvReport;
class TqnvReportPage;

class TqnvEngine {
public:
    TqnvEngine(TqnvReport &Report, TqnvPreviewPages &Pages);

    // Prepares every report page; false when the band trees had errors (they are in the
    // report's Errors) or nothing could be run.
    bool Run();

    double CurY() const { return FCurY; }
    double PageHeight() const { return FPageHeight; }
    double FooterHeight() const;
    double FreeSpace() const;
    int PagesAdded() const { return FPagesAdded; }

    // Links headers and footers to their data bands and data bands to their masters; the
    // error lines go to Errors. The first-level data bands of the page are returned.
    static std::vector<TqnvDataBand *> BuildBandTree(TqnvReportPage *Page, QStringList &Errors);

private:
    void RunReportPage(TqnvReportPage *Page);
    void BeginReportPage(TqnvReportPage *Page);
    void AddPage();
    void EndPage(bool Last);
    void ShowPageObjects();
    void RunDataBands(const std::vector<TqnvDataBand *> &Bands);
    void RunDataBand(TqnvDataBand *Band);
    void ShowBand(TqnvBand *Band);
    void OutputBand(TqnvBand *Band);
    void PlaceBand(TqnvBand *Band, double Top);
    void Stretch(TqnvBand *Band);
    void UnStretch(TqnvBand *Band);
    void NewPage();
    void UpdateSystemValues();

    TqnvReport &FReport;
    TqnvPreviewPages &FPages;
    TqnvReportPage *FPage = nullptr;
    TqnvBand *FTitle = nullptr, *FSummary = nullptr, *FPageHeader = nullptr, *FPageFooter = nullptr;
    std::vector<TqnvBand *> FReprintHeaders;
    double FPageHeight = 0;
    double FCurX = 0, FCurY = 0;
    // Where the bands of the body start on the current page (below its headers).
    double FBodyTop = 0;
    bool FFirstPage = true;
    bool FInPageBreak = false;
    int FPagesAdded = 0;
};

// Prepares a report into a store: clears the store, copies the report pages as source pages
// and runs the engine. False when preparing failed (the report's Errors say why).
bool PrepareReport(TqnvReport &Report, TqnvPreviewPages &Pages);

// Gives every user data set of the report the rows of its user name in Rows, a JSON object
// of row lists ({"DataSet1": [{"Field": value}, ...]}); a data set without a list is empty.
void FillUserDataSets(TqnvReport &Report, const QJsonObject &Rows);

} // namespace tarmin::report
