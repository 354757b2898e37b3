/*
 * Holds the construction, class description and data-link loading of the text object. The class
 * descriptions list the published properties and when they are stored, while the text itself stays
 * outside them. The data link is created only when asked for, and linked bytes replace the text.
 */
#include "report/views/memoview.h"

namespace tarmin::report {

TqnvCustomMemoView::TqnvCustomMemoView()
    : FHighlights(std::make_unique<TqnvHighlightCollection>()), FFormats(std::make_unique<TqnvFormatCollection>())
{
    SetComponentStyle(ComponentStyle() & ~csDefaultDiff);
}

TqnvCustomMemoView::~TqnvCustomMemoView() = default;

const ClassInfo &TqnvCustomMemoView::staticClassInfo()
{
    using T = TqnvCustomMemoView;
    // Built once, on the first call. Font is stored only when the parent's font is not used. The
    // DataLink condition reads the field directly, because the getter would create a link just by
    // being asked.
    static const ClassInfo info = makeClassInfo<T, TqnvStretcheable>(
        "TqnvCustomMemoView",
        [](PropertyTable<T> &t) {
            PublishViewFrameFill(t);
            PublishViewData(t);
            t.owned("Font", "TFont", &TqnvComponent::Font)
                .storedWhen([](const T *o) { return !o->ParentFont(); })
                .boolean("ParentFont", &TqnvComponent::ParentFont, &TqnvComponent::SetParentFont, true)
                .template owned<TqnvDataLink, T>("DataLink", "TqnvDataLink", &T::DataLink)
                .storedWhen([](const T *o) { return TqnvDataLink::IsDataLinkStored(o->FDataLink.get(), o->ComponentState()); });
        },
        false);
    return info;
}

const ClassInfo &TqnvCustomMemoView::classInfo() const { return staticClassInfo(); }

TqnvDataLink *TqnvCustomMemoView::DataLink() const
{
    // The field is mutable so that this const getter can fill it. After the first call HasDataLink
    // returns true.
    if (!FDataLink)
        FDataLink = std::make_unique<TqnvDataLink>();
    return FDataLink.get();
}

bool TqnvCustomMemoView::LoadLinkedData(QIODevice &Stream)
{
    // An unreadable stream leaves the old text in place; a readable but empty one clears it and
    // still returns true.
    if (!Stream.isReadable())
        return false;
    FMemo = QString::fromUtf8(Stream.readAll());
    return true;
}

const ClassInfo &TqnvMemoView::staticClassInfo()
{
    static const ClassInfo info = makeClassInfo<TqnvMemoView, TqnvCustomMemoView>("TqnvMemoView", nullptr);
    return info;
}

const ClassInfo &TqnvMemoView::classInfo() const { return staticClassInfo(); }

} // namespace tarmin::report
