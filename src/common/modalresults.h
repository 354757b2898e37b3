#pragma once
// The results a modal window closes with, each valued by its place in the table. A dialog
// button keeps one in a template (by name or by number), the property editor shows it, and a
// script compares a window's result with it: all three read this one table, so that a result
// means the same number wherever it is named.
#include <initializer_list>
#include <string_view>

namespace tarmin {

inline constexpr std::initializer_list<const char *> kModalResultNames = {
    "mrNone", "mrOk", "mrCancel", "mrAbort", "mrRetry", "mrIgnore", "mrYes", "mrNo",
    "mrClose", "mrHelp", "mrTryAgain", "mrContinue", "mrAll", "mrNoToAll", "mrYesToAll"};
inline constexpr int kModalResultCount = int(kModalResultNames.size());

// The value of a result's name as the table spells it, or -1.
constexpr int modalResultValue(std::string_view Name)
{
    int value = 0;
    for (const char *name : kModalResultNames) {
        if (Name == name)
            return value;
        ++value;
    }
    return -1;
}

} // namespace tarmin
