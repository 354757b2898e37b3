/*
 * Fetches preview texts and button icons from the global resources on each call and caches
 * nothing, so callers must ask again after those resources change.
 */
#include "report/ui/preview/previewres.h"

#include "report/base/resources.h"

#include <QPixmap>

namespace tarmin::report {

QString PreviewText(const char *Key) { return GlobalResources().Get(QString::fromLatin1(Key)); }

QIcon PreviewButtonIcon(int Index)
{
    const QList<QImage> &images = GlobalResources().PreviewButtonImages();
    if (Index < 0 || Index >= images.size())
        return QIcon();
    return QIcon(QPixmap::fromImage(images.at(Index)));
}

} // namespace tarmin::report
