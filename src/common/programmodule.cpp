/*
 * Opens a shared library beside the running executable on first need and looks up symbols in it;
 * symbol() loads it by itself, and a failed load is tried again on the next call.
 */
#include "common/programmodule.h"

#include <QtGlobal>

#ifdef Q_OS_UNIX
#include <dlfcn.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace tarmin {
namespace {

constexpr qsizetype kMaxProgramPath = 4096;

QByteArray programFolder()
{
    QByteArray path(kMaxProgramPath, '\0');
    const ssize_t n = readlink("/proc/self/exe", path.data(), size_t(path.size()));
    // readlink cuts a long path silently and adds no terminator, so a result filling all 4096
    // bytes counts as failure.
    if (n <= 0 || n >= path.size())
        return QByteArray("./");
    path.truncate(n);
    return path.left(path.lastIndexOf('/') + 1);
}

QByteArray lastError()
{
    const char *why = dlerror();
    return QByteArray(why ? why : "unknown error");
}

} // namespace

ProgramModule::ProgramModule(const char *fileName, Symbols symbols) : path_(programFolder() + fileName), symbols_(symbols) {}

bool ProgramModule::load()
{
    if (handle_)
        return true;
    // The folder put before the name ends in a slash, which keeps dlopen from searching the
    // library path.
    handle_ = dlopen(path_.constData(), RTLD_LAZY | (symbols_ == Symbols::Shared ? RTLD_GLOBAL : RTLD_LOCAL));
    if (!handle_)
        error_ = lastError();
    return handle_ != nullptr;
}

void *ProgramModule::symbol(const char *name)
{
    if (!load())
        return nullptr;
    void *found = dlsym(handle_, name);
    if (!found)
        error_ = lastError();
    return found;
}

bool ProgramModule::fileExists() const
{
    struct stat info {};
    return stat(path_.constData(), &info) == 0;
}

} // namespace tarmin
