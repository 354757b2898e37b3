#pragma once
// The texts a print server gives for a queue's option values ("media-source.top" = "Upper
// Tray"), read from the strings file it makes from the queue's driver description: lines of
// "key" = "value"; with C escapes in the quoted parts and comments between them.
#include <QByteArray>
#include <QString>
#include <map>

namespace tarmin::report {

// The files the server makes hold a few hundred entries; more is no file of that kind.
inline constexpr qsizetype kMaxQueueStringsBytes = 4 * 1024 * 1024;

// Every entry up to the first one that is not of that form; nothing for a text longer than
// kMaxQueueStringsBytes. A key given twice keeps its last text.
std::map<QByteArray, QString> ReadQueueStrings(const QByteArray &Text);

} // namespace tarmin::report
