#pragma once
// The graphics binding module: fonts, pens, brushes, canvases, bitmaps, metafiles and
// pictures, drawn with QPainter, and the colour constants.
//
// Colours are the scripts' TColor values: 0x00BBGGRR for fixed colours, 0xFF000000 plus an
// index for the system colours (mapped to the application palette), clNone (0x1FFFFFFF) for
// no colour and clDefault (0x20000000) for the object's default.
#include "common/classinfo.h"
#include "common/heldmemory.h"
#include "script/vp_binding.h"
#include "script/vp_script.h"

#include <QColor>
#include <QFont>
#include <QImage>
#include <QPainter>
#include <QPicture>
#include <functional>
#include <memory>

namespace tarmin::script {

constexpr int32_t clNone = 0x1FFFFFFF;
constexpr int32_t clDefault = 0x20000000;
constexpr int32_t clBlack = 0x000000;
constexpr int32_t clWhite = 0xFFFFFF;
constexpr int32_t clWindowText = int32_t(0xFF000008);
constexpr int32_t clBtnFace = int32_t(0xFF00000F);
constexpr int32_t clWindow = int32_t(0xFF000005);

// The colour a TColor stands for; clDefault gives `fallback`, clNone a transparent colour.
QColor vpColorToQColor(int32_t color, const QColor &fallback = Qt::black);
// The colour table: name and value, in the order scripts get them.
struct TvpColorName {
    const char *name;
    int32_t value;
};
const std::vector<TvpColorName> &vpColorNames();

// Drawing objects call their change handler after every change, so that a control using
// them can show it.
class TvpGraphicsObject : public Persistent {
public:
    std::function<void()> FOnChange;

protected:
    void changed()
    {
        if (FOnChange)
            FOnChange();
    }
};

class TvpFont : public TvpGraphicsObject {
public:
    enum Style { fsBold = 1, fsItalic = 2, fsUnderline = 4, fsStrikeout = 8 };
    TVP_CLASS_INFO
    void assign(const Persistent *source) override;
    QFont font() const;
    // Takes name, size and style of a toolkit font.
    void setFont(const QFont &font);

    void setName(const QString &v) { FName = v; changed(); }
    void setSize(int v) { FSize = v; changed(); }
    void setColor(int32_t v) { FColor = v; changed(); }
    void setStyle(int v) { FStyle = v & 15; changed(); }
    void setPitch(int v) { FPitch = v; changed(); }
    // Height in pixels at 96 dots per inch; negative: character height without leading.
    int height() const { return -(FSize * 96 + 36) / 72; }
    void setHeight(int v) { FSize = (std::abs(v) * 72 + 48) / 96; changed(); }

    QString FName = QStringLiteral("Arial");
    int FSize = 8;
    int32_t FColor = clWindowText;
    int FStyle = 0;
    int FPitch = 0;
};

class TvpPen : public TvpGraphicsObject {
public:
    enum PenStyle { psSolid, psDash, psDot, psDashDot, psDashDotDot, psClear, psInsideFrame };
    TVP_CLASS_INFO
    void assign(const Persistent *source) override;
    QPen pen() const;

    int32_t FColor = clBlack;
    int FMode = 4; // pmCopy
    int FStyle = psSolid;
    int FWidth = 1;
};

class TvpBrush : public TvpGraphicsObject {
public:
    enum BrushStyle { bsSolid, bsClear, bsHorizontal, bsVertical, bsFDiagonal, bsBDiagonal, bsCross, bsDiagCross };
    TVP_CLASS_INFO
    void assign(const Persistent *source) override;
    QBrush brush() const;

    int32_t FColor = clWhite;
    int FStyle = bsSolid;
};

class TvpGraphic;

// A drawing surface with its own font, pen and brush. A canvas without a surface draws
// nothing; a canvas of a bitmap or form draws into its image.
class TvpCanvas : public Persistent {
public:
    TvpCanvas();
    ~TvpCanvas() override;
    TVP_CLASS_INFO

    // The image drawn into (nil when the surface is no image).
    virtual QImage *image() { return nullptr; }
    // Called after every drawing operation.
    virtual void drawn() {}

    void moveTo(int x, int y) { FPenPos = QPoint(x, y); }
    void lineTo(int x, int y);
    void rectangle(int x1, int y1, int x2, int y2);
    void ellipse(int x1, int y1, int x2, int y2);
    void roundRect(int x1, int y1, int x2, int y2, int x3, int y3);
    void textOut(int x, int y, const QString &text);
    int textWidth(const QString &text) const;
    int textHeight(const QString &text) const;
    void draw(int x, int y, TvpGraphic *graphic);
    void stretchDraw(const QRect &rect, TvpGraphic *graphic);
    void fillRect(const QRect &rect);
    int32_t pixel(int x, int y);
    void setPixel(int x, int y, int32_t color);

    TvpFont *FFont;
    TvpPen *FPen;
    TvpBrush *FBrush;
    QPoint FPenPos;

protected:
    // A painter on the surface, set up with pen and brush; nil when there is no surface.
    virtual QPainter *beginPaint();
    virtual void endPaint(QPainter *painter);
    void setup(QPainter &p, bool outline, bool fill) const;

private:
    template <class F>
    void paint(bool outline, bool fill, F f);
};

// A graphic: an image of its own kind that a canvas can draw.
class TvpGraphic : public Persistent {
public:
    TVP_CLASS_INFO
    virtual int width() const = 0;
    virtual int height() const = 0;
    virtual void setWidth(int w) = 0;
    virtual void setHeight(int h) = 0;
    virtual void loadFromFile(const QString &fileName) = 0;
    virtual void saveToFile(const QString &fileName) const = 0;
    virtual void drawOn(QPainter &painter, const QRect &rect) const = 0;
    bool empty() const { return width() == 0 || height() == 0; }
};

class TvpBitmap : public TvpGraphic {
public:
    TvpBitmap();
    ~TvpBitmap() override;
    TVP_CLASS_INFO
    void assign(const Persistent *source) override;
    // A bitmap of width or height 0 has no image, but keeps the other size.
    int width() const override { return FWidth; }
    int height() const override { return FHeight; }
    void setWidth(int w) override { resize(w, FHeight); }
    void setHeight(int h) override { resize(FWidth, h); }
    void loadFromFile(const QString &fileName) override;
    void saveToFile(const QString &fileName) const override;
    void drawOn(QPainter &painter, const QRect &rect) const override;
    TvpCanvas *canvas();

    QImage FImage;

private:
    void resize(int w, int h);
    // The image becomes `image`, its pixels counted in what scripts hold.
    void keep(QImage image);
    std::unique_ptr<TvpCanvas> FCanvas;
    HeldBytes FHeld;
    int FWidth = 0;
    int FHeight = 0;
};

// A recorded sequence of drawing commands, scaled to the rectangle it is drawn into.
class TvpMetafile : public TvpGraphic {
public:
    TVP_CLASS_INFO
    void assign(const Persistent *source) override;
    int width() const override { return FWidth; }
    int height() const override { return FHeight; }
    void setWidth(int w) override { FWidth = std::max(0, w); }
    void setHeight(int h) override { FHeight = std::max(0, h); }
    void loadFromFile(const QString &fileName) override;
    void saveToFile(const QString &fileName) const override;
    void drawOn(QPainter &painter, const QRect &rect) const override;

    QPicture FPicture;
    int FWidth = 0;
    int FHeight = 0;
};

// Draws into a metafile: the metafile receives the drawing when the canvas is freed.
class TvpMetafileCanvas : public TvpCanvas {
public:
    ~TvpMetafileCanvas() override;
    TVP_CLASS_INFO
    void create(TvpMetafile *metafile);

protected:
    QPainter *beginPaint() override;
    void endPaint(QPainter *) override {}

private:
    int32_t FMetafile = 0; // handle, so a metafile freed first is not touched
    QPicture FRecording;
    std::unique_ptr<QPainter> FPainter;
};

class TvpPicture : public Persistent {
public:
    TVP_CLASS_INFO
    void assign(const Persistent *source) override;
    // Metafiles by their extensions (.wmf, .emf, .pic), every other file as a bitmap.
    void loadFromFile(const QString &fileName);
    void saveToFile(const QString &fileName) const;
    TvpBitmap *bitmap();
    std::unique_ptr<TvpGraphic> FGraphic;
};

// The binding module (entry 4 of the module list).
namespace vp_igraphicsrtti {
class TFunctions : public TvpRTTIModule {
public:
    explicit TFunctions(TvpScript *script);
    static TvpRTTIModule *Make(TvpScript *script) { return new TFunctions(script); }
};
} // namespace vp_igraphicsrtti

} // namespace tarmin::script
