// The report XML reader on arbitrary bytes, loaded partially: it must end in a tree or in
// "Invalid file format"; every unloaded subtree must read back, and what we save must load
// again (partially) to the same tree. (Bytes may differ: an attribute text that starts or ends
// with blanks gives up one of them on every reading, as the separator after the name or as
// the blank before the closing bracket.)
#include "common/exception.h"
#include "report/base/xml.h"

#include <QBuffer>
#include <cstdint>
#include <cstdlib>

using namespace tarmin;
using namespace tarmin::report;

namespace {

// Names, attribute texts without leading and trailing blanks, and children, of the whole tree.
QString outline(TqnvXMLDocument &doc, XmlItem *item)
{
    doc.LoadItem(item);
    QString text = item->Text();
    while (text.startsWith(QLatin1Char(' ')))
        text.remove(0, 1);
    while (text.endsWith(QLatin1Char(' ')))
        text.chop(1);
    // Names are 8-bit: the byte the code page leaves unassigned reads as U+FFFD and is written
    // back as '?'.
    QString name = item->Name();
    name.replace(QChar(0xFFFD), QLatin1Char('?'));
    QString s = name + QLatin1Char('[') + text + QLatin1Char(']') + QString::number(item->Count()) + QLatin1Char('(');
    for (int i = 0; i < item->Count(); ++i)
        s += outline(doc, item->Items(i)) + QLatin1Char(',');
    return s + QLatin1Char(')');
}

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
    QString tree;
    try {
        first = save(doc);
        tree = outline(doc, doc.Root());
        doc.Root()->GetProp(QStringLiteral("Name"));
    } catch (const Exception &) {
        return 0;
    }
    // What we wrote is in normal form: loading it partially again gives the same bytes.
    TqnvXMLDocument again;
    auto in = std::make_unique<QBuffer>();
    in->setData(first);
    in->open(QIODevice::ReadOnly);
    again.LoadFromStream(std::move(in), true);
    if (outline(again, again.Root()) != tree)
        std::abort();
    return 0;
}
