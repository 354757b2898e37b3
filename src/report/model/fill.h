#pragma once
// Background fills of views and bands: a brush (solid colour and hatch), a gradient, and a
// glass look. Each draws itself into a pixel rectangle (right and bottom excluded), writes
// its differences from another fill as compact attributes, and copies another fill of its
// own class only.
#include "report/canvas/canvas.h"
#include "report/model/reflect.h"
#include "report/model/styles.h"

#include <memory>

namespace tarmin::report {

// In the order of the canvas's brush styles.
enum TqnvBrushStyle { bsSolid, bsClear, bsHorizontal, bsVertical, bsFDiagonal, bsBDiagonal, bsCross, bsDiagCross };
enum TqnvGradientStyle { gsHorizontal, gsVertical, gsElliptic, gsRectangle, gsVertCenter, gsHorizCenter };
enum TqnvFillOrientation { foVertical, foHorizontal, foVerticalMirror, foHorizontalMirror };

// A new fill of a kind (an unknown kind gives a brush fill).
std::unique_ptr<TqnvCustomFill> MakeFill(int Kind);

class TqnvBrushFill : public TqnvCustomFill {
public:
    const ClassInfo &classInfo() const override;
    static const ClassInfo &staticClassInfo();
    void assign(const Persistent *Source) override;
    TqnvFillType FillType() const override { return ftBrush; }
    int GetColor() const override { return FBackColor; }
    void SetColor(int Value) override { FBackColor = Value; }
    void Draw(Canvas &Canvas, int X, int Y, int X1, int Y1, double ScaleX, double ScaleY) const override;
    QString Diff(const TqnvCustomFill *Other, const QString &Prefix) const override;

    int BackColor() const { return FBackColor; }
    void SetBackColor(int Value) { FBackColor = Value; }
    int ForeColor() const { return FForeColor; }
    void SetForeColor(int Value) { FForeColor = Value; }
    int Style() const { return FStyle; }
    void SetStyle(int Value) { FStyle = Value; }

private:
    Color FBackColor = clNone;
    Color FForeColor = clBlack;
    int FStyle = bsSolid;
};

class TqnvGradientFill : public TqnvCustomFill {
public:
    const ClassInfo &classInfo() const override;
    static const ClassInfo &staticClassInfo();
    void assign(const Persistent *Source) override;
    TqnvFillType FillType() const override { return ftGradient; }
    void Draw(Canvas &Canvas, int X, int Y, int X1, int Y1, double ScaleX, double ScaleY) const override;
    QString Diff(const TqnvCustomFill *Other, const QString &Prefix) const override;
    // The colour the gradient shows as one colour: its middle.
    int GetColor() const override;

    int StartColor() const { return FStartColor; }
    void SetStartColor(int Value) { FStartColor = Value; }
    int EndColor() const { return FEndColor; }
    void SetEndColor(int Value) { FEndColor = Value; }
    int GradientStyle() const { return FGradientStyle; }
    void SetGradientStyle(int Value) { FGradientStyle = Value; }

private:
    Color FStartColor = clWhite;
    Color FEndColor = clBlack;
    int FGradientStyle = gsHorizontal;
};

class TqnvGlassFill : public TqnvCustomFill {
public:
    const ClassInfo &classInfo() const override;
    static const ClassInfo &staticClassInfo();
    void assign(const Persistent *Source) override;
    TqnvFillType FillType() const override { return ftGlass; }
    int GetColor() const override { return FColor; }
    void Draw(Canvas &Canvas, int X, int Y, int X1, int Y1, double ScaleX, double ScaleY) const override;
    QString Diff(const TqnvCustomFill *Other, const QString &Prefix) const override;
    // Each channel moved towards white by Blend.
    int BlendColor() const;
    // The blend colour a little darker, each channel on its own.
    int HatchColor() const;

    int Color() const { return FColor; }
    void SetGlassColor(int Value) { FColor = Value; }
    double Blend() const { return FBlend; }
    void SetBlend(double Value) { FBlend = Value; }
    bool Hatch() const { return FHatch; }
    void SetHatch(bool Value) { FHatch = Value; }
    int Orientation() const { return FOrient; }
    void SetOrientation(int Value) { FOrient = Value; }

    // Grey: the value a new glass fill starts with and the one templates leave out.
    static constexpr int kDefaultColor = 0x808080;

private:
    int FColor = kDefaultColor;
    double FBlend = 0.5;
    bool FHatch = false;
    int FOrient = foHorizontal;
};

} // namespace tarmin::report
