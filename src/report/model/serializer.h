#pragma once
// The object serializer: report objects to the attribute texts and element trees of the
// library XML and back, driven by each class's published properties (common/classinfo).
// An element carries one attribute per property whose value differs from the ancestor's (or
// from the declared default); owned objects (a font, a frame) become dotted attributes
// ("Font.Name"); references to other objects are written by name and resolved after the
// whole tree was read. Reading never stops at a bad value: messages collect in Errors.
#include "report/model/component.h"
#include "report/base/xml.h"
#include "report/base/xmltext.h"

#include <QIODevice>
#include <QString>
#include <QStringList>
#include <atomic>
#include <memory>
#include <functional>
#include <set>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace tarmin::report {

// A reference property waiting for the object it names.
struct TqnvFixupItem {
    TqnvGuard<Object> Obj;
    const PropInfo *Prop = nullptr;
    QString Value;
    // Where the element that holds the reference begins in the source; -1 when it came from none.
    qint64 At = -1;
};

// What a template says of a data set it names without declaring: how to declare it.
QString UndeclaredDataSet(const QString &Name);

// One element's class and attributes read once, to make many objects from: the page store
// rebuilds every object of a design from the design's same text. Each attribute keeps its parsed
// value and the properties it walks; one the plan cannot hold is read from its text each time.
class TqnvElementPlan {
public:
    enum class Action : uint8_t { Text, Left, Top, Width, Height, MemoText, PlainMemoText, Set };
    struct Step {
        Action action = Action::Text;
        QString name, value;
        // The owned objects walked before the last name: each getter with the class it was found on.
        std::vector<std::pair<const ClassInfo *, const PropInfo *>> path;
        const ClassInfo *targetClass = nullptr;
        const PropInfo *prop = nullptr;
        QVariant parsed;
    };
    const ClassInfo *Class = nullptr;
    std::vector<Step> Steps;
};

struct TqnvAttributeRoute;

class TqnvXMLSerializer {
public:
    explicit TqnvXMLSerializer(QIODevice *Stream = nullptr);
    ~TqnvXMLSerializer();
    TqnvXMLSerializer(const TqnvXMLSerializer &) = delete;
    TqnvXMLSerializer &operator=(const TqnvXMLSerializer &) = delete;

    // Messages collected while reading, sorted (ignoring case), each once.
    QStringList Errors() const;
    void AddError(const QString &Message);
    // What the read took as it stands although it is probably not what its author meant (an
    // attribute that no object has, a value without its closing quote), likewise.
    QStringList Warnings() const;
    void AddWarning(const QString &Message);
    // Those errors that refused where a printed object stands or how large it is (a band's
    // Height that is no number): pages laid out without the value would be printed over each
    // other, so the report is not prepared. Also listed among the errors.
    const QStringList &RefusedPlacing() const { return refusedPlacing_; }
    void NoteRefusedPlacing(const QStringList &Messages) { refusedPlacing_ += Messages; }
    // Adds the document's warning when its load met the end of the stream inside an element.
    void NoteTruncation(const TqnvXMLDocument &Document);
    // Adds what the XML reader noted, each with its line.
    void NoteReader(const std::vector<XmlNote> &Notes);
    // The message of a damaged document with the line where the damage is, for a document read
    // from the source; the exception's own message otherwise.
    QString FormatErrorMessage(const XmlFormatError &Error);
    // Where references are looked up; set to the root by the first root read or write.
    TqnvComponent *Owner() const { return FOwner.get(); }
    void SetOwner(TqnvComponent *Value) { FOwner = Value; }
    QIODevice *Stream() const { return FStream; }
    void SetStream(QIODevice *Value) { FStream = Value; }

    bool SerializeDefaultValues = false;
    bool OldFormat = false;
    bool HandleNestedProperties = false;
    bool SaveAncestorOnly = false;
    bool IgnoreName = false;
    // How many elements the tree being read holds, when known before it is read (a loaded
    // document's count): a report's owner list and name index are sized once for them.
    qsizetype ExpectedElements = 0;
    // Frees each element's attribute text and children once they are read: for a tree that is
    // dropped after the read (the objects made from a large template's tree would otherwise
    // be made beside all of it). ReadRootComponent sets it for the document it loads itself.
    bool ConsumeTree = false;
    // The caller cleared the root before reading a document from Stream into it: the objects
    // are then made while the elements are read, and a document found damaged midway clears
    // the root again.
    bool ReadClearedRoot = false;
    // Such a document, from this many bytes on, is scanned on a thread of its own while the
    // objects are made.
    qint64 ThreadedReadFrom = qint64(8) << 20;
    // A tree of this many components or more, written straight to Stream where a second
    // processor is free, has its long lists written in runs of about RunElements elements (each
    // child with its own children), every other run made meanwhile on a thread of its own.
    int WriteInRunsFrom = 50000;
    int RunElements = 1024;
    // Supplies the ancestor object of a component by name (template inheritance).
    std::function<void(const QString &ComponentName, Persistent *&Ancestor)> OnGetAncestor;
    // Receives the "QnvCustomData" element while reading; fills it while writing.
    std::function<void(TqnvXMLItem *)> OnGetCustomDataEvent;
    std::function<void(TqnvXMLItem *)> OnSaveCustomDataEvent;

    // Writes Root (with its children) into XMLItem, or, without one, into an auto-indented
    // document of its own saved to Stream.
    void WriteRootComponent(TqnvComponent *Root, bool SaveChildren = true, TqnvXMLItem *XMLItem = nullptr);
    // Reads a tree into Root from XMLItem, or from a document loaded from Stream.
    void ReadRootComponent(TqnvComponent *Root, TqnvXMLItem *XMLItem = nullptr);

    // The attribute text of one object (each attribute " " + Add + name + "=\"value\"").
    QString ObjToXML(Object *Obj, const QString &Add = QString(), Object *Ancestor = nullptr);
    // Assigns an attribute text to an object; per-pair failures go to Errors.
    void XMLToObj(const QString &Text, Object *Obj);
    // The same for the attributes of an element read from the source: each failure names the
    // object, the attribute with its value and the element's line.
    void ElementToObj(const TqnvXMLItem *Element, Object *Obj);
    // The tree read running on this thread, innermost; null outside one. An object that reads
    // child elements of its own reports through it, so that their failures are listed too.
    static TqnvXMLSerializer *RunningRead();
    // The stream the elements were read from, for the line numbers of the messages; the
    // serializer sets it itself when it loads the document. Counted only when a message needs it.
    void SetSource(QIODevice *Source);

    // The class name followed by ObjToXML; WriteComponent writes "<" + that + "/>" to Stream.
    QString WriteComponentStr(TqnvComponent *Component, TqnvComponent *Ancestor = nullptr);
    void WriteComponent(TqnvComponent *Component, TqnvComponent *Ancestor = nullptr);
    // Makes one object (owned by Root) from "ClassName attributes"; null for a blank text. An
    // unregistered class raises EClassNotFound.
    TqnvComponent *ReadComponentStr(TqnvComponent *Root, const QString &Text, bool DontFixup = false);
    TqnvComponent *ReadComponent(TqnvComponent *Root);
    // The plan of a "ClassName attributes" text; null for a blank text or an unregistered class.
    std::unique_ptr<const TqnvElementPlan> PlanComponentStr(const QString &Text);
    // As ReadComponentStr of the plan's text followed by Attributes.
    TqnvComponent *ReadPlannedComponent(TqnvComponent *Root, const TqnvElementPlan &Plan, QStringView Attributes);
    // Assigns an attribute text to an existing object and resolves its references.
    void ReadPersistentStr(TqnvComponent *Root, Object *Obj, const QString &Text);
    void CopyFixupList(std::vector<TqnvFixupItem> *FixList) const;
    // Resolves the pending references (a name that finds nothing leaves the property as it is).
    // A reference of an element read from the source that names nothing, where the property is
    // still empty, is an error with its line, and the object keeps the name for a save.
    void FixupReferences();
    // The name a reference property of obj kept because it named nothing; null when none. Nearly
    // every save meets none: the objects are looked at only once a read of the process kept one.
    static const QString *KeptReference(const Object *obj, const PropInfo &prop)
    {
        return keptReferencesMade_.load(std::memory_order_relaxed) ? keptReferenceOf(obj, prop) : nullptr;
    }

private:
    // out: a TqnvXMLText of either width. prefix: the dotted names of the owned objects walked
    // into; extended and cut back in place.
    template <class Out>
    void writeObject(Out &out, Object *obj, Out &prefix, Object *ancestor, int depth);
    // One published property of obj read through its variant, compared with the ancestor's (ap,
    // the property as the ancestor's class has it, or null) or else with its default.
    template <class Out>
    void writeProperty(Out &out, Object *obj, const PropInfo &prop, const PropInfo *ap, Object *ancestor, Out &prefix, int depth);
    // The published properties of an object written without an ancestor, from its class's plan.
    template <class Out>
    void writePlanned(Out &out, Object *obj, bool component, Out &prefix, int depth);
    // A step of the plan other than a plain one (see SaveStep in the source).
    template <class Out, class Step>
    void writeStep(Out &out, Object *obj, const Step &step, Out &prefix, int depth);
    // The plan's segments from begin to end.
    template <class Out, class Segment>
    void writeSegments(Out &out, Object *obj, const Segment *begin, const Segment *end, Out &prefix, int depth);
    // An owned object reached through a step of the plan; false when writeProperty is to write it.
    template <class Out, class Step>
    bool writeOwned(Out &out, Object *obj, const Step &step, Out &prefix, int depth);
    struct SharedText;
    // An owned object read through peek, without an ancestor, inside a tree's write: its text is
    // kept in shared once it is met a second time.
    template <class Out>
    void writeShared(Out &out, SharedText &shared, Object *obj, Out &prefix, int depth);
    void writeElement(TqnvComponent *c, TqnvXMLItem *item, bool children, bool root);
    // The element's text is made as the UTF-8 it is written in.
    void streamElement(TqnvXMLWriter &writer, TqnvComponent *c, bool children, bool root, int level, TqnvXMLText<char> &text);
    // An element's children, Level blanks deep. A long list of a large tree is written in runs,
    // every other one made meanwhile by a serializer of the same settings on a thread of its own.
    void streamChildren(TqnvXMLWriter &writer, const std::vector<TqnvComponent *> &children, int level, TqnvXMLText<char> &text);
    class RunMaker;
    // The class of the element read last, forgotten when a read begins: elements come in runs
    // of one class, and the registry is asked once for each run.
    const ClassInfo *templateClass(const QString &name);
    QString lastClassName_;
    const ClassInfo *lastClass_ = nullptr;
    // While a large tree is written straight to a stream, with a second processor to hand, and
    // no list above is written in runs already.
    bool writesInRuns_ = false;
    // The item that collects what follows an element's children at its level, empty. It is kept
    // for the level: nearly no element of a large template has anything to trail, and making and
    // freeing one for each of a million elements costs more than the rest of its closing.
    TqnvXMLItem &trailingItem(int level)
    {
        const size_t slot = size_t(std::max(level, 0));
        return slot < trailing_.size() && trailing_[slot] ? *trailing_[slot] : addTrailingItem(slot);
    }
    TqnvXMLItem &addTrailingItem(size_t slot);
    std::vector<std::unique_ptr<TqnvXMLItem>> trailing_;
    template <class Out>
    const QString &elementHead(TqnvComponent *c, bool root, Out &text, TqnvComponent *&ancestor);
    void reserveForRead(TqnvComponent *root);
    // The Name an element starts with, hashed ahead of its reading (the hash also brings in the
    // report's name table slot): naming the element's object then does not hash it again. The
    // name is a view into the element's text, which holds no reference to unescape.
    struct NameHint {
        const TqnvXMLItem *item = nullptr;
        const QChar *at = nullptr;
        qsizetype size = 0;
        uint32_t hash = 0;
    };
    static NameHint nameHintOf(const TqnvXMLItem &item, const TqnvComponent &report);
    void readElement(TqnvXMLItem *item, TqnvComponent *parent, TqnvComponent *root, bool top, const NameHint &hint);
    // The object of an element made (or found) and read from its attributes, before its
    // children; null when the element is left out with its subtree.
    TqnvComponent *openElement(TqnvXMLItem *item, TqnvComponent *parent, TqnvComponent *root, bool top, const NameHint &hint);
    bool readsNested(const TqnvComponent &obj) const;
    class ElementStream;
    // Reads the document of Stream into root element by element.
    void readElements(TqnvComponent *root);
    bool ownerIsEmpty() const;
    // Names the object of the element being read after its Name attribute.
    void nameObject(TqnvComponent &comp, QStringView value);
    void readAttributes(QStringView Text, Object *Obj);
    // ObjComponent: Obj as a component, or null.
    void readAttributes(QStringView Text, Object *Obj, TqnvComponent *ObjComponent);
    // objComponent: obj as a component, or null.
    void applyPair(Object *obj, TqnvComponent *objComponent, QStringView name, QStringView value);
    // What applyPair does with an attribute of the route's name, decided once per type and name.
    void applyRoute(const TqnvAttributeRoute &route, Object *obj, TqnvComponent *objComponent, QStringView name, QStringView value);
    void setMemoText(TqnvComponent *comp, QStringView value, bool reencode);
    void assignProperty(Object *obj, const PropInfo &prop, QStringView value);
    static QVariant propertyValue(const PropInfo &prop, QStringView value);
    TqnvElementPlan::Step planPair(Object *obj, TqnvComponent *objComponent, QStringView name, QStringView value);
    void applyStep(Object *obj, TqnvComponent *objComponent, const TqnvElementPlan::Step &step);
    void applyPlan(const TqnvElementPlan &plan, TqnvComponent *obj);

    struct CiLess {
        bool operator()(const QString &a, const QString &b) const { return QString::compare(a, b, Qt::CaseInsensitive) < 0; }
    };
    // "line N: " of an element read from the source, or "byte offset N: " when the source
    // cannot be read again; empty without a source.
    QString placeOf(const TqnvXMLItem *Element);
    // The line of an element read from the source (from 1); 0 when it cannot be told.
    int lineOf(const TqnvXMLItem *Element);
    QString placeAt(qint64 Offset);
    // The line of an offset of the source; 0 when the source cannot be read again.
    int lineAt(qint64 Offset);
    // A piece of the attributes of the element being read that is no name="value".
    void noteStrayAttribute(QStringView piece);
    // The attribute of the element being read that names nothing obj has.
    void noteUnknownAttribute(Object *obj, QStringView name, QStringView value, Object *target, QStringView last);
    // "line N: Object (Class) Name="value": Problem" of an attribute of the element being read.
    QString attributeMessage(Object *obj, QStringView name, QStringView value, const QString &problem);
    // An element whose class the registry does not know: it is left out with its subtree.
    void noteUnknownClass(const TqnvXMLItem *item);
    static const QString *keptReferenceOf(const Object *obj, const PropInfo &prop);
    static std::atomic<bool> keptReferencesMade_;
    // The references that were not set, by the name they give and what that name found (null:
    // nothing; else an object of a class the reference does not take), in the source's order.
    struct UnresolvedName {
        QString name;
        const ClassInfo *found = nullptr;
        std::vector<const TqnvFixupItem *> refs;
    };
    // Keeps the name of a reference that was not set for a save, and lists it.
    void noteUnresolved(std::vector<UnresolvedName> &Unresolved, const TqnvFixupItem &Fixup, const Object *Found);
    // "line N: Object (Class) Prop="name": Problem" of a reference.
    QString referenceMessage(const TqnvFixupItem &Fixup, const QString &Problem);
    // What a failure of one attribute of the element being read says.
    QString attributeError(Object *obj, QStringView name, QStringView value, const QString &message);

    std::set<QString, CiLess> FErrors;
    std::set<QString, CiLess> warnings_;
    qsizetype warningsLeftOut_ = 0;
    QIODevice *source_ = nullptr;
    // The offsets at which the source's lines start, once a message asked for a line.
    std::vector<qint64> lineStarts_;
    bool linesCounted_ = false;
    // Set where a value just read held an '&' that starts no reference.
    bool strayAmpersand_ = false;
    // The first reference naming no character in a value just read, kept there as written.
    QString badReference_;
    QStringList refusedPlacing_;
    // The element whose attributes are being assigned, for the messages of their failures.
    const TqnvXMLItem *element_ = nullptr;

    // The hint of the element whose object readElement is reading.
    NameHint nameHint_;
    std::vector<TqnvFixupItem> FFixups;
    TqnvGuard<TqnvComponent> FOwner;
    QIODevice *FStream = nullptr;
    // The prefix of the element being written, kept with its room from element to element.
    TqnvXMLText<char> prefix8_;
    TqnvXMLText<char16_t> prefix16_;
    TqnvXMLText<char> &prefixOf(const TqnvXMLText<char> &) { return prefix8_; }
    TqnvXMLText<char16_t> &prefixOf(const TqnvXMLText<char16_t> &) { return prefix16_; }
    struct SharedText {
        const Object *seen = nullptr; // met last, once
        const Object *kept = nullptr; // met twice: its text is kept
        // The prefix and the kept text as code units, of the width of the text they were written into.
        QByteArray prefix;
        QByteArray units;
        // Reached from a plan's step: the prefix that the step's name extended.
        QByteArray outer;
    };
    // The texts of shared defaults by the property that reaches them, while a tree is written;
    // a text of one width is not the text of the other.
    struct SharedTexts {
        std::unordered_map<const PropInfo *, SharedText> utf8, utf16;
        // Those reached from the class plans' steps, by the step's slot; they stay in place as
        // more are added, while a nested write still holds one.
        std::vector<std::unique_ptr<SharedText>> planned8, planned16;
    };
    // The kept text of the default reached through prop, or from a plan's slot, in the width of Out.
    template <class Out>
    static SharedText &sharedText(SharedTexts &texts, const PropInfo &prop);
    template <class Out>
    static SharedText &sharedText(SharedTexts &texts, size_t slot);
    SharedTexts *sharedTexts_ = nullptr;
    // The objects the running read loaded, in order; a freed one's entry is emptied. Each
    // entry keeps the object's place in an enclosing read, given back when this read ends.
    struct Loaded {
        TqnvComponent *object = nullptr;
        uint32_t outerRead = 0;
        uint32_t outerSlot = 0;
    };
    friend class TqnvComponent;
    static void forgetLoaded(TqnvComponent *Object);
    void beginRead();
    void endRead();
    // False when this read loaded the object already.
    bool noteLoaded(TqnvComponent *Object);
    // True while every name the owner's tree and list hold was given by this read to an object
    // it made: the owner began empty, no other name entered a table since, and no read began
    // inside this one. A name found then would only be one of those, which is made anew anyway,
    // so the elements' names need not be looked up.
    bool namesAreOwn() const;
    std::vector<Loaded> loaded_;
    // A read into a report of more names than the cache holds: the name of each element's next
    // sibling is looked for in the report's name table while the element is read.
    bool prefetchNames_ = false;
    // The element being read keeps its attribute text: it is read into again at once.
    bool keepText_ = false;
    uint32_t readId_ = 0;
    bool startedEmpty_ = false;
    uint64_t namesIndexedAtStart_ = 0;
};

// Reads a whole template whose root element names a registered class: makes the root object
// and reads the tree into it. Problems are collected in Errors; a document that is not library
// XML raises "Invalid file format", a root class that is not registered EClassNotFound.
std::unique_ptr<TqnvComponent> LoadTemplate(QIODevice &Stream, QStringList &Errors, QStringList *Warnings = nullptr);

// Full names of components for references: "Form.Component" or "Form.Frame.Component" for
// objects of registered forms, the plain name inside the owner.
QString ComponentFullName(Component *Owner, Component *Object);
// Finds a component by such a name; null when none. A malformed dotted name raises
// EClassNotFound "Missing " + name.
Component *FindComponentByFullName(Component *Owner, const QString &Name);
// Forms (and data modules) whose components references may name.
void RegisterForm(Component *Form);
void UnregisterForm(Component *Form);

// Collections of named items (variables, styles): items carry a unique index, a name that
// matches inherited items, and whether the index is stored.
class TqnvCollectionItem : public CollectionItem {
public:
    explicit TqnvCollectionItem(Collection *Owner = nullptr);
    const ClassInfo &classInfo() const override;
    static const ClassInfo &staticClassInfo();
    // "qnvUIN" + the unique index.
    virtual QString GetInheritedName() const;
    virtual void SetInheritedName(const QString &) {}
    virtual bool IsUniqueNameStored() const { return false; }
    int UniqueIndex() const { return FUniqueIndex; }
    void SetUniqueIndex(int Value) { FUniqueIndex = Value; }
    bool IsInherited() const { return FIsInherited; }
    void SetIsInherited(bool Value) { FIsInherited = Value; }
    // The index a new item gets: 1 for an empty collection or one whose smallest index is 2
    // or more, else the largest plus one.
    static int CreateUniqueIName(const Collection *Items);

private:
    int FUniqueIndex = 0;
    bool FIsInherited = false;
};

class TqnvCollection : public Collection {
public:
    const ClassInfo &classInfo() const override;
    static const ClassInfo &staticClassInfo();
    // The first item whose inherited name equals Name exactly; null when none.
    virtual TqnvCollectionItem *FindByName(const QString &Name) const;
    TqnvCollectionItem *Item(int Index) const { return static_cast<TqnvCollectionItem *>(item(Index)); }
    // A new item of the collection's item class.
    virtual TqnvCollectionItem *AddItem() = 0;
};

// Collections as elements: an element ElementName under Parent with one "item" child per
// item (InheritedName when the ancestor has the item, the item's attributes, "uin" when the
// index is stored).
void WriteCollectionXML(TqnvXMLSerializer &Serializer, TqnvCollection *Items, const QString &ElementName, TqnvXMLItem *Parent,
                        TqnvCollection *Ancestor = nullptr);
void ReadCollectionXML(TqnvXMLSerializer &Serializer, TqnvCollection *Items, TqnvXMLItem *Element, bool FromAncestor = false);
// The plain form of variable and style files: one "item" child per item with its attributes
// against the defaults, and back (children named "item" in any letter case; problems dropped).
void WriteItemElements(TqnvXMLItem *Parent, TqnvCollection *Items);
void ReadItemElements(TqnvXMLItem *Parent, TqnvCollection *Items, bool OldFormat);

} // namespace tarmin::report
