// A whole template from arbitrary bytes: it loads (errors collected) or raises the format
// error; what loaded saves, and what we saved loads again. (Bytes need not repeat: a font
// attribute equal to the parent's font reads as no change, and a string list's empty last line
// is not kept, so a save may drop what carried nothing.)
#include "common/exception.h"
#include "report/base/environment.h"
#include "report/model/coreinit.h"
#include "report/model/serializer.h"

#include <QBuffer>
#include <cstdint>

using namespace tarmin;
using namespace tarmin::report;

namespace {

QByteArray save(TqnvComponent *root)
{
    QByteArray out;
    QBuffer buf(&out);
    buf.open(QIODevice::WriteOnly);
    root->SaveToStream(buf);
    return out;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static ReportEnvironment *env = new ReportEnvironment;
    (void)env;
    static const bool initialised = (InitReportCore(), true);
    (void)initialised;
    QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    QBuffer in(&bytes);
    in.open(QIODevice::ReadOnly);
    QStringList errors;
    std::unique_ptr<TqnvComponent> root;
    try {
        root = LoadTemplate(in, errors);
    } catch (const Exception &) {
        return 0;
    }
    const auto reload = [&errors](const QByteArray &bytes) {
        QByteArray copy = bytes;
        QBuffer buf(&copy);
        buf.open(QIODevice::ReadOnly);
        std::unique_ptr<TqnvComponent> r = LoadTemplate(buf, errors);
        return save(r.get());
    };
    reload(reload(save(root.get())));
    return 0;
}
