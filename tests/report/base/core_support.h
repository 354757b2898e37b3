#pragma once
// Helpers of the report base tests: documents in memory and the built report tool.
#include "common/exception.h"
#include "report/base/xml.h"
#include "support/process.h"
#include "support/qtprint.h"
#include "support/saved.h"
#include "support/testenv.h"

#include <QBuffer>
#include <QString>

namespace tarmin::test {

inline QString tarminReport() { return builtProgram(QStringLiteral("tarmin-report")); }

// Loads bytes into a document; returns the error message, empty on success.
inline QString loadBytes(report::TqnvXMLDocument &doc, const QByteArray &bytes)
{
    QByteArray copy = bytes;
    QBuffer buf(&copy);
    buf.open(QIODevice::ReadOnly);
    try {
        doc.LoadFromStream(buf);
    } catch (const Exception &e) {
        return e.message();
    }
    return QString();
}

inline QByteArray saveBytes(report::TqnvXMLDocument &doc, bool autoIndent)
{
    doc.SetAutoIndent(autoIndent);
    return savedBytes(doc);
}

// "a(b,c[x="1"])": names with children in brackets and raw attribute texts in square brackets.
inline QString outline(const XmlItem *item)
{
    QString s = item->Name();
    if (!item->Text().isEmpty())
        s += QLatin1Char('[') + item->Text() + QLatin1Char(']');
    if (item->Count() > 0) {
        QStringList kids;
        for (int i = 0; i < item->Count(); ++i)
            kids << outline(item->Items(i));
        s += QLatin1Char('(') + kids.join(QLatin1Char(',')) + QLatin1Char(')');
    }
    return s;
}

} // namespace tarmin::test
