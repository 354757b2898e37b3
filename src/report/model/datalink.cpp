/*
 * Keeps a view's link text with its two settings and decides at which moments that text applies.
 * GetLink matches the requested moment against the bits in FLoadingType, while Diff and
 * IsDataLinkStored use the preview bit to decide what is written out. For expression links
 * SaveState and RestoreState work as a pair around the time the text is overwritten, sharing
 * FTempLink, and must run in that order.
 */
#include "report/model/datalink.h"

#include "report/model/component.h"
#include "report/model/diffattrs.h"

namespace tarmin::report {

const ClassInfo &TqnvDataLink::staticClassInfo()
{
    using T = TqnvDataLink;
    static const ClassInfo info = makeClassInfo<T, Persistent>("TqnvDataLink", [](PropertyTable<T> &t) {
        t.string("Link", &T::Link, &T::SetLink)
            .enumeration("ProcessingType", "TqnvDataLinkProcessing", {"dpString", "dpExpression"}, &T::ProcessingType,
                         &T::SetProcessingType, dpString)
            .set("LoadingType", "TqnvDataLinkLoading", {"dltOnGetData", "dltOnPreview"}, &T::LoadingType, &T::SetLoadingType,
                 dltOnGetData);
    });
    return info;
}

const ClassInfo &TqnvDataLink::classInfo() const { return staticClassInfo(); }

void TqnvDataLink::assign(const Persistent *Source)
{
    // A null Source or one of another class fails the cast and leaves this link as it was.
    if (auto *s = dynamic_cast<const TqnvDataLink *>(Source)) {
        FLink = s->FLink;
        FProcessingType = s->FProcessingType;
        FLoadingType = s->FLoadingType;
    }
}

QString TqnvDataLink::Diff(const QString &PropName, const TqnvDataLink *Other) const
{
    QString out;
    // The preview bit is tested, not equality, so a LoadingType of 3 (both bits) passes and 1 does
    // not. A null Other counts as different.
    if (!(FLoadingType & dltOnPreview) || (Other && Other->FLink == FLink))
        return out;
    AddDiffAttr(out, PropName + QLatin1String(".Link"), EscapeXmlText(FLink));
    AddDiffAttr(out, PropName + QLatin1String(".LoadingType"), QString::number(FLoadingType));
    return out;
}

TqnvDataLinkLoadType TqnvDataLink::GetLoadType(TqnvDataLinkLoadMethod LoadMethod)
{
    // Every moment except dlmOnGetData maps to the preview bit, so GetLink has to deal with
    // dlmGetLink before it calls this.
    return LoadMethod == dlmOnGetData ? dltOnGetData : dltOnPreview;
}

QString TqnvDataLink::GetLink(const TqnvDataLink *Link, TqnvDataLinkLoadMethod LoadMethod)
{
    // dlmGetLink returns the text whatever the loading type. Otherwise the bit decides:
    // LoadingType 1 asked with dlmOnLoading gives 1 & 2 = 0, hence an empty string.
    if (Link && (LoadMethod == dlmGetLink || (Link->FLoadingType & GetLoadType(LoadMethod))))
        return Link->FLink;
    return QString();
}

bool TqnvDataLink::IsExpressionLink(const TqnvDataLink *Link) { return Link && Link->FProcessingType == dpExpression; }

bool TqnvDataLink::IsDataLinkStored(const TqnvDataLink *Link, int ComponentState)
{
    return Link && !Link->FLink.isEmpty() && ((Link->FLoadingType & dltOnPreview) || !(ComponentState & csQnvSerializeToDict));
}

void TqnvDataLink::SaveState(TqnvDataLink *Link)
{
    if (IsExpressionLink(Link))
        Link->FTempLink = Link->FLink;
}

void TqnvDataLink::RestoreState(TqnvDataLink *Link)
{
    if (IsExpressionLink(Link)) {
        // Needs an earlier SaveState: without one FTempLink is empty and the link text would be
        // lost. ProcessingType must also stay the same between the two calls, since both test it.
        Link->FLink = Link->FTempLink;
        Link->FTempLink.clear();
    }
}

} // namespace tarmin::report
