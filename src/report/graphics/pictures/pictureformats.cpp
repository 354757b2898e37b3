/*
 * Starts and stops the picture formats as a counted pair, the last matching stop undoing the first
 * start in reverse order.
 */
#include "report/graphics/pictures/pictureformats.h"

#include "report/graphics/gif/gifformat.h"
#include "report/graphics/graphicformats.h"
#include "report/graphics/svgpicture/svggraphicformat.h"

namespace tarmin::report {

namespace {

// Each unit registers once, however often start-up runs.
int initCount = 0;

} // namespace

void initPictureFormats()
{
    if (initCount++ > 0)
        return;
    initSVGGraphics();
    initGIFGraphics();
    initPNGGraphics();
    initJPEGGraphics();
    initICOGraphics();
    initMetafileGraphics();
    initBitmapGraphics();
}

void donePictureFormats()
{
    // A stop without a start does nothing, so the count cannot go negative; after two starts, the
    // first stop only lowers it to 1.
    if (initCount == 0 || --initCount > 0)
        return;
    doneBitmapGraphics();
    doneMetafileGraphics();
    doneICOGraphics();
    doneJPEGGraphics();
    donePNGGraphics();
    doneGIFGraphics();
    doneSVGGraphics();
}

} // namespace tarmin::report
