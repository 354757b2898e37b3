#include "report/engine/subreports.h"
#include "common/classcast.h"
#include "common/cleanup.h"
#include "common/exception.h"
#include "script/vp_limits.h"

#include "report/engine/outputphase.h"
#include "report/engine/pagecursor.h"
#include "report/engine/previewpages.h"
#include "report/model/report.h"
#include "report/model/band.h"
#include "report/model/pages.h"

#include <algorithm>
#include <memory>

namespace tarmin::report {

namespace {

// Stack a subreport level leaves to the work of the levels below its check: a band's events,
// its memos' layout and the pages it breaks.
constexpr std::ptrdiff_t kSubreportStackReserve = 512 * 1024;

// "Page1 -> SR1 -> Page2 -> SR2 -> Page1": the pages and the subreports that show them.
QString chainText(const TqnvReportPage *Root, const std::vector<TqnvSubreport *> &Chain, const TqnvSubreport *Next)
{
    QStringList parts;
    if (Root)
        parts << Root->name();
    const auto add = [&parts](const TqnvSubreport *Sub) {
        parts << Sub->name();
        if (const TqnvComponent *page = Sub->Page())
            parts << page->name();
    };
    for (const TqnvSubreport *sub : Chain)
        add(sub);
    add(Next);
    return parts.join(QStringLiteral(" -> "));
}

std::vector<TqnvSubreport *> subreportsOf(const TqnvComponent *Container, bool OnParent)
{
    std::vector<TqnvSubreport *> result;
    for (TqnvComponent *c : Container->Objects())
        if (auto *sub = ClassCast<TqnvSubreport>(c))
            if (sub->Visible() && sub->PrintOnParent() == OnParent && dynamic_cast<TqnvReportPage *>(sub->Page()))
                result.push_back(sub);
    return result;
}

} // namespace

TqnvSubreports::TqnvSubreports(TqnvReport &Report, TqnvPreviewPages &Pages, TqnvPageCursor &Cursor, TqnvSubreportsHost &Host)
    : report_(Report), pages_(Pages), cursor_(Cursor), host_(Host)
{
}

TqnvSubreports::~TqnvSubreports() = default;

void TqnvSubreports::RunBelow(TqnvBand *Band, TqnvOutputPhase Phase)
{
    const std::vector<TqnvSubreport *> subs = subreportsOf(Band, false);
    if (subs.empty() || FOutputTo)
        return;
    int startPage = pages_.CurPage();
    const double height = host_.StretchedHeight(Band);
    double bandY = cursor_.Y() - height;
    const double pageCurX = cursor_.PageX();
    double curX = cursor_.X();
    int column = cursor_.Column();
    int endPage = startPage, endColumn = cursor_.Column();
    double endY = cursor_.Y();
    // Only a block the band is in takes the band along when it moves; a block kept inside a
    // subreport moves that subreport's rows alone.
    const bool inKeptBlock = host_.BlockKept();
    TqnvMovedBlock lastMove;
    for (TqnvSubreport *sub : subs) {
        if (report_.Terminated())
            break;
        host_.SetMovedBlock({});
        // Each starts where the band was put out; pages the ones before added are written over.
        pages_.SetCurPage(startPage);
        pages_.SetAddPageAction(apWriteOver);
        cursor_.SetPageX(pageCurX + sub->Left());
        cursor_.SetX(curX + sub->Left());
        cursor_.SetColumn(column);
        cursor_.SetY(bandY + sub->Top());
        RunPage(sub, Phase);
        if (inKeptBlock && host_.MovedBlock().Page >= 0) {
            lastMove = host_.MovedBlock();
            // The band went with its block: the subreports after this one start under it there,
            // and the list goes on no higher than its new end.
            startPage = lastMove.Page;
            bandY = lastMove.Y + (bandY - lastMove.FromY);
            // A new page starts in its first column.
            column = 1;
            curX = pageCurX;
            if (startPage > endPage || (startPage == endPage && bandY + height > endY)) {
                endPage = startPage;
                endColumn = column;
                endY = bandY + height;
            }
        }
        const int page = pages_.CurPage();
        if (page > endPage || (page == endPage && (cursor_.Column() > endColumn || (cursor_.Column() == endColumn && cursor_.Y() > endY)))) {
            endPage = page;
            endColumn = cursor_.Column();
            endY = cursor_.Y();
        }
    }
    // A band further out, whose subreports these are, moved along with this one.
    host_.SetMovedBlock(lastMove);
    pages_.SetAddPageAction(apAdd);
    pages_.SetCurPage(endPage);
    cursor_.SetPageX(pageCurX);
    cursor_.SetColumn(endColumn);
    cursor_.SetX(endColumn == column ? curX : pageCurX + host_.ColumnOffset(endColumn));
    cursor_.SetY(endY);
}

void TqnvSubreports::RunPage(TqnvSubreport *Sub, TqnvOutputPhase Phase)
{
    auto *page = static_cast<TqnvReportPage *>(Sub->Page());
    if (chain_.empty())
        root_ = host_.Page();
    // A page already running would run inside itself again and again.
    const bool onChain = page == root_ ||
                         std::any_of(chain_.begin(), chain_.end(), [page](const TqnvSubreport *s) { return s->Page() == page; });
    if (onChain)
        throw Exception(QStringLiteral("Subreports embed each other: %1").arg(chainText(root_, chain_, Sub)));
    if (script::vpStackLow(kSubreportStackReserve))
        throw Exception(QStringLiteral("Subreports are nested too deeply: %1 inside %2 others")
                            .arg(Sub->name())
                            .arg(chain_.size()));
    chain_.push_back(Sub);
    runThenCleanUp([&] { host_.RunSubreportPage(page, Phase); },
                   [this] {
                       chain_.pop_back();
                       if (chain_.empty())
                           root_ = nullptr;
                   });
}

void TqnvSubreports::ShowOnParent(TqnvReportComponent *Container)
{
    const std::vector<TqnvSubreport *> subs = subreportsOf(Container, true);
    if (subs.empty() || FOutputTo)
        return;
    // Copies made for vertical bands are already counted out.
    if (Container->OriginalObjectsCount() < 0)
        Container->SetOriginalObjectsCount(int(Container->Objects().size()));
    auto output = std::make_unique<TqnvNullBand>();
    FOutputTo = output.get();
    const double curX = cursor_.X(), curY = cursor_.Y(), pageCurX = cursor_.PageX();
    const int page = pages_.CurPage();
    const bool keepFooter = host_.KeptBlockHoldsFooter();
    const auto restore = [&] {
        FOutputTo = nullptr;
        cursor_.SetX(curX);
        cursor_.SetY(curY);
        cursor_.SetPageX(pageCurX);
    };
    try {
        for (TqnvSubreport *sub : subs) {
            cursor_.SetPageX(pageCurX + sub->Left());
            cursor_.SetX(sub->Left());
            cursor_.SetY(sub->Top());
            // Printed on the parent band nothing is moved or cut: no phase applies.
            RunPage(sub, TqnvOutputPhase::Body);
            pages_.SetCurPage(page);
            host_.SetKeptBlockHoldsFooter(keepFooter);
        }
    } catch (...) {
        restore();
        throw;
    }
    restore();
    // What the subreports put out joins the container where it stood; it does not stretch
    // again, and UnStretch frees it.
    const std::vector<TqnvComponent *> produced = output->Objects();
    for (TqnvComponent *c : produced) {
        auto *view = dynamic_cast<TqnvView *>(c);
        if (!view || dynamic_cast<TqnvSubreport *>(view))
            continue;
        view->SetParent(Container);
        view->SetParentFont(false);
        if (!dynamic_cast<TqnvBand *>(Container))
            view->SetName(QString());
        if (auto *s = dynamic_cast<TqnvStretcheable *>(view))
            s->SetStretchMode(smDontStretch);
    }
}

void TqnvSubreports::OutputToParent(TqnvBand *Band, double Left, double Top)
{
    // The band's objects as they print now, at their place on the parent.
    for (TqnvComponent *c : Band->Objects()) {
        auto *object = dynamic_cast<TqnvReportComponent *>(c);
        if (!object || !object->Visible() || !object->classInfo().factory)
            continue;
        std::unique_ptr<Object> made(object->classInfo().factory());
        auto *copy = dynamic_cast<TqnvReportComponent *>(made.get());
        if (!copy)
            continue;
        made.release();
        copy->SetParent(FOutputTo);
        copy->AssignAllWithOriginals(object);
        copy->SetName(object->name());
        copy->SetLeft(Left + object->Left());
        copy->SetTop(Top + object->Top());
    }
}

void TqnvSubreports::FreeOutputCopies(TqnvReportComponent *Container)
{
    const int original = Container->OriginalObjectsCount();
    if (original < 0)
        return;
    while (int(Container->Objects().size()) > original)
        delete Container->Objects().back();
    Container->SetOriginalObjectsCount(-1);
}

} // namespace tarmin::report
