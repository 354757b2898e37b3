// SVG bytes into the element tree: "Invalid file format: ..." is the only way out besides a tree,
// the tree is never deeper than the nesting limit, and walking it touches only what it holds.
#include "common/exception.h"
#include "report/pictures/svg/svgxml.h"

#include <cstdint>
#include <cstdlib>

using namespace tarmin::report;

namespace {

int walk(const TqnvSVGXMLItem &item, int depth)
{
    if (depth > kMaxSVGNesting)
        std::abort();
    item.HRef();
    const TqnvSVGAttributeNodes &nodes = item.AttributeNodes();
    for (int i = 0; i < nodes.GetCount(); ++i) {
        if (!nodes.FindNode(nodes.GetName(i)))
            std::abort();
    }
    for (int i = 0; i < item.ChildNodes().Count(); ++i) {
        if (item.ChildNodes().Items(i)->Parent() != &item)
            std::abort();
        walk(*item.ChildNodes().Items(i), depth + 1);
    }
    return depth;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    TqnvSVGXMLDocument doc;
    try {
        doc.LoadFromBytes(QByteArray(reinterpret_cast<const char *>(data), qsizetype(size)));
    } catch (const tarmin::Exception &e) {
        if (!e.message().startsWith(QLatin1String("Invalid file format: ")))
            std::abort();
        return 0;
    }
    if (!doc.Root().Name().isEmpty())
        walk(doc.Root(), 1);
    SVGTreeText(doc.Root());
    return 0;
}
