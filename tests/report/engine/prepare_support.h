#pragma once
// What the preparation tests share: the dump of a store as lines.
#include "report/engine/pagedump.h"
#include "report/engine/previewpages.h"

#include <QStringList>
#include <QTextStream>

namespace tarmin::test {

inline QStringList DumpLines(report::TqnvPreviewPages &Pages)
{
    QString text;
    QTextStream out(&text);
    report::DumpPreparedPages(Pages, out);
    out.flush();
    return text.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

} // namespace tarmin::test
