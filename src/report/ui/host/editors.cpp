/*
 * Keeps a registry of editor classes per report-object class, builds live editors from it for a
 * host, and passes the host's events on to them. CreateEditorsInstances turns each registry item
 * into a manager inside a new list; FindComponentEditors then picks the manager by an object's
 * class name, and the manager forwards calls to its editors with the current offsets and zoom. The
 * list owns managers and editors, while managers hold plain pointers, so managers must go first.
 * The selection list at the end is separate: it keeps selected objects, their inspector entries
 * and the objects' own link to the selection in step.
 */
#include "report/ui/host/editors.h"
#include "report/base/utils.h"

#include "common/inifile.h"
#include "common/rounding.h"

#include <algorithm>

namespace tarmin::report {

// ---------------------------------------------------------------------------------------------
// Registry entries

void TqnvComponentEditorsRegItem::Add(const TqnvInPlaceEditorClass &Class, TqnvComponentEditorVisibility Visibility)
{
    // The two vectors are parallel: entry i of one belongs to entry i of the other, so they must
    // grow and shrink together. A duplicate is not refused here; RegisterOnce is the way to avoid
    // one.
    FEditorsClasses.push_back(Class);
    FEditorsVisibility.push_back(Visibility);
}

void TqnvComponentEditorsRegItem::RemoveEditor(const TqnvInPlaceEditorClass &Class)
{
    auto it = std::find(FEditorsClasses.begin(), FEditorsClasses.end(), Class);
    if (it == FEditorsClasses.end())
        return;
    // Taken before the erase, which invalidates the iterator; the same position is then dropped
    // from the visibilities. Classes are equal when their names are, and one call removes the
    // first match alone.
    const auto index = it - FEditorsClasses.begin();
    FEditorsClasses.erase(it);
    FEditorsVisibility.erase(FEditorsVisibility.begin() + index);
}

// ---------------------------------------------------------------------------------------------
// The registry

void UnregisterComponentEditor(const QString &ComponentClass, const TqnvInPlaceEditorClass &EditroClass)
{
    GlobalComponentEditors().UnRegister(ComponentClass, EditroClass);
}

int TqnvComponentEditorsClasses::IndexOf(const QString &ClassName) const
{
    for (size_t i = 0; i < FList.size(); ++i)
        if (SameText(FList[i]->ComponentClassName(), ClassName))
            return int(i);
    return -1;
}

void TqnvComponentEditorsClasses::Register(const QString &ComponentClass,
                                           const std::vector<TqnvInPlaceEditorClass> &ComponentEditors,
                                           const std::vector<TqnvComponentEditorVisibility> &EditorsVisibility)
{
    // Nothing to add must not leave an empty entry behind for the class.
    if (ComponentEditors.empty())
        return;
    int index = IndexOf(ComponentClass);
    if (index < 0) {
        FList.push_back(std::make_unique<TqnvComponentEditorsRegItem>(ComponentClass));
        index = int(FList.size()) - 1;
    }
    // Editors beyond the end of the visibility list show everywhere: three editors with the one
    // visibility 1 are stored as 1, 3 and 3.
    for (size_t j = 0; j < ComponentEditors.size(); ++j)
        FList[size_t(index)]->Add(ComponentEditors[j],
                                  j < EditorsVisibility.size() ? EditorsVisibility[j] : kEditorVisibleEverywhere);
}

void TqnvComponentEditorsClasses::UnRegister(const QString &ComponentClass)
{
    // Lists built earlier keep their editors, since they copied the class name and do not refer
    // back to the registry item.
    const int index = IndexOf(ComponentClass);
    if (index >= 0)
        FList.erase(FList.begin() + index);
}

void TqnvComponentEditorsClasses::UnRegister(const QString &ComponentClass, const TqnvInPlaceEditorClass &EditroClass)
{
    const int index = IndexOf(ComponentClass);
    if (index < 0)
        return;
    FList[size_t(index)]->RemoveEditor(EditroClass);
    // An entry that loses its last editor goes too, so a later Register for the class starts a new
    // one at the end of the list.
    if (FList[size_t(index)]->Count() == 0)
        FList.erase(FList.begin() + index);
}

void TqnvComponentEditorsClasses::UnRegisterEditor(const TqnvInPlaceEditorClass &EditroClass)
{
    // Items left without editors stay registered. A list built from them gets a manager with no
    // editors, which FindComponentEditors reports as none.
    for (auto &item : FList)
        item->RemoveEditor(EditroClass);
}

bool TqnvComponentEditorsClasses::IsRegistered(const QString &ComponentClass, const TqnvInPlaceEditorClass &EditorClass) const
{
    const int index = IndexOf(ComponentClass);
    if (index < 0)
        return false;
    const TqnvComponentEditorsRegItem &item = *FList[size_t(index)];
    for (int j = 0; j < item.Count(); ++j)
        if (item.EditorClass(j) == EditorClass)
            return true;
    return false;
}

void TqnvComponentEditorsClasses::RegisterOnce(const QString &ComponentClass, const TqnvInPlaceEditorClass &EditorClass,
                                               TqnvComponentEditorVisibility Visibility)
{
    // An editor already listed keeps the visibility it has, perhaps one read from the ini file;
    // the argument counts for a new entry alone.
    if (!IsRegistered(ComponentClass, EditorClass))
        Register(ComponentClass, {EditorClass}, {Visibility});
}

std::unique_ptr<TqnvComponentEditorsList>
TqnvComponentEditorsClasses::CreateEditorsInstances(TqnvComponentEditorVisibilityState aVisibility, void *aOwner) const
{
    // The managers follow the order of registration. The caller owns the list, and aOwner is
    // handed unchanged to each factory that is called.
    auto list = std::make_unique<TqnvComponentEditorsList>();
    for (const auto &item : FList)
        list->CreateInstanceFromItem(item.get(), aOwner, aVisibility);
    return list;
}

void TqnvComponentEditorsClasses::SaveToIni(CustomIniFile &IniFile) const
{
    // The section is the component class, the key the editor's name and the value the visibility
    // bits, the same layout LoadFromIni reads.
    for (const auto &item : FList)
        for (int j = 0; j < item->Count(); ++j)
            (void)IniFile.writeInteger(item->ComponentClassName(), item->EditorClass(j).Name, item->EditorVisibility(j));
}

void TqnvComponentEditorsClasses::LoadFromIni(const CustomIniFile &IniFile)
{
    // Walks the registry and not the file, so editors must be registered before this call to
    // receive their stored visibility. Lists already created are not changed.
    for (const auto &item : FList)
        for (int j = 0; j < item->Count(); ++j) {
            // The present visibility is the default, so a missing key changes nothing. A stored 7
            // becomes 7 & 3 = 3, and a stored 4 becomes 0, which hides the editor in both states.
            const int value = IniFile.readInteger(item->ComponentClassName(), item->EditorClass(j).Name,
                                                  item->EditorVisibility(j));
            // Only the two known bits mean anything; a hand-edited file cannot add others.
            item->SetEditorVisibility(j, TqnvComponentEditorVisibility(value & kEditorVisibleEverywhere));
        }
}

// ---------------------------------------------------------------------------------------------
// A host's list

TqnvComponentEditorsList::~TqnvComponentEditorsList()
{
    // A manager's destructor detaches its editors through plain pointers, so the editors must
    // still exist then. Left to the members' own destruction, which runs in reverse order of
    // declaration, the editors would go first.
    FManagers.clear();
    FEditorsInstances.clear();
}

int TqnvComponentEditorsList::IndexOf(const QString &ClassName) const
{
    for (size_t i = 0; i < FNames.size(); ++i)
        if (SameText(FNames[i], ClassName))
            return int(i);
    return -1;
}

void TqnvComponentEditorsList::CreateInstanceFromItem(const TqnvComponentEditorsRegItem *aItem, void *aOwner,
                                                      TqnvComponentEditorVisibilityState aVisibility)
{
    if (!aItem)
        return;
    // Each manager gets instances of its own: the memo's and the picture's editors share no state.
    auto manager = std::make_unique<TqnvComponentEditorsManager>(aItem->ComponentClassName());
    for (int j = 0; j < aItem->Count(); ++j) {
        // The state is a bit number: evPreview tests 1 << 0 = 1 and evDesigner 1 << 1 = 2. An
        // editor with visibility 2 is therefore left out of a preview's list.
        if (!(aItem->EditorVisibility(j) & (1u << aVisibility)) || !aItem->EditorClass(j).Create)
            continue;
        auto editor = aItem->EditorClass(j).Create(aOwner);
        if (!editor)
            continue;
        // Set before any object is attached, because SetComponent looks up the object's manager
        // through this pointer.
        editor->FEditors = this;
        manager->AddEditor(editor.get());
        // Ownership moves to the list; the pointer given to the manager stays valid, as moving a
        // unique_ptr does not move the editor.
        FEditorsInstances.push_back(std::move(editor));
    }
    // Names and managers are parallel too. The class is entered even when no editor was made for
    // it, so an index found in FNames always fits FManagers.
    FNames.push_back(aItem->ComponentClassName());
    FManagers.push_back(std::move(manager));
}

IqnvObjectEditors *TqnvComponentEditorsList::EditorsOf(const TqnvComponent *Component) const
{
    return FindComponentEditors(this, Component);
}

TqnvComponentEditorsManager *FindComponentEditors(const TqnvComponentEditorsList *List, const TqnvComponent *Component)
{
    if (!List || !Component)
        return nullptr;
    // The object's own class name is looked up and no base class is tried. A manager without
    // editors counts as none, which spares callers a second test.
    const int index = List->IndexOf(Component->className());
    if (index < 0 || List->Editors(index)->Count() == 0)
        return nullptr;
    return List->Editors(index);
}

// ---------------------------------------------------------------------------------------------
// The manager

TqnvComponentEditorsManager::~TqnvComponentEditorsManager() { SetComponent(nullptr); }

void TqnvComponentEditorsManager::SetOffset(double OffsetX, double OffsetY, double Scale)
{
    // Kept here and passed to the editors just before an event or a drawing call, so a new zoom
    // reaches them with the next such call.
    FOffsetX = OffsetX;
    FOffsetY = OffsetY;
    FScale = Scale;
}

bool TqnvComponentEditorsManager::FirstThatAnswers(const std::function<bool(TqnvInPlaceEditor *)> &Call)
{
    // The order of registration is the priority: once an editor answers true, those after it do
    // not see the event. False means that none of them handled it.
    for (TqnvInPlaceEditor *editor : FEditorsGlasses) {
        editor->SetOffset(FOffsetX, FOffsetY, FScale);
        if (Call(editor))
            return true;
    }
    return false;
}

bool TqnvComponentEditorsManager::DoMouseDown(int X, int Y, TqnvMouseButton Button, TqnvShiftState Shift,
                                              TqnvInteractiveEventsParams &EventParams)
{
    return FirstThatAnswers([&](TqnvInPlaceEditor *e) { return e->DoMouseDown(X, Y, Button, Shift, EventParams); });
}

bool TqnvComponentEditorsManager::DoMouseUp(int X, int Y, TqnvMouseButton Button, TqnvShiftState Shift,
                                            TqnvInteractiveEventsParams &EventParams)
{
    return FirstThatAnswers([&](TqnvInPlaceEditor *e) { return e->DoMouseUp(X, Y, Button, Shift, EventParams); });
}

bool TqnvComponentEditorsManager::DoMouseMove(int X, int Y, TqnvShiftState Shift, TqnvInteractiveEventsParams &EventParams)
{
    return FirstThatAnswers([&](TqnvInPlaceEditor *e) { return e->DoMouseMove(X, Y, Shift, EventParams); });
}

bool TqnvComponentEditorsManager::DoMouseWheel(TqnvShiftState Shift, int WheelDelta, QPoint MousePos,
                                               TqnvInteractiveEventsParams &EventParams)
{
    return FirstThatAnswers([&](TqnvInPlaceEditor *e) { return e->DoMouseWheel(Shift, WheelDelta, MousePos, EventParams); });
}

bool TqnvComponentEditorsManager::DoCustomDragOver(void *Source, int X, int Y, TqnvDragState State, bool &Accept,
                                                   TqnvInteractiveEventsParams &EventParams)
{
    return FirstThatAnswers(
        [&](TqnvInPlaceEditor *e) { return e->DoCustomDragOver(Source, X, Y, State, Accept, EventParams); });
}

bool TqnvComponentEditorsManager::DoCustomDragDrop(void *Source, int X, int Y, TqnvInteractiveEventsParams &EventParams)
{
    return FirstThatAnswers([&](TqnvInPlaceEditor *e) { return e->DoCustomDragDrop(Source, X, Y, EventParams); });
}

void TqnvComponentEditorsManager::DrawCustomEditor(Canvas *aCanvas, const TRect &aRect)
{
    // Drawing has no answer to stop at, so the editors' marks are laid over each other, the last
    // registered on top.
    for (TqnvInPlaceEditor *editor : FEditorsGlasses) {
        editor->SetOffset(FOffsetX, FOffsetY, FScale);
        editor->DrawCustomEditor(aCanvas, aRect);
    }
}

void TqnvComponentEditorsManager::InitializeUI(TqnvInteractiveEventsParams &EventParams)
{
    for (TqnvInPlaceEditor *editor : FEditorsGlasses) {
        editor->SetOffset(FOffsetX, FOffsetY, FScale);
        editor->InitializeUI(EventParams);
        // Stored after the call: an override of InitializeUI that needs the selection must read it
        // from EventParams, as FComponents still holds the earlier value.
        editor->FComponents = EventParams.SelectionList;
    }
}

void TqnvComponentEditorsManager::FinalizeUI(TqnvInteractiveEventsParams &EventParams)
{
    for (TqnvInPlaceEditor *editor : FEditorsGlasses) {
        editor->SetOffset(FOffsetX, FOffsetY, FScale);
        editor->FinalizeUI(EventParams);
    }
}

TqnvRectArray TqnvComponentEditorsManager::EditorsActiveRects(const TqnvComponent *aComponent) const
{
    // Keeps one rectangle per editor, in editor order, including the empty ones. With AbsLeft
    // 99.6, rounded to 100, an active rectangle from 2 to 18 comes back as 102 to 118. Without a
    // component the rectangles stay relative to the object.
    TqnvRectArray rects;
    const int dx = aComponent ? roundToInt(aComponent->AbsLeft()) : 0;
    const int dy = aComponent ? roundToInt(aComponent->AbsTop()) : 0;
    for (const TqnvInPlaceEditor *editor : FEditorsGlasses) {
        TRect r = editor->GetActiveRect();
        r.Left += dx;
        r.Right += dx;
        r.Top += dy;
        r.Bottom += dy;
        rects.push_back(r);
    }
    return rects;
}

bool TqnvComponentEditorsManager::IsContain(const TRect &ObjectRect, double X, double Y) const
{
    for (const TqnvInPlaceEditor *editor : FEditorsGlasses) {
        const TRect r = editor->GetActiveRect();
        // An editor that reports no area is passed over; with the inclusive test below, its empty
        // rectangle would otherwise match the object's corner point.
        if (r.Right - r.Left == 0 || r.Bottom - r.Top == 0)
            continue;
        // Both edges belong to the area: an active rectangle from 0 to 16 on an object at 100
        // still contains X = 116.
        const double left = r.Left + ObjectRect.Left, right = r.Right + ObjectRect.Left;
        const double top = r.Top + ObjectRect.Top, bottom = r.Bottom + ObjectRect.Top;
        if (left <= X && X <= right && top <= Y && Y <= bottom)
            return true;
    }
    return false;
}

namespace {

// A single selected object, an empty list and no list at all are handled as no group.
bool GroupSelected(const TqnvInteractiveEventsParams &p) { return p.SelectionList && p.SelectionList->size() > 1; }

// True when the sender is the preview and the object does not allow editing there; from other
// senders it is false. The component is dereferenced, so callers test it for null first.
bool LacksPreviewRight(const TqnvComponent *c, const TqnvInteractiveEventsParams &p)
{
    return !(c->Editable() & ferAllowInPreview) && p.EventSender == esPreview;
}

} // namespace

void TqnvComponentEditorsManager::CopyContent(TqnvComponent *CopyFrom, TqnvInteractiveEventsParams &EventParams,
                                              QIODevice *Buffer, TqnvCopyPasteType CopyAs)
{
    for (TqnvInPlaceEditor *editor : FEditorsGlasses) {
        // A group goes to the editors' group operation without the rights tests below; an editor
        // that does not override it falls back to its single copy.
        if (GroupSelected(EventParams)) {
            editor->CopyGoupContent(CopyFrom, EventParams, Buffer, CopyAs);
            continue;
        }
        // Copying is refused in the preview when the object both lacks the right and carries
        // rfDontEditInPreview; EditRestricted refuses it alone. Pasting is stricter, as the
        // missing right is enough there. A null CopyFrom skips the tests.
        if (CopyFrom && ((LacksPreviewRight(CopyFrom, EventParams) && (CopyFrom->Restrictions() & rfDontEditInPreview)) ||
                         EventParams.EditRestricted))
            return;
        // The resolved type is kept for the editors that follow: when the first prefers cptText,
        // the next is called with cptText and is not asked for its own default.
        if (CopyAs == cptDefault)
            CopyAs = editor->DefaultContentType();
        editor->CopyContent(CopyFrom, EventParams, Buffer, CopyAs);
    }
}

void TqnvComponentEditorsManager::PasteContent(TqnvComponent *PasteTo, TqnvInteractiveEventsParams &EventParams,
                                               QIODevice *Buffer, TqnvCopyPasteType PasteAs)
{
    for (TqnvInPlaceEditor *editor : FEditorsGlasses) {
        if (GroupSelected(EventParams)) {
            editor->PasteGoupContent(PasteTo, EventParams, Buffer, PasteAs);
            continue;
        }
        // The type is passed on as given, so an editor must be ready to receive cptDefault in
        // PasteContent.
        if (PasteTo && (LacksPreviewRight(PasteTo, EventParams) || EventParams.EditRestricted))
            return;
        editor->PasteContent(PasteTo, EventParams, Buffer, PasteAs);
    }
}

bool TqnvComponentEditorsManager::IsPasteAvailable(TqnvComponent *PasteTo, TqnvInteractiveEventsParams &EventParams,
                                                   TqnvCopyPasteType PasteAs)
{
    // Applies to a group as well, judged by PasteTo alone. After it, one editor able to take the
    // content is enough.
    if (PasteTo && (LacksPreviewRight(PasteTo, EventParams) || EventParams.EditRestricted))
        return false;
    for (TqnvInPlaceEditor *editor : FEditorsGlasses)
        if (editor->IsPasteAvailable(PasteTo, EventParams, PasteAs))
            return true;
    return false;
}

void TqnvComponentEditorsManager::SetClipboardObject(Persistent *aObject)
{
    // The editors borrow the object; nothing here frees it or clears the pointer when the object
    // goes, so its owner must pass null in time.
    for (TqnvInPlaceEditor *editor : FEditorsGlasses)
        editor->FClipboardObject = aObject;
}

void TqnvComponentEditorsManager::SetComponent(TqnvComponent *Value)
{
    // Read before the loop, which replaces what Component() returns. Comparing again afterwards
    // shows whether the object really changed: if the first editor is locked and keeps it, the
    // object is not told that it was detached.
    TqnvComponent *previous = Component();
    for (TqnvInPlaceEditor *editor : FEditorsGlasses)
        editor->SetComponent(Value);
    // The object left no longer draws these editors' marks (an editor whose pop-up is open
    // keeps its object).
    if (previous && previous != Component())
        previous->EditorsDetached(this);
}

TqnvComponent *TqnvComponentEditorsManager::Component() const
{
    // The first editor speaks for the whole manager. With no editors there is never an attached
    // object.
    return FEditorsGlasses.empty() ? nullptr : FEditorsGlasses.front()->Component();
}

// ---------------------------------------------------------------------------------------------
// The editor base

TqnvInPlaceEditor::TqnvInPlaceEditor(const ClassInfo *aClassRef, void *aOwner) : FOwner(aOwner), FClassRef(aClassRef) {}

// Overrides of subclasses are out of reach by now, so an edit still open here is ended by the base
// EditInPlaceDone, which does nothing.
TqnvInPlaceEditor::~TqnvInPlaceEditor() { SetComponent(nullptr); }

void TqnvInPlaceEditor::DoFinishInPlace(Object *, bool Refresh, bool Modified)
{
    // Cleared before the call: a callback that ends the edit again (the box losing the focus
    // to a repaint) finds nothing left to call.
    auto callback = std::move(FOnFinishInPlace);
    // A moved-from std::function may still hold something, so it is emptied explicitly; the next
    // edit sets it again through TakeFinishCallback.
    FOnFinishInPlace = nullptr;
    // The callback receives the attached object as its sender, whatever Sender the caller gave.
    if (callback)
        callback(Component(), Refresh, Modified);
}

void TqnvInPlaceEditor::SetComponent(TqnvComponent *Value)
{
    // Attaching the same object again must not end the edit in progress on it.
    if (Value == Component())
        return;
    // The object a pop-up works on stays until the pop-up closes.
    if (Value && FLocked)
        return;
    // Runs while the old object is still attached, so an override can store its result there and
    // DoFinishInPlace can still name it. A null Value gets this far even when locked, which lets
    // the destructors detach.
    if (Component())
        EditInPlaceDone();
    FComponentEditors = nullptr;
    FComponent = Value;
    // Stays null when the editor belongs to no list or the class has no editors there.
    if (Value)
        FComponentEditors = FindComponentEditors(FEditors, Value);
}

// ---------------------------------------------------------------------------------------------
// TqnvSelectedObjectsList

TqnvSelectedObjectsList::~TqnvSelectedObjectsList() { Clear(); }

TqnvSelectedObjectsList::TqnvSelectedObjectsList(std::initializer_list<TqnvComponent *> Items)
{
    // Goes through Add, so nulls and repeated objects in the braces are dropped.
    for (TqnvComponent *item : Items)
        Add(item);
}

TqnvSelectedObjectsList &TqnvSelectedObjectsList::operator=(std::initializer_list<TqnvComponent *> Items)
{
    // The objects held before are released first, so one that is in both selections is unmarked
    // and then marked again.
    Clear();
    for (TqnvComponent *item : Items)
        Add(item);
    return *this;
}

void TqnvSelectedObjectsList::Add(Persistent *Item)
{
    // A cast of null gives null, so the test below covers both cases. An object that is no
    // component fails the cast and reaches the inspector list alone, where repeats are not
    // filtered.
    auto *component = dynamic_cast<TqnvComponent *>(Item);
    // Selecting an object twice would need two removals to deselect it.
    if (!Item || (component && IsSelected(component)))
        return;
    FInspSelectedObjects.push_back(Item);
    if (component) {
        FItems.push_back(component);
        if (auto *printable = dynamic_cast<TqnvReportComponent *>(component)) {
            // An object stands in one selection at a time: another preview's lets it go.
            if (IqnvSelection *other = printable->SelectionList(); other && other != this)
                other->Forget(printable);
            // Must follow Forget: the other list lets go first, then the object is pointed here.
            // Reversed, the object would for a moment stand in two lists while naming this one.
            printable->SetSelectionList(this);
            FPrintables.push_back(printable);
        }
    }
    FUpdated = true;
}

void TqnvSelectedObjectsList::Remove(TqnvComponent *Item)
{
    const auto at = std::find(FItems.begin(), FItems.end(), Item);
    if (at == FItems.end())
        return;
    // Left before the object is told, so the list no longer counts it if SetSelectionList leads
    // back here.
    FItems.erase(at);
    // Only the objects marked are asked anything: another kind of object, which cannot tell
    // the list that it goes, may be gone already.
    if (TqnvReportComponent *printable = takePrintable(Item))
        printable->SetSelectionList(nullptr);
    dropInspectorEntry(Item);
}

void TqnvSelectedObjectsList::Forget(TqnvReportComponent *Component)
{
    const auto at = std::find(FItems.begin(), FItems.end(), Component);
    if (at == FItems.end())
        return;
    // The same steps as Remove, without SetSelectionList: in Add the caller sets the new list
    // itself right afterwards.
    FItems.erase(at);
    takePrintable(Component);
    dropInspectorEntry(Component);
}

TqnvReportComponent *TqnvSelectedObjectsList::takePrintable(const TqnvComponent *Item)
{
    // Item is compared by address and not dereferenced, so a pointer to an object already gone can
    // still be looked up.
    const auto at = std::find_if(FPrintables.begin(), FPrintables.end(),
                                 [Item](TqnvReportComponent *p) { return static_cast<TqnvComponent *>(p) == Item; });
    if (at == FPrintables.end())
        return nullptr;
    TqnvReportComponent *printable = *at;
    FPrintables.erase(at);
    return printable;
}

void TqnvSelectedObjectsList::dropInspectorEntry(TqnvComponent *Item)
{
    // The last one out takes the inspector entries of objects that were never report objects.
    if (FItems.empty())
        FInspSelectedObjects.clear();
    else
        std::erase(FInspSelectedObjects, static_cast<Persistent *>(Item));
    // Raised on removal as on adding; the reader clears it after taking in the change.
    FUpdated = true;
}

void TqnvSelectedObjectsList::Clear()
{
    // Each pass shortens FItems by one, so the loop ends, and objects are released in reverse
    // order of selection. With no items it does nothing: inspector entries standing alone stay
    // until ClearInspectorList.
    while (!FItems.empty())
        Remove(FItems.back());
}

bool TqnvSelectedObjectsList::IsSelected(const TqnvComponent *Item) const
{
    // Null is never added, so asking for it gives false.
    return std::find(FItems.begin(), FItems.end(), Item) != FItems.end();
}

} // namespace tarmin::report
