/*
 * Holds the settings of highlights and formats as items of two collections. A highlight pairs its
 * condition with an owned font, fill and frame, and a separate Apply flag for each of them.
 * Formats are plain values behind simple accessors. Each collection's Add creates an item with
 * that collection as its owner, and Items casts back to the item type.
 */
#pragma once
// Conditional appearance of memos (highlights: when the condition holds, the font, fill,
// frame and visibility change) and display formats (how a value becomes text).
#include "report/model/serializer.h"
#include "report/model/fill.h"
#include "report/model/frame.h"

#include <memory>

namespace tarmin::report {

// The property table in highlight.cpp lists these names by position, so a new value has to go into
// both lists at the same place.
enum TqnvInteractiveHighlightEvent { ihNone, ihClick, ihEnter, ieLeave };
// Matched by position with the names in the property table of TqnvFormat; keep the two orders
// equal.
enum TqnvFormatKind { fkText, fkNumeric, fkDateTime, fkBoolean };

// The unique_ptr members rule out copy construction, so settings pass from one highlight to
// another through assign.
class TqnvHighlight : public TqnvCollectionItem {
public:
    explicit TqnvHighlight(Collection *Owner = nullptr);
    ~TqnvHighlight() override;
    const ClassInfo &classInfo() const override;
    static const ClassInfo &staticClassInfo();
    void assign(const Persistent *Source) override;
    bool IsUniqueNameStored() const override { return true; }

    bool Active() const { return FActive; }
    void SetActive(bool Value) { FActive = Value; }
    bool ApplyFont() const { return FApplyFont; }
    void SetApplyFont(bool Value) { FApplyFont = Value; }
    bool ApplyFill() const { return FApplyFill; }
    void SetApplyFill(bool Value) { FApplyFill = Value; }
    bool ApplyFrame() const { return FApplyFrame; }
    void SetApplyFrame(bool Value) { FApplyFrame = Value; }
    QString Condition() const { return FCondition; }
    void SetCondition(const QString &Value) { FCondition = Value; }
    TqnvFont *Font() const { return FFont.get(); }
    // The highlight keeps ownership. Fetch this pointer again after SetFill or SetFillType, which
    // may have replaced the object; Font() and Frame() return the same objects for the highlight's
    // whole life.
    TqnvCustomFill *Fill() const { return FFill.get(); }
    void SetFill(const TqnvCustomFill *Value);
    // Asked of the fill itself rather than kept in a field, so the kind and the object cannot
    // disagree.
    int FillType() const { return FFill->FillType(); }
    void SetFillType(int Value);
    TqnvFrame *Frame() const { return FFrame.get(); }
    // A brush fill's back colour; none for other fills, and only a brush fill takes one.
    int Color() const;
    void SetColor(int Value);
    bool Visible() const { return FVisible; }
    void SetVisible(bool Value) { FVisible = Value; }
    int InteractiveType() const { return FInteractiveType; }
    void SetInteractiveType(int Value) { FInteractiveType = Value; }
    // A save keeps it when any stored value differs from a new highlight's: one lit by the
    // mouse in the preview needs no condition.
    bool DiffersFromNew() const;

private:
    // Neither saved nor copied by assign.
    bool FActive = false;
    // The initial values of these flags, of FVisible and of FInteractiveType repeat the defaults
    // in the property table; change both together.
    bool FApplyFont = true;
    bool FApplyFill = true;
    bool FApplyFrame = false;
    QString FCondition;
    std::unique_ptr<TqnvFont> FFont;
    std::unique_ptr<TqnvCustomFill> FFill;
    std::unique_ptr<TqnvFrame> FFrame;
    bool FVisible = true;
    int FInteractiveType = ihNone;
};

class TqnvHighlightCollection : public TqnvCollection {
public:
    const ClassInfo &classInfo() const override;
    static const ClassInfo &staticClassInfo();
    // Lets code that knows only the base collection create an item of the right type.
    TqnvCollectionItem *AddItem() override { return Add(); }
    TqnvHighlight *Add() { return new TqnvHighlight(this); }
    // The cast is unchecked and relies on the collection holding nothing but highlights.
    TqnvHighlight *Items(int Index) const { return static_cast<TqnvHighlight *>(item(Index)); }
};

class TqnvFormat : public CollectionItem {
public:
    explicit TqnvFormat(Collection *Owner = nullptr) : CollectionItem(Owner) {}
    const ClassInfo &classInfo() const override;
    static const ClassInfo &staticClassInfo();
    void assign(const Persistent *Source) override;

    QString DecimalSeparator() const { return FDecimalSeparator; }
    void SetDecimalSeparator(const QString &Value) { FDecimalSeparator = Value; }
    QString ThousandSeparator() const { return FThousandSeparator; }
    void SetThousandSeparator(const QString &Value) { FThousandSeparator = Value; }
    QString FormatStr() const { return FFormatStr; }
    void SetFormatStr(const QString &Value) { FFormatStr = Value; }
    int Kind() const { return FKind; }
    void SetKind(int Value) { FKind = Value; }

private:
    QString FDecimalSeparator;
    QString FThousandSeparator;
    QString FFormatStr;
    // Same value as the default given for Kind in the property table.
    int FKind = fkText;
};

class TqnvFormatCollection : public Collection {
public:
    const ClassInfo &classInfo() const override;
    static const ClassInfo &staticClassInfo();
    TqnvFormat *Add() { return new TqnvFormat(this); }
    // Unchecked cast as well: only TqnvFormat items may be in this collection.
    TqnvFormat *Items(int Index) const { return static_cast<TqnvFormat *>(item(Index)); }
};

} // namespace tarmin::report
