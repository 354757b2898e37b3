// roundtrip: load a template and save it again through the object serializer.
#include "usage.h"
#include "common/exception.h"
#include "report/model/report.h"
#include "report/model/serializer.h"
#include "report/pictures/formats/pictureformats.h"
#include "templatefile.h"

#include <QFile>
#include "common/savefile.h"
#include <QStringList>
#include <QTextStream>

using namespace tarmin;
using namespace tarmin::report;

extern const char cmd_roundtrip_help[]; // commandhelp.cpp

namespace {

// The process ends right after the round trip, and its memory goes back with it: the release
// tool leaves the loaded tree to that rather than free a million objects one by one (a tenth of
// a large template's run). Its objects hold nothing beyond memory here, as the round trip
// prepares and shows nothing: no temporary files, no previews, no windows. Builds with the
// sanitizers and debug builds free it all, so that the leak checks keep seeing every object.
#if defined(NDEBUG) && !defined(__SANITIZE_ADDRESS__)
constexpr bool kTreeGoesWithProcess = true;
#else
constexpr bool kTreeGoesWithProcess = false;
#endif

struct LoadedTree {
    std::unique_ptr<TqnvComponent> root;
    ~LoadedTree()
    {
        if (kTreeGoesWithProcess)
            (void)root.release();
    }
};

} // namespace

int cmd_roundtrip(const QStringList &args, QTextStream &out, QTextStream &err)
{
    Q_UNUSED(out);
    if (args.size() != 2) {
        const QString problem = args.isEmpty()    ? QStringLiteral("the template IN and the file OUT are missing")
                                : args.size() == 1 ? QStringLiteral("the file OUT is missing")
                                                   : QStringLiteral("one argument too many: ") + args[2];
        return usageError(err, "roundtrip", cmd_roundtrip_help, problem);
    }
    QFile in(args[0]);
    if (!openTemplateFile(in, err))
        return 1;
    // Picture views read and write their pictures through the formats.
    PictureFormatsScope formats;
    QStringList errors, warnings;
    const LoadedTree loaded{readTemplateFile(in, errors, warnings)};
    TqnvComponent *const root = loaded.root.get();
    writeLoadMessages(err, errors, warnings);
    if (auto *report = dynamic_cast<TqnvReport *>(root)) {
        if (!saveReportFile(*report, args[1], err))
            return 1;
    } else {
        tarmin::SaveFile target(args[1]);
        if (!target.open(QIODevice::WriteOnly)) {
            err << "cannot write " << args[1] << ": " << target.errorString() << "\n";
            return 1;
        }
        root->SaveToStream(target);
        if (!target.commit()) {
            err << "cannot write " << args[1] << ": " << target.errorString() << "\n";
            return 1;
        }
    }
    // What was saved is what could be read: the objects and values the errors name are lost.
    return errors.isEmpty() ? 0 : 1;
}
