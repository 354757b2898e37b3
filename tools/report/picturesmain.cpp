// The pictures module's start (commandsmodule.h): a raster picture's properties and decoding,
// which need neither an application object nor the report's set-up.
#include "commandsmodule.h"
#include "common/toolcommand.h"
#include "picturetool.h"
#include "report/pictures/formats/pictureformats.h"

#include <QtGlobal>

int cmd_picture(const QStringList &args, QTextStream &out, QTextStream &err);
extern const char cmd_picture_help[]; // commandhelp.cpp

namespace {

const ToolCommand kPictureCommands[] = {{"picture", &cmd_picture, cmd_picture_help}, {nullptr, nullptr, nullptr}};

} // namespace

extern "C" Q_DECL_EXPORT int tarminReportPicturesMain(int argc, char **argv, const char *helpFooter)
{
    const QStringList arguments = toolArguments(argc, argv);
    // One registry for the check of the picture's kind and the command: registered and taken
    // down a second time the formats cost a raster picture a fifth of its own work.
    const tarmin::report::PictureFormatsScope formats;
    if (arguments.isEmpty() || pictureNeedsGui(arguments.mid(1)))
        return kPictureNeedsCommandsModule;
    return runToolMain("tarmin-report", kPictureCommands, arguments, helpFooter);
}
