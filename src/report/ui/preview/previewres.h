#pragma once
// The texts and button pictures of the preview's windows, from the string table and the
// preview-button strip.
#include <QIcon>
#include <QString>

namespace tarmin::report {

// The pictures of collapsing and expanding every node or group.
constexpr int kImageCollapse = 13;
constexpr int kImageExpand = 14;

// The text of a key of the string table.
QString PreviewText(const char *Key);
// A picture of the preview-button strip; no picture for an index beyond it.
QIcon PreviewButtonIcon(int Index);

} // namespace tarmin::report
