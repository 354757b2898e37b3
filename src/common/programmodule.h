#pragma once
#include <QByteArray>

namespace tarmin {

// A module of the program's own that it opens only when a command needs what the module holds
// (the window system's libraries come in with it). Only the program's own folder is searched,
// neither the current folder nor the library path: the build tree and an installed tree each
// find the module that lies beside their program. The module takes the program's code from the
// program itself, which exports it.
class ProgramModule {
public:
    // What the module defines is its own, or, with Shared, offered to the modules opened after
    // it, which take the program's code from it as from the program.
    enum class Symbols { Own, Shared };
    explicit ProgramModule(const char *fileName, Symbols symbols = Symbols::Own);
    ProgramModule(const ProgramModule &) = delete;
    ProgramModule &operator=(const ProgramModule &) = delete;

    const QByteArray &path() const { return path_; }
    bool isLoaded() const { return handle_ != nullptr; }
    // Opens the module the first time; false, with the reason in error(), when it cannot be
    // opened. Its variables are bound at once, each function when it is first called: the
    // module and the libraries it brings call thousands that a command never reaches, and the
    // module is built with the program, so none of them is missing.
    bool load();
    // A symbol of the opened module; null, with the reason in error(), when it has none.
    void *symbol(const char *name);
    // Whether a file lies where the module is looked for: a missing module and one that
    // cannot be opened are told apart in messages.
    bool fileExists() const;
    const QByteArray &error() const { return error_; }

private:
    QByteArray path_;
    Symbols symbols_;
    void *handle_ = nullptr;
    QByteArray error_;
};

} // namespace tarmin
