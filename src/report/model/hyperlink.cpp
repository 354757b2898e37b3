/*
 * Describes, copies and compares hyperlinks, tells whether one has a target, and passes its value
 * on to report variables. Which field counts as the target depends on FKind, so IsEmpty and
 * DetailIsEmpty both choose by it. AssignVariables splits the variable names and the value with
 * the one character that SeparatorChar picks, and pairs the pieces by position.
 */
#include "report/model/hyperlink.h"

#include "report/base/utils.h"
#include "report/model/variables.h"
#include "report/model/diffattrs.h"

namespace tarmin::report {

const ClassInfo &TqnvHyperlink::staticClassInfo()
{
    using T = TqnvHyperlink;
    // Kind names follow the order of TqnvHyperlinkKind. ValuesSeparator is stored only when it
    // differs from the semicolon a new hyperlink starts with, so an emptied separator is stored
    // too.
    static const ClassInfo info = makeClassInfo<T, Persistent>("TqnvHyperlink", [](PropertyTable<T> &t) {
        t.enumeration("Kind", "TqnvHyperlinkKind",
                      {"hkURL", "hkAnchor", "hkPageNumber", "hkDetailReport", "hkDetailPage", "hkCustom", "hkNone"}, &T::Kind,
                      &T::SetKind, hkURL)
            .string("DetailReport", &T::DetailReport, &T::SetDetailReport)
            .string("DetailPage", &T::DetailPage, &T::SetDetailPage)
            .string("Expression", &T::Expression, &T::SetExpression)
            .string("ReportVariable", &T::ReportVariable, &T::SetReportVariable)
            .string("Value", &T::Value, &T::SetValue)
            .string("ValuesSeparator", &T::ValuesSeparator, &T::SetValuesSeparator)
            .storedWhen([](const T *h) { return h->FValuesSeparator != QLatin1String(";"); })
            .string("TabCaption", &T::TabCaption, &T::SetTabCaption);
    });
    return info;
}

const ClassInfo &TqnvHyperlink::classInfo() const { return staticClassInfo(); }

// A null Source or one of another type leaves the hyperlink unchanged.
void TqnvHyperlink::assign(const Persistent *Source)
{
    auto *s = dynamic_cast<const TqnvHyperlink *>(Source);
    if (!s)
        return;
    FKind = s->FKind;
    FDetailReport = s->FDetailReport;
    FDetailPage = s->FDetailPage;
    FExpression = s->FExpression;
    FReportVariable = s->FReportVariable;
    FValue = s->FValue;
    FValuesSeparator = s->FValuesSeparator;
    FTabCaption = s->FTabCaption;
}

QString TqnvHyperlink::Diff(const TqnvHyperlink *Other, const QString &Prefix) const
{
    // Stands in for a missing Other, so the result then lists what differs from a default
    // hyperlink. It is shared by all calls and must stay const.
    static const TqnvHyperlink none;
    if (!Other)
        Other = &none;
    // Nearly every prepared object links nowhere, as its design does: no keys are built then.
    if (FKind == Other->FKind && FDetailReport == Other->FDetailReport && FDetailPage == Other->FDetailPage &&
        FReportVariable == Other->FReportVariable && FTabCaption == Other->FTabCaption && FValue == Other->FValue &&
        FValuesSeparator == Other->FValuesSeparator)
        return QString();
    QString out;
    // Keys are the prefix, a dot and the property name: the prefix Link gives Link.Kind.
    const QString p = Prefix + QLatin1Char('.');
    DiffInt(out, p + QLatin1String("Kind"), FKind, Other->FKind);
    DiffText(out, p + QLatin1String("DetailReport"), FDetailReport, Other->FDetailReport);
    DiffText(out, p + QLatin1String("DetailPage"), FDetailPage, Other->FDetailPage);
    DiffText(out, p + QLatin1String("ReportVariable"), FReportVariable, Other->FReportVariable);
    DiffText(out, p + QLatin1String("TabCaption"), FTabCaption, Other->FTabCaption);
    DiffText(out, p + QLatin1String("Value"), FValue, Other->FValue);
    DiffText(out, p + QLatin1String("ValuesSeparator"), FValuesSeparator, Other->FValuesSeparator);
    return out;
}

// URL, anchor and page number share FValue as their target. A new hyperlink is hkURL with no value
// and so counts as empty, while hkCustom reaches the default branch and does not, whatever its
// fields hold.
bool TqnvHyperlink::IsEmpty() const
{
    switch (FKind) {
    case hkURL:
    case hkAnchor:
    case hkPageNumber:
        return FValue.isEmpty();
    case hkDetailPage:
        return FDetailPage.isEmpty();
    case hkDetailReport:
        return FDetailReport.isEmpty();
    case hkNone:
        return true;
    default:
        return false;
    }
}

// Looks only at the two detail kinds: an hkURL link without a value is empty for IsEmpty, yet
// gives false here.
bool TqnvHyperlink::DetailIsEmpty() const
{
    return (FKind == hkDetailReport && FDetailReport.isEmpty()) || (FKind == hkDetailPage && FDetailPage.isEmpty());
}

// The emptiness test also keeps the index 0 within the string.
QChar TqnvHyperlink::SeparatorChar() const { return FValuesSeparator.isEmpty() ? QLatin1Char(';') : FValuesSeparator[0]; }

void TqnvHyperlink::AssignVariables(TqnvVariables *Variables) const
{
    if (!Variables)
        return;
    const QChar sep = SeparatorChar();
    const auto set = [Variables](const QString &name, const QString &value) {
        if (Variables->IndexOf(name) >= 0)
            Variables->SetVariables(name, value);
    };
    // A single name takes the value whole, even if it contains separators: the name A with the
    // value 1;2 sets A to 1;2.
    if (!FReportVariable.contains(sep)) {
        set(FReportVariable, FValue);
        return;
    }
    QStringList names;
    QStringList values;
    SplitValues(names, FReportVariable, sep);
    SplitValues(values, FValue, sep);
    // Holds the piece to use when there are fewer values than names: names A;B;C with values 1;2
    // set A to 1, and both B and C to 2. Surplus values are ignored. It starts as the whole value
    // in case splitting yields no pieces.
    QString last = FValue;
    for (int i = 0; i < names.size(); ++i) {
        if (i < values.size())
            last = values[i];
        set(names[i], last);
    }
}

} // namespace tarmin::report
