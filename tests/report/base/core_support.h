#pragma once
// Helpers of the report core tests: documents in memory and independent programs as oracles.
#include "common/exception.h"
#include "report/base/xml.h"
#include "support/process.h"
#include "support/qtprint.h"
#include "support/testenv.h"

#include <QBuffer>
#include <QString>

namespace tarmin::test {

struct ProgramRun {
    int exitCode = -1;
    QByteArray out;
    QByteArray err;
};

// Runs an installed program (xmllint, python3, gzip, iconv, ...) with the given input.
inline ProgramRun runProgram(const QString &program, const QStringList &args, const QByteArray &input = QByteArray())
{
    ProcessOptions options;
    options.timeoutMs = 120000;
    const ProcessResult p = runProcess(program, args, options, input);
    ProgramRun r;
    r.exitCode = p.code;
    r.out = p.out;
    r.err = p.err;
    return r;
}

inline QString tarminReport() { return binDir() + QStringLiteral("/tarmin-report"); }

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
    QByteArray out;
    QBuffer buf(&out);
    buf.open(QIODevice::WriteOnly);
    doc.SetAutoIndent(autoIndent);
    doc.SaveToStream(buf);
    return out;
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
