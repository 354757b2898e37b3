// gif raw|resave: the GIF codec on its own, for comparing with other GIF readers and writers.
#include "common/exception.h"
#include "report/pictures/gif/gifcodec.h"

#include <QFile>
#include "common/savefile.h"
#include <QRegularExpression>
#include <QStringList>

using namespace tarmin::report;

extern const char cmd_gif_help[]; // commandhelp.cpp

namespace {

bool loadGif(const QString &path, TGif &gif, QTextStream &err)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        err << "cannot open " << path << ": " << file.errorString() << "\n";
        return false;
    }
    try {
        gif.LoadFromStream(file);
    } catch (const tarmin::Exception &e) {
        // The codec's texts name its class; the user wants to know what is wrong with the file.
        QString problem = e.message();
        problem.remove(QRegularExpression(QStringLiteral("^TGif: ")));
        if (problem == QLatin1String("Invalid GIF Signature Code"))
            err << "error: " << path << " is not a GIF picture: a GIF file begins with GIF87a or GIF89a\n";
        else
            err << "error: " << path << " is a damaged GIF picture: " << problem << "\n";
        return false;
    }
    return true;
}

int raw(const QString &path, QTextStream &out, QTextStream &err)
{
    TGif gif;
    if (!loadGif(path, gif, err))
        return 1;
    const QByteArray bytes = gifStoredRasters(gif);
    out.flush();
    // The bytes as they are, past the text stream's encoding; a failed write is the tool's to report.
    out.device()->write(bytes);
    return 0;
}

int resave(const QString &in, const QString &outPath, QTextStream &err)
{
    TGif gif;
    if (!loadGif(in, gif, err))
        return 1;
    tarmin::SaveFile file(outPath);
    if (!file.open(QIODevice::WriteOnly)) {
        err << "cannot write " << outPath << ": " << file.errorString() << "\n";
        return 1;
    }
    gif.SaveToStream(file);
    if (!file.commit()) {
        err << "cannot write " << outPath << ": " << file.errorString() << "\n";
        return 1;
    }
    return 0;
}

} // namespace

int cmd_gif(const QStringList &args, QTextStream &out, QTextStream &err)
{
    if (args.size() == 2 && args[0] == "raw")
        return raw(args[1], out, err);
    if (args.size() == 3 && args[0] == "resave")
        return resave(args[1], args[2], err);
    err << "usage: tarmin-report gif " << cmd_gif_help << "\n";
    return 2;
}
