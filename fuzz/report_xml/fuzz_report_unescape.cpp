// The report's attribute unescaper on arbitrary text: a result or EConvertError, never invalid
// UTF-16; escaping then unescaping gives the text back (quotes written "&quot;" fold, and long
// texts turn NUL into a blank).
#include "common/exception.h"
#include "report/base/xml.h"

#include <cstdint>
#include <cstdlib>

using namespace tarmin;
using namespace tarmin::report;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString text = QString::fromUtf8(reinterpret_cast<const char *>(data), qsizetype(size));
    try {
        const QString out = UnescapeXmlText(text);
        if (!out.isValidUtf16())
            std::abort();
    } catch (const Exception &e) {
        if (e.className() != QLatin1String("EConvertError"))
            std::abort();
    }
    // The NUL rule looks at the length of the text as given, before "&quot;" folds.
    QString expected = text;
    if (text.size() >= 32)
        expected.replace(QChar(0), QLatin1Char(' '));
    expected.replace(QLatin1String("&quot;"), QLatin1String("\""));
    if (UnescapeXmlText(EscapeXmlText(text)) != expected)
        std::abort();
    return 0;
}
