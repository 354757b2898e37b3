// picture info|decode: a picture file read as a report picture reads it, its format found from
// its first bytes.
#include "picturetool.h"

#include <QFile>
#include <QImageWriter>
#include <QStringList>

extern const char cmd_picture_help[] = "info FILE | decode FILE [--png OUT]: a picture's properties, or the picture as drawn";

namespace {

const PictureTool *const kPictureTools[] = {&kGifPictureTool};

const PictureTool *findTool(QIODevice &file)
{
    for (const PictureTool *tool : kPictureTools)
        if (tool->recognises(file))
            return tool;
    return nullptr;
}

int usage(QTextStream &err)
{
    err << "usage: tarmin-report picture " << cmd_picture_help << "\n";
    return 2;
}

} // namespace

int cmd_picture(const QStringList &args, QTextStream &out, QTextStream &err)
{
    if (args.size() < 2 || (args[0] != "info" && args[0] != "decode"))
        return usage(err);
    const bool decode = args[0] == "decode";
    QString png;
    if (decode && args.size() == 4 && args[2] == "--png")
        png = args[3];
    else if (args.size() != 2)
        return usage(err);

    QFile file(args[1]);
    if (!file.open(QIODevice::ReadOnly)) {
        err << "cannot open " << args[1] << ": " << file.errorString() << "\n";
        return 1;
    }
    const PictureTool *tool = findTool(file);
    if (!tool) {
        err << args[1] << ": not a picture format this program reads\n";
        return 1;
    }
    if (!decode) {
        tool->info(file, out);
        return 0;
    }
    const QImage image = tool->decode(file);
    out << "format: " << tool->name << "\n";
    out << "size: " << image.width() << " x " << image.height() << "\n";
    if (!png.isEmpty()) {
        QImageWriter writer(png, "png");
        if (!writer.write(image)) {
            err << "cannot write " << png << ": " << writer.errorString() << "\n";
            return 1;
        }
    }
    return 0;
}
