// XMLToObj on arbitrary attribute text, onto objects with every kind of published property
// the core has (integers, sets, enumerations, floats, texts, owned objects, string lists):
// problems end up in the error list, never in a crash; the object then writes and reads back.
#include "common/exception.h"
#include "report/base/environment.h"
#include "report/model/component.h"
#include "report/model/coreinit.h"
#include "report/model/options.h"
#include "report/model/serializer.h"
#include "report/model/styles.h"

#include <cstdint>

using namespace tarmin;
using namespace tarmin::report;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static ReportEnvironment *env = new ReportEnvironment;
    (void)env;
    static const bool initialised = (InitReportCore(), true);
    (void)initialised;
    const QString text = QString::fromUtf8(reinterpret_cast<const char *>(data), qsizetype(size));
    TqnvPage page;
    TqnvPreviewOptions preview;
    TqnvReportOptions options;
    TqnvStyles styles;
    TqnvStyleItem *style = styles.Add();
    TqnvXMLSerializer s;
    s.SetOwner(&page);
    for (Object *o : std::initializer_list<Object *>{&page, &preview, &options, style}) {
        s.XMLToObj(text, o);
        s.FixupReferences();
        s.XMLToObj(s.ObjToXML(o), o);
    }
    try {
        if (TqnvComponent *made = s.ReadComponentStr(&page, QStringLiteral("TqnvPage ") + text))
            delete made;
    } catch (const Exception &) {
    }
    return 0;
}
