#pragma once
// What a click on an object in the preview does: open a URL, go to an anchor or a page, run a
// detail report or page, or leave it to the host.
#include "report/model/reflect.h"

namespace tarmin::report {

class TqnvVariables;

enum TqnvHyperlinkKind { hkURL, hkAnchor, hkPageNumber, hkDetailReport, hkDetailPage, hkCustom, hkNone };

class TqnvHyperlink : public Persistent {
public:
    const ClassInfo &classInfo() const override;
    static const ClassInfo &staticClassInfo();
    void assign(const Persistent *Source) override;
    QString Diff(const TqnvHyperlink *Other, const QString &Prefix) const;
    bool IsEmpty() const;
    bool DetailIsEmpty() const;
    // Sets the report variables named by ReportVariable to the pieces of Value (see the
    // separator); names the variables do not hold are skipped.
    void AssignVariables(TqnvVariables *Variables) const;
    // The first character of ValuesSeparator (a semicolon when it is empty).
    QChar SeparatorChar() const;

    int Kind() const { return FKind; }
    void SetKind(int Value) { FKind = Value; }
    QString DetailReport() const { return FDetailReport; }
    void SetDetailReport(const QString &Value) { FDetailReport = Value; }
    QString DetailPage() const { return FDetailPage; }
    void SetDetailPage(const QString &Value) { FDetailPage = Value; }
    QString Expression() const { return FExpression; }
    void SetExpression(const QString &Value) { FExpression = Value; }
    QString ReportVariable() const { return FReportVariable; }
    void SetReportVariable(const QString &Value) { FReportVariable = Value; }
    QString Value() const { return FValue; }
    void SetValue(const QString &Value) { FValue = Value; }
    QString ValuesSeparator() const { return FValuesSeparator; }
    void SetValuesSeparator(const QString &Value) { FValuesSeparator = Value; }
    QString TabCaption() const { return FTabCaption; }
    void SetTabCaption(const QString &Value) { FTabCaption = Value; }

private:
    int FKind = hkURL;
    QString FDetailReport;
    QString FDetailPage;
    QString FExpression;
    QString FReportVariable;
    QString FValue;
    QString FValuesSeparator = QStringLiteral(";");
    QString FTabCaption;
};

} // namespace tarmin::report
