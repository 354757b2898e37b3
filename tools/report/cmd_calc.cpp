// calc: evaluates expressions against a template whose user data sets yield N made-up rows
// (the value of a field is its name followed by the row number from 1).
#include "templatefile.h"
#include "usage.h"
#include "common/exception.h"
#include "common/namematch.h"
#include "report/model/report.h"
#include "script/vp_host.h"

#include <QStringList>
#include <QTextStream>

using namespace tarmin;
using namespace tarmin::report;

extern const char cmd_calc_help[]; // commandhelp.cpp

int cmd_calc(const QStringList &args, QTextStream &out, QTextStream &err)
{
    QStringList rest = args;
    int rows = 1;
    const qsizetype rowsAt = rest.indexOf(QStringLiteral("--rows"));
    if (rowsAt >= 0) {
        bool ok = false;
        rows = rest.value(rowsAt + 1).toInt(&ok);
        if (!ok || rows < 0)
            return usageError(err, "calc", cmd_calc_help,
                              rowsAt + 1 < rest.size() ? badValue(QStringLiteral("--rows"), QStringLiteral("a number of rows from 0"), rest[rowsAt + 1])
                                                       : QStringLiteral("--rows needs a value"));
        rest.remove(rowsAt, 2);
    }
    if (rest.size() < 2)
        return usageError(err, "calc", cmd_calc_help,
                          rest.isEmpty() ? QStringLiteral("the TEMPLATE and the EXPR to work out are missing") : QStringLiteral("the EXPR to work out is missing"));
    TqnvReport report;
    report.EngineOptions()->NewSilentMode = simSilent;
    try {
        if (!report.LoadFromFile(rest[0])) {
            writeLoadFailure(err, report, rest[0]);
            return 1;
        }
    } catch (const Exception &e) {
        err << "error: " << e.message() << "\n";
        return 1;
    }
    for (const QString &e : report.Errors())
        err << "error: " << e << "\n";
    for (TqnvComponent *c : report.AllObjects())
        if (auto *ds = dynamic_cast<TqnvUserDataSet *>(c)) {
            ds->SetRangeEnd(reCount);
            ds->SetRangeEndCount(rows);
            ds->OnGetValue = [ds](const QString &field, QVariant &value) {
                if (ds->HasField(field))
                    value = field + QString::number(ds->RecNo() + 1);
            };
            ds->First();
        }
    if (!report.PrepareScript()) {
        for (const QString &e : report.Errors())
            err << "error: " << e << "\n";
        return 1;
    }
    int rc = 0;
    for (qsizetype i = 1; i < rest.size(); ++i) {
        try {
            out << script::vpFromVariant(report.Calc(rest[i])).toString() << "\n";
        } catch (const Exception &e) {
            // A compile error quotes its expression already; one raised while the value was
            // worked out (a text times a number) would name nothing the author wrote.
            const QString quoted = QLatin1Char('\'') + QuotedText(rest[i]) + QLatin1Char('\'');
            if (e.message().contains(quoted))
                err << "error: " << e.message() << "\n";
            else
                err << "error: in expression " << quoted << ": " << e.message() << "\n";
            rc = 1;
        }
    }
    out << "compiled: " << report.ExpressionCache()->CompiledCount() << "\n";
    return rc;
}
