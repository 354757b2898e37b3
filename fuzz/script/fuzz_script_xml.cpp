// The interpreter's XML tree reader on arbitrary bytes: it must end in a tree or in
// "Invalid file format" (or a conversion error from an attribute), never in a crash.
#include "common/exception.h"
#include "script/vp_xml.h"

#include <QBuffer>
#include <cstdint>

using namespace tarmin::script;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    QBuffer buf(&bytes);
    buf.open(QIODevice::ReadOnly);
    TvpXMLDocument doc;
    try {
        doc.LoadFromStream(buf);
    } catch (const tarmin::Exception &) {
    }
    try {
        // Whatever was read must survive attribute lookups, a copy and a save.
        TvpXMLItem *root = doc.Root();
        for (int i = 0; i < root->Count(); ++i) {
            root->GetItems(i)->GetProp(QStringLiteral("text"));
            root->GetItems(i)->SetProp(QStringLiteral("pos"), QStringLiteral("1:1"));
        }
        TvpXMLItem copy;
        copy.Assign(root);
        QByteArray out;
        QBuffer outBuf(&out);
        outBuf.open(QIODevice::WriteOnly);
        doc.SaveToStream(outBuf);
    } catch (const tarmin::Exception &) {
    }
    return 0;
}
