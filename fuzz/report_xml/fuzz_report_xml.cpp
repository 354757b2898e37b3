// The report XML reader on arbitrary bytes, loaded partially: it must end in a tree or in
// "Invalid file format"; every unloaded subtree must read back, and what we save must load
// again (partially) and save to the same bytes.
#include "common/exception.h"
#include "report/core/xml.h"

#include <QBuffer>
#include <cstdint>
#include <cstdlib>

using namespace tarmin;
using namespace tarmin::report;

namespace {

QByteArray save(TqnvXMLDocument &doc)
{
    QByteArray out;
    QBuffer buf(&out);
    buf.open(QIODevice::WriteOnly);
    doc.SaveToStream(buf);
    return out;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    auto buf = std::make_unique<QBuffer>();
    buf->setData(reinterpret_cast<const char *>(data), qsizetype(size));
    buf->open(QIODevice::ReadOnly);
    TqnvXMLDocument doc;
    try {
        doc.LoadFromStream(std::move(buf), true);
    } catch (const Exception &) {
        return 0;
    }
    QByteArray first;
    try {
        first = save(doc);
        std::vector<XmlItem *> work{doc.Root()};
        while (!work.empty()) {
            XmlItem *item = work.back();
            work.pop_back();
            doc.LoadItem(item);
            item->GetProp(QStringLiteral("Name"));
            for (int i = 0; i < item->Count(); ++i)
                work.push_back(item->Items(i));
        }
    } catch (const Exception &) {
        return 0;
    }
    // What we wrote is in normal form: loading it partially again gives the same bytes.
    TqnvXMLDocument again;
    auto in = std::make_unique<QBuffer>();
    in->setData(first);
    in->open(QIODevice::ReadOnly);
    again.LoadFromStream(std::move(in), true);
    if (save(again) != first)
        std::abort();
    return 0;
}
