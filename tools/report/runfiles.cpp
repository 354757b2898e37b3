#include "runfiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <sys/stat.h>

namespace {

// Symbolic links followed to find where a file is to be made; a chain longer than the system
// follows leads nowhere a save could write.
constexpr int kMostLinks = 40;

bool isStandardOutput(const QString &Name) { return Name == QLatin1String("-"); }

// Where a file that is not there yet would be made: a save writes through a symbolic link that
// points nowhere yet, and one folder has many names.
QString pathToBeMade(const QString &Name)
{
    QFileInfo info(Name);
    for (int hops = 0; info.isSymLink() && hops < kMostLinks; ++hops)
        info = QFileInfo(info.symLinkTarget());
    const QString folder = info.absoluteDir().canonicalPath();
    return folder.isEmpty() ? QDir::cleanPath(info.absoluteFilePath()) : QDir(folder).filePath(info.fileName());
}

} // namespace

bool SameRunFile(const QString &A, const QString &B)
{
    struct stat a {};
    struct stat b {};
    const bool aThere = ::stat(QFile::encodeName(A).constData(), &a) == 0;
    const bool bThere = ::stat(QFile::encodeName(B).constData(), &b) == 0;
    if (aThere != bThere)
        return false;
    if (aThere)
        return S_ISREG(a.st_mode) && S_ISREG(b.st_mode) && a.st_dev == b.st_dev && a.st_ino == b.st_ino;
    return pathToBeMade(A) == pathToBeMade(B);
}

QString OutputsOverInputs(const QList<RunFile> &Inputs, const QList<RunFile> &Outputs)
{
    const auto written = [](const RunFile &File) { return !File.name.isEmpty() && !isStandardOutput(File.name); };
    for (qsizetype i = 0; i < Outputs.size(); ++i) {
        const RunFile &out = Outputs[i];
        if (!written(out))
            continue;
        for (const RunFile &in : Inputs)
            if (!in.name.isEmpty() && SameRunFile(out.name, in.name))
                return QStringLiteral("%1 %2 would replace %3 %4, which the run reads: name another file for %1")
                    .arg(out.role, out.name, in.role, in.name);
        for (qsizetype j = 0; j < i; ++j)
            if (written(Outputs[j]) && SameRunFile(out.name, Outputs[j].name))
                return QStringLiteral("%1 %2 and %3 %4 name one file, which would hold only the output written last: give each "
                                      "output a file of its own")
                    .arg(Outputs[j].role, Outputs[j].name, out.role, out.name);
    }
    return QString();
}
