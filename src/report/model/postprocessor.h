#pragma once
// Values of memos that are known only later (a group total in its header, a report total on
// the first page) and runs of equal values to merge or hide: per memo name the list of values
// it produced. Prepared pages keep the index of a value in place of the text; the value is
// filled in when its moment comes or a script asks for it.
#include "report/model/component.h"
#include "report/base/xml.h"

#include <QStringList>
#include <QVariant>
#include <map>
#include <memory>
#include <vector>

namespace tarmin::report {

class TqnvPostProcessor;

class TqnvMacrosItem {
public:
    explicit TqnvMacrosItem(TqnvPostProcessor *Parent) : FParent(Parent) {}
    // Appends S (final when Final), or, for a suppressed repeat of the last line, returns the
    // last index without adding.
    int AddObject(const QString &S, bool Final, bool Supressed);
    int Count() const { return int(FItems.size()); }
    // A pending line reads as empty unless a deferred evaluation is running; writing a line
    // during one marks it final. Indexes outside the list read empty and write nothing.
    QString Items(int Index) const;
    void SetItems(int Index, const QString &Value);
    bool IsFinal(int Index) const { return Index >= 0 && Index < Count() && FFinal[size_t(Index)]; }

    TqnvPostProcessor *Parent() const { return FParent; }
    TqnvComponent *BaseComponent() const { return FBaseComponent.get(); }
    TqnvComponent *Component() const { return FComponent.get(); }
    void SetComponent(TqnvComponent *Value) { FComponent = Value; }
    QString BandName() const { return FBandName; }
    int ProcessAt() const { return FProcessAt; }
    int GroupLevel() const { return FGroupLevel; }
    int DataLevel() const { return FDataLevel; }
    int LastIndex() const { return FLastIndex; }
    void SetLastIndex(int Value) { FLastIndex = Value; }
    QVariant SupressedValue() const { return FSupressedValue; }
    void SetSupressedValue(const QVariant &Value) { FSupressedValue = Value; }
    bool NeedReset() const { return FNeedReset; }

private:
    friend class TqnvPostProcessor;
    QStringList FItems;
    std::vector<bool> FFinal;
    QVariant FSupressedValue;
    int FLastIndex = -1;
    TqnvGuard<TqnvComponent> FComponent;
    TqnvGuard<TqnvComponent> FBaseComponent;
    QString FBandName;
    bool FNeedReset = false;
    int FProcessAt = 0;
    int FGroupLevel = 0;
    int FDataLevel = 0;
    TqnvPostProcessor *FParent;
};

class TqnvPostProcessor {
public:
    TqnvPostProcessor() = default;
    ~TqnvPostProcessor();
    TqnvPostProcessor(const TqnvPostProcessor &) = delete;
    TqnvPostProcessor &operator=(const TqnvPostProcessor &) = delete;

    void Clear();
    // The index of the line that holds Content for the memo Name.
    int Add(const QString &BandName, const QString &Name, const QString &Content, int ProcessMode, TqnvComponent *aComponent,
            bool bSupressed, bool bEmpty);
    void EnterGroup() { ++FGroupLevel; }
    void LeaveGroup() { FGroupLevel = std::max(0, FGroupLevel - 1); }
    void EnterData() { ++FDataLevel; }
    void LeaveData() { FDataLevel = std::max(0, FDataLevel - 1); }
    int GroupLevel() const { return FGroupLevel; }
    int DataLevel() const { return FDataLevel; }
    bool Processing() const { return FProcessing; }
    // Part of the interface; scripts read values through GetMacroList.
    QString GetValue(int MacroIndex, int MacroLine) const;
    // The macro item of a memo name, or null.
    TqnvMacrosItem *GetMacroList(const QString &MacroName) const;
    // Lets a page object take its content from its macro item; a merged or hidden object is
    // freed. True when it was.
    bool LoadValue(TqnvComponent *aComponent);
    // One child per memo name (in name order) with one "i" child per line, attribute cnt.
    void SaveToXML(TqnvXMLItem *Item) const;
    // The reverse; the given item's children are cleared afterwards.
    void LoadFromXML(TqnvXMLItem *Item);
    void ResetSuppressed();
    void ResetDuplicates(const QString &BandName = QString());
    // Evaluates the deferred values whose moment has come.
    void ProcessExpressions(TqnvComponent *AReport, TqnvComponent *ABand, int ProcessMode);
    // Evaluates the first deferred value of a view evaluated on the script's request.
    void ProcessObject(TqnvComponent *AReport, TqnvComponent *aComponent);
    int ProcessListCount() const { return int(FProcessList.size()); }
    int Count() const { return int(FMacroses.size()); }

private:
    void evaluate(TqnvComponent *AReport, TqnvMacrosItem *Item);
    struct CiLess {
        bool operator()(const QString &a, const QString &b) const { return QString::compare(a, b, Qt::CaseInsensitive) < 0; }
    };
    std::map<QString, std::unique_ptr<TqnvMacrosItem>, CiLess> FMacroses;
    std::vector<TqnvMacrosItem *> FProcessList;
    int FGroupLevel = 0;
    int FDataLevel = 0;
    bool FProcessing = false;
};

} // namespace tarmin::report
