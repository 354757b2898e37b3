#include "report/pictures/formats/pictureformats.h"

#include "report/pictures/gif/gifformat.h"
#include "report/pictures/graphicformats.h"
#include "report/pictures/svgpicture/svggraphicformat.h"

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
