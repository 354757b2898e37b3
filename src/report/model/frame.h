#pragma once
// The frame of views and bands: four side lines, each with its own colour, style and width,
// and an optional drop shadow. Lines meet flush at the corners whatever their widths.
#include "report/canvas/canvas.h"
#include "common/inplace.h"
#include "report/model/reflect.h"

#include <memory>

namespace tarmin::report {

enum TqnvFrameStyle { fsSolid, fsDash, fsDot, fsDashDot, fsDashDotDot, fsDouble, fsAltDot, fsSquare };
// Sides of a frame (bits).
enum TqnvFrameType { ftLeft = 1, ftRight = 2, ftTop = 4, ftBottom = 8 };

class TqnvFrame;

class TqnvFrameLine : public Persistent {
public:
    explicit TqnvFrameLine(TqnvFrame *Frame = nullptr) : FFrame(Frame) {}
    const ClassInfo &classInfo() const override;
    static const ClassInfo &staticClassInfo();
    void assign(const Persistent *Source) override;
    // ColorChanged (and the others): the frame's own value was just written, so the line
    // compares with its frame rather than with the other line.
    QString Diff(const TqnvFrameLine *Other, const QString &Prefix, bool ColorChanged, bool StyleChanged, bool WidthChanged) const;

    TqnvFrame *Frame() const { return FFrame; }
    int Color() const { return FColor; }
    void SetColor(int Value) { FColor = Value; }
    int Style() const { return FStyle; }
    void SetStyle(int Value) { FStyle = Value; }
    double Width() const { return FWidth; }
    void SetWidth(double Value) { FWidth = Value; }

private:
    TqnvFrame *FFrame;
    int FColor = 0;
    int FStyle = fsSolid;
    double FWidth = 1;
};

class TqnvFrame : public Persistent {
public:
    TqnvFrame();
    const ClassInfo &classInfo() const override;
    static const ClassInfo &staticClassInfo();
    void assign(const Persistent *Source) override;
    // (X, Y)-(X1, Y1) is the object's pixel rectangle without its shadow.
    void Draw(Canvas &Canvas, int X, int Y, int X1, int Y1, double ScaleX, double ScaleY) const;
    QString Diff(const TqnvFrame *Other) const;

    TqnvFrameLine *LeftLine() const { return FLeftLine.get(); }
    TqnvFrameLine *TopLine() const { return FTopLine.get(); }
    TqnvFrameLine *RightLine() const { return FRightLine.get(); }
    TqnvFrameLine *BottomLine() const { return FBottomLine.get(); }
    int Color() const { return FColor; }
    void SetColor(int Value);
    bool DropShadow() const { return FDropShadow; }
    void SetDropShadow(bool Value) { FDropShadow = Value; }
    double ShadowWidth() const { return FShadowWidth; }
    void SetShadowWidth(double Value) { FShadowWidth = Value; }
    int ShadowColor() const { return FShadowColor; }
    void SetShadowColor(int Value) { FShadowColor = Value; }
    int Style() const { return FStyle; }
    void SetStyle(int Value);
    int Typ() const { return FTyp; }
    void SetTyp(int Value) { FTyp = Value; }
    double Width() const { return FWidth; }
    void SetWidth(double Value);

private:
    void drawSide(Canvas &Canvas, int Side, int X, int Y, int X1, int Y1, double ScaleX) const;
    // All four sides solid, of one colour and width.
    bool closedAlike() const;
    void drawClosed(Canvas &Canvas, int X, int Y, int X1, int Y1, double ScaleX) const;
    InPlace<TqnvFrameLine> FLeftLine, FTopLine, FRightLine, FBottomLine;
    int FColor = 0;
    bool FDropShadow = false;
    double FShadowWidth = 4;
    int FShadowColor = 0;
    int FStyle = fsSolid;
    int FTyp = 0;
    double FWidth = 1;
};

// A line W pixels wide (0 counts as 1) as parallel one-pixel lines with the canvas pen,
// offset across the line: from -(W div 2) to (W div 2) - 1 for an even W, to W div 2 for an
// odd one.
void DrawThickLine(Canvas &Canvas, int X, int Y, int X1, int Y1, int W);

} // namespace tarmin::report
