#include "report/pictures/formats/pictureformats.h"

#include "report/base/environment.h"
#include "report/pictures/gif/gifformat.h"
#include "report/pictures/graphicformats.h"
#include "report/pictures/svgpicture/svggraphicformat.h"

namespace tarmin::report {

namespace {

constexpr const char *kStep = "picture formats";

// Each unit registers once per environment, however often start-up runs; the last scope to
// end unregisters them, or the environment's end.
struct FormatUsers {
    int count = 0;
};

void unregisterAll()
{
    doneBitmapGraphics();
    doneMetafileGraphics();
    doneICOGraphics();
    doneJPEGGraphics();
    donePNGGraphics();
    doneGIFGraphics();
    doneSVGGraphics();
}

} // namespace

void initPictureFormats()
{
    ReportEnvironment &env = ReportEnvironment::current();
    if (env.get<FormatUsers>().count++ > 0 || !env.beginStep(kStep, unregisterAll))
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
    ReportEnvironment &env = ReportEnvironment::current();
    FormatUsers &users = env.get<FormatUsers>();
    if (users.count == 0 || --users.count > 0)
        return;
    env.undoStep(kStep);
}

} // namespace tarmin::report
