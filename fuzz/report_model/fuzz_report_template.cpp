// A whole template from arbitrary bytes: it loads (errors collected) or raises the format
// error; what loaded saves, and the saved template loads again to the same bytes.
#include "common/exception.h"
#include "report/core/coreinit.h"
#include "report/core/serializer.h"

#include <QBuffer>
#include <cstdint>
#include <cstdlib>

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
    const QByteArray first = save(root.get());
    QBuffer again(const_cast<QByteArray *>(&first));
    again.open(QIODevice::ReadOnly);
    std::unique_ptr<TqnvComponent> second = LoadTemplate(again, errors);
    if (save(second.get()) != first)
        std::abort();
    return 0;
}
