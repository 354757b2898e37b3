#pragma once
// Data sets: the interface through which a report reads its records, the user data set whose
// records and values come from the program's handlers, the process-wide list of every data
// set alive, and the report's own list of the data sets it uses.
#include "common/stringlist.h"
#include "report/base/environment.h"
#include "report/model/serializer.h"
#include "report/model/reportcomponent.h"

#include <QStringList>
#include <QVariant>
#include <functional>
#include <mutex>
#include <vector>

namespace tarmin::report {

class TqnvReport;

enum TqnvRangeBegin { rbFirst, rbCurrent };
enum TqnvRangeEnd { reLast, reCurrent, reCount };
enum TqnvFieldType { fftNumeric, fftString, fftBoolean, fftDateTime };

// The Null of report values (an invalid QVariant is "unassigned").
QVariant NullValue();
inline bool IsNullValue(const QVariant &v) { return v.isValid() && v.isNull(); }

class TqnvDataSet : public TqnvDialogComponent {
public:
    TqnvDataSet();
    ~TqnvDataSet() override;
    const ClassInfo &classInfo() const override;
    static const ClassInfo &staticClassInfo();

    // The component name while no UserName was given, so a renamed data set is found by it.
    QString UserName() const { return FUserName.isEmpty() ? name() : FUserName; }
    // Whether Name, in any case, is the data set's UserName or its component name.
    bool AnswersTo(QStringView Name) const
    {
        return (!FUserName.isEmpty() && Name.compare(FUserName, Qt::CaseInsensitive) == 0) || Name.compare(name(), Qt::CaseInsensitive) == 0;
    }
    // A blank text raises the "prInvProp" error and keeps the old name.
    virtual void SetUserName(const QString &Value);

    virtual QString GetDisplayText(const QString &) { return QString(); }
    virtual int GetDisplayWidth(const QString &) { return 10; }
    virtual TqnvFieldType GetFieldType(const QString &) { return fftNumeric; }
    virtual QVariant GetValue(const QString &) { return NullValue(); }
    virtual void Initialize() {}
    virtual void Finalize() {}
    virtual void Open();
    virtual void Close();
    virtual void First();
    virtual void Next();
    virtual void Prior();
    virtual bool Eof();
    virtual int FieldsCount() { return 0; }
    virtual bool IsBlobField(const QString &) { return false; }
    // A blob field that holds wide (UTF-16) or 8-bit text.
    virtual bool IsWideMemoBlobField(const QString &) { return false; }
    virtual bool IsMemoBlobField(const QString &) { return false; }
    virtual bool IsHasMaster() { return false; }
    virtual int RecordCount();
    virtual void AssignBlobTo(const QString &, Object *) {}
    virtual void GetFieldList(QStringList &List) { List.clear(); }
    bool HasField(const QString &Name);

    bool Enabled() const { return FEnabled; }
    void SetEnabled(bool Value) { FEnabled = Value; }
    int RangeBegin() const { return FRangeBegin; }
    void SetRangeBegin(int Value) { FRangeBegin = TqnvRangeBegin(Value); }
    int RangeEnd() const { return FRangeEnd; }
    void SetRangeEnd(int Value) { FRangeEnd = TqnvRangeEnd(Value); }
    int RangeEndCount() const { return FRangeEndCount; }
    void SetRangeEndCount(int Value) { FRangeEndCount = Value; }
    int RecNo() const { return FRecNo; }
    TqnvReport *ReportRef() const;
    void SetReportRef(TqnvReport *Value);

    std::function<void(TqnvDataSet *Sender, bool &Eof)> OnCheckEOF;
    std::function<void(TqnvDataSet *Sender)> OnFirst, OnNext, OnPrior, OnOpen, OnClose;

protected:
    bool FEof = false;
    int FRecNo = 0;

private:
    bool FEnabled = true;
    TqnvRangeBegin FRangeBegin = rbFirst;
    TqnvRangeEnd FRangeEnd = reLast;
    int FRangeEndCount = 0;
    QString FUserName;
    TqnvGuard<TqnvComponent> FReportRef;
};

class TqnvUserDataSet : public TqnvDataSet {
public:
    const ClassInfo &classInfo() const override;
    static const ClassInfo &staticClassInfo();

    StringList *Fields() const { return FFields.get(); }
    QString GetDisplayText(const QString &Name) override;
    QVariant GetValue(const QString &Name) override;
    int FieldsCount() override { return FFields->count(); }
    bool IsBlobField(const QString &Name) override { return OnIsBlobField ? OnIsBlobField(this, Name) : false; }
    void AssignBlobTo(const QString &Name, Object *Target) override
    {
        if (OnGetBlobValue)
            OnGetBlobValue(this, Name, Target);
    }
    void GetFieldList(QStringList &List) override;

    std::function<void(const QString &VarName, QVariant &Value)> OnGetValue;
    std::function<void(TqnvDataSet *Sender, const QString &VarName, QVariant &Value)> OnNewGetValue;
    std::function<void(TqnvDataSet *Sender, const QString &FieldName, Object *AssignTo)> OnGetBlobValue;
    std::function<bool(TqnvDataSet *Sender, const QString &FieldName)> OnIsBlobField;

private:
    std::unique_ptr<StringList> FFields = std::make_unique<StringList>();
};

// The base of database-bound data sets: field aliases ("Name=Alias" lines).
class TqnvCustomDBDataSet : public TqnvDataSet {
public:
    const ClassInfo &classInfo() const override;
    static const ClassInfo &staticClassInfo();
    StringList *FieldAliases() const { return FAliases.get(); }
    QString GetAlias(const QString &FieldName) const;
    QString ConvertAlias(const QString &Alias) const;
    int FieldsCount() override;
    bool CloseDataSource() const { return FCloseDataSource; }
    void SetCloseDataSource(bool Value) { FCloseDataSource = Value; }
    bool OpenDataSource() const { return FOpenDataSource; }
    void SetOpenDataSource(bool Value) { FOpenDataSource = Value; }

private:
    std::unique_ptr<StringList> FAliases = std::make_unique<StringList>();
    bool FCloseDataSource = false;
    bool FOpenDataSource = true;
};

// The bases of database connections and database components that a program may derive from;
// nothing here does, and every operation answers false, an empty text or no object.
class TqnvCustomDatabase : public TqnvDialogComponent {
public:
    const ClassInfo &classInfo() const override;
    static const ClassInfo &staticClassInfo();
    virtual void SetConnected(bool) {}
    virtual void SetDatabaseName(const QString &) {}
    virtual void SetLoginPrompt(bool) {}
    virtual void SetParams(const StringList *) {}
    virtual bool GetConnected() const { return false; }
    virtual QString GetDatabaseName() const { return QString(); }
    virtual bool GetLoginPrompt() const { return false; }
    virtual StringList *GetParams() const { return nullptr; }
    virtual QString ToString() const { return QString(); }
    virtual void FromString(const QString &) {}
    virtual void SetLogin(const QString &, const QString &) {}
};

class TqnvDBComponents : public Component {
public:
    const ClassInfo &classInfo() const override;
    static const ClassInfo &staticClassInfo();
    virtual QString GetDescription() const { return QString(); }
};

// Every data set alive in the process, in creation order. Walks and changes hold the lock.
class TqnvGlobalDataSetList {
public:
    void Lock() { FCriticalSection.lock(); }
    void Unlock() { FCriticalSection.unlock(); }
    // Callers hold the lock.
    const std::vector<TqnvDataSet *> &Items() const { return FList; }
    void Add(TqnvDataSet *DataSet);
    void Remove(TqnvDataSet *DataSet);

private:
    std::recursive_mutex FCriticalSection;
    std::vector<TqnvDataSet *> FList;
};

// The current environment's list, made by the report object's init.
inline TqnvGlobalDataSetList *GlobalDataSetList() { return ReportEnvironment::current().dataSets(); }

class TqnvReportDataSets;

class TqnvDataSetItem : public CollectionItem {
public:
    explicit TqnvDataSetItem(Collection *Owner = nullptr) : CollectionItem(Owner) {}
    const ClassInfo &classInfo() const override;
    static const ClassInfo &staticClassInfo();
    TqnvDataSet *DataSet() const { return FDataSet.get(); }
    void SetDataSet(TqnvDataSet *Value);
    QString DataSetName() const;
    // A non-empty name is resolved at once through the owning report.
    void SetDataSetName(const QString &Value);
    // The DataSet the template named when that named nothing: a save writes it back.
    QString KeptDataSet;

private:
    TqnvGuard<TqnvDataSet> FDataSet;
    QString FDataSetName;
};

class TqnvReportDataSets : public Collection {
public:
    explicit TqnvReportDataSets(TqnvReport *Report = nullptr) : FReport(Report) {}
    const ClassInfo &classInfo() const override;
    static const ClassInfo &staticClassInfo();
    TqnvReport *Report() const { return FReport; }
    TqnvDataSetItem *Add(TqnvDataSet *DataSet = nullptr);
    TqnvDataSetItem *Items(int Index) const { return static_cast<TqnvDataSetItem *>(item(Index)); }
    TqnvDataSetItem *Find(const TqnvDataSet *DataSet) const;
    // By the data set's UserName or component name, ignoring case.
    TqnvDataSetItem *Find(const QString &Name) const;
    // The data set so named, as Find gives it: every data field a memo prints is looked up so.
    TqnvDataSet *FindDataSet(QStringView Name) const;
    void Delete(const QString &Name);
    void Initialize();
    void Finalize();

private:
    int indexOf(QStringView Name) const;
    TqnvReport *FReport;
};

// The lookup of bands, views and the report: Current comes back unchanged when the global
// list has no data set of that name.
TqnvDataSet *FindDataSet(const TqnvComponent *Asker, TqnvDataSet *Current, const QString &Name);

} // namespace tarmin::report
