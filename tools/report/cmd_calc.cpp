// calc: evaluates expressions against a template whose user data sets yield N made-up rows
// (the value of a field is its name followed by the row number from 1).
#include "templatechecks.h"
#include "templatefile.h"
#include "usage.h"
#include "common/exception.h"
#include "common/namematch.h"
#include "report/model/datasets.h"
#include "report/model/report.h"
#include "script/vp_host.h"

#include <QStringList>
#include <QTextStream>

using namespace tarmin;
using namespace tarmin::report;

extern const char cmd_calc_help[]; // commandhelp.cpp

namespace {

// "; did you mean X?" for the name of Names that Name most likely misspells; empty for none.
QString didYouMean(const QString &Name, const QStringList &Names)
{
    const QString best = NearestName(Name, Names, Name.size() <= 4 ? 1 : 2);
    return best.isEmpty() ? QString() : QStringLiteral("; did you mean %1?").arg(best);
}

// Why a field of a data set the made-up rows do not have reads as nothing.
QString noSuchField(const TqnvUserDataSet &DataSet, const QString &Field)
{
    const QStringList fields = DataSet.Fields()->strings();
    return QStringLiteral("the data set %1 has no field %2%3 (its fields: %4)")
        .arg(DataSet.UserName(), Field, didYouMean(Field, fields),
             fields.isEmpty() ? QStringLiteral("none") : fields.join(QStringLiteral(", ")));
}

// Why a field reference alias."field" whose alias the report does not find reads as nothing.
QString noSuchDataSet(const TqnvReport &Report, const QString &Name)
{
    const QString alias = Name.left(Name.indexOf(QLatin1String(".\"")));
    // A name near one the template has is more likely misspelt than missing.
    if (const QStringList names = dataSetNamesOf(Report); !names.contains(alias, Qt::CaseInsensitive))
        if (const QString near = didYouMean(alias, names); !near.isEmpty())
            return QStringLiteral("the template has no data set %1%2").arg(alias, near);
    return unreadableDataSet(Report, alias);
}

} // namespace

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
    // A name the template does not have reads as nothing, which would print as an empty
    // value: the first of an expression is its error instead.
    QString missing;
    for (TqnvComponent *c : report.AllObjects())
        if (auto *ds = dynamic_cast<TqnvUserDataSet *>(c)) {
            ds->SetRangeEnd(reCount);
            ds->SetRangeEndCount(rows);
            ds->OnGetValue = [ds, &missing](const QString &field, QVariant &value) {
                if (ds->HasField(field))
                    value = field + QString::number(ds->RecNo() + 1);
                else if (missing.isEmpty())
                    missing = noSuchField(*ds, field);
            };
            ds->First();
        }
    report.OnGetValue = [&report, &missing](const QString &name, QVariant &) {
        if (missing.isEmpty() && TqnvReport::IsDataFieldName(name))
            missing = noSuchDataSet(report, name);
    };
    if (!report.PrepareScript()) {
        for (const QString &e : report.Errors())
            err << "error: " << e << "\n";
        return 1;
    }
    int rc = 0;
    for (qsizetype i = 1; i < rest.size(); ++i) {
        const QString quoted = QLatin1Char('\'') + QuotedText(rest[i]) + QLatin1Char('\'');
        missing.clear();
        QString value, error;
        try {
            value = script::vpFromVariant(report.Calc(rest[i])).toString();
        } catch (const Exception &e) {
            error = e.message();
        }
        if (missing.isEmpty() && error.isEmpty()) {
            out << value << "\n";
            continue;
        }
        rc = 1;
        // A name the template lacks is what went wrong, whatever its empty value did next. A
        // compile error quotes its expression already; one raised while the value was worked
        // out (a text times a number) would name nothing the author wrote.
        if (missing.isEmpty() && error.contains(quoted))
            err << "error: " << error << "\n";
        else
            err << "error: in expression " << quoted << ": " << (missing.isEmpty() ? error : missing) << "\n";
    }
    out << "compiled: " << report.ExpressionCache()->CompiledCount() << "\n";
    return rc;
}
