// Vertical bands: the objects of a horizontal band that lie under a vertical data band repeat
// across the page once per record of that band's data set, each copy taking the record's
// values; the copies go when the band has been put out.
#include "report/prepare/engine.h"

#include "report/report/datasets.h"
#include "report/report/report.h"
#include "report/views/band.h"
#include "report/views/pages.h"

#include <memory>

namespace tarmin::report {

namespace {

constexpr double kUnderTolerance = 0.0001;
// A vertical band with no width would repeat its copies on one place for ever wider data.
constexpr double kMinVerticalWidth = 1;

} // namespace

std::vector<TqnvDataBand *> TqnvEngine::VerticalDataBands()
{
    std::vector<TqnvDataBand *> result;
    if (!FPage)
        return result;
    for (TqnvComponent *c : FPage->Objects())
        if (auto *data = dynamic_cast<TqnvDataBand *>(c); data && data->Vertical() && data->BandNumber() == 6 && DataSetOf(data))
            result.push_back(data);
    std::stable_sort(result.begin(), result.end(), [](const TqnvDataBand *a, const TqnvDataBand *b) { return a->Left() < b->Left(); });
    return result;
}

void TqnvEngine::PrepareVBands(TqnvBand *Band)
{
    if (FOutputTo || FVMasterBand || dynamic_cast<TqnvPageHeader *>(Band) || Band->IsNullBand() || !Band->Visible())
        return;
    const std::vector<TqnvDataBand *> vertical = VerticalDataBands();
    if (vertical.empty())
        return;
    // The objects under a vertical band, the first such band from the left taking them.
    std::vector<std::pair<TqnvReportComponent *, TqnvDataBand *>> under;
    for (TqnvComponent *c : Band->Objects()) {
        auto *object = dynamic_cast<TqnvReportComponent *>(c);
        if (!object || !object->Visible())
            continue;
        for (TqnvDataBand *v : vertical)
            if (object->Left() >= v->Left() - kUnderTolerance && object->Left() + object->Width() <= v->Left() + v->Width() + kUnderTolerance) {
                under.emplace_back(object, v);
                break;
            }
    }
    if (under.empty())
        return;
    FVMasterBand = Band;
    Band->SetOriginalObjectsCount(int(Band->Objects().size()));
    double x = vertical.front()->Left();
    for (TqnvDataBand *v : vertical) {
        TqnvDataSet *ds = DataSetOf(v);
        ds->First();
        v->LineN = v->LineThrough = 1;
        for (; !ds->Eof() && !FReport.Terminated() && (v->RowCount() == 0 || v->LineN <= v->RowCount()); ds->Next()) {
            FCurLine = v->LineN;
            FCurLineThrough = v->LineThrough;
            UpdateSystemValues();
            for (const auto &[object, band] : under) {
                if (band != v || !object->classInfo().factory)
                    continue;
                std::unique_ptr<Object> made(object->classInfo().factory());
                auto *copy = dynamic_cast<TqnvReportComponent *>(made.get());
                if (!copy)
                    continue;
                made.release();
                copy->SetParent(Band);
                copy->AssignAllWithOriginals(object);
                copy->SetLeft(x + object->Left() - v->Left());
                FReport.SetCurrentObject(copy);
                copy->BeforePrint();
                copy->GetData();
            }
            x += std::max(v->Width(), kMinVerticalWidth);
            ++v->LineN;
            ++v->LineThrough;
        }
    }
    // The originals stay out of this output; UnStretch brings them back.
    for (const auto &entry : under) {
        entry.first->SetVisible(false);
        FVHidden.emplace_back(entry.first);
    }
}

void TqnvEngine::FinishVBands(TqnvReportComponent *Container)
{
    if (Container != FVMasterBand)
        return;
    for (auto &object : FVHidden)
        if (object)
            object->SetVisible(true);
    FVHidden.clear();
    FVMasterBand = nullptr;
}

} // namespace tarmin::report
