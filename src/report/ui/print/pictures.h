#pragma once
// The pictures of the print dialog and the page settings window, drawn here: the copies with
// and without collating, the four print modes (64 x 32) and the two orientations.
#include "report/model/options.h"

#include <QPixmap>

namespace tarmin::report {

QPixmap CollatePicture(bool Collate);
QPixmap PrintModePicture(TqnvPrintMode Mode);
QPixmap OrientationPicture(bool Landscape);

} // namespace tarmin::report
