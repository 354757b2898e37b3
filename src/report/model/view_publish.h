/*
 * Fills the property table of a view class T with names, accessors and storing rules, in three
 * groups that the caller adds one after another. Accessors are handed over as member pointers, so
 * no view is read or changed while the table is built. Modifiers such as neverStored, storedWhen
 * and HeldIn name no property and so apply to the entry added just before them. The order of calls
 * is therefore part of the meaning: an entry slipped in between a property and its modifier would
 * take the modifier over.
 */
#pragma once
// Published properties shared by view classes; included by view.h.

namespace tarmin::report {

// What every view publishes, in the order templates carry it.
template <class T>
void PublishViewCore(PropertyTable<T> &t)
{
    // The names in braces come without numbers, so only a name's position can tie it to its flag
    // or enumerator; keep the order when adding one. The neverStored here belongs to Printable,
    // and each storedWhen to the coordinate or size just above it.
    t.set("Anchors", "TqnvAnchors", {"fraLeft", "fraTop", "fraRight", "fraBottom"}, held<&TqnvComponent::Anchors>,
          &TqnvComponent::SetAnchors, qvaLeft | qvaTop)
        .boolean("AllowMirrorMode", held<&TqnvComponent::AllowMirrorMode>, &TqnvComponent::SetAllowMirrorMode, false)
        .enumeration("Align", "TqnvAlign", {"baNone", "baLeft", "baRight", "baCenter", "baWidth", "baBottom", "baClient", "baHidden"},
                     held<&TqnvView::Align>, &TqnvView::SetAlign, baNone)
        .boolean("AllowVectorExport", held<&TqnvView::AllowVectorExport>, &TqnvView::SetAllowVectorExport)
        .boolean("Printable", &TqnvView::Printable, &TqnvView::SetPrintable, true)
        .neverStored()
        .enumeration("ShiftMode", "TqnvShiftMode", {"smDontShift", "smAlways", "smWhenOverlapped"}, held<&TqnvView::ShiftMode>,
                     &TqnvView::SetShiftMode, smAlways)
        .number("Left", held<&TqnvComponent::Left>, &TqnvComponent::SetLeft)
        .storedWhen([](const T *o) { return o->IsLeftStored(); })
        .number("Top", held<&TqnvComponent::Top>, &TqnvComponent::SetTop)
        .storedWhen([](const T *o) { return o->IsTopStored(); })
        .number("Width", held<&TqnvComponent::Width>, &TqnvComponent::SetWidth)
        .storedWhen([](const T *o) { return o->IsWidthStored(); })
        .number("Height", held<&TqnvComponent::Height>, &TqnvComponent::SetHeight)
        .storedWhen([](const T *o) { return o->IsHeightStored(); })
        .integer("GroupIndex", held<&TqnvComponent::GroupIndex>, &TqnvComponent::SetGroupIndex, 0)
        .set("Editable", "TqnvEditableRights", {"ferAllowInPreview", "ferAllowInExport"}, held<&TqnvComponent::Editable>,
             &TqnvComponent::SetEditable, 0)
        .set("Restrictions", "TqnvRestrictions",
             {"rfDontModify", "rfDontSize", "rfDontMove", "rfDontDelete", "rfDontEdit", "rfDontEditInPreview", "rfDontCopy"},
             held<&TqnvComponent::Restrictions>, &TqnvComponent::SetRestrictions, 0)
        .boolean("Visible", held<&TqnvComponent::Visible>, &TqnvComponent::SetVisible, true);
    // The handler names and the view's texts live in parts made on their first change.
    const auto events = &TqnvReportComponent::EventNamesMade;
    // The accessor's class tells which part an entry belongs to: handlers reached through
    // TqnvReportComponent go with events, those of TqnvView with texts. OnMouseDown thus takes
    // texts, OnPreviewClick takes events.
    const auto texts = &TqnvView::TextsMade;
    t.string("OnAfterData", &TqnvReportComponent::OnAfterData, &TqnvReportComponent::SetOnAfterData);
    // HeldIn is a free function, so it ends the chain and the next property has to start again
    // from t.
    HeldIn(t, events);
    t.string("OnAfterPrint", &TqnvReportComponent::OnAfterPrint, &TqnvReportComponent::SetOnAfterPrint);
    HeldIn(t, events);
    t.string("OnBeforePrint", &TqnvReportComponent::OnBeforePrint, &TqnvReportComponent::SetOnBeforePrint);
    HeldIn(t, events);
    t.string("OnContentChanged", &TqnvReportComponent::OnContentChanged, &TqnvReportComponent::SetOnContentChanged);
    HeldIn(t, events);
    t.string("OnMouseEnter", &TqnvView::OnMouseEnter, &TqnvView::SetOnMouseEnter);
    HeldIn(t, texts);
    t.string("OnMouseLeave", &TqnvView::OnMouseLeave, &TqnvView::SetOnMouseLeave);
    HeldIn(t, texts);
    t.string("OnMouseDown", &TqnvView::OnMouseDown, &TqnvView::SetOnMouseDown);
    HeldIn(t, texts);
    t.string("OnMouseMove", &TqnvView::OnMouseMove, &TqnvView::SetOnMouseMove);
    HeldIn(t, texts);
    t.string("OnMouseUp", &TqnvView::OnMouseUp, &TqnvView::SetOnMouseUp);
    HeldIn(t, texts);
    t.string("OnPreviewClick", &TqnvReportComponent::OnPreviewClick, &TqnvReportComponent::SetOnPreviewClick);
    HeldIn(t, events);
    t.string("OnPreviewDblClick", &TqnvReportComponent::OnPreviewDblClick, &TqnvReportComponent::SetOnPreviewDblClick);
    HeldIn(t, events);
    t.owned("Hyperlink", "TqnvHyperlink", &TqnvView::Hyperlink, held<&TqnvView::HyperlinkValues>)
        .string("Hint", &TqnvView::Hint, &TqnvView::SetHint);
    // Covers Hint, the last entry of the chain above, and not Hyperlink, which is published as an
    // owned object with held values of its own.
    HeldIn(t, texts);
    t.boolean("ShowHint", held<&TqnvView::ShowHint>, &TqnvView::SetShowHint, false)
        .set("Visibility", "TqnvVisibility", {"vsPreview", "vsExport", "vsPrint"}, held<&TqnvView::Visibility>, &TqnvView::SetVisibility,
             vsPreview | vsExport | vsPrint);
}

// Colour, cursor, fill (its kind first: reading a gradient's colours needs the gradient),
// frame, tag and the old URL text.
template <class T>
void PublishViewFrameFill(PropertyTable<T> &t)
{
    // Color can be read and set by name but is never stored; the same holds for URL and BrushStyle
    // below.
    t.integer("Color", &TqnvView::Color, &TqnvView::SetColor).ofType("TColor")
        .neverStored()
        .integer("Cursor", held<&TqnvView::Cursor>, &TqnvView::SetCursor, 0)
        .ofType("TCursor")
        .enumeration("FillType", "TqnvFillType", {"ftBrush", "ftGradient", "ftGlass"}, held<&TqnvView::FillType>, &TqnvView::SetFillType,
                     ftBrush)
        .template owned<TqnvCustomFill, TqnvView>("Fill", "TqnvCustomFill", &TqnvView::Fill, held<&TqnvView::FillValues>)
        .template owned<TqnvFrame, TqnvView>("Frame", "TqnvFrame", &TqnvView::Frame, held<&TqnvView::FrameValues>)
        .string("TagStr", &TqnvView::TagStr, &TqnvView::SetTagStr);
    HeldIn(t, &TqnvView::TextsMade);
    t.string("URL", &TqnvView::URL, &TqnvView::SetURL)
        .neverStored()
        .enumeration("BrushStyle", "TBrushStyle",
                     {"bsSolid", "bsClear", "bsHorizontal", "bsVertical", "bsFDiagonal", "bsBDiagonal", "bsCross", "bsDiagCross"},
                     &TqnvView::BrushStyle, &TqnvView::SetBrushStyle)
        .neverStored();
}

// The bound data set (written by its name) and field.
template <class T>
void PublishViewData(PropertyTable<T> &t)
{
    // The three data entries share one part, yet each needs its own HeldIn: a single call at the
    // end would mark DataSetName only.
    const auto data = &TqnvView::DataMade;
    t.string("DataField", &TqnvView::DataField, &TqnvView::SetDataField);
    HeldIn(t, data);
    // TqnvView is spelled out because the accessors belong to that base while the table is for T,
    // and the word template is needed since the type of t depends on T. The pointer itself is
    // never stored; DataSetName below has no such mark.
    t.template reference<TqnvComponent, TqnvView>("DataSet", "TqnvDataSet", &TqnvView::DataSet, &TqnvView::SetDataSet)
        .neverStored();
    HeldIn(t, data);
    t.string("DataSetName", &TqnvView::DataSetName, &TqnvView::SetDataSetName);
    HeldIn(t, data);
}

} // namespace tarmin::report
