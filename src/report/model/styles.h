#pragma once
// Style sheets: named combinations of a font, a frame and a fill, with flags that say which
// of the three a text object takes over. The frame and fill classes belong to the views
// layer: a style makes them through the class registry ("TqnvFrame", "TqnvBrushFill",
// "TqnvGradientFill", "TqnvGlassFill"), so a style has them once that layer registered them.
#include "report/canvas/reportcolor.h"
#include "report/model/serializer.h"

#include <QIODevice>
#include <QStringList>
#include <memory>

namespace tarmin::report {

class Canvas;
enum TqnvFillType { ftBrush, ftGradient, ftGlass };

// The base of the fills: the kind, and the single colour a style or view shows for it.
class TqnvCustomFill : public Persistent {
public:
    const ClassInfo &classInfo() const override;
    static const ClassInfo &staticClassInfo();
    virtual TqnvFillType FillType() const = 0;
    // The colour the fill shows as one colour (transparent unless a fill says otherwise).
    virtual int GetColor() const { return clTransparent; }
    // Only a brush fill takes a colour.
    virtual void SetColor(int) {}
    // The views layer's fills draw themselves into a pixel rectangle (right and bottom
    // excluded) and write their differences from another fill as compact attributes with a
    // prefix ("Fill"); the base has nothing to draw or write. Drawing leaves the fill as it
    // is, so that a view draws the shared default without making a fill of its own.
    virtual void Draw(Canvas &, int /*X*/, int /*Y*/, int /*X1*/, int /*Y1*/, double /*ScaleX*/, double /*ScaleY*/) const {}
    virtual QString Diff(const TqnvCustomFill *, const QString &) const { return QString(); }
};

// A new default fill of a kind, made through the class registry; null while no fill classes
// are registered.
std::unique_ptr<TqnvCustomFill> CreateFill(TqnvFillType Kind);

class TqnvStyleItem : public TqnvCollectionItem {
public:
    explicit TqnvStyleItem(Collection *Owner = nullptr);
    ~TqnvStyleItem() override;
    const ClassInfo &classInfo() const override;
    static const ClassInfo &staticClassInfo();
    // From another style: name, fill type and fill, font, frame, flags and the inherited mark.
    void assign(const Persistent *Source) override;
    QString GetInheritedName() const override;

    QString Name() const { return FName; }
    // Another style of the collection with that name (ignoring case) raises "clDupName".
    void SetName(const QString &Value);
    int Color() const { return FFill ? FFill->GetColor() : clTransparent; }
    void SetColor(int Value)
    {
        if (FFill)
            FFill->SetColor(Value);
    }
    TqnvFont *Font() const { return FFont.get(); }
    Persistent *Frame() const { return FFrame.get(); }
    bool ApplyFont() const { return FApplyFont; }
    void SetApplyFont(bool Value) { FApplyFont = Value; }
    bool ApplyFill() const { return FApplyFill; }
    void SetApplyFill(bool Value) { FApplyFill = Value; }
    bool ApplyFrame() const { return FApplyFrame; }
    void SetApplyFrame(bool Value) { FApplyFrame = Value; }
    int FillType() const { return FFill ? int(FFill->FillType()) : int(fillType_); }
    // A different type replaces the fill by a default fill of that type.
    void SetFillType(int Value);
    TqnvCustomFill *Fill() const { return FFill.get(); }
    // Takes the given fill's type, then copies it.
    void SetFill(const TqnvCustomFill *Value);
    // "Style" + the smallest free number from 1.
    void CreateUniqueName();

private:
    QString FName;
    std::unique_ptr<TqnvFont> FFont;
    std::unique_ptr<Persistent> FFrame;
    bool FApplyFont = true;
    bool FApplyFill = true;
    bool FApplyFrame = true;
    std::unique_ptr<TqnvCustomFill> FFill;
    TqnvFillType fillType_ = ftBrush;
};

class TqnvStyles : public TqnvCollection {
public:
    explicit TqnvStyles(TqnvComponent *Report = nullptr) : FReport(Report) {}
    const ClassInfo &classInfo() const override;
    static const ClassInfo &staticClassInfo();
    TqnvCollectionItem *AddItem() override { return Add(); }

    TqnvStyleItem *Add() { return new TqnvStyleItem(this); }
    TqnvStyleItem *Items(int Index) const { return static_cast<TqnvStyleItem *>(item(Index)); }
    QString Name() const { return FName; }
    void SetName(const QString &Value) { FName = Value; }
    TqnvComponent *Report() const { return FReport.get(); }
    // The first style of that name (ignoring case), or null.
    TqnvStyleItem *Find(const QString &Name) const;
    void GetList(QStringList &List) const;
    // Every object of the report with a published "Style" gets it set again: its own style
    // when the sheet has it, else none.
    void Apply();

    void SaveToXMLItem(TqnvXMLItem *Item);
    void SaveToStream(QIODevice &Stream);
    void SaveToFile(const QString &FileName);
    // Clears, reads the sheet (errors are dropped), then Apply.
    void LoadFromXMLItem(TqnvXMLItem *Item, bool OldFormat = false);
    // Reads only a document whose root is "style"; another root leaves the sheet empty.
    void LoadFromStream(QIODevice &Stream);
    void LoadFromFile(const QString &FileName);

private:
    QString FName;
    TqnvGuard<TqnvComponent> FReport;
};

} // namespace tarmin::report
