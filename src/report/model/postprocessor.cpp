/*
 * Keeps, for each memo name, the lines of text it produced, and hands out line indexes that
 * prepared pages can hold in place of text. Add stores a line and, for a memo with a deferred
 * mode, queues its item; ProcessExpressions or ProcessObject later takes the item off the queue
 * and lets its view fill in the lines. While that runs FProcessing is true, which is what makes
 * pending lines readable and turns a written line final. EnterGroup and EnterData must keep the
 * levels in step with the bands, since they decide which items are due.
 */
#include "report/model/postprocessor.h"

#include "report/model/view.h"

#include <algorithm>

namespace tarmin::report {

namespace {
const QString kLineElement = QStringLiteral("i");
const QString kLineAttribute = QStringLiteral("cnt");
} // namespace

// ---- TqnvMacrosItem

int TqnvMacrosItem::AddObject(const QString &S, bool Final, bool Supressed)
{
    // With suppression, "A", "A" gives index 0 twice; after ResetDuplicates the next "A" is
    // appended as index 1. Only a real append clears FNeedReset.
    if (Supressed && !FItems.isEmpty() && !FNeedReset && S == FItems.last())
        return int(FItems.size()) - 1;
    FItems << S;
    // FFinal grows in step with FItems, so an index checked against Count() is valid in both.
    FFinal.push_back(Final);
    FNeedReset = false;
    return int(FItems.size()) - 1;
}

QString TqnvMacrosItem::Items(int Index) const
{
    if (Index < 0 || Index >= Count())
        return QString();
    if (!FFinal[size_t(Index)] && !(FParent && FParent->Processing()))
        return QString();
    return FItems[Index];
}

void TqnvMacrosItem::SetItems(int Index, const QString &Value)
{
    if (Index < 0 || Index >= Count())
        return;
    FItems[Index] = Value;
    // A write outside a deferred evaluation changes the text but not the state, so a pending line
    // goes on reading as empty.
    if (FParent && FParent->Processing())
        FFinal[size_t(Index)] = true;
}

// ---- TqnvPostProcessor

TqnvPostProcessor::~TqnvPostProcessor() = default;

void TqnvPostProcessor::Clear()
{
    // The queue holds plain pointers to items the map owns, so both are emptied together.
    FProcessList.clear();
    FMacroses.clear();
    FGroupLevel = 0;
    FDataLevel = 0;
}

int TqnvPostProcessor::Add(const QString &BandName, const QString &Name, const QString &Content, int ProcessMode,
                           TqnvComponent *aComponent, bool bSupressed, bool bEmpty)
{
    // Names compare without case, so "Memo1" and "MEMO1" share one item. The first call fixes its
    // mode, component and levels; later calls only add lines.
    auto &slot = FMacroses[Name];
    if (!slot) {
        slot = std::make_unique<TqnvMacrosItem>(this);
        slot->FProcessAt = ProcessMode;
        slot->FBaseComponent = aComponent;
        slot->FGroupLevel = FGroupLevel;
        slot->FDataLevel = FDataLevel;
    }
    TqnvMacrosItem *item = slot.get();
    if (item->FBandName.isEmpty())
        item->FBandName = BandName;
    // The index alone can't tell a new line from a reused one; the growth of the count does.
    const int before = item->Count();
    const int index = item->AddObject(Content, item->FProcessAt == paDefault, bSupressed);
    const bool added = item->Count() > before;
    if (added && bEmpty)
        item->FItems[index].clear();
    // A run of lines from one memo queues its item once, but lines from memos A, B, A leave three
    // entries.
    if (added && item->FProcessAt != paDefault && (FProcessList.empty() || FProcessList.back() != item))
        FProcessList.push_back(item);
    return index;
}

QString TqnvPostProcessor::GetValue(int, int) const { return QString(); }

TqnvMacrosItem *TqnvPostProcessor::GetMacroList(const QString &MacroName) const
{
    const auto it = FMacroses.find(MacroName);
    return it == FMacroses.end() ? nullptr : it->second.get();
}

bool TqnvPostProcessor::LoadValue(TqnvComponent *aComponent)
{
    if (!aComponent || aComponent->name().isEmpty())
        return false;
    // Every object of a rebuilt page passes here and few have a value waiting: the cast waits
    // for one.
    TqnvMacrosItem *item = GetMacroList(aComponent->name());
    if (!item)
        return false;
    auto *view = dynamic_cast<TqnvView *>(aComponent);
    if (!view)
        return false;
    // The view decides whether the object stays. After a true result the pointer is dead and the
    // caller must not use it.
    const bool gone = view->LoadContentFromDictionary(aComponent->Report(), item);
    if (gone)
        delete aComponent;
    return gone;
}

void TqnvPostProcessor::SaveToXML(TqnvXMLItem *Item) const
{
    for (const auto &[name, macro] : FMacroses) {
        TqnvXMLItem *child = Item->Add(name);
        // A line still pending holds the template's text, which it never shows; it is saved as
        // it reads (empty), since a file read back takes every line as final.
        for (int i = 0; i < macro->Count(); ++i)
            child->Add(kLineElement)->SetProp(kLineAttribute, macro->Items(i));
    }
}

void TqnvPostProcessor::LoadFromXML(TqnvXMLItem *Item)
{
    for (int i = 0; i < Item->Count(); ++i) {
        TqnvXMLItem *child = Item->Items(i);
        auto macro = std::make_unique<TqnvMacrosItem>(this);
        for (int j = 0; j < child->Count(); ++j) {
            TqnvXMLItem *line = child->Items(j);
            if (line->Name() == kLineElement)
                macro->AddObject(line->Prop(kLineAttribute), true, false);
        }
        // A name already in the map gets the loaded item in place of its old one; lines are not
        // merged. Loaded items are not queued.
        FMacroses[child->Name()] = std::move(macro);
    }
    Item->Clear();
}

void TqnvPostProcessor::ResetSuppressed()
{
    for (auto &[name, macro] : FMacroses) {
        // Only the memory of the current run is dropped; the lines and their indexes stay valid.
        macro->FLastIndex = -1;
        macro->FComponent.reset();
    }
}

void TqnvPostProcessor::ResetDuplicates(const QString &BandName)
{
    for (auto &[name, macro] : FMacroses)
        if (BandName.isEmpty() || macro->FBandName == BandName)
            macro->FNeedReset = true;
}

void TqnvPostProcessor::evaluate(TqnvComponent *AReport, TqnvMacrosItem *Item)
{
    // Without a view as base component nothing is evaluated, and pending lines stay pending.
    if (auto *view = dynamic_cast<TqnvView *>(Item->BaseComponent()))
        view->ProcessDictionary(Item, AReport, this);
}

void TqnvPostProcessor::ProcessExpressions(TqnvComponent *AReport, TqnvComponent *, int ProcessMode)
{
    // The destructor lowers the flag even when an evaluation throws.
    struct Flag {
        bool &f;
        ~Flag() { f = false; }
    } flag{FProcessing};
    FProcessing = true;
    const auto due = [this, ProcessMode](TqnvMacrosItem *item) {
        if (item->FProcessAt != ProcessMode)
            return false;
        if (ProcessMode == paDataFinished)
            return item->FDataLevel == FDataLevel;
        // The view's own group level wins; 0 stands for the level at which the item was first
        // added. At level 2, a view set to 1 waits, while one set to 0 and first added at 2 is
        // due.
        if (ProcessMode == paGroupFinished) {
            auto *view = dynamic_cast<TqnvView *>(item->BaseComponent());
            const int level = view ? view->Processing()->GroupLevel() : 0;
            return level == FGroupLevel || (level == 0 && item->FGroupLevel == FGroupLevel);
        }
        return true;
    };
    // Evaluation may add values (and so items) to the list: find the next due item afresh
    // after each one.
    for (;;) {
        const auto it = std::find_if(FProcessList.begin(), FProcessList.end(), due);
        if (it == FProcessList.end())
            break;
        TqnvMacrosItem *item = *it;
        // Removed before evaluation, so a line added meanwhile can queue the item again and no
        // iterator is held across the call.
        FProcessList.erase(it);
        evaluate(AReport, item);
    }
    // The level drops only after the loop, because the test for due items compares against it.
    if (ProcessMode == paGroupFinished)
        LeaveGroup();
}

void TqnvPostProcessor::ProcessObject(TqnvComponent *AReport, TqnvComponent *aComponent)
{
    // Takes the first queued entry of this component whatever its deferred mode or level; further
    // entries keep waiting.
    const auto it = std::find_if(FProcessList.begin(), FProcessList.end(), [aComponent](TqnvMacrosItem *item) {
        return item->FProcessAt != paDefault && item->BaseComponent() == aComponent;
    });
    if (it == FProcessList.end())
        return;
    TqnvMacrosItem *item = *it;
    FProcessList.erase(it);
    struct Flag {
        bool &f;
        ~Flag() { f = false; }
    } flag{FProcessing};
    FProcessing = true;
    evaluate(AReport, item);
}

} // namespace tarmin::report
