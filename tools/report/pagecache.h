#pragma once
// The program's settings of the prepared pages' file cache, as the commands take them: a
// template's own are dropped when it loads, so the program (here the command line) sets whether
// pages move to a file past a memory limit, the limit, and the folder of that file (prepare
// lets a template turn the cache on).
#include <QString>
#include <QStringList>
#include <QTextStream>

namespace tarmin::report {
class TqnvEngineOptions;
}

#define PAGE_CACHE_OPTIONS_HELP "[--file-cache] [--max-mem MB] [--temp-dir DIR]"

struct PageCacheSettings {
    bool useFileCache = false;
    // Megabytes of page text kept in memory before pages move to the file. 0 moves every page
    // but the first two as soon as the next one begins, which tries the file on small reports.
    static constexpr int kDefaultMaxMem = -1;
    int maxMemSize = kDefaultMaxMem;
    QString tempDir;
};

// Takes the option at args[i] (and its value, moving i past it): true when it was one of them.
// Problem says what is wrong when its value is missing or wrong.
bool takePageCacheOption(const QStringList &args, int &i, PageCacheSettings &settings, QString &problem);
// False, with the reason on err, when the settings cannot be used (a folder that is not there).
bool checkPageCacheSettings(const PageCacheSettings &settings, QTextStream &err);
void applyPageCacheSettings(const PageCacheSettings &settings, tarmin::report::TqnvEngineOptions &options);
