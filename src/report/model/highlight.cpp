/*
 * Describes highlights and display formats to the reflection layer, builds new highlights and
 * copies both. Each staticClassInfo makes its class description once, on the first call, and
 * classInfo returns that same object for an instance. What a property table marks as stored also
 * decides what DiffersFromNew can notice, since it compares serialized text. The fill is the one
 * owned part of a highlight that can be replaced by another object: SetFill goes through
 * SetFillType, and Color works on whichever fill is current.
 */
#include "report/model/highlight.h"

namespace tarmin::report {

namespace {
constexpr int kHighlightFontSize = 10;
constexpr int kHighlightFontColor = 255;
} // namespace

// Font, fill and frame are created together with the highlight, because FillType, SetFillType and
// assign use them without a null check.
TqnvHighlight::TqnvHighlight(Collection *Owner)
    : TqnvCollectionItem(Owner),
      FFont(std::make_unique<TqnvFont>(kScreenPPI)),
      FFill(MakeFill(ftBrush)),
      FFrame(std::make_unique<TqnvFrame>())
{
    FFont->SetName(QStringLiteral("Arial"));
    FFont->SetSize(kHighlightFontSize);
    FFont->SetColor(kHighlightFontColor);
}

TqnvHighlight::~TqnvHighlight() = default;

const ClassInfo &TqnvHighlight::staticClassInfo()
{
    using T = TqnvHighlight;
    // A storedWhen applies to the property just before it. Active and Color answer false, so
    // neither is saved; Color is only another way to reach the back colour that a brush fill
    // already holds.
    static const ClassInfo info = makeClassInfo<T, TqnvCollectionItem>("TqnvHighlight", [](PropertyTable<T> &t) {
        t.boolean("Active", &T::Active, &T::SetActive, false)
            .storedWhen([](const T *) { return false; })
            .boolean("ApplyFont", &T::ApplyFont, &T::SetApplyFont, true)
            .boolean("ApplyFill", &T::ApplyFill, &T::SetApplyFill, true)
            .boolean("ApplyFrame", &T::ApplyFrame, &T::SetApplyFrame, false)
            .owned("Font", "TFont", &T::Font)
            .integer("Color", &T::Color, &T::SetColor, clNone).ofType("TColor")
            .storedWhen([](const T *) { return false; })
            .string("Condition", &T::Condition, &T::SetCondition)
            .enumeration("InteractiveType", "TqnvInteractiveHighlightEvent", {"ihNone", "ihClick", "ihEnter", "ieLeave"},
                         &T::InteractiveType, &T::SetInteractiveType, ihNone)
            .enumeration("FillType", "TqnvFillType", {"ftBrush", "ftGradient", "ftGlass"}, &T::FillType, &T::SetFillType)
            .owned("Fill", "TqnvCustomFill", &T::Fill)
            .owned("Frame", "TqnvFrame", &T::Frame)
            .boolean("Visible", &T::Visible, &T::SetVisible, true);
    });
    return info;
}

const ClassInfo &TqnvHighlight::classInfo() const { return staticClassInfo(); }

// Copies the fields of this class except FActive, so the target keeps its own active state. A null
// Source or one of another type changes nothing.
void TqnvHighlight::assign(const Persistent *Source)
{
    auto *s = dynamic_cast<const TqnvHighlight *>(Source);
    if (!s)
        return;
    FApplyFont = s->FApplyFont;
    FApplyFill = s->FApplyFill;
    FApplyFrame = s->FApplyFrame;
    FFont->assign(s->FFont.get());
    SetFill(s->FFill.get());
    FFrame->assign(s->FFrame.get());
    FCondition = s->FCondition;
    FVisible = s->FVisible;
    FInteractiveType = s->FInteractiveType;
}

bool TqnvHighlight::DiffersFromNew() const
{
    TqnvHighlight fresh;
    TqnvXMLSerializer writer;
    // Comparing whole texts covers new properties without a change here. Setting Visible to false
    // makes the texts differ, while setting only Active does not. The cast is needed because
    // ObjToXML takes a non-const object.
    return writer.ObjToXML(const_cast<TqnvHighlight *>(this)) != writer.ObjToXML(&fresh);
}

// Another kind destroys the current fill with its settings, so pointers taken earlier from Fill()
// dangle. The same kind keeps the object as it is.
void TqnvHighlight::SetFillType(int Value)
{
    if (Value != FFill->FillType())
        FFill = MakeFill(Value);
}

void TqnvHighlight::SetFill(const TqnvCustomFill *Value)
{
    if (!Value)
        return;
    // The kind has to be matched first, so that assign copies between two fills of one kind. Value
    // itself is not kept.
    SetFillType(Value->FillType());
    FFill->assign(Value);
}

int TqnvHighlight::Color() const
{
    if (auto *b = dynamic_cast<const TqnvBrushFill *>(FFill.get()))
        return b->BackColor();
    return clNone;
}

void TqnvHighlight::SetColor(int Value)
{
    if (auto *b = dynamic_cast<TqnvBrushFill *>(FFill.get()))
        b->SetBackColor(Value);
}

const ClassInfo &TqnvHighlightCollection::staticClassInfo()
{
    // The null callback means the collection adds no properties of its own.
    static const ClassInfo info = makeClassInfo<TqnvHighlightCollection, TqnvCollection>("TqnvHighlightCollection", nullptr, false);
    return info;
}

const ClassInfo &TqnvHighlightCollection::classInfo() const { return staticClassInfo(); }

const ClassInfo &TqnvFormat::staticClassInfo()
{
    using T = TqnvFormat;
    static const ClassInfo info = makeClassInfo<T, CollectionItem>("TqnvFormat", [](PropertyTable<T> &t) {
        t.string("DecimalSeparator", &T::DecimalSeparator, &T::SetDecimalSeparator)
            .string("ThousandSeparator", &T::ThousandSeparator, &T::SetThousandSeparator)
            .string("FormatStr", &T::FormatStr, &T::SetFormatStr)
            .enumeration("Kind", "TqnvFormatKind", {"fkText", "fkNumeric", "fkDateTime", "fkBoolean"}, &T::Kind, &T::SetKind, fkText);
    });
    return info;
}

const ClassInfo &TqnvFormat::classInfo() const { return staticClassInfo(); }

// A Source that is not a format is ignored and the current values stay.
void TqnvFormat::assign(const Persistent *Source)
{
    if (auto *s = dynamic_cast<const TqnvFormat *>(Source)) {
        FDecimalSeparator = s->FDecimalSeparator;
        FThousandSeparator = s->FThousandSeparator;
        FFormatStr = s->FFormatStr;
        FKind = s->FKind;
    }
}

const ClassInfo &TqnvFormatCollection::staticClassInfo()
{
    static const ClassInfo info = makeClassInfo<TqnvFormatCollection, Collection>("TqnvFormatCollection", nullptr, false);
    return info;
}

const ClassInfo &TqnvFormatCollection::classInfo() const { return staticClassInfo(); }

} // namespace tarmin::report
