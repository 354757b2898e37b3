/*
 * Records what SVG elements ask of a canvas, so that tests can compare the calls as lines of text.
 * LoggingCanvasClass is the factory given to a document: its canvases come from a recording canvas
 * class, and its paths write to the log of that same class, so the calls land in one list in the
 * order they were made. Each path also forwards its calls to a real path, which answers for bounds
 * and painter paths. LoggedDocument loads the text when constructed, and each Paint then starts
 * from an empty log.
 */
#pragma once
#include "report/graphics/svg/svgelements.h"
#include "report/graphics/svg/svgrecordingcanvas.h"

#include <QStringList>

#include <memory>

namespace tarmin::report::testing {

// A path that also writes its construction calls into the recording log, so that tests see
// the geometry elements ask for.
class LoggingPath final : public TSVGCanvasPath {
public:
    // The log is shared, not owned alone, so a path can outlive the canvas class that made it and
    // still write.
    explicit LoggingPath(std::shared_ptr<QStringList> log) : m_log(std::move(log)) {}
    // The clone gets its own copy of the geometry but the same log, so later calls on either path
    // appear in one list. Cloning itself adds no line.
    std::unique_ptr<TSVGCanvasPath> Clone() const override
    {
        auto copy = std::make_unique<LoggingPath>(m_log);
        copy->m_path = m_path;
        copy->FMatrix = FMatrix;
        return copy;
    }
    // Forwarded without a log line, since only construction calls are recorded.
    void Transform(const TSVGTransform &m) override { m_path.Transform(m); }
    TSingleBounds Bounds() const override { return m_path.Bounds(); }
    void AddArc(double x, double y, double w, double h, double s, double sw) override
    {
        add(QStringLiteral("AddArc"), {x, y, w, h, s, sw});
        m_path.AddArc(x, y, w, h, s, sw);
    }
    void AddBezier(double x1, double y1, double x2, double y2, double x3, double y3, double x4, double y4) override
    {
        add(QStringLiteral("AddBezier"), {x1, y1, x2, y2, x3, y3, x4, y4});
        m_path.AddBezier(x1, y1, x2, y2, x3, y3, x4, y4);
    }
    void AddCircle(double cx, double cy, double r) override
    {
        add(QStringLiteral("AddCircle"), {cx, cy, r});
        m_path.AddCircle(cx, cy, r);
    }
    void AddEllipse(double cx, double cy, double rx, double ry) override
    {
        add(QStringLiteral("AddEllipse"), {cx, cy, rx, ry});
        m_path.AddEllipse(cx, cy, rx, ry);
    }
    void AddLine(double x1, double y1, double x2, double y2) override
    {
        add(QStringLiteral("AddLine"), {x1, y1, x2, y2});
        m_path.AddLine(x1, y1, x2, y2);
    }
    void AddPath(const TSVGCanvasPath &path, bool connect) override
    {
        // Only the call is noted; neither the connect flag nor the added path shows in the line.
        add(QStringLiteral("AddPath"), {});
        m_path.AddPath(path, connect);
    }
    void AddRectangle(double x, double y, double w, double h, double rx, double ry) override
    {
        add(QStringLiteral("AddRectangle"), {x, y, w, h, rx, ry});
        m_path.AddRectangle(x, y, w, h, rx, ry);
    }
    void CloseFigure() override
    {
        add(QStringLiteral("CloseFigure"), {});
        m_path.CloseFigure();
    }
    void StartFigure() override
    {
        add(QStringLiteral("StartFigure"), {});
        m_path.StartFigure();
    }
    // This is the inner path's own description, not the shared list that the Add methods append
    // to.
    QString Log() const override { return m_path.Log(); }
    QPainterPath PainterPath() const override { return m_path.PainterPath(); }
    using TSVGCanvasPath::AddBezier;
    using TSVGCanvasPath::AddLine;

private:
    // Makes lines such as "path.AddLine 0 0 10 5.5". Ten significant digits keep rounding noise
    // out of comparisons: 0.1 + 0.2 is written as 0.3.
    void add(const QString &name, std::initializer_list<double> values)
    {
        QString line = QStringLiteral("path.") + name;
        for (double v : values)
            line += QLatin1Char(' ') + QString::number(v, 'g', 10);
        m_log->append(line);
    }
    std::shared_ptr<QStringList> m_log;
    TSVGGDIGraphicsPath m_path;
};

class LoggingCanvasClass final : public TSVGCanvasClass {
public:
    std::unique_ptr<TSVGCanvas> CreateCanvas(QPainter *painter) const override { return m_recording.CreateCanvas(painter); }
    std::unique_ptr<TSVGCanvasPath> CreatePath() const override { return std::make_unique<LoggingPath>(m_recording.Log()); }
    QStringList Lines() const { return m_recording.Lines(); }
    QStringList LinesOf(const QString &op) const { return m_recording.LinesOf(op); }
    void ClearLog() const { m_recording.ClearLog(); }

private:
    TSVGRecordingCanvasClass m_recording;
};

// A document on a logging canvas, loaded from text.
struct LoggedDocument {
    // Must stay declared before root, whose initializer reads it; members are initialized in the
    // order of declaration.
    std::shared_ptr<LoggingCanvasClass> canvas = std::make_shared<LoggingCanvasClass>();
    std::unique_ptr<TSVGRootObj> root = std::make_unique<TSVGRootObj>(canvas);

    explicit LoggedDocument(const QString &svg) { root->LoadFromText(svg); }
    QStringList Paint()
    {
        canvas->ClearLog();
        // No painter is passed, as the result is read from the log and not from a picture.
        root->PaintTo(nullptr);
        return canvas->Lines();
    }
};

} // namespace tarmin::report::testing
