// A whole template from arbitrary bytes, loaded into a report with every report class
// registered: the load ends in a report (errors collected, never raised) that saves and loads
// again, and everything it made is freed with it (the leak checker watches the process).
#include "report/base/environment.h"
#include "report/model/report.h"
#include "report/model/reportinit.h"

#include <QBuffer>
#include <cstdint>

using namespace tarmin;
using namespace tarmin::report;

namespace {

void load(TqnvReport &report, const QByteArray &bytes)
{
    report.EngineOptions()->NewSilentMode = simSilent;
    // Parent templates name files; inputs must not reach the file system.
    report.OnLoadTemplate = [](TqnvReport *, const QString &) { return true; };
    QBuffer in;
    in.setData(bytes);
    in.open(QIODevice::ReadOnly);
    report.LoadFromStream(in);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static ReportEnvironment *env = new ReportEnvironment;
    (void)env;
    static const bool initialised = (InitReportObject(), true);
    (void)initialised;
    QByteArray saved;
    {
        TqnvReport report;
        load(report, QByteArray(reinterpret_cast<const char *>(data), qsizetype(size)));
        QBuffer out(&saved);
        out.open(QIODevice::WriteOnly);
        report.SaveToStream(out);
    }
    TqnvReport again;
    load(again, saved);
    return 0;
}
