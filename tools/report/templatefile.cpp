#include "templatefile.h"

#include "common/exception.h"
#include "report/base/xml.h"
#include "report/model/registry.h"
#include "report/model/report.h"
#include "report/model/serializer.h"

#include <QFileInfo>

using namespace tarmin;
using namespace tarmin::report;

namespace {

bool isReportRoot(const QString &Name)
{
    if (Name == QLatin1String("inherited"))
        return true;
    const ClassInfo *cls = FindTemplateClass(Name);
    return cls && cls->inheritsFrom(&TqnvReport::staticClassInfo());
}

// The root element with its attributes and none of its children: the reader stops where it would
// make the first child, so that the tree itself is read once, by the loader the name chooses (a
// template may hold a million elements).
class RootTagOnly : public TqnvXMLItem {
public:
    struct Stop {};
    XmlItem *NewItem() const override { throw Stop(); }
};

// Syntax errors in the declaration or the root tag raise as the loaders would.
QString rootElementName(QFile &File)
{
    RootTagOnly root;
    TqnvXMLReader reader(File);
    reader.ReadHeader();
    try {
        reader.ReadRootItem(&root);
    } catch (const RootTagOnly::Stop &) {
    }
    return root.Name();
}

} // namespace

std::unique_ptr<TqnvComponent> readTemplateFile(QFile &File, QStringList &Errors, QStringList &Warnings)
{
    const QString rootName = rootElementName(File);
    File.seek(0);
    if (!isReportRoot(rootName))
        return LoadTemplate(File, Errors, &Warnings);
    auto report = std::make_unique<TqnvReport>();
    report->SetFileName(QFileInfo(File.fileName()).absoluteFilePath());
    // Read as stored: what the report's own load keeps of the program's settings, and its
    // password window, are the program's business, not the template's.
    report->TqnvComponent::LoadFromStream(File);
    Errors = report->LoadErrors() + report->Errors();
    Warnings = report->LoadWarnings();
    return report;
}

bool saveReportFile(TqnvReport &Report, const QString &FileName, QTextStream &Err)
{
    // The template was read as stored; the report scrambles the password again when it writes.
    Report.ReportOptions()->Password = UnscramblePassword(Report.ReportOptions()->Password);
    try {
        Report.SaveToFile(FileName);
    } catch (const Exception &e) {
        Err << "cannot write " << FileName << ": " << e.message() << "\n";
        return false;
    }
    return true;
}

bool openTemplateFile(QFile &File, QTextStream &Err)
{
    if (File.open(QIODevice::ReadOnly))
        return true;
    Err << "cannot read " << File.fileName() << "\n";
    return false;
}

void writeLoadMessages(QTextStream &Err, const QStringList &Errors, const QStringList &Warnings)
{
    for (const QString &e : Errors)
        Err << "error: " << e << "\n";
    for (const QString &w : Warnings)
        Err << "warning: " << w << "\n";
}

void writeLoadFailure(QTextStream &Err, const TqnvReport &Report, const QString &FileName)
{
    // A template that is not there is not read at all: the report's errors are an earlier load's.
    if (Report.Errors().isEmpty() || !QFileInfo::exists(FileName))
        Err << "cannot read " << FileName << "\n";
    else
        writeLoadMessages(Err, Report.Errors(), {});
}
