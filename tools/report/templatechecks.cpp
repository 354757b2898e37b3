#include "templatechecks.h"

#include "report/base/utils.h"
#include "report/base/xml.h"
#include "report/model/datasets.h"
#include "report/model/memoview.h"
#include "report/model/options.h"
#include "report/model/pages.h"
#include "report/model/pictureview.h"
#include "report/model/report.h"
#include "report/model/serializer.h"
#include "common/exception.h"

#include <QFile>
#include <QRegularExpression>
#include <algorithm>
#include <vector>

using namespace tarmin;
using namespace tarmin::report;

namespace {

// Attributes whose whole value is an expression.
const QStringList kExpressionAttributes{QStringLiteral("Condition"), QStringLiteral("Filter"), QStringLiteral("OutlineText"),
                                        QStringLiteral("Hyperlink.Expression"), QStringLiteral("Highlight.Condition")};

// The expressions of a text between the two delimiters of "open,close", found as the engine
// finds them (nested, and not ended inside quoted text).
QStringList expressionsOf(const QString &text, const QString &delimiters)
{
    QStringList found;
    const qsizetype comma = delimiters.indexOf(QLatin1Char(','));
    if (comma <= 0 || comma + 1 >= delimiters.size())
        return found;
    const QString open = delimiters.left(comma), close = delimiters.mid(comma + 1);
    for (qsizetype from = text.indexOf(open); from >= 0; from = text.indexOf(open, from)) {
        QString inner;
        qsizetype end = from, start = from;
        ExtractBracketed(text, open, close, inner, end, start);
        found << inner;
        from = std::max(end + 1, from + open.size());
    }
    return found;
}

struct Source {
    const TqnvReport &report;
    // The names and user names of the template's data sets.
    QStringList dataSets;
    std::vector<qint64> lineStarts;
    DataSetNames found;
};

int lineAt(const Source &source, qint64 offset)
{
    return int(std::upper_bound(source.lineStarts.begin(), source.lineStarts.end(), offset) - source.lineStarts.begin());
}

} // namespace

QStringList dataSetNamesOf(const TqnvReport &report)
{
    QStringList names;
    for (TqnvComponent *c : report.AllObjects())
        if (auto *ds = dynamic_cast<TqnvDataSet *>(c))
            names << ds->UserName() << ds->name();
    for (int i = 0; i < report.DataSets()->count(); ++i)
        if (const TqnvDataSet *ds = report.DataSets()->Items(i)->DataSet())
            names << ds->UserName() << ds->name();
    names.removeDuplicates();
    return names;
}

namespace {

bool declared(const QStringList &dataSets, const QString &name) { return dataSets.contains(name, Qt::CaseInsensitive); }
bool declared(const Source &source, const QString &name) { return declared(source.dataSets, name); }

QString unreadableDataSet(const QStringList &dataSets, const QString &alias)
{
    if (!declared(dataSets, alias))
        return UndeclaredDataSet(alias);
    return QStringLiteral("the data set %1 is not listed in <Datasets>, so its fields cannot be read; add <item DataSet=\"%1\" "
                          "DataSetName=\"%1\"/> to <Datasets>")
        .arg(alias);
}

QString objectOf(const TqnvXMLItem &element)
{
    const QString name = element.GetProp(QStringLiteral("Name"));
    return name.isEmpty() ? element.Name() : QStringLiteral("%1 (%2)").arg(name, element.Name());
}

void note(Source &source, const TqnvXMLItem &element, const QString &what, const QString &problem)
{
    source.found.messages << QStringLiteral("line %1: %2 %3: %4").arg(lineAt(source, element.Offset())).arg(objectOf(element), what, problem);
}

// Text with its single-quoted runs blanked, so that a literal is never taken for a reference.
QString withoutLiterals(QString text)
{
    bool quoted = false;
    for (QChar &c : text) {
        if (c == QLatin1Char('\''))
            quoted = !quoted;
        else if (quoted)
            c = QLatin1Char(' ');
    }
    return text;
}

void checkExpression(Source &source, const TqnvXMLItem &element, const QString &expression)
{
    static const QRegularExpression reference(QStringLiteral("(?<![\\w.\"'])(\\w+)\\.\""),
                                              QRegularExpression::UseUnicodePropertiesOption);
    QStringList seen;
    for (auto it = reference.globalMatch(withoutLiterals(expression)); it.hasNext();) {
        const QString alias = it.next().captured(1);
        if (seen.contains(alias, Qt::CaseInsensitive) || source.report.GetDataset(alias))
            continue;
        seen << alias;
        (declared(source, alias) ? source.found.unlisted : source.found.undeclared) = true;
        note(source, element, QStringLiteral("[%1]").arg(expression.trimmed()), unreadableDataSet(source.dataSets, alias));
    }
}

// The expressions of a memo's text, between its delimiters.
void checkMemoText(Source &source, const TqnvXMLItem &element, const QString &text)
{
    if (element.GetProp(QStringLiteral("AllowExpressions")).compare(QLatin1String("False"), Qt::CaseInsensitive) == 0)
        return;
    const QString delimiters = element.GetProp(QStringLiteral("ExpressionDelimiters"));
    for (const QString &expression : expressionsOf(text, delimiters.isEmpty() ? QStringLiteral("[,]") : delimiters))
        checkExpression(source, element, expression);
}

void checkAttributes(Source &source, const TqnvXMLItem &element)
{
    // A data set named by DataSetName, looked up by name as the report prepares (a DataSet
    // reference that names nothing is listed by the load).
    const QString name = element.GetProp(QStringLiteral("DataSetName"));
    if (!name.isEmpty() && !declared(source, name)) {
        source.found.undeclared = true;
        note(source, element, QStringLiteral("DataSetName=\"%1\"").arg(name), UndeclaredDataSet(name));
    }
    for (const QString &attribute : kExpressionAttributes)
        if (const QString expression = element.GetProp(attribute); !expression.isEmpty())
            checkExpression(source, element, expression);
    if (element.PropExists(QStringLiteral("Text")))
        checkMemoText(source, element, element.GetProp(QStringLiteral("Text")));
}

void checkElement(Source &source, const TqnvXMLItem &element)
{
    try {
        checkAttributes(source, element);
    } catch (const tarmin::Exception &) {
        // A value that does not unescape was listed by the load, with its line.
    }
    for (int i = 0; i < element.Count(); ++i)
        checkElement(source, *element.Items(i));
}

// The name of the data set that an object reads by name: its DataSet reference that the load
// could not find, kept as written (by a data band as its DataSetName); empty when the object has
// its data set or names none.
QString dataSetReadByName(const TqnvComponent &object)
{
    const PropInfo *reference = object.classInfo().findProperty(QStringLiteral("DataSet"));
    if (!reference || reference->kind != PropKind::Class || !reference->get || reference->get(&object).value<Object *>())
        return QString();
    if (const QString *kept = object.KeptReference(*reference))
        return *kept;
    const PropInfo *named = object.classInfo().findProperty(QStringLiteral("DataSetName"));
    return named && named->get ? named->get(&object).toString() : QString();
}

// Whether the load gave its error of a DataSet reference that names no data set of the template.
// The run then stops as for the names checked here: the band may still find a data set of that
// name that the program made, but the error and the pages would tell the author two things.
bool loadNamedUndeclaredDataSet(const TqnvReport &report)
{
    // The names such a reference may have: kept as written where nothing has that name, or the
    // name of a data set the program made, which the band found by name after the load.
    QStringList names = dataSetNamesOf(report);
    for (TqnvComponent *c : report.AllObjects())
        names << dataSetReadByName(*c);
    for (int i = 0; i < report.DataSets()->count(); ++i)
        names << report.DataSets()->Items(i)->KeptDataSet;
    names.removeDuplicates();
    const QStringList errors = report.Errors();
    return std::any_of(names.begin(), names.end(), [&errors](const QString &name) {
        const QString error = UndeclaredDataSet(name);
        return !name.isEmpty() && std::any_of(errors.begin(), errors.end(), [&](const QString &e) { return e.contains(error); });
    });
}

} // namespace

DataSetNames undeclaredDataSets(const QString &fileName, const TqnvReport &report)
{
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    Source source{report, dataSetNamesOf(report), {0}, {}};
    source.found.undeclared = loadNamedUndeclaredDataSet(report);
    const QByteArray bytes = file.readAll();
    for (qsizetype i = 0; i < bytes.size(); ++i)
        if (bytes[i] == '\n')
            source.lineStarts.push_back(i + 1);
    file.seek(0);
    TqnvXMLDocument document;
    try {
        document.LoadFromStream(file);
    } catch (...) {
        // The load reported what is wrong with the file.
        return source.found;
    }
    checkElement(source, *document.Root());
    return source.found;
}

QString unreadableDataSet(const TqnvReport &report, const QString &alias)
{
    return report.GetDataset(alias) ? QString() : unreadableDataSet(dataSetNamesOf(report), alias);
}

QStringList onePassTotals(TqnvReport &report)
{
    QStringList warnings;
    if (report.EngineOptions()->DoublePass)
        return warnings;
    static const QRegularExpression totals(QStringLiteral("\\bTotalPages\\b(?!#)"), QRegularExpression::CaseInsensitiveOption);
    for (TqnvComponent *c : report.AllObjects()) {
        auto *memo = dynamic_cast<TqnvCustomMemoView *>(c);
        if (!memo || !memo->AllowExpressions())
            continue;
        for (const QString &expression : expressionsOf(memo->LinesText(), memo->ExpressionDelimiters()))
            if (totals.match(expression).hasMatch()) {
                warnings << QStringLiteral("%1 [%2]: the report runs one pass, in which TotalPages is 0; set "
                                           "EngineOptions.DoublePass=\"True\" on <TqnvReport> for the number of pages")
                                .arg(report.ObjectPlace(memo), expression);
                break;
            }
    }
    return warnings;
}

namespace {

// The height one line of the memo's text takes in it, with its gaps and frame.
double oneLineOf(const TqnvCustomMemoView &memo)
{
    TqnvMemoView probe;
    probe.create(nullptr);
    probe.assign(&memo);
    probe.SetMemoText(QStringLiteral("Xg"));
    probe.SetWordWrap(false);
    return probe.CalcHeight();
}

} // namespace

QStringList textsTallerThanTheirPage(TqnvReport &report)
{
    QStringList warnings;
    for (TqnvComponent *c : report.AllObjects()) {
        auto *memo = dynamic_cast<TqnvCustomMemoView *>(c);
        auto *page = memo ? dynamic_cast<TqnvReportPage *>(memo->Page()) : nullptr;
        if (!page || page->EndlessHeight() || (memo->GetMemoText().isEmpty() && memo->DataField().isEmpty()))
            continue;
        const double room = (page->PaperHeight() - page->TopMargin() - page->BottomMargin()) * kUnitsPerMm;
        const double line = oneLineOf(*memo);
        if (room >= line)
            continue;
        warnings << QStringLiteral("%1: the page %2 leaves %3 mm to print in, less than the %4 mm one line of this text takes, so its "
                                   "text cannot be printed there; give the page more paper or less margin")
                        .arg(report.ObjectPlace(memo), page->name())
                        .arg(std::max(room, 0.0) / kUnitsPerMm, 0, 'f', 1)
                        .arg(line / kUnitsPerMm, 0, 'f', 1);
    }
    return warnings;
}

QStringList missingPictureFiles(TqnvReport &report)
{
    QStringList warnings;
    for (TqnvComponent *c : report.AllObjects()) {
        const auto *picture = dynamic_cast<TqnvPictureView *>(c);
        // A name made by expressions is known only while the report is prepared.
        if (!picture || picture->FileLink().isEmpty() || picture->FileLink().contains(QLatin1Char('[')) ||
            !PictureFileOf(picture->FileLink(), &report).isEmpty())
            continue;
        warnings << QStringLiteral("%1 FileLink=\"%2\": no such file, neither from the folder the command runs in nor beside the "
                                   "template; the picture prints empty")
                        .arg(report.ObjectPlace(picture), picture->FileLink());
    }
    return warnings;
}
