/*
 * Implements the data sets a report reads from, their record position, field aliases and the
 * lookup by name. Each data set enters the global list, if there is one, on construction and
 * leaves it on destruction. The reading loop is First, then Next until Eof, with handlers called
 * after the shared counters are updated. A report holds its own list of items that refer to data
 * sets, and FindDataSet searches either that list or the global one, depending on the report's
 * engine options.
 */
#include "report/model/datasets.h"

#include "common/exception.h"
#include "report/model/reflect.h"
#include "report/base/resources.h"
#include "report/model/report.h"
#include "report/model/valuetext.h"

namespace tarmin::report {

namespace {
// Holds the global list's lock for a scope, so that FindDataSet can return from the middle of its
// loop without leaving the list locked. A null list is accepted and does nothing.
struct ListLock {
    TqnvGlobalDataSetList *list;
    explicit ListLock(TqnvGlobalDataSetList *l) : list(l)
    {
        if (list)
            list->Lock();
    }
    ~ListLock()
    {
        if (list)
            list->Unlock();
    }
};

bool sameName(const QString &a, const QString &b) { return QString::compare(a, b, Qt::CaseInsensitive) == 0; }
} // namespace

// The result is a valid QVariant of type nullptr_t for which isNull() is true. A
// default-constructed QVariant would be invalid instead, which is a different state to code that
// tests isValid().
QVariant NullValue()
{
    // Given to every value a report looks up before it is found: a copy costs less than a make.
    static const QVariant null(QMetaType::fromType<std::nullptr_t>());
    return null;
}

void TqnvGlobalDataSetList::Add(TqnvDataSet *DataSet)
{
    std::lock_guard<std::recursive_mutex> lock(FCriticalSection);
    // Duplicates are not checked for. The order of insertion matters, because FindDataSet returns
    // the first data set whose name fits.
    FList.push_back(DataSet);
}

void TqnvGlobalDataSetList::Remove(TqnvDataSet *DataSet)
{
    std::lock_guard<std::recursive_mutex> lock(FCriticalSection);
    for (size_t i = 0; i < FList.size(); ++i)
        if (FList[i] == DataSet) {
            // Erasing keeps the others in order. The loop has to stop here, since the erase shifts
            // the items that follow.
            FList.erase(FList.begin() + qsizetype(i));
            return;
        }
}

// ---- TqnvDataSet

TqnvDataSet::TqnvDataSet()
{
    if (TqnvGlobalDataSetList *list = GlobalDataSetList())
        list->Add(this);
}

TqnvDataSet::~TqnvDataSet()
{
    // The list holds plain pointers, so a data set that did not remove itself would leave a
    // dangling one behind.
    if (TqnvGlobalDataSetList *list = GlobalDataSetList())
        list->Remove(this);
}

void TqnvDataSet::SetUserName(const QString &Value)
{
    // A blank name is refused before anything changes, so the old name survives the exception.
    // Trimming serves only the test: surrounding spaces are stored as given.
    if (Value.trimmed().isEmpty())
        throw Exception(GlobalResources().Get(QStringLiteral("prInvProp")));
    FUserName = Value;
}

void TqnvDataSet::Open()
{
    if (OnOpen)
        OnOpen(this);
}

void TqnvDataSet::Close()
{
    if (OnClose)
        OnClose(this);
}

void TqnvDataSet::First()
{
    // The counters are reset before the handler runs, so OnFirst already sees record 0.
    FRecNo = 0;
    FEof = false;
    if (OnFirst)
        OnFirst(this);
}

void TqnvDataSet::Next()
{
    FEof = false;
    ++FRecNo;
    // With RangeEndCount 3 the records are 0, 1 and 2. The third Next raises FRecNo to 3, sets it
    // back to 2 and marks the end, so the position stays on the last record. OnNext is not called
    // for that step.
    if (FRangeEnd == reCount && FRecNo >= FRangeEndCount) {
        FRecNo = FRangeEndCount - 1;
        FEof = true;
        return;
    }
    if (OnNext)
        OnNext(this);
}

void TqnvDataSet::Prior()
{
    --FRecNo;
    if (OnPrior)
        OnPrior(this);
}

bool TqnvDataSet::Eof()
{
    bool result = false;
    // FEof is needed besides the count, because Next has put FRecNo back on the last record: 2 >=
    // 3 is false although the end was reached.
    if (FRangeEnd == reCount)
        result = FRecNo >= FRangeEndCount || FEof;
    // The handler runs last and is handed the answer so far. For ranges other than reCount that
    // answer starts as false.
    if (OnCheckEOF)
        OnCheckEOF(this, result);
    return result;
}

// A result of 0 does not mean that there are no records; it is also returned for every range other
// than rbFirst to reCount.
int TqnvDataSet::RecordCount() { return FRangeBegin == rbFirst && FRangeEnd == reCount ? FRangeEndCount : 0; }

bool TqnvDataSet::HasField(const QString &Name)
{
    // The field list is fetched anew on each call and searched in order, so repeated checks in a
    // loop cost accordingly.
    QStringList fields;
    GetFieldList(fields);
    for (const QString &f : fields)
        if (sameName(f, Name))
            return true;
    return false;
}

// Null when no report is set or when the referenced object is not a TqnvReport.
TqnvReport *TqnvDataSet::ReportRef() const { return dynamic_cast<TqnvReport *>(FReportRef.get()); }
void TqnvDataSet::SetReportRef(TqnvReport *Value) { FReportRef = Value; }

const ClassInfo &TqnvDataSet::staticClassInfo()
{
    static const ClassInfo info = makeClassInfo<TqnvDataSet, TqnvDialogComponent>(
        "TqnvDataSet",
        [](PropertyTable<TqnvDataSet> &t) {
            t.boolean("Enabled", &TqnvDataSet::Enabled, &TqnvDataSet::SetEnabled, true);
            t.enumeration("RangeBegin", "TqnvRangeBegin", {"rbFirst", "rbCurrent"}, &TqnvDataSet::RangeBegin,
                          &TqnvDataSet::SetRangeBegin, 0);
            t.enumeration("RangeEnd", "TqnvRangeEnd", {"reLast", "reCurrent", "reCount"}, &TqnvDataSet::RangeEnd,
                          &TqnvDataSet::SetRangeEnd, 0);
            t.integer("RangeEndCount", &TqnvDataSet::RangeEndCount, &TqnvDataSet::SetRangeEndCount, 0);
            t.string("UserName", &TqnvDataSet::UserName, &TqnvDataSet::SetUserName);
        },
        false);
    return info;
}
const ClassInfo &TqnvDataSet::classInfo() const { return staticClassInfo(); }

// ---- TqnvUserDataSet

QVariant TqnvUserDataSet::GetValue(const QString &Name)
{
    // Both handlers may be set. The second receives the value the first one left, and if neither
    // assigns anything the result is null, not invalid.
    QVariant value = NullValue();
    if (OnGetValue)
        OnGetValue(Name, value);
    if (OnNewGetValue)
        OnNewGetValue(this, Name, value);
    return value;
}

QString TqnvUserDataSet::GetDisplayText(const QString &Name)
{
    QString result;
    QVariant v = NullValue();
    if (OnGetValue) {
        OnGetValue(Name, v);
        result = ValueToText(v);
    }
    if (OnNewGetValue) {
        // The value starts from null again, so with both handlers set the text comes from
        // OnNewGetValue alone. GetValue differs here: there the first handler's value is passed
        // on.
        v = NullValue();
        OnNewGetValue(this, Name, v);
        result = ValueToText(v);
    }
    return result;
}

void TqnvUserDataSet::GetFieldList(QStringList &List) { List = FFields->strings(); }

const ClassInfo &TqnvUserDataSet::staticClassInfo()
{
    static const ClassInfo info = makeClassInfo<TqnvUserDataSet, TqnvDataSet>(
        "TqnvUserDataSet", [](PropertyTable<TqnvUserDataSet> &t) { t.owned("Fields", "TStrings", &TqnvUserDataSet::Fields); });
    return info;
}
const ClassInfo &TqnvUserDataSet::classInfo() const { return staticClassInfo(); }

// ---- TqnvCustomDBDataSet

QString TqnvCustomDBDataSet::GetAlias(const QString &FieldName) const
{
    // Lines have the form "field=alias". With "CustNo=Customer", the field custno gives
    // "Customer". The split is at the first "=", so an alias may itself contain one. Lines without
    // "=" are skipped, and a field without an alias keeps its own name.
    for (int i = 0; i < FAliases->count(); ++i) {
        const QString line = FAliases->get(i);
        const qsizetype eq = line.indexOf(QLatin1Char('='));
        if (eq >= 0 && sameName(line.left(eq), FieldName))
            return line.mid(eq + 1);
    }
    return FieldName;
}

QString TqnvCustomDBDataSet::ConvertAlias(const QString &Alias) const
{
    // The reverse of GetAlias: with "CustNo=Customer", the alias customer gives "CustNo". If two
    // fields share an alias, the first line wins, and an unknown alias is returned unchanged.
    for (int i = 0; i < FAliases->count(); ++i) {
        const QString line = FAliases->get(i);
        const qsizetype eq = line.indexOf(QLatin1Char('='));
        if (eq >= 0 && sameName(line.mid(eq + 1), Alias))
            return line.left(eq);
    }
    return Alias;
}

int TqnvCustomDBDataSet::FieldsCount()
{
    QStringList fields;
    GetFieldList(fields);
    return int(fields.size());
}

const ClassInfo &TqnvCustomDBDataSet::staticClassInfo()
{
    static const ClassInfo info = makeClassInfo<TqnvCustomDBDataSet, TqnvDataSet>(
        "TqnvCustomDBDataSet",
        [](PropertyTable<TqnvCustomDBDataSet> &t) {
            t.boolean("CloseDataSource", &TqnvCustomDBDataSet::CloseDataSource, &TqnvCustomDBDataSet::SetCloseDataSource, false);
            t.owned("FieldAliases", "TStrings", &TqnvCustomDBDataSet::FieldAliases);
            t.boolean("OpenDataSource", &TqnvCustomDBDataSet::OpenDataSource, &TqnvCustomDBDataSet::SetOpenDataSource, true);
        },
        false);
    return info;
}
const ClassInfo &TqnvCustomDBDataSet::classInfo() const { return staticClassInfo(); }

// ---- database bases

const ClassInfo &TqnvCustomDatabase::staticClassInfo()
{
    static const ClassInfo info = makeClassInfo<TqnvCustomDatabase, TqnvDialogComponent>("TqnvCustomDatabase", nullptr, false);
    return info;
}
const ClassInfo &TqnvCustomDatabase::classInfo() const { return staticClassInfo(); }

const ClassInfo &TqnvDBComponents::staticClassInfo()
{
    static const ClassInfo info = makeClassInfo<TqnvDBComponents, Component>("TqnvDBComponents", nullptr, false);
    return info;
}
const ClassInfo &TqnvDBComponents::classInfo() const { return staticClassInfo(); }

// ---- report lists

void TqnvDataSetItem::SetDataSet(TqnvDataSet *Value)
{
    FDataSet = Value;
    // The name is copied so that DataSetName can still answer when the reference is empty. Passing
    // null clears both.
    FDataSetName = Value ? Value->UserName() : QString();
}

QString TqnvDataSetItem::DataSetName() const
{
    // The data set's current name takes precedence over the stored one, so renaming it shows here
    // at once.
    if (TqnvDataSet *ds = FDataSet.get())
        return ds->UserName();
    return FDataSetName;
}

void TqnvDataSetItem::SetDataSetName(const QString &Value)
{
    // Stored before the lookup, so a name that matches no data set is still kept and reported by
    // DataSetName.
    FDataSetName = Value;
    if (Value.isEmpty()) {
        FDataSet.reset();
        return;
    }
    auto *list = dynamic_cast<TqnvReportDataSets *>(collection());
    // Null is passed as the current data set, so a failed lookup clears the reference and does not
    // fall back on another one.
    if (list && list->Report())
        FDataSet = FindDataSet(list->Report(), nullptr, Value);
}

const ClassInfo &TqnvDataSetItem::staticClassInfo()
{
    static const ClassInfo info = makeClassInfo<TqnvDataSetItem, CollectionItem>("TqnvDataSetItem", [](PropertyTable<TqnvDataSetItem> &t) {
        t.reference("DataSet", "TqnvDataSet", &TqnvDataSetItem::DataSet, &TqnvDataSetItem::SetDataSet);
        t.string("DataSetName", &TqnvDataSetItem::DataSetName, &TqnvDataSetItem::SetDataSetName);
    });
    return info;
}
const ClassInfo &TqnvDataSetItem::classInfo() const { return staticClassInfo(); }

TqnvDataSetItem *TqnvReportDataSets::Add(TqnvDataSet *DataSet)
{
    auto *item = new TqnvDataSetItem(this);
    if (DataSet)
        item->SetDataSet(DataSet);
    return item;
}

TqnvDataSetItem *TqnvReportDataSets::Find(const TqnvDataSet *DataSet) const
{
    // Passing null finds the first item that has no data set.
    for (int i = 0; i < count(); ++i)
        if (Items(i)->DataSet() == DataSet)
            return Items(i);
    return nullptr;
}

TqnvDataSetItem *TqnvReportDataSets::Find(const QString &Name) const
{
    const int at = indexOf(Name);
    // indexOf skips items without a data set, so an item found by name has one.
    return at >= 0 ? Items(at) : nullptr;
}

// Asked for every data field a memo reads: each item's data set is asked for once, and its
// names are compared where they are.
TqnvDataSet *TqnvReportDataSets::FindDataSet(QStringView Name) const
{
    for (int i = 0; i < count(); ++i)
        if (TqnvDataSet *ds = Items(i)->DataSet(); ds && ds->AnswersTo(Name))
            return ds;
    return nullptr;
}

int TqnvReportDataSets::indexOf(QStringView Name) const
{
    for (int i = 0; i < count(); ++i)
        if (const TqnvDataSet *ds = Items(i)->DataSet(); ds && ds->AnswersTo(Name))
            return i;
    return -1;
}

void TqnvReportDataSets::Delete(const QString &Name)
{
    for (int i = 0; i < count(); ++i) {
        TqnvDataSet *ds = Items(i)->DataSet();
        // Compares UserName only, unlike the lookups above, which ask AnswersTo. Just the first
        // match is removed, and the data set it refers to is not deleted here.
        if (ds && sameName(ds->UserName(), Name)) {
            delete Items(i);
            return;
        }
    }
}

void TqnvReportDataSets::Initialize()
{
    for (int i = 0; i < count(); ++i)
        if (TqnvDataSet *ds = Items(i)->DataSet()) {
            // Set before Initialize, so the data set can already reach its report through
            // ReportRef while it initializes.
            ds->SetReportRef(FReport);
            ds->Initialize();
        }
}

void TqnvReportDataSets::Finalize()
{
    for (int i = 0; i < count(); ++i)
        if (TqnvDataSet *ds = Items(i)->DataSet())
            ds->Finalize();
}

const ClassInfo &TqnvReportDataSets::staticClassInfo()
{
    static const ClassInfo info = makeClassInfo<TqnvReportDataSets, Collection>("TqnvReportDataSets", nullptr, false);
    return info;
}
const ClassInfo &TqnvReportDataSets::classInfo() const { return staticClassInfo(); }

// ---- lookup by name

TqnvDataSet *FindDataSet(const TqnvComponent *Asker, TqnvDataSet *Current, const QString &Name)
{
    auto *report = Asker ? dynamic_cast<TqnvReport *>(Asker->Report()) : nullptr;
    // Without an asker, or with one outside a report, there is nothing to search and the caller's
    // current data set stands.
    if (!report)
        return Current;
    if (report->EngineOptions()->UseGlobalDataSetList) {
        if (Name.isEmpty())
            return nullptr;
        TqnvGlobalDataSetList *list = GlobalDataSetList();
        // Taken before the null test, which ListLock allows, and held until the function returns,
        // so other threads cannot add or remove data sets during the walk.
        ListLock lock(list);
        if (!list)
            return Current;
        for (TqnvDataSet *ds : list->Items()) {
            auto *ownerReport = dynamic_cast<TqnvReport *>(ds->owner());
            // Data sets owned by another report stay hidden from this one. Those owned by this
            // report, by something else or by nothing are all candidates.
            if (ownerReport && ownerReport != report)
                continue;
            if (sameName(ds->UserName(), Name))
                return ds;
        }
        // An unknown name falls back on Current here, whereas an empty name gave null above.
        return Current;
    }
    // In this mode only the report's enabled data sets count. Current is ignored, and a name that
    // is not found gives null.
    TqnvDataSetItem *item = report->EnabledDataSets()->Find(Name);
    return item ? item->DataSet() : nullptr;
}

} // namespace tarmin::report
