#pragma once
// Recognising GIF data by its first bytes.
#include <QIODevice>

namespace tarmin::report {

// True when at least 6 bytes remain and they read "GIF87a" or "GIF89a" (letters in either
// case). The stream's position is left where it was.
bool gifIsSupportedFormat(QIODevice &stream);

} // namespace tarmin::report
