#pragma once
// The base of every report object: the parent/child tree, bounds in report units (pixels at
// 96 per inch), the font, visibility, anchors, restrictions, the tree's name index, the
// compact attribute writers that prepared pages store, and loading and saving through the
// object serializer.
#include "common/classcast.h"
#include "common/classinfo.h"
#include "common/ondemand.h"
#include "report/base/utils.h"
#include "report/model/interactive.h"

#include <QIODevice>
#include <QString>
#include <functional>
#include <map>
#include <memory>
#include <unordered_map>
#include <vector>

namespace tarmin::report {

class IqnvReportContext;
class TqnvComponent;
class TqnvXMLItem;
class TqnvXMLSerializer;

// A pointer to an object that does not keep it alive: it reads null once the object is
// freed. Script handles back it, so a freed object is never reached through it.
template <class T>
class TqnvGuard {
public:
    TqnvGuard() = default;
    TqnvGuard(T *object) { reset(object); }
    TqnvGuard &operator=(T *object)
    {
        reset(object);
        return *this;
    }
    void reset(T *object = nullptr) { handle_ = object ? object->handle() : 0; }
    T *get() const { return handle_ ? ClassCast<T>(objectOfHandle(handle_)) : nullptr; }
    T *operator->() const { return get(); }
    explicit operator bool() const { return get() != nullptr; }

private:
    int32_t handle_ = 0;
};

// Font styles (bits): bold 1, italic 2, underline 4, strike-out 8.
enum TqnvFontStyle { fsBold = 1, fsItalic = 2, fsUnderline = 4, fsStrikeOut = 8 };
enum TqnvFontPitch { fpDefault, fpVariable, fpFixed };

// The screen's pixels per inch that new objects' fonts are made for.
constexpr int kScreenPPI = 96;

// A report font: the name, the height in pixels (negative: the character height, as stored)
// for PixelsPerInch, colour, style bits, character set and pitch. Size (points) follows from
// Height and PixelsPerInch. Changes tell the notified object (its FontChanged).
class TqnvFont : public Persistent {
public:
    explicit TqnvFont(int PixelsPerInch = kScreenPPI);
    const ClassInfo &classInfo() const override;
    static const ClassInfo &staticClassInfo();
    void assign(const Persistent *Source) override;
    bool operator==(const TqnvFont &o) const;

    QString Name() const { return FName; }
    void SetName(const QString &Value);
    int Height() const { return FHeight; }
    void SetHeight(int Value);
    // Points: -Height * 72 / PixelsPerInch, to the nearest whole number.
    int Size() const;
    void SetSize(int Value);
    int Color() const { return FColor; }
    void SetColor(int Value);
    int Style() const { return FStyle; }
    void SetStyle(int Value);
    int Charset() const { return FCharset; }
    void SetCharset(int Value);
    int Pitch() const { return FPitch; }
    void SetPitch(int Value);
    int PixelsPerInch() const { return FPixelsPerInch; }
    void SetPixelsPerInch(int Value) { FPixelsPerInch = Value; }

    // The object whose FontChanged each change calls; none for a font of its own. A pointer
    // rather than a callback: every object of a large template keeps a font in place.
    TqnvComponent *Notified() const { return notified_; }
    void SetNotified(TqnvComponent *Value) { notified_ = Value; }

private:
    void changed();
    TqnvComponent *notified_ = nullptr;
    QString FName = QStringLiteral("Arial");
    int FHeight = 0;
    int FColor = 0;
    int FStyle = 0;
    int FCharset = 1;
    int FPitch = fpDefault;
    int FPixelsPerInch = kScreenPPI;
};

// Sets of the component.
enum TqnvAnchor { qvaLeft = 1, qvaTop = 2, qvaRight = 4, qvaBottom = 8 };
enum TqnvComponentStyleFlag {
    csContainer = 1,
    csPreviewVisible = 2,
    csDefaultDiff = 4,
    csHandlesNestedProperties = 8,
    csContained = 16,
    csAcceptsQnvComponents = 32,
    csObjectsContainer = 64,
    // The object keeps the template line it was read from (SourceLine): what it reads while the
    // report runs can fail, and the message then says where the object stands in the template.
    csKeepsSourceLine = 128
};
enum TqnvComponentStateFlag {
    csQnvDesigning = 1,
    csQnvWriting = 2,
    csQnvSerializeToDict = 4,
    csQnvSerializeToPreviewPages = 8,
    csQnvModifyObject = 16,
    csQnvExporting = 32,
    csQnvInteractiveForms = 64
};
enum TqnvRestriction {
    rfDontModify = 1,
    rfDontSize = 2,
    rfDontMove = 4,
    rfDontDelete = 8,
    rfDontEdit = 16,
    rfDontEditInPreview = 32,
    rfDontCopy = 64
};
enum TqnvEditableRight { ferAllowInPreview = 1, ferAllowInExport = 2 };
enum TqnvAlign { baNone, baLeft, baRight, baCenter, baWidth, baBottom, baClient, baHidden };
enum TqnvMirrorControlMode {
    mcmRTLBands = 1,
    mcmRTLObjects = 2,
    mcmRTLAppearance = 4,
    mcmRTLContent = 8,
    mcmRTLSpecial = 16,
    mcmBTTBands = 32,
    mcmBTTObjects = 64,
    mcmBTTAppearance = 128,
    mcmBTTContent = 256,
    mcmBTTSpecial = 512,
    mcmOnlyAllowed = 1024
};
enum TqnvListAction { laAdded, laExtracted, laDeleted };

// The case-insensitive name index of one tree, kept by the tree's top object: a hash of the
// names, so that loading a template of a million objects finds each name at once. One object
// per name (the first added). It also keeps, for each base name it was asked about, how many
// names sort strictly between base+"0" and base+"A", so that choosing a unique name stays cheap
// in large trees. An object is added and removed under its present name.
class TqnvNameIndex {
public:
    TqnvComponent *Find(const QString &Name) const;
    // The same with the name's foldedNameHash32 known already.
    TqnvComponent *Find(const QString &Name, uint32_t Hash) const;
    // Adds Object unless it has no name or another object has its name already.
    void Add(TqnvComponent *Object);
    // Adds the named Object unless another object has its name already, and gives that one
    // (null when Object went in): the check and the entry take one probe.
    TqnvComponent *AddUnique(TqnvComponent *Object);
    void Remove(TqnvComponent *Object);
    bool Contains(const QString &Name) const;
    int CountBetween(const QString &Base) const;
    int Count() const { return int(names_.size()); }
    // Room for Count objects that are added from now on (NameTable::reserveAhead).
    void Reserve(size_t Count) { names_.reserveAhead(Count); }
    // NameTable::prefetch.
    void Prefetch(uint32_t Hash) const { names_.prefetch(Hash); }
    // Every object indexed, in no particular order.
    template <class Visit>
    void ForEach(Visit visit) const
    {
        names_.forEach([&](auto *c) { visit(static_cast<TqnvComponent *>(c)); });
    }

private:
    struct CiLess {
        bool operator()(const QString &a, const QString &b) const { return QString::compare(a, b, Qt::CaseInsensitive) < 0; }
    };
    static bool between(const QString &base, const QString &name);
    // Keeps the counts of the base names asked for so far as a name enters or leaves.
    void countBetween(const QString &name, int change);
    NameTable names_;
    mutable std::map<QString, int, CiLess> baseCounts_;
};

class TqnvComponent : public Component {
public:
    TqnvComponent();
    ~TqnvComponent() override;
    const ClassInfo &classInfo() const override;
    static const ClassInfo &staticClassInfo();

    // Create(owner): with a report object as owner, the owner's report owns the new object
    // and the owner becomes its parent; other owners own it directly.
    void create(Component *Owner) override;
    // Copies Source through the serializer (without children, with default values).
    void assign(const Persistent *Source) override;
    // The same with the children.
    void AssignAll(TqnvComponent *Source, bool Streaming = false);
    void AssignAllWithOriginals(TqnvComponent *Source, bool Streaming = false);
    void AssignOriginals(TqnvComponent *Source);
    // assign for the prepared pages' dictionary: Source writes itself as it does for it (data
    // links that load only while preparing stay behind).
    void AssignToDict(TqnvComponent *Source);

    // Tree.
    TqnvComponent *Parent() const { return parent_; }
    virtual void SetParent(TqnvComponent *Value);
    const std::vector<TqnvComponent *> &Objects() const { return FObjects ? *FObjects : kNoObjects; }
    int ObjectCount() const { return FObjects ? int(FObjects->size()) : 0; }
    // Room for Count more children, for a reader that knows how many follow: a list grown one
    // child at a time makes and frees a block at each doubling.
    void ReserveObjects(int Count)
    {
        if (Count > 0)
            objectList().reserve(FObjects->size() + size_t(Count));
    }
    // Every descendant, each parent before its children.
    std::vector<TqnvComponent *> AllObjects() const;
    TqnvComponent *TopParent() const;
    // The report the object belongs to (the object itself for a report), or null.
    virtual TqnvComponent *Report() const;
    virtual bool IsReport() const { return false; }
    // The object as a report's expression context, or null. Asked for every object printed:
    // a report answers without the cast across its bases.
    virtual IqnvReportContext *ReportContext();
    // The object itself or its nearest ancestor that is a page; null when none.
    TqnvComponent *Page() const;
    // Containers: whether Other may become a child here; the deepest object at a point that
    // may take Candidate; every object of a class (or below it) meeting a rectangle.
    virtual bool IsAcceptAsChild(const TqnvComponent *) const { return false; }
    bool IsAcceptControl(const TqnvComponent *Other) const;
    TqnvComponent *GetContainedComponent(double X, double Y, const TqnvComponent *Candidate);
    void GetContainedComponents(const TqnvRect &Rect, const ClassInfo &Class, std::vector<TqnvComponent *> &List,
                                bool IncludeContainers = false);
    virtual bool IsPage() const { return false; }
    virtual bool IsBand() const { return false; }
    virtual bool IsNullBand() const { return false; }
    virtual bool IsDialogPage() const { return false; }
    // A memo view with AutoWidth (its width is not written by the compact writer).
    virtual bool IsAutoWidth() const { return false; }
    // Frees the children (children inherited from a template are only cleared).
    virtual void Clear();

    // Names. The setter ignores a change of letter case alone; inside a report a name that
    // another object of the tree has raises EDuplicateName ("prDupl"), and renaming an object
    // inherited from a template raises the "clCantRen" text.
    void SetName(const QString &Value);
    // The same with Hash, the name's foldedNameHash32, known already: a reader that hashed the
    // name ahead of time does not hash it again.
    void SetNameHashed(QString Value, uint32_t Hash);
    // Whether Prop is this class's Name property as its table declares it (not one of the same
    // name that a class declares anew): its setter is then SetName.
    static bool IsNameProperty(const PropInfo &Prop);
    // Base name + the number the name index suggests ("Memo1, Memo2, Memo5" gives Memo3).
    void CreateUniqueName(TqnvComponent *DefaultReport = nullptr);
    // The class name without the first "Tqnv" and the first "View" (TqnvMemoView: "Memo").
    const QString &BaseName() const;
    // The first descendant with that name (ignoring case), found through the tree's index.
    virtual TqnvComponent *FindObject(const QString &Name) const;
    // The name index of the object's tree (built on first use).
    TqnvNameIndex &NameIndex() const;

    // Bounds relative to the parent.
    double Left() const { return FLeft; }
    double Top() const { return FTop; }
    double Width() const { return FWidth; }
    double Height() const { return FHeight; }
    virtual void SetLeft(double Value);
    virtual void SetTop(double Value);
    virtual void SetWidth(double Value);
    virtual void SetHeight(double Value);
    void SetBounds(double ALeft, double ATop, double AWidth, double AHeight);
    virtual bool IsLeftStored() const { return true; }
    virtual bool IsTopStored() const { return true; }
    virtual bool IsWidthStored() const { return true; }
    virtual bool IsHeightStored() const { return true; }
    double AbsLeft() const;
    double AbsTop() const;
    int Anchors() const { return FAnchors; }
    virtual void SetAnchors(int Value) { FAnchors = Value; }
    void BeginAnchorsUpdate() { FAnchorsUpdating = true; }
    void EndAnchorsUpdate() { FAnchorsUpdating = false; }
    virtual void ReanchorChildren(double dx, double dy);
    // The point lies on the object (4 units of margin across a zero width or height).
    virtual bool IsContain(double X, double Y) const;
    // The object's absolute rectangle and Rect overlap or touch.
    virtual bool IsInRect(const TqnvRect &Rect) const;
    virtual TqnvRect GetClientArea() const { return MakeQnvRect(0, 0, FWidth, FHeight); }
    // Alignment of views (baNone... baHidden); objects that are no views answer -1.
    virtual int Align() const { return -1; }
    virtual void AlignChildren(bool IgnoreInvisible, int MirrorModes);
    virtual void ApplyMirrorMode(int Modes);
    virtual void MirrorContent(int) {}

    // Font: stored only when ParentFont is off; FontChanged flows to the children that follow.
    // Made on first change (most objects keep the default their parents have); FontValues
    // reads it without making it.
    TqnvFont *Font() const
    {
        return FFont.get([this](TqnvFont &Made) { Made.SetNotified(const_cast<TqnvComponent *>(this)); });
    }
    const TqnvFont &FontValues() const { return FFont.read(); }
    bool HasOwnFont() const { return FFont.made(); }
    virtual void SetFont(const TqnvFont *Value);
    bool ParentFont() const { return FParentFont; }
    virtual void SetParentFont(bool Value);
    virtual void FontChanged();

    bool Visible() const { return FVisible; }
    virtual void SetVisible(bool Value) { FVisible = Value; }
    int Restrictions() const { return FRestrictions; }
    void SetRestrictions(int Value) { FRestrictions = Value; }
    int Editable() const { return rare_ ? rare_->editable : 0; }
    void SetEditable(int Value)
    {
        if (Value || rare_)
            rare().editable = Value;
    }
    QString Description() const { return rare_ ? rare_->description : QString(); }
    void SetDescription(const QString &Value);
    // The line of the template the object was read from; 0 when unknown (see csKeepsSourceLine).
    int SourceLine() const { return rare_ ? rare_->sourceLine : 0; }
    void SetSourceLine(int Value)
    {
        if (Value || rare_)
            rare().sourceLine = Value;
    }
    int GroupIndex() const { return rare_ ? rare_->groupIndex : 0; }
    void SetGroupIndex(int Value)
    {
        if (Value || rare_)
            rare().groupIndex = Value;
    }
    bool AllowMirrorMode() const { return FAllowMirrorMode; }
    void SetAllowMirrorMode(bool Value) { FAllowMirrorMode = Value; }
    int ComponentStyle() const { return FComponentStyle; }
    void SetComponentStyle(int Value) { FComponentStyle = Value; }
    int ComponentState() const { return FqvComponentState; }
    void SetComponentState(int Value) { FqvComponentState = Value; }
    qint64 IndexTag() const { return rare_ ? rare_->indexTag : 0; }
    void SetIndexTag(qint64 Value)
    {
        if (Value || rare_)
            rare().indexTag = Value;
    }
    QString AliasName() const { return rare_ ? rare_->aliasName : QString(); }
    void SetAliasName(const QString &Value);
    bool IsDesigning() const { return FqvComponentState & csQnvDesigning; }
    bool IsWriting() const { return FqvComponentState & csQnvWriting; }
    bool IsLoading() const { return FIsLoading; }
    void SetIsLoading(bool Value) { FIsLoading = Value; }
    bool IsAncestor() const { return FAncestor; }
    void SetAncestor(bool Value) { FAncestor = Value; }
    bool AncestorOnlyStream() const { return FAncestorOnlyStream; }
    void SetAncestorOnlyStream(bool Value) { FAncestorOnlyStream = Value; }
    TqnvComponent *OriginalComponent() const { return rare_ ? rare_->original.get() : nullptr; }
    void SetOriginalComponent(TqnvComponent *Value);
    // Every object of a rebuilt page has one: kept in place rather than in the rare part.
    TqnvXMLItem *SerializedItem() const { return serializedItem_; }
    void SetSerializedItem(TqnvXMLItem *Value) { serializedItem_ = Value; }

    // Serialisation hooks (children of their own written as elements, the memo text, data
    // of the object's own kept as PropData), and the end of a load.
    virtual void WriteNestedProperties(TqnvXMLItem *, TqnvComponent *) {}
    virtual bool ReadNestedProperty(TqnvXMLItem *) { return false; }
    // Whether ReadNestedProperty may take a child element of this name: such an element is read
    // whole before it is offered, where any other is made into an object as it is read. A class
    // that does not say which names it takes is offered each element whole.
    virtual bool TakesNestedElement(const QString &) const { return true; }
    virtual void Loaded() {}
    // Data the program keeps in a template beside its objects: a root hands the serializer
    // what fills it on writing and what receives it on reading.
    virtual void ConnectCustomData(TqnvXMLSerializer &) {}
    // Runs for every object of a report when its script is prepared, before the object is
    // named in the script.
    virtual void BeforeStartReport() {}
    // Window work of the object (making, moving and freeing its controls and windows): on the
    // window thread when the object has no report or its report may run on another thread,
    // otherwise at once.
    void SynchronizeCall(const std::function<void()> &Method);
    // Memo views keep their text outside the published properties: the serializer writes it
    // as the attribute Text (and reads "Text", "x" and "u").
    virtual bool HasMemoText() const { return false; }
    virtual QString GetMemoText() const { return QString(); }
    virtual void SetMemoText(const QString &) {}
    // The same for a text known to hold no line break, taken as it stands.
    virtual void SetPlainMemoText(QString Value) { SetMemoText(Value); }

    // Loading and saving the object (and its tree) in the library XML.
    void LoadFromStream(QIODevice &Stream);
    void SaveToStream(QIODevice &Stream, bool SaveChildren = true, bool SaveDefaultValues = false, bool Streaming = false);
    // Errors collected by the last LoadFromStream, and what it took as it stands although its
    // author probably meant something else (an attribute no object has).
    const QStringList &LoadErrors() const;
    const QStringList &LoadWarnings() const;
    // Those errors of the last LoadFromStream that refused where a printed object stands or how
    // large it is (see TqnvXMLSerializer::RefusedPlacing).
    const QStringList &LoadRefusedPlacing() const;
    // A reference the template named that named nothing when it was read, kept so that a save
    // writes it back rather than drop it; null when the property keeps none.
    const QString *KeptReference(const PropInfo &Prop) const;
    void KeepReference(const PropInfo &Prop, const QString &Name);

    // Compact attribute text: BaseDiff is the geometry, visibility, font and tag keys that
    // differ from Reference; Diff is what a class writes (BaseDiff here); AllDiff is every
    // published property that differs, followed by BaseDiff keys not already written.
    QString BaseDiff(const TqnvComponent *Reference) const;
    virtual QString Diff(const TqnvComponent *Reference) const { return BaseDiff(Reference); }
    QString AllDiff(TqnvComponent *Reference);

    // Interactive events of a preview or a designer. X and Y are host pixels from the page's
    // printable origin (the record's Scale maps them to units). An event from a preview reaches
    // an object that may be edited there (Editable holds ferAllowInPreview), and none reaches an
    // object while the record says editing is restricted; the in-place editors of the object's
    // class in the record's list take it first, then the object's own hook. With
    // FireParentEvent set the parent gets the event too when the point lies on it. Each answers
    // whether an editor or the object took the event.
    bool MouseDown(int X, int Y, TqnvMouseButton Button, TqnvShiftState Shift, TqnvInteractiveEventsParams &EventParams);
    bool MouseUp(int X, int Y, TqnvMouseButton Button, TqnvShiftState Shift, TqnvInteractiveEventsParams &EventParams);
    bool MouseMove(int X, int Y, TqnvShiftState Shift, TqnvInteractiveEventsParams &EventParams);
    bool MouseWheel(TqnvShiftState Shift, int WheelDelta, QPoint MousePos, TqnvInteractiveEventsParams &EventParams);
    void MouseClick(bool Double, TqnvInteractiveEventsParams &EventParams);
    // The mouse came onto the object from Previous (the parents it was not on yet first), or
    // left it for Next at X, Y (the parent too, first, when the point is off the parent as well).
    void MouseEnter(TqnvComponent *Previous, TqnvInteractiveEventsParams &EventParams);
    void MouseLeave(int X, int Y, TqnvComponent *Next, TqnvInteractiveEventsParams &EventParams);
    bool DragOver(void *Source, int X, int Y, TqnvDragState State, bool &Accept, TqnvInteractiveEventsParams &EventParams);
    bool DragDrop(void *Source, int X, int Y, TqnvInteractiveEventsParams &EventParams);
    // The mouse is over the object (between its enter and its leave).
    bool MouseInView() const { return FMouseInView; }
    // The in-place editors the object's last event attached; they draw their marks over it.
    IqnvObjectEditors *ComponentEditors() const { return rare_ ? rare_->editors : nullptr; }
    // The editors let go of the object (they attached another, or they are freed).
    void EditorsDetached(const IqnvObjectEditors *Editors);

    // Free notification: both objects hear when the other is freed.
    void FreeNotification(TqnvComponent *Other);
    void RemoveFreeNotification(TqnvComponent *Other);
    virtual void Notification(TqnvComponent *, bool /*Removing*/) {}
    // Called for every insertion into and removal from the child list.
    virtual void ObjectListNotify(TqnvComponent *Item, TqnvListAction Action);

protected:
    // The object's own share of interactive events; the base takes none.
    virtual bool DoMouseDown(int, int, TqnvMouseButton, TqnvShiftState, TqnvInteractiveEventsParams &) { return false; }
    virtual void DoMouseUp(int, int, TqnvMouseButton, TqnvShiftState, TqnvInteractiveEventsParams &) {}
    virtual void DoMouseMove(int, int, TqnvShiftState, TqnvInteractiveEventsParams &) {}
    virtual bool DoMouseWheel(TqnvShiftState, int, QPoint, TqnvInteractiveEventsParams &) { return false; }
    virtual void DoMouseClick(bool, TqnvInteractiveEventsParams &) {}
    virtual void DoMouseEnter(TqnvComponent *, TqnvInteractiveEventsParams &) {}
    virtual void DoMouseLeave(TqnvComponent *, TqnvInteractiveEventsParams &) {}
    virtual bool DoDragOver(void *, int, int, TqnvDragState, bool &, TqnvInteractiveEventsParams &) { return false; }
    virtual bool DoDragDrop(void *, int, int, TqnvInteractiveEventsParams &) { return false; }

private:
    // SetName's work, with the name's hash when the caller knows it (null: hashed here).
    // Value is taken rather than shared: a read hands over a text made for the name alone.
    void rename(QString Value, const uint32_t *KnownHash);
    // Whether the record's event may reach the object at all.
    bool EventAllowed(const TqnvInteractiveEventsParams &EventParams) const;
    // The editors of the object's class in the record's list, attached to the object at the
    // record's offsets and scale; null when its class has none there.
    IqnvObjectEditors *AttachEditors(TqnvInteractiveEventsParams &EventParams);
    // The parent, when the event goes on to it and the point lies on it.
    TqnvComponent *ParentForEvent(int X, int Y, const TqnvInteractiveEventsParams &EventParams) const;
    // The editors first, the object's own hook when no editor took the event, then the parent
    // when the event goes on to it.
    template <class EditorsEvent, class OwnEvent, class ParentEvent>
    bool RouteEvent(int X, int Y, TqnvInteractiveEventsParams &EventParams, EditorsEvent ToEditors, OwnEvent ToObject,
                    ParentEvent ToParent);
    // The BaseDiff keys and values in order.
    std::vector<std::pair<const char *, QString>> baseDiffPairs(const TqnvComponent *Reference) const;
    void addToIndex(TqnvComponent *subtree);
    void removeFromIndex(TqnvComponent *subtree);
    void detachFromParent();

    // What few objects set, made on first use: a large template's objects leave it all out, and
    // an object that sets any of it pays for all of it.
    struct Rare {
        // The tree's name index, kept by its top object (made on first use).
        std::unique_ptr<TqnvNameIndex> nameIndex;
        QString description;
        QString aliasName;
        TqnvGuard<TqnvComponent> original;
        std::vector<TqnvComponent *> freeNotifies;
        QStringList loadErrors;
        QStringList loadWarnings;
        QStringList loadRefusedPlacing;
        std::vector<std::pair<const PropInfo *, QString>> keptReferences;
        IqnvObjectEditors *editors = nullptr;
        qint64 indexTag = 0;
        int groupIndex = 0;
        int editable = 0;
        int sourceLine = 0;
    };
    Rare &rare();
    // The name index the object keeps as the top of its tree, or null while it keeps none.
    TqnvNameIndex *ownIndex() const { return rare_ ? rare_->nameIndex.get() : nullptr; }
    // The children for change, the list made when the first one comes.
    bool hasChildren() const { return FObjects && !FObjects->empty(); }
    std::vector<TqnvComponent *> &objectList()
    {
        if (!FObjects)
            FObjects = std::make_unique<std::vector<TqnvComponent *>>();
        return *FObjects;
    }

    // What a childless object reads as its children.
    static constinit const std::vector<TqnvComponent *> kNoObjects;
    OnDemand<TqnvFont> FFont;
    // Made with the first child: nearly every object of a large tree is a leaf, and a pointer
    // is a third of an empty list.
    std::unique_ptr<std::vector<TqnvComponent *>> FObjects;
    std::unique_ptr<Rare> rare_;
    TqnvXMLItem *serializedItem_ = nullptr;
    TqnvComponent *parent_ = nullptr;
    double FLeft = 0;
    double FTop = 0;
    double FWidth = 0;
    double FHeight = 0;
    int FRestrictions = 0;
    int FComponentStyle = csPreviewVisible;
    int FqvComponentState = 0;
    int FAnchors = qvaLeft | qvaTop;
    // The serializer's read that is loading the object and its place in that read's list
    // (0: none), so that the read hears when an object it made is freed before it ends.
    friend class TqnvXMLSerializer;
    uint32_t loadRead_ = 0;
    uint32_t loadSlot_ = 0;
    // One bit each: the bytes they leave take the derived classes' first members.
    bool FParentFont : 1 = true;
    bool FIsLoading : 1 = false;
    bool FVisible : 1 = true;
    bool FAncestorOnlyStream : 1 = false;
    bool FAnchorsUpdating : 1 = false;
    bool FAllowMirrorMode : 1 = false;
    bool FAncestor : 1 = false;
    bool FMouseInView : 1 = false;
    bool clearing_ : 1 = false;
};

// The area an object covers on its page: its absolute left and top, its width and height.
TqnvRectArea MakeRectArea(const TqnvComponent *Component);

// The message of a name that another object of the report has (EDuplicateName).
QString DuplicateNameText();

// The base of all pages: guide lines and the flag that it takes report objects.
class TqnvPage : public TqnvComponent {
public:
    TqnvPage();
    ~TqnvPage() override;
    const ClassInfo &classInfo() const override;
    static const ClassInfo &staticClassInfo();
    bool IsPage() const override { return true; }
    Persistent *HGuides() const { return FHGuides.get(); }
    Persistent *VGuides() const { return FVGuides.get(); }
    virtual bool IsSupportsGuidlines() const { return false; }

private:
    std::unique_ptr<Persistent> FHGuides;
    std::unique_ptr<Persistent> FVGuides;
};

} // namespace tarmin::report
