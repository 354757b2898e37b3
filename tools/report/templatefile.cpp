#include "templatefile.h"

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

} // namespace

std::unique_ptr<TqnvComponent> readTemplateFile(QFile &File, QStringList &Errors)
{
    QString rootName;
    {
        TqnvXMLDocument doc;
        doc.LoadFromStream(File);
        rootName = doc.Root()->Name();
    }
    File.seek(0);
    if (!isReportRoot(rootName))
        return LoadTemplate(File, Errors);
    auto report = std::make_unique<TqnvReport>();
    report->SetFileName(QFileInfo(File.fileName()).absoluteFilePath());
    // Read as stored: what the report's own load keeps of the program's settings, and its
    // password window, are the program's business, not the template's.
    report->TqnvComponent::LoadFromStream(File);
    Errors = report->LoadErrors() + report->Errors();
    return report;
}
