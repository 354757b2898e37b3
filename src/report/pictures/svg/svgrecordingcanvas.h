#pragma once
#include "report/pictures/svg/svgcanvas.h"

#include <QStringList>

#include <memory>

// A canvas that draws nothing and keeps every call as a line of text, for tests and tools that
// check what an SVG picture asks to draw.
namespace tarmin::report {

// One line per call: the operation's name, then its arguments separated by blanks (numbers by
// the shared float formatter, paths by their Log, colours as R G B alpha).
class TSVGRecordingCanvasClass final : public TSVGCanvasClass {
public:
    std::unique_ptr<TSVGCanvas> CreateCanvas(QPainter *painter) const override;
    // Every canvas of this class appends to the same log, pattern tiles included.
    std::shared_ptr<QStringList> Log() const { return log_; }
    QStringList Lines() const { return *log_; }
    // The lines that start with the operation's name.
    QStringList LinesOf(const QString &operation) const;
    void ClearLog() const { log_->clear(); }

private:
    std::shared_ptr<QStringList> log_ = std::make_shared<QStringList>();
};

QString SVGColorText(const TSVGColor &color);
QString SVGTransformText(const TSVGTransform &t);

} // namespace tarmin::report
