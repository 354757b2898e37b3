/*
 * Gives tests a text trace of what an SVG tree asks its canvas to do. The canvas class passes
 * canvas creation to a recording class and hands out paths that share that class's log, so canvas
 * calls and path construction land in one list in call order. Paths pass each construction call on
 * to a real path after logging it, so bounds and painter paths stay usable. Loading a document
 * already builds geometry and writes lines; painting through the document helper clears them first
 * and returns only its own.
 */
#pragma once
#include "report/pictures/svg/svgelements.h"
#include "report/pictures/svg/svgrecordingcanvas.h"

#include <QStringList>

#include <memory>

namespace tarmin::report::testing {

// A path that also writes its construction calls into the recording log, so that tests see
// the geometry elements ask for.
class LoggingPath final : public TSVGCanvasPath {
public:
    explicit LoggingPath(std::shared_ptr<QStringList> log) : log_(std::move(log)) {}
    // The geometry and matrix are copied as fields, not replayed through the Add calls, so cloning
    // writes no lines; later calls on the copy go to the same shared log.
    std::unique_ptr<TSVGCanvasPath> Clone() const override
    {
        auto copy = std::make_unique<LoggingPath>(log_);
        copy->path_ = path_;
        copy->FMatrix = FMatrix;
        return copy;
    }
    void Transform(const TSVGTransform &m) override { path_.Transform(m); }
    TSingleBounds Bounds() const override { return path_.Bounds(); }
    void AddArc(double x, double y, double w, double h, double s, double sw) override
    {
        add(QStringLiteral("AddArc"), {x, y, w, h, s, sw});
        path_.AddArc(x, y, w, h, s, sw);
    }
    void AddBezier(double x1, double y1, double x2, double y2, double x3, double y3, double x4, double y4) override
    {
        add(QStringLiteral("AddBezier"), {x1, y1, x2, y2, x3, y3, x4, y4});
        path_.AddBezier(x1, y1, x2, y2, x3, y3, x4, y4);
    }
    void AddCircle(double cx, double cy, double r) override
    {
        add(QStringLiteral("AddCircle"), {cx, cy, r});
        path_.AddCircle(cx, cy, r);
    }
    void AddEllipse(double cx, double cy, double rx, double ry) override
    {
        add(QStringLiteral("AddEllipse"), {cx, cy, rx, ry});
        path_.AddEllipse(cx, cy, rx, ry);
    }
    void AddLine(double x1, double y1, double x2, double y2) override
    {
        add(QStringLiteral("AddLine"), {x1, y1, x2, y2});
        path_.AddLine(x1, y1, x2, y2);
    }
    void AddPath(const TSVGCanvasPath &path, bool connect) override
    {
        add(QStringLiteral("AddPath"), {});
        path_.AddPath(path, connect);
    }
    void AddRectangle(double x, double y, double w, double h, double rx, double ry) override
    {
        add(QStringLiteral("AddRectangle"), {x, y, w, h, rx, ry});
        path_.AddRectangle(x, y, w, h, rx, ry);
    }
    void CloseFigure() override
    {
        add(QStringLiteral("CloseFigure"), {});
        path_.CloseFigure();
    }
    void StartFigure() override
    {
        add(QStringLiteral("StartFigure"), {});
        path_.StartFigure();
    }
    QString Log() const override { return path_.Log(); }
    QPainterPath PainterPath() const override { return path_.PainterPath(); }
    using TSVGCanvasPath::AddBezier;
    using TSVGCanvasPath::AddLine;

private:
    // One line per call: "path.", the name, then the values with up to ten significant digits,
    // parted by single spaces, as in "path.AddLine 0 0 10 0". Tests split lines at the spaces and
    // compare them literally, so the format is a contract.
    void add(const QString &name, std::initializer_list<double> values)
    {
        QString line = QStringLiteral("path.") + name;
        for (double v : values)
            line += QLatin1Char(' ') + QString::number(v, 'g', 10);
        log_->append(line);
    }
    std::shared_ptr<QStringList> log_;
    TSVGGDIGraphicsPath path_;
};

class LoggingCanvasClass final : public TSVGCanvasClass {
public:
    std::unique_ptr<TSVGCanvas> CreateCanvas(QPainter *painter) const override { return recording_.CreateCanvas(painter); }
    std::unique_ptr<TSVGCanvasPath> CreatePath() const override { return std::make_unique<LoggingPath>(recording_.Log()); }
    QStringList Lines() const { return recording_.Lines(); }
    QStringList LinesOf(const QString &op) const { return recording_.LinesOf(op); }
    void ClearLog() const { recording_.ClearLog(); }

private:
    TSVGRecordingCanvasClass recording_;
};

// A document on a logging canvas, loaded from text.
struct LoggedDocument {
    // Members are initialised in declaration order and the root is built from the canvas, so the
    // canvas must stay declared first.
    std::shared_ptr<LoggingCanvasClass> canvas = std::make_shared<LoggingCanvasClass>();
    std::unique_ptr<TSVGRootObj> root = std::make_unique<TSVGRootObj>(canvas);

    explicit LoggedDocument(const QString &svg) { root->LoadFromText(svg); }
    QStringList Paint()
    {
        // Without this, the path lines written while loading would be counted as painting.
        canvas->ClearLog();
        root->PaintTo(nullptr);
        return canvas->Lines();
    }
};

} // namespace tarmin::report::testing
