#pragma once
// What a view asks of the report it stands in while it takes its data: the values of
// expressions, the current "Self" object, the variables, the script language, data sets by
// name and the loading of data links. The report object answers; tests hand in their own.
// A view outside any report (a template being drawn) finds none and takes no data.
#include <QString>
#include <QVariant>

namespace tarmin::report {

class TqnvComponent;
class TqnvVariables;
class TqnvStyleItem;
class IqnvDataLinkObject;

// The line an object's failed expression leaves in the report's list: the object's place (its
// name, or where the report found it in the template) and the message. The report places the
// object itself before it raises the error, so a message that already carries the place keeps it once.
inline QString ObjectErrorText(const QString &Place, const QString &Message)
{
    const QString prefix = Place + QLatin1String(": ");
    return Message.startsWith(prefix) ? Message : prefix + Message;
}

class IqnvReportContext {
public:
    virtual ~IqnvReportContext() = default;
    // The value of an expression; errors are the report's to collect or raise.
    virtual QVariant Calc(const QString &Expression) = 0;
    // The object expressions see as "Self" (null: none).
    virtual void SetCurrentObject(TqnvComponent *Object) = 0;
    virtual TqnvComponent *CurrentObject() const { return nullptr; }
    // "PascalScript", "C++Script", "JScript", "BasicScript".
    virtual QString ScriptLanguage() const = 0;
    virtual TqnvVariables *ReportVariables() = 0;
    // Text of a value as memos and tags show it.
    virtual QString ValueText(const QVariant &Value) const { return Value.toString(); }
    // A data set by its user name, and the user name of one; null / empty when unknown.
    virtual TqnvComponent *FindDataSet(const QString &) const { return nullptr; }
    virtual QString DataSetUserName(const TqnvComponent *) const { return QString(); }
    // The script variable "Value": the value a memo computed last.
    virtual void SetValue(const QVariant &) {}
    // A failed expression of an object: the report collects the message; the object goes on.
    virtual void AddError(const QString &) {}
    // The file the report's template was read from; empty when it came from elsewhere.
    virtual QString TemplateFileName() const { return QString(); }
    // How messages name an object (see TqnvReport::ObjectPlace).
    virtual QString PlaceOf(const TqnvComponent *Object) const;
    // Runs the object's script event of that name (none for an empty name) while preparing.
    virtual void NotifyEvent(TqnvComponent *, const QString &) {}
    // The report may run away from the window thread (its engine options allow threads).
    virtual bool ThreadSafe() const { return false; }
    // A data field's value and its display text.
    virtual QVariant FieldValue(TqnvComponent *, const QString &) const { return QVariant(); }
    virtual QString FieldDisplayText(TqnvComponent *, const QString &) const { return QString(); }
    // Loads a link text into an object through the data-link protocols; false when no
    // protocol took it.
    virtual bool LoadDataLink(const QString &, IqnvDataLinkObject *) { return false; }
    // The report's style of that name (ignoring case), or null.
    virtual const TqnvStyleItem *FindStyle(const QString &) const { return nullptr; }
};

// The context of the report a component belongs to, or null.
IqnvReportContext *ReportContextOf(const TqnvComponent *Component);

} // namespace tarmin::report
