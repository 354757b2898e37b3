/*
 * Reads the page cache options one argument at a time into a PageCacheSettings, checks the folder,
 * then copies the settings into the engine's options. The copy tests nothing itself, so it belongs
 * after a check that returned true.
 */
#include "pagecache.h"

#include "usage.h"

#include "report/model/options.h"

#include <QDir>
#include <QFileInfo>

using tarmin::report::TqnvEngineOptions;

// A missing or wrong value still returns true, so the caller must look at problem too; it is left
// untouched on success.
bool takePageCacheOption(const QStringList &args, int &i, PageCacheSettings &settings, QString &problem)
{
    const QString &a = args[i];
    const bool isOption = a == QLatin1String("--file-cache") || a == QLatin1String("--max-mem") || a == QLatin1String("--temp-dir");
    if (!isOption)
        return false;
    if (a == QLatin1String("--file-cache")) {
        settings.useFileCache = true;
        return true;
    }
    if (i + 1 >= args.size()) {
        problem = QStringLiteral("%1 needs a value").arg(a);
        return true;
    }
    // With "--max-mem" "64" and i at 0, i ends at 1, on the value; a still refers to the option,
    // for the messages.
    const QString value = args[++i];
    if (a == QLatin1String("--max-mem")) {
        bool ok = false;
        settings.maxMemSize = value.toInt(&ok);
        // toInt gives 0 for text such as "abc", so only ok tells it from a real 0. Refusing
        // negatives keeps a typed -1 from passing as kDefaultMaxMem.
        if (!ok || settings.maxMemSize < 0 || settings.maxMemSize > TqnvEngineOptions::kMaxMemSizeLimit)
            problem = badValue(a, QStringLiteral("a number of megabytes from 0 to %1").arg(TqnvEngineOptions::kMaxMemSizeLimit), value);
    } else {
        settings.tempDir = value;
        if (value.isEmpty())
            problem = QStringLiteral("--temp-dir needs a folder");
    }
    return true;
}

bool checkPageCacheSettings(const PageCacheSettings &settings, QTextStream &err)
{
    // The engine falls back to the system's folder for one that is missing; a user who named
    // one must hear that it is not there rather than find the files elsewhere.
    if (!settings.tempDir.isEmpty() && !QFileInfo(settings.tempDir).isDir()) {
        err << "no folder " << settings.tempDir << " for the temporary files\n";
        return false;
    }
    return true;
}

void applyPageCacheSettings(const PageCacheSettings &settings, tarmin::report::TqnvEngineOptions &options)
{
    options.UseFileCache = settings.useFileCache;
    if (settings.maxMemSize != PageCacheSettings::kDefaultMaxMem)
        options.MaxMemSize = settings.maxMemSize;
    // An empty name stays empty, because QDir would take it for the current folder.
    options.TempDir = settings.tempDir.isEmpty() ? QString() : QDir(settings.tempDir).absolutePath();
}
