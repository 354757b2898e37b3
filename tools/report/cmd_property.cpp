// property: a published property of a template's object through the editor the program's
// property editor registry lists for it, as an object inspector would show and change it.
#include "usage.h"
#include "common/exception.h"
#include "common/namematch.h"
#include "report/base/utils.h"
#include "report/model/report.h"
#include "report/pictures/formats/pictureformats.h"
#include "report/ui/host/registries.h"
#include "templatefile.h"

#include <QFile>
#include <QStringList>
#include <QTextStream>

using namespace tarmin;
using namespace tarmin::report;

extern const char cmd_property_help[]; // commandhelp.cpp

namespace {

// The object a path names and the name of the property at its end: OBJECT.PROPERTY, where
// properties between the two name objects of their own ("Memo1.Font.Name"). OBJECT is an
// object of the template, or "Report" for the report itself.
struct PropertyPath {
    Object *object = nullptr;
    QString property;
    QString problem;
};

PropertyPath resolvePath(TqnvReport &Report, const QString &Path)
{
    const QStringList parts = Path.split(QLatin1Char('.'));
    if (parts.size() < 2 || parts.contains(QString()))
        return {nullptr, QString(), QStringLiteral("'%1' is no OBJECT.PROPERTY").arg(Path)};
    Object *object = Report.FindObject(parts.first());
    if (!object && SameText(parts.first(), QStringLiteral("Report")))
        object = &Report;
    if (!object)
        return {nullptr, QString(), QStringLiteral("the template has no object named %1").arg(parts.first())};
    for (qsizetype i = 1; i + 1 < parts.size(); ++i) {
        const PropInfo *prop = object->classInfo().findProperty(parts[i]);
        Object *next = prop && prop->kind == PropKind::Class && prop->get ? prop->get(object).value<Object *>() : nullptr;
        if (!next)
            return {nullptr, QString(), QStringLiteral("%1 holds no object").arg(parts.mid(0, i + 1).join(QLatin1Char('.')))};
        object = next;
    }
    return {object, parts.last(), QString()};
}

// Why Object has no property Name, with the property most likely meant.
QString noSuchProperty(const Object &Object, const QString &Name)
{
    const QString className = Object.classInfo().name;
    // A text object's text is no published property: the template holds it as its attribute Text.
    const auto *component = dynamic_cast<const TqnvComponent *>(&Object);
    if (component && component->HasMemoText() &&
        QStringList({QStringLiteral("Text"), QStringLiteral("Memo"), QStringLiteral("Lines")}).contains(Name, Qt::CaseInsensitive))
        return QStringLiteral("%1 has no property %2: its text is the template's attribute Text, which no property editor edits; "
                              "change it in the template")
            .arg(className, Name);
    QStringList names;
    for (const PropInfo *p : Object.classInfo().allProperties())
        names << p->name;
    const QString near = NearestName(Name, names, Name.size() <= 5 ? 1 : 2);
    return QStringLiteral("%1 has no property %2%3").arg(className, Name, near.isEmpty() ? QString() : QStringLiteral("; did you mean %1?").arg(near));
}

} // namespace

int cmd_property(const QStringList &args, QTextStream &out, QTextStream &err)
{
    if (args.size() != 2 && args.size() != 4) {
        const QString problem = args.size() < 2   ? QStringLiteral("the TEMPLATE and the OBJECT.PROPERTY are missing")
                                : args.size() == 3 ? QStringLiteral("the file OUT to save the changed template in is missing")
                                                   : QStringLiteral("one argument too many: ") + args[4];
        return usageError(err, "property", cmd_property_help, problem);
    }
    QFile in(args[0]);
    if (!openTemplateFile(in, err))
        return 1;
    // Picture views read and write their pictures through the formats.
    PictureFormatsScope formats;
    QStringList errors, warnings;
    std::unique_ptr<TqnvComponent> root;
    try {
        root = readTemplateFile(in, errors, warnings);
    } catch (const Exception &e) {
        err << "error: " << e.message() << "\n";
        return 1;
    }
    writeLoadMessages(err, errors, warnings);
    auto *report = dynamic_cast<TqnvReport *>(root.get());
    if (!report) {
        err << args[0] << " holds no report\n";
        return 1;
    }
    const PropertyPath path = resolvePath(*report, args[1]);
    if (!path.object) {
        err << "tarmin-report property: " << path.problem << "\n";
        return 1;
    }
    const PropInfo *prop = path.object->classInfo().findProperty(path.property);
    if (!prop) {
        err << "tarmin-report property: " << noSuchProperty(*path.object, path.property) << "\n";
        return 1;
    }
    const TqnvPropertyEditorCollection &editors = GlobalPropertyEditors();
    const TqnvPropertyEditorClass *editorClass = editors.PropertyEditorClass({path.object}, prop->name);
    std::unique_ptr<TqnvPropertyEditor> editor = editors.CreatePropertyEditor({path.object}, prop->name);
    if (!editorClass || !editor) {
        err << "tarmin-report property: no editor is registered for " << prop->name << " (" << prop->typeName << ") of "
            << path.object->classInfo().name << "\n";
        return 1;
    }
    out << "editor: " << editorClass->Name << "\n";
    if (args.size() == 4) {
        // A text the editor cannot read changes nothing, and nothing is saved.
        try {
            editor->SetValue(args[2]);
        } catch (const Exception &e) {
            err << "error: " << args[1] << "=\"" << args[2] << "\": " << e.message() << "\n";
            return 1;
        }
        if (!saveReportFile(*report, args[3], err))
            return 1;
    }
    out << "value: " << editor->GetValue() << "\n";
    if (editor->GetAttributes() & paValueList) {
        editor->GetValues();
        out << "values: " << editor->Values().size() << "\n";
        for (const QString &v : editor->Values())
            out << "  " << v << "\n";
    }
    return errors.isEmpty() ? 0 : 1;
}
