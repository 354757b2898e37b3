#pragma once
// What the script fuzz targets share: how an input names its language and carries its source,
// and the units a script may use (made up here, never read from the file system).
#include "script/vp_grammar.h"

#include <QString>
#include <QtGlobal>
#include <cstddef>
#include <cstdint>

namespace tarmin::script::fuzz {

// The first byte picks the language; TARMIN_FUZZ_LANGUAGE (0 to 3) keeps every input in one
// language instead, for a run per language. Call with at least one byte.
inline QString languageOf(const uint8_t *data)
{
    static const char *const languages[] = {"PascalScript", "C++Script", "JScript", "BasicScript"};
    static const int pinned = [] {
        bool ok = false;
        const int n = qEnvironmentVariableIntValue("TARMIN_FUZZ_LANGUAGE", &ok);
        return ok ? n & 3 : -1;
    }();
    return QString::fromLatin1(languages[pinned >= 0 ? pinned : data[0] % 4]);
}

// The rest of the input, as UTF-8.
inline QString sourceOf(const uint8_t *data, size_t size)
{
    return QString::fromUtf8(reinterpret_cast<const char *>(data) + 1, qsizetype(size - 1));
}

// A used unit: a short name is a small unit that every language reads; a longer one is empty.
inline void unitText(const QString &name, QString &text)
{
    if (name.size() < 3)
        text = QStringLiteral("begin x := 1; end.\r\nx = 1\r\n");
}

} // namespace tarmin::script::fuzz
