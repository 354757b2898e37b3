#pragma once
// Helpers of the view tests: a report that answers expressions from a table, images to draw
// on and the pixels drawn.
#include "report/canvas/paintercanvas.h"
#include "report/model/coreinit.h"
#include "report/model/serializer.h"
#include "report/model/variables.h"
#include "report/model/memoview.h"
#include "report/model/reportcontext.h"
#include "report/model/viewsinit.h"

#include <QBuffer>
#include <QFile>
#include <QImage>
#include "support/saved.h"
#include "support/testenv.h"
#include <functional>
#include <ostream>
#include <map>

// Readable failures for texts.
inline void PrintTo(const QString &s, std::ostream *os) { *os << '"' << s.toStdString() << '"'; }
inline void PrintTo(const QByteArray &s, std::ostream *os) { *os << s.toStdString(); }

namespace tarmin::test {

using namespace tarmin::report;

inline void initViews()
{
    InitReportCore();
    InitReportViews();
}

// A report stand-in: expressions come from a function, Self is remembered.
class TFakeReport : public TqnvComponent, public IqnvReportContext {
public:
    bool IsReport() const override { return true; }
    TqnvComponent *Report() const override { return const_cast<TFakeReport *>(this); }
    QVariant Calc(const QString &Expression) override
    {
        calls << Expression;
        return eval ? eval(Expression) : QVariant(Expression);
    }
    void SetCurrentObject(TqnvComponent *Object) override { self = Object; }
    QString ScriptLanguage() const override { return language; }
    TqnvVariables *ReportVariables() override { return &variables; }
    bool LoadDataLink(const QString &Link, IqnvDataLinkObject *) override
    {
        loadedLinks << Link;
        return true;
    }
    void AddError(const QString &Line) override { errors << Line; }

    std::function<QVariant(const QString &)> eval;
    QStringList calls;
    QStringList loadedLinks;
    QStringList errors;
    TqnvComponent *self = nullptr;
    QString language = QStringLiteral("PascalScript");
    TqnvVariables variables;
};

// A fixture template under tests/data, loaded; its bytes in `text`.
inline std::unique_ptr<TqnvComponent> loadFixtureTemplate(const QString &relative, QByteArray &text, QStringList &errors)
{
    QFile f(dataPath(relative));
    if (!f.open(QIODevice::ReadOnly))
        return nullptr;
    text = f.readAll();
    QBuffer in;
    in.setData(text);
    in.open(QIODevice::ReadOnly);
    return LoadTemplate(in, errors);
}

inline QImage whiteImage(int w, int h)
{
    QImage img(w, h, QImage::Format_RGB32);
    img.fill(Qt::white);
    return img;
}

// Draws one object onto a white image.
inline QImage drawObject(TqnvReportComponent &c, int w, int h, double scale = 1, double ox = 0, double oy = 0)
{
    QImage img = whiteImage(w, h);
    PainterCanvas canvas(&img);
    c.Draw(canvas, scale, scale, ox, oy);
    return img;
}

// Platform colour (0x00BBGGRR) to the image's pixel value.
inline QRgb px(Color c) { return qRgb(c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF); }

// The smallest rectangle holding every pixel that is not white.
inline QRect inkBounds(const QImage &img)
{
    QRect r;
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x)
            if (img.pixel(x, y) != qRgb(255, 255, 255))
                r |= QRect(x, y, 1, 1);
    return r;
}

inline QRect colourBounds(const QImage &img, QRgb value)
{
    QRect r;
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x)
            if (img.pixel(x, y) == value)
                r |= QRect(x, y, 1, 1);
    return r;
}

inline int countPixels(const QImage &img, QRgb value, const QRect &area = QRect())
{
    const QRect a = area.isNull() ? img.rect() : area;
    int n = 0;
    for (int y = a.top(); y <= a.bottom(); ++y)
        for (int x = a.left(); x <= a.right(); ++x)
            if (img.pixel(x, y) == value)
                ++n;
    return n;
}

} // namespace tarmin::test
