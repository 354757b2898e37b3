#pragma once
// Running oracle programs through `vpscript run`; Free Pascal's side is support/freepascal.h.
#include "support/files.h"
#include "support/freepascal.h"
#include "support/process.h"
#include "support/testenv.h"

#include <QString>
#include <QStringList>

namespace tarmin::test {

// What `vpscript run` prints for a file; an empty language lets the file's extension decide.
inline QString runVpscript(const QString &lang, const QString &file, QString *err = nullptr)
{
    QStringList args{QStringLiteral("run")};
    if (!lang.isEmpty())
        args << QStringLiteral("--lang") << lang;
    args << file;
    const ProcessResult r = runBuilt(QStringLiteral("vpscript"), args);
    if (err)
        *err = r.errText();
    return r.outText();
}

} // namespace tarmin::test
