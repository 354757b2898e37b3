#include "report/model/serializer.h"

#include "common/cp1251.h"
#include "common/exception.h"
#include "common/floatformat.h"
#include "common/heapreserve.h"
#include "common/stringlist.h"
#include "common/scopedvalue.h"
#include "common/namematch.h"
#include "common/strtoint.h"
#include "report/base/environment.h"
#include "report/base/papersizes.h"
#include "report/canvas/reportcolor.h"
#include "report/model/band.h"
#include "report/model/datasets.h"
#include "report/model/propdata.h"
#include "report/model/reflect.h"
#include "report/model/registry.h"
#include "report/model/view.h"
#include "report/base/resources.h"
#include "report/base/utils.h"
#include "report/base/widestrings.h"
#include "report/base/xmlthread.h"
#include "report/base/xmltext.h"

#include <QBuffer>
#include <QDateTime>
#include <QThread>
#include <algorithm>
#include <array>
#include <atomic>
#include <bit>
#include <charconv>
#include <cmath>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <exception>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <thread>
#include <type_traits>
#include <typeinfo>
#include <unordered_map>
#include <utility>
#include <zlib.h>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace tarmin::report {

namespace {

constexpr double kFloatTolerance = 1e-6;
// Owned objects nest a few levels (a frame's lines); more is a cycle in a class description.
constexpr int kMaxNesting = 16;
// The names of a read this large fill a table larger than the processor's caches.
constexpr int kPrefetchedNames = 1 << 16;

// A short hash of a property name's units: names are a few letters long, and a general string
// hash would cost more than the lookup it serves.
uint32_t propNameHash(QStringView name)
{
    constexpr uint32_t kFnvOffset = 2166136261u, kFnvPrime = 16777619u;
    uint32_t h = kFnvOffset;
    for (QChar c : name)
        h = (h ^ c.unicode()) * kFnvPrime;
    return h;
}

// Whether a property's name is spelt as Name: names are a few letters long, and most that meet
// differ in length already.
bool sameName(const QString &declared, QStringView name)
{
    return declared.size() == name.size() && std::equal(name.begin(), name.end(), declared.begin());
}

// Values as the usual types hold them, without the general conversion when the type fits.
qint64 asInteger(const QVariant &v)
{
    switch (v.typeId()) {
    case QMetaType::Int: return *static_cast<const int *>(v.constData());
    case QMetaType::LongLong: return *static_cast<const qlonglong *>(v.constData());
    default: return v.toLongLong();
    }
}

bool asBool(const QVariant &v) { return v.typeId() == QMetaType::Bool ? *static_cast<const bool *>(v.constData()) : v.toBool(); }

double asDouble(const QVariant &v)
{
    return v.typeId() == QMetaType::Double ? *static_cast<const double *>(v.constData()) : v.toDouble();
}

// What the writer asks of an object's type. The casts walk the whole class tree and fail for
// nearly every object written (an element's font, frame and lines are no components, no lists
// and keep no data of their own), so each type is asked once per thread.
struct TypeTraits {
    bool component = false;
    bool stringList = false;
    bool propData = false;
};

const TypeTraits &traitsOf(const Object &obj);

// One written property of a class's save plan. A value read as its object holds it is compared
// with a default converted once and written after a head made once; an owned object made on
// first use is read without a variant, and the text of the default it shares with other owners
// is kept in a slot of its own. Anything else (no typed reader, Char, AnsiString, Variant,
// string lists) is written as writeProperty writes it.
struct SaveStep {
    enum class Way : uint8_t { Integer, Int64, Named, Float, Text, Owned, Reference, General };
    Way way = Way::General;
    bool hasDefault = false;
    // An Integer, Int64 or Named value with a default and no stored rule: the plain case, which
    // a save that leaves defaults out passes over after one call and one comparison.
    bool plainOrdinal = false;
    // The property's stored rule as a plain function, or else as a std::function; both null
    // when it is always stored.
    bool (*storedRule)(const Object *) = nullptr;
    const std::function<bool(const Object *)> *stored = nullptr;
    // The value's reader for the way (the property's plain reader, or one that calls its
    // std::function), handed `accessor`.
    union {
        qint64 (*ordinal)(const Object *, const PropInfo::Accessor &);
        double (*real)(const Object *, const PropInfo::Accessor &);
        QString (*text)(const Object *, const PropInfo::Accessor &);
        const Object *(*part)(const Object *, const PropInfo::Accessor &);
    } read{nullptr};
    PropInfo::Accessor accessor;
    qint64 defaultOrdinal = 0;
    const PropInfo *prop = nullptr;
    // ` Name="` for an ASCII name; empty otherwise, when the head is made from the name.
    std::string head;
    // The head again in room copied whole, of which headSize bytes count (0: it does not fit),
    // and for a Named step the whole attribute for each ordinal that has a name: what a save
    // writes at the top level of an element without a prefix.
    static constexpr size_t kHeadRoom = 32;
    char headText[kHeadRoom] = {};
    uint8_t headSize = 0;
    std::vector<std::string> namedAttributes;
    // Owned: the step's slot among a write's shared default texts, and the type of the object
    // peeked last, whose traits are kept beside it (owners of one class share one type or two).
    size_t sharedSlot = 0;
    mutable const std::type_info *lastType = nullptr;
    mutable TypeTraits lastTraits;

    const TypeTraits &traitsOfOwned(const Object &owned) const
    {
        const std::type_info &type = typeid(owned);
        if (lastType != &type) {
            lastTraits = traitsOf(owned);
            lastType = &type;
        }
        return lastTraits;
    }
};

// A plain step (SaveStep::plainOrdinal) as a save walks it:
// what it reads and the default it compares with, side by side with its neighbours'.
struct PlainStep {
    qint64 (*read)(const Object *, const PropInfo::Accessor &);
    PropInfo::Accessor accessor;
    qint64 defaultOrdinal;
    const SaveStep *step; // what writes the value when it is not its default
};

// A run of plain steps, then one other step (or none): a plan cut so, where most steps are
// plain, passes over each plain step with one call and one comparison.
struct SaveSegment {
    const PlainStep *plainBegin;
    const PlainStep *plainEnd;
    const SaveStep *step;
};

// Steps of a save plan held in one part its objects make on first change (PropInfo::partMade),
// or, with no partMade, steps held in none. While the part is unmade every value of the run is
// the part's shared default, which a save that leaves defaults out writes nothing of.
struct SaveRun {
    const SaveSegment *begin;
    const SaveSegment *end;
    bool (*partMade)(const Object *);
};

// What an object's save without an ancestor walks: steps in table order, with the way each
// value is read and written worked out once per class (see SaveStep), cut into segments and
// those into runs. Cut once the steps are in the cache, whose entries never move.
struct SavePlan {
    std::vector<SaveStep> steps;
    std::vector<PlainStep> plain;
    std::vector<SaveSegment> segments;
    std::vector<SaveRun> runs;
    // The steps that are not plain, in table order: all there is to write of an object whose
    // plain steps are all at their defaults, as a large template's objects mostly are.
    std::vector<const SaveStep *> others;

    // Whether every plain step of the plan reads its default from obj.
    bool plainAtDefaults(const Object *obj) const
    {
        for (const PlainStep &p : plain)
            if (p.read(obj, p.accessor) != p.defaultOrdinal)
                return false;
        return true;
    }

    void cut()
    {
        // Room for all at once: the segments and runs point into plain and segments.
        plain.reserve(steps.size());
        segments.reserve(2 * steps.size() + 1);
        for (size_t i = 0; i < steps.size();) {
            bool (*made)(const Object *) = steps[i].prop->partMade;
            const size_t firstSegment = segments.size();
            const PlainStep *from = plain.data() + plain.size();
            for (; i < steps.size() && steps[i].prop->partMade == made; ++i) {
                const SaveStep &step = steps[i];
                if (step.plainOrdinal) {
                    plain.push_back({step.read.ordinal, step.accessor, step.defaultOrdinal, &step});
                    continue;
                }
                segments.push_back({from, plain.data() + plain.size(), &step});
                others.push_back(&step);
                from = plain.data() + plain.size();
            }
            if (from != plain.data() + plain.size())
                segments.push_back({from, plain.data() + plain.size(), nullptr});
            runs.push_back({segments.data() + firstSegment, segments.data() + segments.size(), made});
        }
    }
};

// Per class: the published properties in table order and by name, built once per thread.
struct ClassProps {
    std::vector<const PropInfo *> ordered;
    QHash<QString, const PropInfo *> byName;  // case-folded names
    // Names as declared (the usual spelling in files): their place in ordered, in an open table
    // a power of two long probed from propNameHash; -1 marks an empty slot.
    std::vector<int32_t> exactly;
    // What a writer walks: the properties that have a getter and are no events, in table order;
    // `isName` marks the Name property, which the tree writer puts first itself. An integer-like
    // property's default is kept as the ordinal it is compared as.
    struct Written {
        const PropInfo *prop;
        bool isName;
        bool hasDefault = false;
        qint64 defaultOrdinal = 0;
    };
    std::vector<Written> written;
    // The save plans of an object without an ancestor, and of a component, whose name the tree
    // writer puts first itself; the same with only the steps held in no part made on first
    // change, for an object whose parts are all unmade, as most are; and those parts.
    struct SavePlans {
        SavePlan saving, savingComponent, savingUnmade, savingComponentUnmade;
        std::vector<bool (*)(const Object *)> parts;
    };
    // Made by the first save of the class: a read, which most runs only do, never walks them,
    // and their steps were the largest part of the heap a small template's read touched.
    const SavePlans &savePlans() const;
    mutable std::unique_ptr<SavePlans> plans;
    // Where the next lookup is likely to hit: files list properties in table order, so the ones
    // after the last found usually come next (per thread, as the cache is).
    mutable qsizetype next = 0;

    void indexExactly()
    {
        size_t slotCount = 16;
        while (slotCount < ordered.size() * 2)
            slotCount *= 2;
        exactly.assign(slotCount, -1);
        for (size_t i = 0; i < ordered.size(); ++i) {
            size_t at = propNameHash(ordered[i]->name) & (slotCount - 1);
            while (exactly[at] >= 0)
                at = (at + 1) & (slotCount - 1);
            exactly[at] = int32_t(i);
        }
    }
    const PropInfo *findExactly(QStringView name) const
    {
        const size_t mask = exactly.size() - 1;
        for (size_t at = propNameHash(name) & mask; exactly[at] >= 0; at = (at + 1) & mask) {
            const PropInfo *p = ordered[size_t(exactly[at])];
            if (sameName(p->name, name)) {
                next = exactly[at] + 1;
                return p;
            }
        }
        return nullptr;
    }
};

ClassProps::Written writtenOf(const PropInfo *prop)
{
    ClassProps::Written w{prop, prop->name == QLatin1String("Name")};
    const QVariant &def = prop->defaultValue;
    w.hasDefault = def.isValid();
    if (!w.hasDefault)
        return w;
    switch (prop->kind) {
    case PropKind::Bool: w.defaultOrdinal = int(asBool(def)); break;
    case PropKind::Enum: w.defaultOrdinal = int(asInteger(def)); break;
    default: w.defaultOrdinal = asInteger(def); break;
    }
    return w;
}

bool isAsciiName(const QString &name)
{
    return std::all_of(name.begin(), name.end(), [](QChar c) { return c.unicode() > 0x20 && c.unicode() < 0x7F; });
}

// The way a property's value is written when its typed reader is there; General otherwise.
SaveStep::Way saveWayOf(const PropInfo &p)
{
    using Way = SaveStep::Way;
    switch (p.kind) {
    case PropKind::Integer:
    case PropKind::Set: return p.readOrdinal || p.getOrdinal ? Way::Integer : Way::General;
    case PropKind::Int64: return p.readOrdinal || p.getOrdinal ? Way::Int64 : Way::General;
    case PropKind::Enum:
    case PropKind::Bool: return p.readOrdinal || p.getOrdinal ? Way::Named : Way::General;
    case PropKind::Float: return p.readFloat || p.getFloat ? Way::Float : Way::General;
    case PropKind::String: return p.readText || p.getText ? Way::Text : Way::General;
    case PropKind::Class:
        if (p.subObject)
            return (p.peek ? bool(p.peekObject) : bool(p.getObject)) ? Way::Owned : Way::General;
        return p.getObject ? Way::Reference : Way::General;
    default: return Way::General;
    }
}

// Readers of a property's value through its std::function, for properties without a plain
// reader: the accessor holds the function's address.
template <class Function>
const Function &functionIn(const PropInfo::Accessor &a)
{
    const Function *f = nullptr;
    std::memcpy(&f, a.bytes, sizeof f);
    return *f;
}

qint64 ordinalThroughFunction(const Object *o, const PropInfo::Accessor &a)
{
    return functionIn<std::function<qint64(const Object *)>>(a)(o);
}

double floatThroughFunction(const Object *o, const PropInfo::Accessor &a)
{
    return functionIn<std::function<double(const Object *)>>(a)(o);
}

QString textThroughFunction(const Object *o, const PropInfo::Accessor &a)
{
    return functionIn<std::function<QString(const Object *)>>(a)(o);
}

const Object *partThroughFunction(const Object *o, const PropInfo::Accessor &a)
{
    return functionIn<std::function<const Object *(const Object *)>>(a)(o);
}

// The step reads with the property's plain reader, or else with one that calls Function.
template <class Reader, class Function>
void readWith(SaveStep &s, Reader &read, Reader plain, const Function &function, Reader throughFunction)
{
    if (plain) {
        read = plain;
        s.accessor = s.prop->accessor;
    } else {
        read = throughFunction;
        const Function *f = &function;
        std::memcpy(s.accessor.bytes, &f, sizeof f);
    }
}

SaveStep saveStepOf(const ClassProps::Written &w)
{
    // Numbered per thread, as the plans are: a write's slots are those of its own thread.
    thread_local size_t sharedSlots = 0;
    using Way = SaveStep::Way;
    SaveStep s;
    const PropInfo &p = *w.prop;
    s.prop = &p;
    s.storedRule = p.storedRule;
    s.stored = p.stored && !p.storedRule ? &p.stored : nullptr;
    s.way = saveWayOf(p);
    s.hasDefault = w.hasDefault;
    s.defaultOrdinal = w.defaultOrdinal;
    switch (s.way) {
    case Way::Integer:
    case Way::Int64:
    case Way::Named:
        readWith(s, s.read.ordinal, p.readOrdinal, p.getOrdinal, &ordinalThroughFunction);
        s.plainOrdinal = s.hasDefault && !s.stored && !s.storedRule;
        break;
    case Way::Float: readWith(s, s.read.real, p.readFloat, p.getFloat, &floatThroughFunction); break;
    case Way::Text: readWith(s, s.read.text, p.readText, p.getText, &textThroughFunction); break;
    case Way::Owned:
        if (p.peek && p.peekObject)
            readWith(s, s.read.part, p.readPart, p.peekObject, &partThroughFunction);
        break;
    default: break;
    }
    if (isAsciiName(w.prop->name)) {
        s.head = ' ' + w.prop->name.toStdString() + "=\"";
        if (s.head.size() <= SaveStep::kHeadRoom) {
            std::memcpy(s.headText, s.head.data(), s.head.size());
            s.headSize = uint8_t(s.head.size());
        }
        if (s.way == Way::Named) {
            const QStringList names = p.kind == PropKind::Bool && p.enumNames.isEmpty()
                                          ? QStringList{QStringLiteral("False"), QStringLiteral("True")}
                                          : p.enumNames;
            for (const QString &name : names)
                s.namedAttributes.push_back(s.head + name.toStdString() + '"');
        }
    }
    if (s.way == SaveStep::Way::Owned)
        s.sharedSlot = sharedSlots++;
    return s;
}

std::unique_ptr<ClassProps::SavePlans> makeSavePlans(const std::vector<ClassProps::Written> &written)
{
    auto p = std::make_unique<ClassProps::SavePlans>();
    for (const ClassProps::Written &w : written) {
        if (w.prop->neverStored)
            continue;
        const SaveStep step = saveStepOf(w);
        const bool unmade = !w.prop->partMade;
        p->saving.steps.push_back(step);
        if (unmade)
            p->savingUnmade.steps.push_back(step);
        if (!w.isName) {
            p->savingComponent.steps.push_back(step);
            if (unmade)
                p->savingComponentUnmade.steps.push_back(step);
        }
        if (!unmade && std::find(p->parts.begin(), p->parts.end(), w.prop->partMade) == p->parts.end())
            p->parts.push_back(w.prop->partMade);
    }
    for (SavePlan *plan : {&p->saving, &p->savingComponent, &p->savingUnmade, &p->savingComponentUnmade})
        plan->cut();
    return p;
}

const ClassProps::SavePlans &ClassProps::savePlans() const
{
    if (!plans)
        plans = makeSavePlans(written);
    return *plans;
}

const ClassProps &classProps(const ClassInfo &info)
{
    thread_local std::unordered_map<const ClassInfo *, ClassProps> cache;
    // Asked once per attribute, mostly for the class asked for last (entries never move).
    thread_local std::pair<const ClassInfo *, const ClassProps *> last{nullptr, nullptr};
    if (last.first == &info)
        return *last.second;
    auto it = cache.find(&info);
    if (it != cache.end()) {
        last = {&info, &it->second};
        return it->second;
    }
    ClassProps p;
    p.ordered = info.allProperties();
    // A class's own property hides an inherited one of the same name (ancestors come first).
    for (const PropInfo *prop : p.ordered)
        p.byName.insert(prop->name.toCaseFolded(), prop);
    for (auto i = p.ordered.begin(); i != p.ordered.end();)
        i = p.byName.value((*i)->name.toCaseFolded()) == *i ? i + 1 : p.ordered.erase(i);
    p.indexExactly();
    for (const PropInfo *prop : p.ordered)
        if (prop->kind != PropKind::Event && prop->get)
            p.written.push_back(writtenOf(prop));
    ClassProps &made = cache.emplace(&info, std::move(p)).first->second;
    last = {&info, &made};
    return made;
}

const PropInfo *findProp(const Object *obj, QStringView name)
{
    const ClassProps &props = classProps(obj->classInfo());
    // Properties left at their defaults are not written, so the next one may lie a little ahead;
    // past the table's end the next object's first property follows.
    constexpr qsizetype kLookAhead = 8;
    const qsizetype count = qsizetype(props.ordered.size());
    const qsizetype span = std::min(count, kLookAhead);
    for (qsizetype k = 0; k < span; ++k) {
        const qsizetype i = (props.next + k) % count;
        if (sameName(props.ordered[size_t(i)]->name, name)) {
            props.next = i + 1;
            return props.ordered[size_t(i)];
        }
    }
    if (const PropInfo *p = props.findExactly(name))
        return p;
    return props.byName.value(name.toString().toCaseFolded(), nullptr);
}

// An element's Name attribute: a view into its text when nothing in it is escaped (as in any
// valid name), else the unescaped copy kept in Storage. Read while the element lives.
QString nameAttribute(const TqnvXMLItem &Item, QString &Storage)
{
    static const QString kName = QStringLiteral("Name");
    const qsizetype at = Item.FindProp(kName);
    if (at < 0)
        return QString();
    const QString &text = Item.Text();
    const qsizetype from = at + kName.size() + 2;
    const qsizetype to = text.indexOf(QLatin1Char('"'), from);
    const QStringView value = QStringView(text).mid(from, (to < 0 ? text.size() : to) - from);
    if (!value.contains(QLatin1Char('&')))
        return QString::fromRawData(value.data(), value.size());
    Storage = Item.GetProp(kName);
    return Storage;
}

[[noreturn]] void raiseNotInteger(const QString &value)
{
    throw Exception(QStringLiteral("'%1' is not a valid integer value").arg(value), QStringLiteral("EConvertError"));
}

// The values of attributes as properties of each kind read them; a text that is none raises.
int32_t integerValue(QStringView value)
{
    const std::optional<int32_t> v = strToInt(value);
    if (!v)
        raiseNotInteger(value.toString());
    return *v;
}

qint64 int64Value(QStringView value)
{
    bool ok = false;
    const qint64 v = value.trimmed().toLongLong(&ok);
    if (!ok)
        raiseNotInteger(value.toString());
    return v;
}

// An enumeration's identifier or ordinal; a Bool without names takes True and False as well.
int ordinalValue(const PropInfo &prop, QStringView value)
{
    int ordinal = -1;
    if (const std::optional<int32_t> v = strToInt(value))
        ordinal = *v;
    else
        ordinal = ClassInfo::enumOrdinal(prop, value.toString());
    if (ordinal < 0 && prop.kind == PropKind::Bool && prop.enumNames.isEmpty()) {
        if (value.compare(QLatin1String("True"), Qt::CaseInsensitive) == 0)
            ordinal = 1;
        else if (value.compare(QLatin1String("False"), Qt::CaseInsensitive) == 0)
            ordinal = 0;
    }
    if (ordinal < 0 || (!prop.enumNames.isEmpty() && ordinal >= prop.enumNames.size()))
        throw Exception(QStringLiteral("Invalid property value"), QStringLiteral("EPropertyError"));
    return ordinal;
}

// A float attribute. Nearly every one a template holds is a short plain decimal ("120.5"): its
// digits make a double exactly, and one division by an exact power of ten rounds as the full
// reader does. Any other text (signs but '-', separators, exponents, long digit runs) takes
// the full reader, with its errors.
double readFloat(QStringView value)
{
    constexpr int kExactDigits = 15; // 10^15 < 2^53: the digits make a double exactly
    static constexpr double kTens[kExactDigits + 1] = {1e0, 1e1, 1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                                       1e8, 1e9, 1e10, 1e11, 1e12, 1e13, 1e14, 1e15};
    const char16_t *s = value.utf16();
    const qsizetype n = value.size();
    const bool negative = n > 0 && s[0] == u'-';
    qsizetype i = negative ? 1 : 0;
    // The digits before the point and after it, each run in a loop of its own; a run too long
    // to be exact wraps and is left to the full reader.
    uint64_t digits = 0;
    const auto readDigits = [&] {
        const qsizetype from = i;
        for (unsigned d; i < n && (d = unsigned(s[i]) - u'0') <= 9; ++i)
            digits = digits * 10 + d;
        return i - from;
    };
    const qsizetype whole = readDigits();
    qsizetype fraction = 0;
    if (whole > 0 && i < n && s[i] == u'.') {
        ++i;
        fraction = readDigits();
        if (fraction == 0)
            return ParseFloatText(value);
    }
    if (i != n || whole == 0 || whole + fraction > kExactDigits)
        return ParseFloatText(value);
    const double v = double(digits) / kTens[fraction];
    return negative ? -v : v;
}

// The first Unit in a short text (a property name, a value), or -1: the texts are a few letters
// long, and a general search costs more than the walk.
qsizetype unitIn(QStringView text, char16_t unit)
{
    const char16_t *s = text.utf16();
    for (qsizetype i = 0; i < text.size(); ++i)
        if (s[i] == unit)
            return i;
    return -1;
}

qsizetype dotIn(QStringView name) { return unitIn(name, u'.'); }

// The first '"' in Text, or -1: an attribute's value ends there, a few units on as a rule and a
// few dozen in a memo's text, looked for eight units at a time.
qsizetype quoteIn(QStringView text)
{
    const char16_t *s = text.utf16();
    const qsizetype n = text.size();
    qsizetype i = 0;
#if defined(__SSE2__)
    constexpr qsizetype kUnitsAtOnce = sizeof(__m128i) / sizeof(char16_t);
    const __m128i quote = _mm_set1_epi16(short(u'"'));
    for (; i + kUnitsAtOnce <= n; i += kUnitsAtOnce) {
        const __m128i units = _mm_loadu_si128(reinterpret_cast<const __m128i *>(s + i));
        const unsigned found = unsigned(_mm_movemask_epi8(_mm_cmpeq_epi16(units, quote)));
        if (found)
            return i + std::countr_zero(found) / qsizetype(sizeof(char16_t));
    }
#endif
    for (; i < n; ++i)
        if (s[i] == u'"')
            return i;
    return -1;
}

// Whether the n units at a and b are the same: an attribute's head is a few units long, compared
// eight bytes at a time, the last eight overlapping the ones before.
bool sameUnits(const char16_t *a, const char16_t *b, qsizetype n)
{
    const size_t bytes = size_t(n) * sizeof(char16_t);
    if (bytes < sizeof(uint64_t))
        return std::memcmp(a, b, bytes) == 0;
    const auto word = [](const char16_t *p, size_t at) {
        uint64_t w;
        std::memcpy(&w, reinterpret_cast<const char *>(p) + at, sizeof w);
        return w;
    };
    for (size_t at = 0; at + sizeof(uint64_t) < bytes; at += sizeof(uint64_t))
        if (word(a, at) != word(b, at))
            return false;
    return word(a, bytes - sizeof(uint64_t)) == word(b, bytes - sizeof(uint64_t));
}

QString variantText(const QVariant &v)
{
    switch (v.typeId()) {
    case QMetaType::UnknownType:
    case QMetaType::Nullptr:
        return QString();
    case QMetaType::Bool:
        return v.toBool() ? QStringLiteral("True") : QStringLiteral("False");
    case QMetaType::Float:
    case QMetaType::Double:
        return floatToStr(v.toDouble());
    default:
        return v.isNull() ? QString() : v.toString();
    }
}

bool isAscii(QStringView text)
{
    return std::all_of(text.begin(), text.end(), [](QChar c) { return c.unicode() < 0x80; });
}

QString withoutTrailingBreak(QString text)
{
    if (text.endsWith(QLatin1String("\r\n")))
        text.chop(2);
    return text;
}

// Whether the bytes are those kept; most prefixes compared are empty.
bool sameBytes(const QByteArray &kept, QByteArrayView bytes)
{
    return kept.size() == bytes.size() && (bytes.isEmpty() || std::memcmp(kept.constData(), bytes.data(), size_t(bytes.size())) == 0);
}

// The same in place: a memo's text is written without the copy.
QStringView lessTrailingBreak(QStringView text)
{
    const qsizetype n = text.size();
    return n >= 2 && text[n - 2] == u'\r' && text[n - 1] == u'\n' ? text.first(n - 2) : text;
}

uint32_t crcOf(const QByteArray &b) { return uint32_t(crc32(0, reinterpret_cast<const Bytef *>(b.constData()), uInt(b.size()))); }

const TypeTraits &traitsOf(const Object &obj)
{
    thread_local std::unordered_map<const std::type_info *, TypeTraits> cache;
    // Entries never move: the last one asked for is kept by address.
    thread_local std::pair<const std::type_info *, const TypeTraits *> last{nullptr, nullptr};
    const std::type_info &type = typeid(obj);
    if (last.first == &type)
        return *last.second;
    auto it = cache.find(&type);
    if (it == cache.end()) {
        TypeTraits t;
        t.component = dynamic_cast<const TqnvComponent *>(&obj) != nullptr;
        t.stringList = dynamic_cast<const StringList *>(&obj) != nullptr;
        t.propData = dynamic_cast<const TqnvPropDataObject *>(&obj) != nullptr;
        it = cache.emplace(&type, t).first;
    }
    last = {&type, &it->second};
    return it->second;
}

// The object as a component or a string list, or null; Object is a single, non-virtual base of both.
TqnvComponent *asComponent(Object *obj) { return obj && traitsOf(*obj).component ? static_cast<TqnvComponent *>(obj) : nullptr; }
StringList *asStringList(Object *obj) { return obj && traitsOf(*obj).stringList ? static_cast<StringList *>(obj) : nullptr; }

QByteArray propDataOf(const Object *obj)
{
    const auto *p = traitsOf(*obj).propData ? dynamic_cast<const TqnvPropDataObject *>(obj) : nullptr;
    if (!p)
        return QByteArray();
    TqnvPropDataWriter w;
    p->WritePropData(w);
    return w.Bytes();
}

template <class Out>
void openAttr(Out &out, const Out &prefix, QStringView name)
{
    out.append(' ');
    out.append(prefix);
    out.append(name);
    out.append(std::string_view("=\""));
}

// A value written as it is: a name, a number's or an enumeration's text.
template <class Out>
void appendAttr(Out &out, const Out &prefix, QStringView name, QStringView value)
{
    openAttr(out, prefix, name);
    out.append(value);
    out.append('"');
}

// A text value, escaped on its way in.
template <class Out>
void appendTextAttr(Out &out, const Out &prefix, QStringView name, QStringView value)
{
    openAttr(out, prefix, name);
    out.appendEscaped(value);
    out.append('"');
}

// An integer in decimal, written without a text of its own.
template <class Out>
void appendIntAttr(Out &out, const Out &prefix, QStringView name, qint64 value)
{
    char digits[24];
    const auto end = std::to_chars(digits, digits + sizeof digits, value).ptr;
    openAttr(out, prefix, name);
    out.append(std::string_view(digits, size_t(end - digits)));
    out.append('"');
}

// The digits of a whole number at d, returning their end (room for kNumberRoom).
constexpr size_t kNumberRoom = 32;

// The two digits of each number below 100, one after the other.
constexpr auto kDigitPairs = [] {
    std::array<char, 200> pairs{};
    for (int i = 0; i < 100; ++i) {
        pairs[size_t(2 * i)] = char('0' + i / 10);
        pairs[size_t(2 * i + 1)] = char('0' + i % 10);
    }
    return pairs;
}();

[[gnu::always_inline]] inline char *wholeDigits(char *d, qint64 value)
{
    // Most are a digit or two: a flag's ordinal, a size; a place on a page has three or four.
    constexpr qint64 kTwoDigits = 100;
    constexpr qint64 kFourDigits = 10000;
    if (value >= 0 && value < kTwoDigits) {
        if (value >= 10)
            *d++ = char('0' + value / 10);
        *d++ = char('0' + value % 10);
        return d;
    }
    if (value >= 0 && value < kFourDigits) {
        const size_t high = size_t(value / kTwoDigits);
        const size_t low = size_t(value % kTwoDigits);
        if (high >= 10)
            *d++ = kDigitPairs[2 * high];
        *d++ = kDigitPairs[2 * high + 1];
        std::memcpy(d, &kDigitPairs[2 * low], 2);
        return d + 2;
    }
    return std::to_chars(d, d + kNumberRoom, value).ptr;
}

// The digits of the fraction part F of a number of Decimals decimals (F below 10^Decimals),
// without trailing zeros.
template <int Decimals>
char *fractionDigits(char *d, int64_t fraction)
{
    int decimals = Decimals;
    while (fraction % 10 == 0) {
        fraction /= 10;
        --decimals;
    }
    char *end = d + decimals;
    for (char *at = end; at != d; fraction /= 10)
        *--at = char('0' + fraction % 10);
    return end;
}

// The whole Scaled (value * 10^Decimals) written as value at d.
template <int Decimals>
char *scaledDigits(char *d, int64_t scaled)
{
    constexpr int64_t kScale = Decimals == 1 ? 10 : Decimals == 2 ? 100 : Decimals == 3 ? 1000 : 10000;
    const int64_t whole = scaled < 0 ? -scaled : scaled;
    if (scaled < 0)
        *d++ = '-';
    d = wholeDigits(d, whole / kScale);
    if (const int64_t fraction = whole % kScale) {
        *d++ = '.';
        d = fractionDigits<Decimals>(d, fraction);
    }
    return d;
}

// A value of at most four decimals (a size of 120.5) at d, as floatToStr writes it: its 15
// significant digits, correctly rounded, with no trailing zeros. When value * 10^k rounds to a
// whole M below 10^13, value lies within 2.3e-16 * |M| / 10^k of M / 10^k, less than half a unit
// of its 15th digit, so those digits are M's. Null for any other value (a larger value * 10^k
// is larger for every larger k).
char *shortDecimalDigits(char *d, double value)
{
    constexpr int kMaxDecimals = 4;
    constexpr double kScales[kMaxDecimals] = {10, 100, 1000, 10000};
    constexpr double kDigitsLimit = 1e13;
    for (int k = 0; k < kMaxDecimals; ++k) {
        const double scaled = value * kScales[k];
        if (!(std::abs(scaled) < kDigitsLimit))
            return nullptr;
        const int64_t whole = int64_t(scaled);
        if (double(whole) != scaled)
            continue;
        switch (k) {
        case 0: return scaledDigits<1>(d, whole);
        case 1: return scaledDigits<2>(d, whole);
        case 2: return scaledDigits<3>(d, whole);
        default: return scaledDigits<4>(d, whole);
        }
    }
    return nullptr;
}

template <class Out>
bool appendShortDecimal(Out &out, double value)
{
    char text[kNumberRoom];
    const char *end = shortDecimalDigits(text, value);
    if (!end)
        return false;
    out.append(std::string_view(text, size_t(end - text)));
    return true;
}

// A float as floatToStr writes it; whole numbers (most of a template's places and sizes) and
// short decimals are written without a text of their own.
template <class Out>
void appendFloatAttr(Out &out, const Out &prefix, QStringView name, double value)
{
    constexpr double kWholeLimit = 1e15; // floatToStr's first exponent written as such
    if (value != std::trunc(value) || std::abs(value) >= kWholeLimit) {
        openAttr(out, prefix, name);
        if (!appendShortDecimal(out, value))
            out.append(floatToStr(value));
        out.append('"');
        return;
    }
    appendIntAttr(out, prefix, name, qint64(value));
}

// The ordinal of an integer-like property value.
qint64 ordinalOf(const PropInfo &p, const QVariant &v)
{
    if (p.kind == PropKind::Char) {
        const QString s = v.toString();
        return s.isEmpty() ? 0 : s.front().unicode();
    }
    return asInteger(v);
}

// Writes a property read as its object holds it, as writeObject does from the variant; false
// when the property or the ancestor's has no such reading, and the variant is to be read.
template <class Out>
bool writeHeldValue(Out &out, const Out &prefix, const ClassProps::Written &w, const Object *obj, const PropInfo *ap,
                    const Object *ancestor, bool writeDefaults)
{
    const PropInfo &p = *w.prop;
    switch (p.kind) {
    case PropKind::Integer:
    case PropKind::Set:
    case PropKind::Int64: {
        if (!p.getOrdinal || (ap && !ap->getOrdinal))
            return false;
        const qint64 v = p.getOrdinal(obj);
        const bool same = ap ? v == ap->getOrdinal(ancestor) : (w.hasDefault && v == w.defaultOrdinal);
        if (!same || writeDefaults)
            appendIntAttr(out, prefix, p.name, p.kind == PropKind::Int64 ? v : qint64(int32_t(v)));
        return true;
    }
    case PropKind::Enum:
    case PropKind::Bool: {
        if (!p.getOrdinal || (ap && !ap->getOrdinal))
            return false;
        const int v = int(p.getOrdinal(obj));
        const bool same = ap ? v == int(ap->getOrdinal(ancestor)) : (w.hasDefault && v == w.defaultOrdinal);
        if (!same || writeDefaults) {
            if (p.kind == PropKind::Bool && p.enumNames.isEmpty())
                appendAttr(out, prefix, p.name, v ? u"True" : u"False");
            else
                appendAttr(out, prefix, p.name, ClassInfo::enumName(p, v));
        }
        return true;
    }
    case PropKind::Float: {
        if (!p.getFloat || (ap && !ap->getFloat))
            return false;
        const double v = p.getFloat(obj);
        if (!ap || std::abs(v - ap->getFloat(ancestor)) >= kFloatTolerance || writeDefaults)
            appendFloatAttr(out, prefix, p.name, v);
        return true;
    }
    case PropKind::String: {
        if (!p.getText || (ap && !ap->getText))
            return false;
        const QString v = p.getText(obj);
        if (ap) {
            // A text cleared against the ancestor is written as empty, as writeObject does.
            if (v != ap->getText(ancestor) || writeDefaults)
                appendTextAttr(out, prefix, p.name, v);
        } else if (!v.isEmpty()) {
            appendTextAttr(out, prefix, p.name, v);
        }
        return true;
    }
    default: return false;
    }
}

// The head of a planned step's attribute: made once for a top-level name, else around the prefix.
template <class Out>
void openStep(Out &out, const Out &prefix, const SaveStep &step)
{
    if (step.head.empty()) {
        openAttr(out, prefix, step.prop->name);
    } else if (prefix.isEmpty()) {
        out.append(std::string_view(step.head));
    } else {
        out.append(' ');
        out.append(prefix);
        out.append(std::string_view(step.head).substr(1));
    }
}

template <class Out>
void appendIntValue(Out &out, qint64 value)
{
    if constexpr (std::is_same_v<Out, TqnvXMLText<char>>) {
        char *d = out.tail(kNumberRoom);
        out.advance(wholeDigits(d, value) - d);
    } else {
        char digits[kNumberRoom];
        const char *end = wholeDigits(digits, value);
        out.append(std::string_view(digits, size_t(end - digits)));
    }
}

// A float's digits as appendFloatValue writes them at d, or null for the general text.
char *floatDigits(char *d, double value)
{
    constexpr double kWholeLimit = 1e15; // floatToStr's first exponent written as such
    if (value == std::trunc(value) && std::abs(value) < kWholeLimit)
        return wholeDigits(d, qint64(value));
    return shortDecimalDigits(d, value);
}

// A top-level step's attribute written at once in the room at the end of a UTF-8 text: the head
// copied whole, the value's digits made by Digits at its end (null: none such), the quote.
// False, with nothing written, for a step under a prefix, a head that does not fit, a text of
// the other width, or a value Digits declines.
template <class Out, class Digits>
[[gnu::always_inline]] inline bool appendQuickly(Out &out, const Out &prefix, const SaveStep &step, Digits digits)
{
    if constexpr (!std::is_same_v<Out, TqnvXMLText<char>>) {
        return false;
    } else {
        if (!prefix.isEmpty() || step.headSize == 0)
            return false;
        char *start = out.tail(qsizetype(SaveStep::kHeadRoom + kNumberRoom + 1));
        std::memcpy(start, step.headText, SaveStep::kHeadRoom);
        char *end = digits(start + step.headSize);
        if (!end)
            return false;
        *end++ = '"';
        out.advance(end - start);
        return true;
    }
}

// As appendFloatAttr writes the value.
template <class Out>
void appendFloatValue(Out &out, double value)
{
    constexpr double kWholeLimit = 1e15; // floatToStr's first exponent written as such
    if (value == std::trunc(value) && std::abs(value) < kWholeLimit)
        appendIntValue(out, qint64(value));
    else if (!appendShortDecimal(out, value))
        out.append(floatToStr(value));
}

// A planned step's ordinal, written unless it is its default (or unless defaults are left out).
template <class Out>
void writeStepOrdinal(Out &out, const Out &prefix, const SaveStep &step, qint64 v, bool writeDefaults)
{
    const PropInfo &p = *step.prop;
    if (step.way == SaveStep::Way::Named) {
        const int named = int(v);
        if (step.hasDefault && named == step.defaultOrdinal && !writeDefaults)
            return;
        if (prefix.isEmpty() && named >= 0 && size_t(named) < step.namedAttributes.size()) {
            out.append(std::string_view(step.namedAttributes[size_t(named)]));
            return;
        }
        openStep(out, prefix, step);
        if (p.kind == PropKind::Bool && p.enumNames.isEmpty())
            out.append(named ? std::string_view("True") : std::string_view("False"));
        else if (named >= 0 && named < p.enumNames.size())
            out.append(QStringView(p.enumNames[named]));
        else
            appendIntValue(out, named);
    } else {
        if (step.hasDefault && v == step.defaultOrdinal && !writeDefaults)
            return;
        const qint64 written = step.way == SaveStep::Way::Int64 ? v : qint64(int32_t(v));
        if (appendQuickly(out, prefix, step, [written](char *d) { return wholeDigits(d, written); }))
            return;
        openStep(out, prefix, step);
        appendIntValue(out, written);
    }
    out.append('"');
}

// A planned step's value read as its object holds it, written unless it is its default (or
// unless defaults are left out, for the numbers and names); false for the other ways.
template <class Out>
[[gnu::always_inline]] inline bool writeStepValue(Out &out, const Out &prefix, const SaveStep &step, const Object *obj, bool writeDefaults)
{
    using Way = SaveStep::Way;
    switch (step.way) {
    case Way::Integer:
    case Way::Int64:
    case Way::Named: writeStepOrdinal(out, prefix, step, step.read.ordinal(obj, step.accessor), writeDefaults); return true;
    case Way::Float: {
        const double v = step.read.real(obj, step.accessor);
        if (appendQuickly(out, prefix, step, [v](char *d) { return floatDigits(d, v); }))
            return true;
        openStep(out, prefix, step);
        appendFloatValue(out, v);
        break;
    }
    case Way::Text: {
        const QString v = step.read.text(obj, step.accessor);
        if (v.isEmpty())
            return true;
        openStep(out, prefix, step);
        out.appendEscaped(v);
        break;
    }
    default: return false;
    }
    out.append('"');
    return true;
}

// A reference of a plan's step, as writeProperty writes one without an ancestor: by the full
// name of the component it refers to. False for a string list, which writeProperty writes.
// The owner the name is made relative to is looked up only for a component referred to: most
// references of a large template (a memo's FlowTo) are empty, and the lookup costs a search.
template <class Out, class OwnerOf>
bool writeReference(Out &out, const Out &prefix, const SaveStep &step, const Object *obj, const OwnerOf &ownerOf)
{
    Object *v = step.prop->getObject(obj);
    if (!v) {
        if (const QString *kept = TqnvXMLSerializer::KeptReference(obj, *step.prop))
            appendAttr(out, prefix, step.prop->name, *kept);
        return true;
    }
    if (step.traitsOfOwned(*v).stringList)
        return false;
    if (auto *vc = dynamic_cast<Component *>(v)) {
        const QString full = ComponentFullName(ownerOf(), vc);
        if (!full.isEmpty())
            appendAttr(out, prefix, step.prop->name, full);
    }
    return true;
}

// The forms registered in the environment, found by name when a template refers to them.
struct RegisteredForms {
    QList<Component *> list;
};

QList<Component *> &forms() { return ReportEnvironment::current().get<RegisteredForms>().list; }

Component *findForm(const QString &name)
{
    for (Component *f : forms())
        if (f->name().compare(name, Qt::CaseInsensitive) == 0)
            return f;
    return nullptr;
}

} // namespace

// ---------------------------------------------------------------------------------------------

TqnvXMLSerializer::TqnvXMLSerializer(QIODevice *Stream) : FStream(Stream) {}

TqnvXMLSerializer::~TqnvXMLSerializer() { endRead(); }

QStringList TqnvXMLSerializer::Errors() const
{
    QStringList out;
    for (const QString &e : FErrors)
        out << e;
    return out;
}

void TqnvXMLSerializer::AddError(const QString &Message) { FErrors.insert(Message); }

QStringList TqnvXMLSerializer::Warnings() const
{
    QStringList out(warnings_.begin(), warnings_.end());
    if (warningsLeftOut_ > 0)
        out << QStringLiteral("and %1 warnings more, left out").arg(warningsLeftOut_);
    return out;
}

void TqnvXMLSerializer::AddWarning(const QString &Message)
{
    // A file of nothing but unknown names would otherwise be held again as its warnings.
    constexpr size_t kMostWarnings = 1000;
    if (warnings_.size() < kMostWarnings)
        warnings_.insert(Message);
    else if (!warnings_.contains(Message))
        ++warningsLeftOut_;
}

void TqnvXMLSerializer::NoteReader(const std::vector<XmlNote> &Notes)
{
    for (const XmlNote &n : Notes) {
        const QString text = placeAt(n.At) + n.Text;
        if (n.Error)
            AddError(text);
        else
            AddWarning(text);
    }
}

QString TqnvXMLSerializer::FormatErrorMessage(const XmlFormatError &Error)
{
    if (!source_ || lineAt(0) == 0)
        return Error.message();
    return Error.LineMessage([this](qint64 at) { return lineAt(at); });
}

void TqnvXMLSerializer::NoteTruncation(const TqnvXMLDocument &Document)
{
    if (const QString warning = Document.TruncationWarning(); !warning.isEmpty())
        AddError(warning);
}

QString TqnvXMLSerializer::ObjToXML(Object *Obj, const QString &Add, Object *Ancestor)
{
    TqnvXMLText<char16_t> out, prefix;
    prefix.append(Add);
    writeObject(out, Obj, prefix, Ancestor, 0);
    return out.toString();
}

template <class Out>
void TqnvXMLSerializer::writeObject(Out &out, Object *obj, Out &prefix, Object *ancestor, int depth)
{
    if (!obj || depth > kMaxNesting)
        return;
    auto *comp = asComponent(obj);
    if (comp && !ancestor && OnGetAncestor) {
        Persistent *a = nullptr;
        OnGetAncestor(comp->name(), a);
        ancestor = a;
        if (SaveAncestorOnly && asComponent(a)) {
            obj = a;
            comp = asComponent(a);
        }
    }
    auto *ancComp = asComponent(ancestor);
    // Both objects say they are being written, whatever happens on the way.
    struct Writing {
        TqnvComponent *c;
        int old;
        Writing(TqnvComponent *c) : c(c), old(c ? c->ComponentState() : 0)
        {
            if (c)
                c->SetComponentState(old | csQnvWriting);
        }
        ~Writing()
        {
            if (c)
                c->SetComponentState(old);
        }
    } writingObj(comp), writingAnc(ancComp != comp ? ancComp : nullptr);

    if (!ancestor) {
        writePlanned(out, obj, comp != nullptr, prefix, depth);
    } else {
        const ClassInfo &cls = obj->classInfo();
        const bool sameClass = ancestor->classInfo().inheritsFrom(&cls);
        for (const ClassProps::Written &w : classProps(cls).written) {
            const PropInfo *p = w.prop;
            if (comp && w.isName)
                continue; // the tree writer puts the name first itself
            if (p->stored && !p->stored(obj))
                continue;
            const PropInfo *ap = sameClass ? p : findProp(ancestor, p->name);
            if (ap && ap->kind != p->kind)
                ap = nullptr;
            if (!writeHeldValue(out, prefix, w, obj, ap, ancestor, SerializeDefaultValues))
                writeProperty(out, obj, *p, ap, ancestor, prefix, depth);
        }
    }
    if (comp && comp->HasMemoText()) {
        const QString full = comp->GetMemoText();
        const QStringView text = lessTrailingBreak(full);
        if (SaveAncestorOnly || !ancComp || !ancComp->HasMemoText() || lessTrailingBreak(ancComp->GetMemoText()) != text) {
            // Never under a prefix: the text is the component's own.
            out.append(std::string_view(" Text=\""));
            out.appendEscaped(text);
            out.append('"');
        }
    }
    if (!(comp && (comp->ComponentStyle() & csHandlesNestedProperties) && HandleNestedProperties)) {
        const QByteArray data = propDataOf(obj);
        if (!data.isEmpty()) {
            const QByteArray ancData = ancestor ? propDataOf(ancestor) : QByteArray();
            if (!ancestor || SaveAncestorOnly || crcOf(ancData) != crcOf(data) || ancData.isEmpty())
                appendAttr(out, prefix, u"PropData", QString::fromLatin1(data.toHex().toUpper()));
        }
    }
}

template <class Out>
TqnvXMLSerializer::SharedText &TqnvXMLSerializer::sharedText(SharedTexts &texts, const PropInfo &prop)
{
    return (std::is_same_v<Out, TqnvXMLText<char>> ? texts.utf8 : texts.utf16)[&prop];
}

template <class Out>
[[gnu::always_inline]] inline TqnvXMLSerializer::SharedText &TqnvXMLSerializer::sharedText(SharedTexts &texts, size_t slot)
{
    std::vector<std::unique_ptr<SharedText>> &planned = std::is_same_v<Out, TqnvXMLText<char>> ? texts.planned8 : texts.planned16;
    if (slot >= planned.size())
        planned.resize(slot + 1);
    if (!planned[slot])
        planned[slot] = std::make_unique<SharedText>();
    return *planned[slot];
}

template <class Out>
void TqnvXMLSerializer::writePlanned(Out &out, Object *obj, bool component, Out &prefix, int depth)
{
    const ClassProps::SavePlans &props = classProps(obj->classInfo()).savePlans();
    if (!SerializeDefaultValues && std::none_of(props.parts.begin(), props.parts.end(), [obj](auto made) { return made(obj); })) {
        const SavePlan &plan = component ? props.savingComponentUnmade : props.savingUnmade;
        // The plain steps are read in one run first; when they all hold their defaults, which
        // are not written, only the other steps are left, without the segments between them.
        if (plan.plainAtDefaults(obj)) {
            for (const SaveStep *step : plan.others)
                writeStep(out, obj, *step, prefix, depth);
            return;
        }
        writeSegments(out, obj, plan.segments.data(), plan.segments.data() + plan.segments.size(), prefix, depth);
        return;
    }
    for (const SaveRun &run : (component ? props.savingComponent : props.saving).runs)
        if (!run.partMade || SerializeDefaultValues || run.partMade(obj))
            writeSegments(out, obj, run.begin, run.end, prefix, depth);
}

template <class Out, class Step>
[[gnu::always_inline]] inline void TqnvXMLSerializer::writeStep(Out &out, Object *obj, const Step &step, Out &prefix, int depth)
{
    using Way = SaveStep::Way;
    if (step.storedRule ? !step.storedRule(obj) : step.stored && !(*step.stored)(obj))
        return;
    if (writeStepValue(out, prefix, step, obj, SerializeDefaultValues))
        return;
    const bool written = step.way == Way::Owned       ? writeOwned(out, obj, step, prefix, depth)
                         : step.way == Way::Reference ? writeReference(out, prefix, step, obj, [this] { return Owner(); })
                                                      : false;
    if (!written)
        writeProperty(out, obj, *step.prop, nullptr, nullptr, prefix, depth);
}

template <class Out, class Segment>
void TqnvXMLSerializer::writeSegments(Out &out, Object *obj, const Segment *begin, const Segment *end, Out &prefix, int depth)
{
    const bool writeDefaults = SerializeDefaultValues;
    for (const SaveSegment *segment = begin; segment != end; ++segment) {
        // Most steps of a large template's objects: a value at its default, passed over.
        if (!writeDefaults) {
            for (const PlainStep *plain = segment->plainBegin; plain != segment->plainEnd; ++plain) {
                const qint64 v = plain->read(obj, plain->accessor);
                if (v != plain->defaultOrdinal) [[unlikely]]
                    writeStepOrdinal(out, prefix, *plain->step, v, false);
            }
        } else {
            for (const PlainStep *plain = segment->plainBegin; plain != segment->plainEnd; ++plain)
                writeStepOrdinal(out, prefix, *plain->step, plain->read(obj, plain->accessor), true);
        }
        if (const SaveStep *step = segment->step)
            writeStep(out, obj, *step, prefix, depth);
    }
}

// An owned object reached through a plan's step, as writeProperty writes it; false for a
// component or a string list, which writeProperty writes.
template <class Out, class Step>
[[gnu::always_inline]] inline bool TqnvXMLSerializer::writeOwned(Out &out, Object *obj, const Step &step, Out &prefix, int depth)
{
    const PropInfo &p = *step.prop;
    auto *owned = step.read.part ? const_cast<Object *>(step.read.part(obj, step.accessor))
                  : p.peekObject ? const_cast<Object *>(p.peekObject(obj))
                                 : p.getObject(obj);
    if (!owned)
        return true;
    using Unit = std::remove_cv_t<std::remove_pointer_t<decltype(out.data())>>;
    const auto bytesOf = [](const Unit *units, qsizetype count) {
        return QByteArrayView(reinterpret_cast<const char *>(units), count * qsizetype(sizeof(Unit)));
    };
    // Only a part read through peek (a step's part reader) may be a default that owners share.
    SharedText *shared = sharedTexts_ && step.read.part ? &sharedText<Out>(*sharedTexts_, step.sharedSlot) : nullptr;
    // The step's name is the same each time: the prefix it extends tells the kept text apart.
    // A kept text is an owned object's own, no component's or string list's.
    if (shared && shared->kept == owned && sameBytes(shared->outer, bytesOf(prefix.data(), prefix.size()))) {
        out.appendUnits(reinterpret_cast<const Unit *>(shared->units.constData()), shared->units.size() / qsizetype(sizeof(Unit)));
        return true;
    }
    const TypeTraits &traits = step.traitsOfOwned(*owned);
    if (traits.component || traits.stringList)
        return false;
    // The owned object's names extend the prefix in place, which keeps its room.
    const qsizetype mark = prefix.size();
    if (step.head.empty())
        prefix.append(p.name);
    else
        prefix.append(std::string_view(step.head).substr(1, step.head.size() - 3));
    prefix.append('.');
    if (shared) {
        writeShared(out, *shared, owned, prefix, depth + 1);
        if (shared->kept == owned)
            shared->outer = bytesOf(prefix.data(), mark).toByteArray();
    } else {
        writeObject(out, owned, prefix, nullptr, depth + 1);
    }
    prefix.truncate(mark);
    return true;
}

template <class Out>
void TqnvXMLSerializer::writeProperty(Out &out, Object *obj, const PropInfo &prop, const PropInfo *ap, Object *ancestor,
                                      Out &prefix, int depth)
{
    const PropInfo *p = &prop;
    // Read without making what objects make on first use.
    const QVariant value = p->peek ? p->peek(obj) : p->get(obj);
    const QVariant anc = !ap ? QVariant() : ap->peek ? ap->peek(ancestor) : ap->get(ancestor);
    switch (p->kind) {
    case PropKind::Integer:
    case PropKind::Char:
    case PropKind::Set:
    case PropKind::Int64: {
        const qint64 v = ordinalOf(*p, value);
        const bool same = ap ? v == ordinalOf(*ap, anc) : (p->defaultValue.isValid() && v == asInteger(p->defaultValue));
        if (!same || SerializeDefaultValues)
            appendIntAttr(out, prefix, p->name, p->kind == PropKind::Int64 ? v : qint64(int32_t(v)));
        break;
    }
    case PropKind::Enum:
    case PropKind::Bool: {
        const bool isBool = p->kind == PropKind::Bool;
        const int v = isBool ? int(asBool(value)) : int(asInteger(value));
        const int a = ap ? (isBool ? int(asBool(anc)) : int(asInteger(anc))) : 0;
        const bool same = ap ? v == a
                             : (p->defaultValue.isValid()
                                && v == (isBool ? int(asBool(p->defaultValue)) : int(asInteger(p->defaultValue))));
        if (!same || SerializeDefaultValues) {
            if (p->kind == PropKind::Bool && p->enumNames.isEmpty())
                appendAttr(out, prefix, p->name, v ? u"True" : u"False");
            else
                appendAttr(out, prefix, p->name, ClassInfo::enumName(*p, v));
        }
        break;
    }
    case PropKind::Float: {
        const double v = asDouble(value);
        if (!ap || std::abs(v - asDouble(anc)) >= kFloatTolerance || SerializeDefaultValues)
            appendFloatAttr(out, prefix, p->name, v);
        break;
    }
    case PropKind::String:
    case PropKind::AnsiString: {
        const QString v = value.toString();
        if (ap) {
            // A text the object cleared against its ancestor is written as empty, or the
            // ancestor's text would come back on reading.
            if (v != anc.toString() || SerializeDefaultValues)
                appendTextAttr(out, prefix, p->name, v);
        } else if (!v.isEmpty()) {
            appendTextAttr(out, prefix, p->name, v);
        }
        break;
    }
    case PropKind::Variant: {
        const QString text = variantText(value);
        if ((!ap || text != variantText(anc) || SerializeDefaultValues) && !text.isEmpty())
            appendTextAttr(out, prefix, p->name, text);
        break;
    }
    case PropKind::Class: {
        Object *v = value.value<Object *>();
        Object *a = ap ? anc.value<Object *>() : nullptr;
        if (auto *list = asStringList(v)) {
            auto *alist = asStringList(a);
            if (SaveAncestorOnly || !alist || alist->text() != list->text())
                appendTextAttr(out, prefix, p->name + QLatin1String(".Text"), withoutTrailingBreak(list->text()));
        } else if (p->subObject) {
            // The owned object's names extend the prefix in place, which keeps its room.
            const qsizetype mark = prefix.size();
            prefix.append(p->name);
            prefix.append('.');
            if (sharedTexts_ && p->peek && !a && v && !asComponent(v))
                writeShared(out, sharedText<Out>(*sharedTexts_, *p), v, prefix, depth + 1);
            else
                writeObject(out, v, prefix, a, depth + 1);
            prefix.truncate(mark);
        } else {
            auto *vc = dynamic_cast<Component *>(v);
            auto *ac = dynamic_cast<Component *>(a);
            const QString *kept = vc ? nullptr : KeptReference(obj, *p);
            if (!ap) {
                if (vc) {
                    const QString full = ComponentFullName(Owner(), vc);
                    if (!full.isEmpty())
                        appendAttr(out, prefix, p->name, full);
                } else if (kept) {
                    appendAttr(out, prefix, p->name, *kept);
                }
            } else if (!vc && !ac) {
                if (kept)
                    appendAttr(out, prefix, p->name, *kept);
            } else if (vc && ac && vc->name().compare(ac->name(), Qt::CaseInsensitive) == 0) {
            } else if (!vc) {
                appendAttr(out, prefix, p->name, u"nil");
            } else {
                const QString full = ComponentFullName(Owner(), vc);
                if (!full.isEmpty())
                    appendAttr(out, prefix, p->name, full);
            }
        }
        break;
    }
    case PropKind::Event:
        break;
    }
}

// The owners that have not made an object read through peek all show the same default of its
// class; its text is made once per write for the lot. An object is taken for such a default once it
// is met a second time (an owner's own object is met once), and its text kept from then on.
template <class Out>
void TqnvXMLSerializer::writeShared(Out &out, SharedText &shared, Object *obj, Out &prefix, int depth)
{
    using Unit = std::remove_cv_t<std::remove_pointer_t<decltype(out.data())>>;
    const auto bytesOf = [](const Unit *units, qsizetype count) {
        return QByteArrayView(reinterpret_cast<const char *>(units), count * qsizetype(sizeof(Unit)));
    };
    if (shared.kept == obj && QByteArrayView(shared.prefix) == bytesOf(prefix.data(), prefix.size())) {
        out.appendUnits(reinterpret_cast<const Unit *>(shared.units.constData()), shared.units.size() / qsizetype(sizeof(Unit)));
        return;
    }
    const qsizetype from = out.size();
    writeObject(out, obj, prefix, nullptr, depth);
    if (shared.seen != obj) {
        shared.seen = obj;
        return;
    }
    shared.kept = obj;
    shared.prefix = bytesOf(prefix.data(), prefix.size()).toByteArray();
    shared.units = bytesOf(out.data() + from, out.size() - from).toByteArray();
}

void TqnvXMLSerializer::XMLToObj(const QString &Text, Object *Obj) { readAttributes(Text, Obj); }

void TqnvXMLSerializer::ElementToObj(const TqnvXMLItem *Element, Object *Obj)
{
    const TqnvXMLItem *outer = std::exchange(element_, Element);
    const struct Restore {
        TqnvXMLSerializer &reader;
        const TqnvXMLItem *outer;
        ~Restore() { reader.element_ = outer; }
    } restore{*this, outer};
    readAttributes(Element->Text(), Obj);
}

void TqnvXMLSerializer::SetSource(QIODevice *Source)
{
    source_ = Source;
    lineStarts_.clear();
    linesCounted_ = false;
}

namespace {

// The offsets at which the lines of a stream start; empty when it cannot be read again.
std::vector<qint64> lineStartsOf(QIODevice &stream)
{
    std::vector<qint64> starts;
    if (stream.isSequential())
        return starts;
    const qint64 kept = stream.pos();
    if (!stream.seek(0))
        return starts;
    starts.push_back(0);
    QByteArray chunk;
    qint64 at = 0;
    while (!(chunk = stream.read(1 << 16)).isEmpty()) {
        for (qsizetype i = 0; i < chunk.size(); ++i)
            if (chunk[i] == '\n')
                starts.push_back(at + i + 1);
        at += chunk.size();
    }
    stream.seek(kept);
    return starts;
}

// The property a dotted attribute name reaches on obj; null when it reaches none.
const PropInfo *propertyReached(Object *obj, QStringView name)
{
    for (qsizetype dot = name.indexOf(QLatin1Char('.')); obj && dot >= 0; dot = name.indexOf(QLatin1Char('.'))) {
        const PropInfo *p = findProp(obj, name.first(dot));
        if (!p || p->kind != PropKind::Class || !p->get)
            return nullptr;
        obj = p->get(obj).value<Object *>();
        name = name.sliced(dot + 1);
    }
    return obj ? findProp(obj, name) : nullptr;
}

// A colour property: the platform's colour values are plain integers in templates.
bool isColorProperty(const PropInfo &prop) { return prop.kind == PropKind::Integer && prop.typeName == QLatin1String("TColor"); }

// An attribute that places or sizes a printed object (a band or a view): the pages are laid out
// from it.
bool isPlacingAttribute(const Object *obj, QStringView name)
{
    if (!dynamic_cast<const TqnvBand *>(obj) && !dynamic_cast<const TqnvView *>(obj))
        return false;
    static constexpr QLatin1StringView kPlacing[] = {QLatin1StringView("l"),    QLatin1StringView("t"),   QLatin1StringView("w"),
                                                     QLatin1StringView("h"),    QLatin1StringView("Left"), QLatin1StringView("Top"),
                                                     QLatin1StringView("Width"), QLatin1StringView("Height")};
    return std::any_of(std::begin(kPlacing), std::end(kPlacing), [&](QLatin1StringView n) { return name.compare(n, Qt::CaseInsensitive) == 0; });
}

// Whether an object is of the class a reference's type names, or of one derived from it.
bool isOfClassNamed(const Object &object, const QString &className)
{
    for (const ClassInfo *c = &object.classInfo(); c; c = c->ancestor)
        if (c->name == className)
            return true;
    return false;
}

// The paper of the table that Name names ("A4", "letter"), or 0.
int paperNamed(QStringView Name)
{
    for (const TPaperInfo &paper : PaperInfo)
        if (const char *name = StandardPaperName(paper.Typ); name && Name.compare(QLatin1String(name), Qt::CaseInsensitive) == 0)
            return paper.Typ;
    return 0;
}

// What values a property takes, for the message of a value it refused: the members of named
// ones, and for the numbers that stand for names (colours, papers) the number of the name given.
QString valuesTaken(const PropInfo &prop, QStringView given)
{
    if (isColorProperty(prop)) {
        QString text = QStringLiteral("a colour as the integer $00BBGGRR in decimal (blue, green and red bytes: 255 is red, 65280 green, "
                                      "16711680 blue; 536870911 is none)");
        if (const std::optional<Color> named = colorFromName(given.toString()))
            text += QStringLiteral(": %1 is %2").arg(given.toString()).arg(*named);
        return text;
    }
    if (prop.kind == PropKind::Integer && prop.name == QLatin1String("PaperSize")) {
        QString text = QStringLiteral("a paper number (9 is A4, 1 Letter, 256 a size of PaperWidth by PaperHeight)");
        if (const int paper = paperNamed(given))
            text += QStringLiteral(": %1 is %2").arg(given.toString()).arg(paper);
        return text;
    }
    if (prop.kind == PropKind::Set && !prop.enumNames.isEmpty()) {
        QStringList bits;
        for (qsizetype i = 0; i < prop.enumNames.size() && i < 31; ++i)
            bits << QStringLiteral("%1 %2").arg(prop.enumNames[i]).arg(1u << i);
        return QStringLiteral("a number, the sum of the members' bits: ") + bits.join(QStringLiteral(", "));
    }
    if (prop.kind == PropKind::Enum && !prop.enumNames.isEmpty())
        return QStringLiteral("one of ") + prop.enumNames.join(QStringLiteral(", ")) + QStringLiteral(" (or its number from 0)");
    if (prop.kind == PropKind::Bool)
        return QStringLiteral("True or False");
    return QString();
}

// The attribute names a template may give an object of obj's class (its published properties
// that can be set, and a text object's Text).
QStringList attributeNamesOf(const Object *obj)
{
    QStringList names;
    for (const PropInfo *p : classProps(obj->classInfo()).ordered)
        if (p->set || p->subObject)
            names << p->name;
    if (const auto *c = dynamic_cast<const TqnvComponent *>(obj); c && c->HasMemoText())
        names << QStringLiteral("Text");
    return names;
}

constexpr char16_t kLineSeparatorUnit = 0x2028;

// How many of the text's first characters are hexadecimal digits.
qsizetype hexDigitsIn(QStringView text)
{
    const auto hex = [](char16_t c) { return (c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f') || (c >= u'A' && c <= u'F'); };
    qsizetype n = 0;
    while (n < text.size() && hex(text[n].unicode()))
        ++n;
    return n;
}

// An '&' in a value that starts no reference: the value keeps it as it stands.
bool holdsStrayAmpersand(QStringView value)
{
    static constexpr QLatin1StringView kEntities[] = {QLatin1StringView("quot;"), QLatin1StringView("amp;"), QLatin1StringView("lt;"),
                                                      QLatin1StringView("gt;"), QLatin1StringView("apos;")};
    for (qsizetype at = value.indexOf(u'&'); at >= 0; at = value.indexOf(u'&', at + 1)) {
        const QStringView rest = value.sliced(at + 1);
        // A numeric reference is read, or refused with its own error, by the unescaping.
        if (rest.startsWith(u'#') && rest.indexOf(u';') > 1)
            continue;
        if (std::none_of(std::begin(kEntities), std::end(kEntities), [&](QLatin1StringView e) { return rest.startsWith(e); }))
            return true;
    }
    return false;
}

// An attribute's value as a property keeps it: only a value with a reference in it is unescaped.
// Stray is set where the value holds an '&' that starts no reference (only a value with an '&'
// is looked at again for it), and BadReference to the first reference that names no character,
// which stays as written rather than cost the rest of the text: for the attribute's reader to
// warn of.
QString attributeText(QStringView value, bool &Stray, QString &BadReference)
{
    const QString text = value.toString();
    if (unitIn(value, u'&') < 0)
        return text;
    Stray = Stray || holdsStrayAmpersand(value);
    return UnescapeXmlTextKeeping(text, BadReference);
}

// The first unit of a memo's text value that asks more of it than a copy: a reference to unescape
// or a line break to write as CR LF; -1 for none.
qsizetype unplainUnitIn(QStringView value)
{
    const char16_t *s = value.utf16();
    for (qsizetype i = 0; i < value.size(); ++i) {
        // The four lie below the apostrophe or are the line separator: one test passes the rest.
        const char16_t c = s[i];
        if ((c < u'\'' || c == kLineSeparatorUnit) && (c == u'&' || c == u'\r' || c == u'\n' || c == kLineSeparatorUnit))
            return i;
    }
    return -1;
}

} // namespace

// What applyPair does with an attribute of one spelling on objects of one type. It depends on
// nothing but the two, so that it is decided once for the millions of attributes of a template.
struct TqnvAttributeRoute {
    enum class Action : uint8_t { Pair, Ignore, Unknown, Left, Top, Width, Height, MemoText, MemoTextReencoded, Name, Float, Property };
    QString name;
    // The name with the '=' and the opening quote that follow it as the writer puts them: the
    // text of an attribute of this route where it is expected.
    QString head;
    Action action = Action::Pair;
    const PropInfo *prop = nullptr; // Property
    // The route of the attribute that followed this one the last time: a template repeats the
    // same attributes in the same order element after element, so one comparison of names
    // usually finds the next route.
    TqnvAttributeRoute *next = nullptr;
};

namespace {

// The decision applyPair takes for Name on obj, whose component is comp (or null). Dotted names
// walk into owned objects, whose types may differ from object to object: applyPair walks them.
TqnvAttributeRoute::Action routeAction(Object *obj, TqnvComponent *comp, QStringView name, const PropInfo *&prop)
{
    using Action = TqnvAttributeRoute::Action;
    if (dotIn(name) >= 0)
        return Action::Pair;
    if (name.size() == 1 && comp) {
        switch (name.front().unicode()) {
        case 'l': return Action::Left;
        case 't': return Action::Top;
        case 'w': return Action::Width;
        case 'h': return Action::Height;
        case 'x':
            if (comp->HasMemoText())
                return Action::MemoText;
            break;
        case 'u':
            if (comp->HasMemoText())
                return Action::MemoTextReencoded;
            break;
        default:
            break;
        }
    }
    if (name == QLatin1String("Text")) {
        if (asStringList(obj))
            return Action::Pair;
        if (comp && comp->HasMemoText())
            return Action::MemoTextReencoded;
    }
    if (name == QLatin1String("PropData"))
        return Action::Pair;
    if (comp && comp->IsReport() && name == QLatin1String("Name"))
        return Action::Ignore;
    prop = findProp(obj, name);
    if (!prop || (prop->kind == PropKind::Class && prop->subObject))
        return Action::Unknown;
    if (!prop->set)
        return Action::Ignore;
    if (prop->kind == PropKind::Float && prop->setFloat)
        return Action::Float;
    return comp && TqnvComponent::IsNameProperty(*prop) ? Action::Name : Action::Property;
}

// The routes met on the objects of one type, found by their names' spelling.
class TypeRoutes {
public:
    explicit TypeRoutes(const ClassInfo &info) : info_(&info) {}
    const ClassInfo *info() const { return info_; }
    // The route of Name on obj (of this type), decided now if it was not met before; null when
    // the type met too many names to keep another (a file that names its attributes at random).
    TqnvAttributeRoute *route(Object *obj, TqnvComponent *comp, QStringView name)
    {
        if (TqnvAttributeRoute *known = find(name))
            return known;
        if (routes_.size() >= kMostRoutes)
            return nullptr;
        auto made = std::make_unique<TqnvAttributeRoute>();
        made->name = name.toString();
        made->head = made->name + QStringLiteral("=\"");
        made->action = routeAction(obj, comp, name, made->prop);
        routes_.push_back(std::move(made));
        index();
        return routes_.back().get();
    }
    // Where the route of an object's first attribute is guessed.
    TqnvAttributeRoute *first = nullptr;

private:
    // A class has a few dozen properties, with their owned objects' dotted names a few hundred.
    static constexpr size_t kMostRoutes = 1024;

    TqnvAttributeRoute *find(QStringView name) const
    {
        if (slots_.empty())
            return nullptr;
        const size_t mask = slots_.size() - 1;
        for (size_t at = propNameHash(name) & mask; slots_[at] >= 0; at = (at + 1) & mask)
            if (sameName(routes_[size_t(slots_[at])]->name, name))
                return routes_[size_t(slots_[at])].get();
        return nullptr;
    }
    // An open table at most half full, a power of two long; -1 marks an empty slot.
    void index()
    {
        size_t slotCount = 16;
        while (slotCount < routes_.size() * 2)
            slotCount *= 2;
        if (slotCount != slots_.size()) {
            slots_.assign(slotCount, -1);
            for (size_t i = 0; i + 1 < routes_.size(); ++i)
                place(i);
        }
        place(routes_.size() - 1);
    }
    void place(size_t i)
    {
        const size_t mask = slots_.size() - 1;
        size_t at = propNameHash(routes_[i]->name) & mask;
        while (slots_[at] >= 0)
            at = (at + 1) & mask;
        slots_[at] = int32_t(i);
    }

    const ClassInfo *info_;
    std::vector<std::unique_ptr<TqnvAttributeRoute>> routes_; // entries never move
    std::vector<int32_t> slots_;
};

// The routes of obj's type, per thread as the classes' property tables are; null where the type
// does not describe itself the same way for every object (read pair by pair then).
TypeRoutes *routesOf(const Object &obj)
{
    thread_local std::unordered_map<const std::type_info *, TypeRoutes> cache;
    // Elements come in runs of one class: the last type asked for is kept.
    thread_local std::pair<const std::type_info *, TypeRoutes *> last{nullptr, nullptr};
    const std::type_info &type = typeid(obj);
    const ClassInfo &info = obj.classInfo();
    TypeRoutes *routes = last.second;
    if (last.first != &type) {
        routes = &cache.try_emplace(&type, info).first->second;
        last = {&type, routes};
    }
    return routes->info() == &info ? routes : nullptr;
}

// Elements of one type repeat the same attributes in the same order: while each attribute is
// the one expected after the last, spelt and quoted as the writer puts it, its head is compared
// at once instead of searched for the '=' and the quote and compared again. Gives where the
// attributes not read yet begin (past the end when none are left); they are read as any text.
template <class Apply>
qsizetype readExpectedAttributes(QStringView Text, TypeRoutes &Routes, TqnvAttributeRoute *&Previous, const Apply &Apply_)
{
    const char16_t *s = Text.utf16();
    const qsizetype n = Text.size();
    qsizetype at = 0;
    for (;;) {
        qsizetype i = at;
        while (i < n && s[i] == u' ')
            ++i;
        TqnvAttributeRoute *expected = Previous ? Previous->next : Routes.first;
        if (!expected)
            return at;
        const qsizetype headSize = expected->head.size();
        if (n - i < headSize || !sameUnits(s + i, reinterpret_cast<const char16_t *>(expected->head.constData()), headSize))
            return at;
        const qsizetype open = i + headSize;
        const qsizetype close = quoteIn(Text.sliced(open));
        Previous = expected;
        if (close < 0) {
            // The value runs to the end of the text, as the general reading takes it.
            Apply_(expected, Text.sliced(i, expected->name.size()), Text.sliced(open));
            return n;
        }
        Apply_(expected, Text.sliced(i, expected->name.size()), Text.sliced(open, close));
        at = open + close + 1;
    }
}

} // namespace

QString TqnvXMLSerializer::placeOf(const TqnvXMLItem *Element) { return Element ? placeAt(Element->Offset()) : QString(); }

int TqnvXMLSerializer::lineOf(const TqnvXMLItem *Element) { return Element ? lineAt(Element->Offset()) : 0; }

int TqnvXMLSerializer::lineAt(qint64 Offset)
{
    if (!source_)
        return 0;
    if (!linesCounted_) {
        lineStarts_ = lineStartsOf(*source_);
        linesCounted_ = true;
    }
    return int(std::upper_bound(lineStarts_.begin(), lineStarts_.end(), Offset) - lineStarts_.begin());
}

QString TqnvXMLSerializer::placeAt(qint64 Offset)
{
    if (!source_)
        return QString();
    const int line = lineAt(Offset);
    return line > 0 ? QStringLiteral("line %1: ").arg(line) : QStringLiteral("byte offset %1: ").arg(Offset);
}

QString TqnvXMLSerializer::attributeError(Object *obj, QStringView name, QStringView value, const QString &message)
{
    QString text = attributeMessage(obj, name, value, message);
    if (isPlacingAttribute(obj, name))
        text += QStringLiteral("; %1 takes a number in the template's units (96 to the inch, '.' before a fraction), such as 20 or 20.5")
                    .arg(name.toString());
    else if (const PropInfo *prop = propertyReached(obj, name))
        if (const QString taken = valuesTaken(*prop, value); !taken.isEmpty())
            text += QStringLiteral("; %1 takes %2").arg(name.toString(), taken);
    return text;
}

QString TqnvXMLSerializer::attributeMessage(Object *obj, QStringView name, QStringView value, const QString &problem)
{
    QString who = obj->classInfo().name;
    const auto *comp = dynamic_cast<TqnvComponent *>(obj);
    QString storage;
    QString objectName = comp ? comp->name() : QString();
    if (objectName.isEmpty() && element_)
        objectName = nameAttribute(*element_, storage);
    if (objectName.isEmpty() && element_ && element_->Name().compare(who, Qt::CaseInsensitive) != 0)
        objectName = element_->Name();
    if (!objectName.isEmpty())
        who = objectName + QStringLiteral(" (") + who + QLatin1Char(')');
    // A long value (a picture's data) is quoted by its start and its length.
    constexpr qsizetype kQuoted = 60;
    const QString quoted = QuotedText(value, kQuoted);
    return QStringLiteral("%1%2 %3=\"%4\": %5").arg(placeOf(element_), who, name.toString(), quoted, problem);
}

void TqnvXMLSerializer::noteUnknownAttribute(Object *obj, QStringView name, QStringView value, Object *target, QStringView last)
{
    // Only an element's attributes are its author's; a collection item's index and inherited
    // name are read by its collection.
    if (!element_ || (dynamic_cast<TqnvCollectionItem *>(obj) && (name == u"uin" || name == u"InheritedName")))
        return;
    const PropInfo *found = findProp(target, last);
    QString problem;
    if (found && found->subObject) {
        problem = QStringLiteral("%1 is an object of its own and takes no value; its parts are attributes %2.<part>").arg(last.toString(), name.toString());
        if (findProp(target, u"FileLink") && value.contains(u'.'))
            problem += QStringLiteral("; a picture's file is its attribute FileLink");
    } else if (found) {
        problem = QStringLiteral("%1 is a value, not an object with parts of its own").arg(last.toString());
    } else {
        // The names walked before the one at fault (last is a part of name), which a name suggested keeps.
        const QStringView walked = name.first(last.data() - name.data());
        problem = QStringLiteral("%1 has no attribute %2").arg(target->classInfo().name, last.toString());
        if (const QString near = NearestName(last, attributeNamesOf(target)); !near.isEmpty())
            problem += QStringLiteral("; did you mean %1%2?").arg(walked.toString(), near);
        else if (findProp(target, u"FileLink") && value.contains(u'.'))
            problem += QStringLiteral("; a picture's file is its attribute FileLink");
    }
    AddWarning(attributeMessage(obj, name, value, problem + QStringLiteral(" (the attribute is skipped)")));
}

void TqnvXMLSerializer::noteStrayAttribute(QStringView piece)
{
    if (!element_)
        return;
    // Said as the XML reader says it of the tags it looks at closely, so that a tag it told of
    // is listed once.
    QString storage;
    const QString name = nameAttribute(*element_, storage);
    const QString who = name.isEmpty() ? element_->Name() : QStringLiteral("%1 (%2)").arg(name, element_->Name());
    AddError(placeOf(element_) + xmlStrayAttributeNote(who, piece));
}

void TqnvXMLSerializer::readAttributes(QStringView Text, Object *Obj)
{
    if (Obj)
        readAttributes(Text, Obj, asComponent(Obj));
}

void TqnvXMLSerializer::readAttributes(QStringView Text, Object *Obj, TqnvComponent *ObjComponent)
{
    // Cast once per object, not once per attribute: the cast walks the class tree each time.
    TypeRoutes *routes = routesOf(*Obj);
    TqnvAttributeRoute *previous = nullptr;
    const auto apply = [this, Obj, ObjComponent](TqnvAttributeRoute *route, QStringView name, QStringView value) {
        QString message;
        try {
            if (route)
                applyRoute(*route, Obj, ObjComponent, name, value);
            else
                applyPair(Obj, ObjComponent, name, value);
            if (strayAmpersand_) {
                strayAmpersand_ = false;
                if (element_)
                    AddWarning(attributeMessage(Obj, name, value,
                                                QStringLiteral("an '&' starts no reference and is read as it stands (write &amp; for the "
                                                               "character itself)")));
            }
            if (!badReference_.isEmpty()) {
                if (element_)
                    AddWarning(attributeMessage(Obj, name, value,
                                                QStringLiteral("%1 names no character (a reference is &#N; in decimal or &#xN; in "
                                                               "hexadecimal, up to 1114111) and is read as it stands")
                                                    .arg(badReference_)));
                badReference_.clear();
            }
            return;
        } catch (const Exception &e) {
            message = e.message();
        } catch (const std::exception &e) {
            message = QString::fromLocal8Bit(e.what());
        }
        strayAmpersand_ = false;
        badReference_.clear();
        const QString error = element_ ? attributeError(Obj, name, value, message) : message;
        AddError(error);
        if (element_ && isPlacingAttribute(Obj, name))
            refusedPlacing_ << error;
    };
    const qsizetype rest = routes ? readExpectedAttributes(Text, *routes, previous, apply) : 0;
    if (rest >= Text.size())
        return;
    ForEachXmlAttribute(
        Text.sliced(rest),
        [Obj, ObjComponent, routes, &previous, &apply](QStringView name, QStringView value) {
            TqnvAttributeRoute *route = nullptr;
            if (routes) {
                TqnvAttributeRoute *&guess = previous ? previous->next : routes->first;
                if (!guess || !sameName(guess->name, name))
                    guess = routes->route(Obj, ObjComponent, name);
                route = previous = guess;
            }
            apply(route, name, value);
        },
        [this](QStringView piece) { noteStrayAttribute(piece); });
}

void TqnvXMLSerializer::applyPair(Object *obj, TqnvComponent *objComponent, QStringView name, QStringView value)
{
    Object *target = obj;
    QStringView last = name;
    // Each part before the last dot names an owned object; walked in place, without a list of parts.
    for (qsizetype dot = dotIn(last); dot >= 0; dot = dotIn(last)) {
        const PropInfo *p = findProp(target, last.first(dot));
        if (!p || p->kind != PropKind::Class || !p->get) {
            noteUnknownAttribute(obj, name, value, target, last.first(dot));
            return;
        }
        target = p->get(target).value<Object *>();
        if (!target)
            return;
        last = last.sliced(dot + 1);
    }
    auto *comp = target == obj ? objComponent : asComponent(target);
    const auto memoText = [&](bool reencode) { setMemoText(comp, value, reencode); };
    if (last.size() == 1 && comp) {
        switch (last.front().unicode()) {
        case 'l': comp->SetLeft(readFloat(value)); return;
        case 't': comp->SetTop(readFloat(value)); return;
        case 'w': comp->SetWidth(readFloat(value)); return;
        case 'h': comp->SetHeight(readFloat(value)); return;
        case 'x':
            if (comp->HasMemoText()) {
                memoText(false);
                return;
            }
            break;
        case 'u':
            if (comp->HasMemoText()) {
                memoText(true);
                return;
            }
            break;
        default:
            break;
        }
    }
    if (last == QLatin1String("Text")) {
        if (auto *list = asStringList(target)) {
            list->setText(attributeText(value, strayAmpersand_, badReference_));
            return;
        }
        if (comp && comp->HasMemoText()) {
            memoText(true);
            return;
        }
    }
    if (last == QLatin1String("PropData")) {
        if (auto *p = dynamic_cast<TqnvPropDataObject *>(target)) {
            std::vector<TqnvPropRecord> records;
            const qsizetype digits = hexDigitsIn(value);
            if (digits < value.size())
                throw Exception(QStringLiteral("the data holds '%1', which is no hexadecimal digit, at %2; it is left out")
                                    .arg(value[digits])
                                    .arg(digits + 1));
            if (digits % 2 != 0)
                throw Exception(QStringLiteral("the data is %1 hexadecimal digits, not whole bytes of two; it is left out").arg(digits));
            try {
                QByteArray bytes;
                QBuffer buf(&bytes);
                buf.open(QIODevice::ReadWrite);
                HexTextToStream(value.toString(), buf);
                records = ReadPropData(bytes);
            } catch (const Exception &e) {
                // Data that is not a property record list is left out, as if absent, and listed.
                throw Exception(QStringLiteral("the data is cut short or damaged (%1); it is left out").arg(e.message()));
            }
            // An object that cannot read its records keeps them itself; its error is listed.
            p->ReadPropData(records);
        }
        return;
    }
    if (comp && comp->IsReport() && last == QLatin1String("Name"))
        return;
    const PropInfo *prop = findProp(target, last);
    if (!prop || (prop->kind == PropKind::Class && prop->subObject)) {
        noteUnknownAttribute(obj, name, value, target, last);
        return;
    }
    if (!prop || !prop->set)
        return;
    assignProperty(target, *prop, value);
}

void TqnvXMLSerializer::setMemoText(TqnvComponent *comp, QStringView value, bool reencode)
{
    // Plain ASCII reads the same either way: only a text with other characters is re-encoded.
    if (reencode && OldFormat && !isAscii(value)) {
        comp->SetMemoText(UnescapeXmlTextKeeping(QString::fromUtf8(toCp1251(value.toString())), badReference_));
        return;
    }
    if (unplainUnitIn(value) < 0)
        comp->SetPlainMemoText(value.toString());
    else
        comp->SetMemoText(attributeText(value, strayAmpersand_, badReference_));
}

void TqnvXMLSerializer::applyRoute(const TqnvAttributeRoute &route, Object *obj, TqnvComponent *objComponent, QStringView name,
                                   QStringView value)
{
    using Action = TqnvAttributeRoute::Action;
    switch (route.action) {
    case Action::Pair: applyPair(obj, objComponent, name, value); return;
    case Action::Ignore: return;
    case Action::Unknown: noteUnknownAttribute(obj, name, value, obj, name); return;
    case Action::Left: objComponent->SetLeft(readFloat(value)); return;
    case Action::Top: objComponent->SetTop(readFloat(value)); return;
    case Action::Width: objComponent->SetWidth(readFloat(value)); return;
    case Action::Height: objComponent->SetHeight(readFloat(value)); return;
    case Action::MemoText: setMemoText(objComponent, value, false); return;
    case Action::MemoTextReencoded: setMemoText(objComponent, value, true); return;
    case Action::Name: nameObject(*objComponent, value); return;
    case Action::Float: route.prop->setFloat(obj, readFloat(value)); return;
    case Action::Property: assignProperty(obj, *route.prop, value); return;
    }
}

void TqnvXMLSerializer::nameObject(TqnvComponent &comp, QStringView value)
{
    const NameHint &hint = nameHint_;
    if (hint.at && value.data() == hint.at && value.size() == hint.size && hint.item == element_)
        comp.SetNameHashed(value.toString(), hint.hash);
    else
        comp.SetName(attributeText(value, strayAmpersand_, badReference_));
}

namespace {

// Through the property's setter of the value as held where it has one, with the value read as
// propertyValue reads it; false (nothing done) where it has none.
bool assignHeld(Object *obj, const PropInfo &prop, QStringView value, bool &Stray, QString &BadReference)
{
    switch (prop.kind) {
    case PropKind::Integer:
    case PropKind::Set:
        if (!prop.setOrdinal)
            return false;
        prop.setOrdinal(obj, integerValue(value));
        return true;
    case PropKind::Int64:
        if (!prop.setOrdinal)
            return false;
        prop.setOrdinal(obj, int64Value(value));
        return true;
    case PropKind::Enum:
    case PropKind::Bool:
        if (!prop.setOrdinal)
            return false;
        prop.setOrdinal(obj, ordinalValue(prop, value));
        return true;
    case PropKind::Float:
        if (!prop.setFloat)
            return false;
        prop.setFloat(obj, readFloat(value));
        return true;
    case PropKind::String:
        if (!prop.setText)
            return false;
        prop.setText(obj, attributeText(value, Stray, BadReference));
        return true;
    default:
        return false;
    }
}

} // namespace

void TqnvXMLSerializer::assignProperty(Object *obj, const PropInfo &prop, QStringView value)
{
    switch (prop.kind) {
    case PropKind::Class:
        // An owned object is read through its parts' dotted names; a value of its own names nothing.
        if (prop.subObject)
            break;
        FFixups.push_back({TqnvGuard<Object>(obj), &prop, value.toString(), element_ && source_ ? element_->Offset() : -1});
        break;
    case PropKind::Event:
        break;
    case PropKind::String:
    case PropKind::AnsiString:
    case PropKind::Variant:
        if (!assignHeld(obj, prop, value, strayAmpersand_, badReference_))
            prop.set(obj, QVariant(attributeText(value, strayAmpersand_, badReference_)));
        break;
    default:
        if (!assignHeld(obj, prop, value, strayAmpersand_, badReference_))
            prop.set(obj, propertyValue(prop, value));
        break;
    }
}

// The value a property of a kind held by value takes from an attribute's text.
QVariant TqnvXMLSerializer::propertyValue(const PropInfo &prop, QStringView value)
{
    switch (prop.kind) {
    case PropKind::Integer:
    case PropKind::Set:
        return QVariant(integerValue(value));
    case PropKind::Char: {
        const std::optional<int32_t> v = strToInt(value);
        if (!v || *v < 0 || *v > 0xFFFF)
            raiseNotInteger(value.toString());
        return QVariant(QString(QChar(char16_t(*v))));
    }
    case PropKind::Int64:
        return QVariant(int64Value(value));
    case PropKind::Enum:
    case PropKind::Bool: {
        const int ordinal = ordinalValue(prop, value);
        return prop.kind == PropKind::Bool ? QVariant(ordinal != 0) : QVariant(ordinal);
    }
    case PropKind::Float:
        return QVariant(readFloat(value));
    case PropKind::String:
    case PropKind::AnsiString:
    case PropKind::Variant:
        return QVariant(UnescapeXmlText(value.toString()));
    case PropKind::Class:
    case PropKind::Event:
        break;
    }
    return QVariant();
}

// ---- plans: an element's attributes parsed once for many objects

// Mirrors applyPair: what applyPair would do with the pair on obj, with the value parsed now. A pair
// whose value does not parse, or that applyPair treats otherwise, stays text.
TqnvElementPlan::Step TqnvXMLSerializer::planPair(Object *obj, TqnvComponent *objComponent, QStringView name, QStringView value)
{
    using Action = TqnvElementPlan::Action;
    TqnvElementPlan::Step step;
    step.name = name.toString();
    step.value = value.toString();
    Object *target = obj;
    QStringView last = name;
    for (qsizetype dot = last.indexOf(QLatin1Char('.')); dot >= 0; dot = last.indexOf(QLatin1Char('.'))) {
        const PropInfo *p = findProp(target, last.first(dot));
        if (!p || p->kind != PropKind::Class || !p->get)
            return step;
        step.path.emplace_back(&target->classInfo(), p);
        target = p->get(target).value<Object *>();
        if (!target)
            return step;
        last = last.sliced(dot + 1);
    }
    step.targetClass = &target->classInfo();
    auto *comp = target == obj ? objComponent : asComponent(target);
    try {
        if (last.size() == 1 && comp) {
            static constexpr std::pair<char16_t, Action> kPlaces[] = {{u'l', Action::Left}, {u't', Action::Top}, {u'w', Action::Width}, {u'h', Action::Height}};
            for (const auto &[letter, action] : kPlaces)
                if (last.front() == QChar(letter)) {
                    step.action = action;
                    step.parsed = ParseFloatText(value);
                    return step;
                }
        }
        const bool memoText = last == QLatin1String("Text") || (last.size() == 1 && (last.front() == u'x' || last.front() == u'u'));
        if (memoText && comp && comp->HasMemoText() && !asStringList(target) && !OldFormat) {
            const QString text = UnescapeXmlText(step.value);
            // A text whose breaks are kept as they stand is set without looking for breaks again
            // in every object made from the plan: a long design text would cost its length once
            // a page.
            step.action = WithCrLfBreaks(text).constData() == text.constData() ? Action::PlainMemoText : Action::MemoText;
            step.parsed = text;
            return step;
        }
        if (memoText || last == QLatin1String("PropData") || (comp && comp->IsReport() && last == QLatin1String("Name")))
            return step;
        const PropInfo *prop = findProp(target, last);
        if (!prop || !prop->set || prop->kind == PropKind::Class || prop->kind == PropKind::Event)
            return step;
        step.parsed = propertyValue(*prop, value);
        step.prop = prop;
        step.action = Action::Set;
    } catch (...) {
        // Read from its text each time, so that each object reports its failure as before.
        step.action = Action::Text;
    }
    return step;
}

void TqnvXMLSerializer::applyStep(Object *obj, TqnvComponent *objComponent, const TqnvElementPlan::Step &step)
{
    using Action = TqnvElementPlan::Action;
    Object *target = obj;
    bool same = step.action != Action::Text;
    for (const auto &[owner, prop] : step.path) {
        same = same && &target->classInfo() == owner;
        if (!same)
            break;
        target = prop->get(target).value<Object *>();
        same = target != nullptr;
    }
    // An object unlike the one planned on (an owned object of another class) reads the text.
    // The object itself is of the plan's class: it was made by the factory the plan was made by.
    if (!same || (!step.path.empty() && &target->classInfo() != step.targetClass)) {
        applyPair(obj, objComponent, step.name, step.value);
        return;
    }
    if (step.action == Action::Set) {
        step.prop->set(target, step.parsed);
        return;
    }
    // Cast only for the actions on a component: a cast that fails walks the whole class tree,
    // which every property of an owned frame or font would pay for.
    auto *comp = target == obj ? objComponent : asComponent(target);
    switch (step.action) {
    case Action::Left: comp->SetLeft(step.parsed.toDouble()); break;
    case Action::Top: comp->SetTop(step.parsed.toDouble()); break;
    case Action::Width: comp->SetWidth(step.parsed.toDouble()); break;
    case Action::Height: comp->SetHeight(step.parsed.toDouble()); break;
    case Action::MemoText: comp->SetMemoText(step.parsed.toString()); break;
    case Action::PlainMemoText: comp->SetPlainMemoText(step.parsed.toString()); break;
    case Action::Set:
    case Action::Text: break;
    }
}

void TqnvXMLSerializer::applyPlan(const TqnvElementPlan &plan, TqnvComponent *obj)
{
    for (const TqnvElementPlan::Step &step : plan.Steps) {
        try {
            applyStep(obj, obj, step);
        } catch (const Exception &e) {
            AddError(e.message());
        } catch (const std::exception &e) {
            AddError(QString::fromLocal8Bit(e.what()));
        }
    }
}

std::unique_ptr<const TqnvElementPlan> TqnvXMLSerializer::PlanComponentStr(const QString &Text)
{
    const QStringView t = QStringView(Text).trimmed();
    if (t.isEmpty())
        return nullptr;
    const qsizetype sp = t.indexOf(QLatin1Char(' '));
    const ClassInfo *cls = FindClass((sp < 0 ? t : t.first(sp)).toString());
    std::unique_ptr<Object> made(cls && cls->factory ? cls->factory() : nullptr);
    auto *proto = dynamic_cast<TqnvComponent *>(made.get());
    if (!proto)
        return nullptr;
    auto plan = std::make_unique<TqnvElementPlan>();
    plan->Class = cls;
    // Each step is applied to a sample object as it is planned: a step may replace an owned
    // object that later names walk into.
    proto->create(nullptr);
    proto->SetIsLoading(true);
    TqnvXMLSerializer sample;
    sample.OldFormat = OldFormat;
    ForEachXmlAttribute(sp < 0 ? QStringView() : t.sliced(sp + 1), [&](QStringView name, QStringView value) {
        plan->Steps.push_back(planPair(proto, proto, name, value));
        try {
            sample.applyStep(proto, proto, plan->Steps.back());
        } catch (...) {
            // The objects made from the plan meet the failure themselves.
        }
    });
    return plan;
}

TqnvComponent *TqnvXMLSerializer::ReadPlannedComponent(TqnvComponent *Root, const TqnvElementPlan &Plan, QStringView Attributes)
{
    SetOwner(Root);
    // The plan was made on an object of this factory, which was a component.
    auto *obj = static_cast<TqnvComponent *>(Plan.Class->factory());
    obj->create(Root);
    obj->SetIsLoading(true);
    applyPlan(Plan, obj);
    readAttributes(Attributes, obj, obj);
    FixupReferences();
    obj->SetIsLoading(false);
    if (!obj->IsReport())
        obj->Loaded();
    return obj;
}

void TqnvXMLSerializer::FixupReferences()
{
    // Nearly every object read names no other: its owner need not be looked up.
    if (FFixups.empty())
        return;
    std::vector<TqnvFixupItem> fixups = std::move(FFixups);
    FFixups.clear();
    TqnvComponent *owner = Owner();
    // The references of the source that were not set, by the name.
    std::vector<UnresolvedName> unresolved;
    for (const TqnvFixupItem &f : fixups) {
        Object *obj = f.Obj.get();
        if (!obj || !f.Prop || !f.Prop->set)
            continue;
        try {
            Component *found = owner ? owner->FindObject(f.Value) : nullptr;
            if (!found)
                found = FindComponentByFullName(owner, f.Value);
            // An object of another class is no more what the reference names than no object: the
            // setter would drop it without a word.
            const bool taken = found && isOfClassNamed(*found, f.Prop->typeName);
            if (taken)
                f.Prop->set(obj, QVariant::fromValue<Object *>(found));
            else if (f.At >= 0 && !f.Value.isEmpty() && f.Value.compare(QLatin1String("nil"), Qt::CaseInsensitive) != 0
                     && f.Prop->get && !f.Prop->get(obj).value<Object *>())
                noteUnresolved(unresolved, f, found);
        } catch (const Exception &e) {
            AddError(f.At >= 0 ? referenceMessage(f, e.message()) : e.message());
        }
    }
    for (const auto &[name, found, refs] : unresolved) {
        const TqnvFixupItem &first = *refs.front();
        QString problem;
        if (found)
            problem = QStringLiteral("%1 is a %2, not a %3 (the name is kept as written)").arg(name, found->name, first.Prop->typeName);
        else if (first.Prop->typeName == QLatin1String("TqnvDataSet"))
            problem = UndeclaredDataSet(name);
        else
            problem = QStringLiteral("the template holds no object named %1 (the name is kept as written)").arg(name);
        QStringList others;
        for (size_t i = 1; i < refs.size(); ++i)
            others << QString::number(lineAt(refs[i]->At));
        others.removeDuplicates();
        others.removeAll(QString::number(lineAt(first.At)));
        if (!others.isEmpty())
            problem += QStringLiteral(" (named on line %1 too)").arg(others.join(QStringLiteral(", ")));
        AddError(referenceMessage(first, problem));
    }
}

void TqnvXMLSerializer::noteUnresolved(std::vector<UnresolvedName> &Unresolved, const TqnvFixupItem &Fixup, const Object *Found)
{
    Object *obj = Fixup.Obj.get();
    // Kept for a save: by the name the property keeps beside it (a band's DataSetName, which a
    // band writes in place of its DataSet) where that is empty, else on the object.
    const PropInfo *named = findProp(obj, QString(Fixup.Prop->name + QLatin1String("Name")));
    if (named && named->kind == PropKind::String && named->set && named->get && named->get(obj).toString().isEmpty()) {
        named->set(obj, Fixup.Value);
    } else if (auto *c = dynamic_cast<TqnvComponent *>(obj)) {
        keptReferencesMade_.store(true, std::memory_order_relaxed);
        c->KeepReference(*Fixup.Prop, Fixup.Value);
    } else if (auto *item = dynamic_cast<TqnvDataSetItem *>(obj)) {
        keptReferencesMade_.store(true, std::memory_order_relaxed);
        item->KeptDataSet = Fixup.Value;
    }
    const ClassInfo *found = Found ? &Found->classInfo() : nullptr;
    for (auto &[name, foundBefore, refs] : Unresolved)
        if (foundBefore == found && (!found || refs.front()->Prop->typeName == Fixup.Prop->typeName)
            && name.compare(Fixup.Value, Qt::CaseInsensitive) == 0) {
            refs.push_back(&Fixup);
            return;
        }
    Unresolved.push_back({Fixup.Value, found, {&Fixup}});
}

QString TqnvXMLSerializer::referenceMessage(const TqnvFixupItem &Fixup, const QString &Problem)
{
    const Object *obj = Fixup.Obj.get();
    QString who = obj ? QString(obj->classInfo().name) : QString();
    if (const auto *c = dynamic_cast<const TqnvComponent *>(obj); c && !c->name().isEmpty())
        who = QStringLiteral("%1 (%2)").arg(c->name(), who);
    return QStringLiteral("%1%2 %3=\"%4\": %5").arg(placeAt(Fixup.At), who, Fixup.Prop->name, Fixup.Value, Problem);
}

std::atomic<bool> TqnvXMLSerializer::keptReferencesMade_{false};

const QString *TqnvXMLSerializer::keptReferenceOf(const Object *obj, const PropInfo &prop)
{
    if (const auto *c = dynamic_cast<const TqnvComponent *>(obj))
        return c->KeptReference(prop);
    if (const auto *item = dynamic_cast<const TqnvDataSetItem *>(obj); item && !item->KeptDataSet.isEmpty())
        return &item->KeptDataSet;
    return nullptr;
}

QString UndeclaredDataSet(const QString &Name)
{
    return QStringLiteral("the template declares no data set %1; declare it on the data page, e.g. <TqnvUserDataSet Name=\"%1\" "
                          "UserName=\"%1\" Fields.Text=\"...\"/>, and list it in <Datasets> as <item DataSet=\"%1\" DataSetName=\"%1\"/>")
        .arg(Name);
}

void TqnvXMLSerializer::CopyFixupList(std::vector<TqnvFixupItem> *FixList) const
{
    if (FixList)
        FixList->insert(FixList->end(), FFixups.begin(), FFixups.end());
}

// ---- trees

namespace {

// How many runs the second thread may have made before the writing takes them.
constexpr size_t kRunsAhead = 4;

// Consecutive children, [begin, end).
struct ChildRun {
    size_t begin = 0;
    size_t end = 0;
};

std::vector<ChildRun> runsOf(const std::vector<TqnvComponent *> &children, size_t runElements)
{
    std::vector<ChildRun> runs;
    size_t begin = 0, elements = 0;
    for (size_t i = 0; i < children.size(); ++i) {
        elements += 1 + children[i]->Objects().size();
        if (elements >= runElements) {
            runs.push_back({begin, i + 1});
            begin = i + 1;
            elements = 0;
        }
    }
    if (begin < children.size())
        runs.push_back({begin, children.size()});
    return runs;
}

} // namespace

// Makes the odd runs of a list into bytes, in order, on a thread of its own, with a serializer
// of the writing one's settings (each keeps its own texts and items); the writing thread takes
// them one by one between the even runs it writes itself. What a run's making raised is raised
// where the run is taken. The tree is only read meanwhile.
class TqnvXMLSerializer::RunMaker {
public:
    RunMaker(const TqnvXMLSerializer &like, const std::vector<TqnvComponent *> &children, const std::vector<ChildRun> &runs, int level)
        : children_(children), runs_(runs), level_(level)
    {
        helper_.SetOwner(like.Owner());
        helper_.SerializeDefaultValues = like.SerializeDefaultValues;
        helper_.HandleNestedProperties = like.HandleNestedProperties;
        helper_.IgnoreName = like.IgnoreName;
        helper_.OldFormat = like.OldFormat;
        thread_ = std::thread([this] { makeRuns(); });
    }
    ~RunMaker()
    {
        {
            const std::lock_guard lock(mutex_);
            stop_ = true;
        }
        changed_.notify_all();
        thread_.join();
    }
    RunMaker(const RunMaker &) = delete;
    RunMaker &operator=(const RunMaker &) = delete;

    // The next odd run's bytes, once made.
    QByteArray Take()
    {
        std::unique_lock lock(mutex_);
        changed_.wait(lock, [this] { return !made_.empty(); });
        Made next = std::move(made_.front());
        made_.pop_front();
        lock.unlock();
        changed_.notify_all();
        if (next.failure)
            std::rethrow_exception(next.failure);
        return std::move(next.bytes);
    }
    // A run's bytes, written: their room serves a run to come.
    void GiveBack(QByteArray bytes)
    {
        const std::lock_guard lock(mutex_);
        spare_.push_back(std::move(bytes));
    }

private:
    struct Made {
        QByteArray bytes;
        std::exception_ptr failure;
    };

    void makeRuns()
    {
        SharedTexts shared;
        helper_.sharedTexts_ = &shared;
        TqnvXMLText<char> text;
        for (size_t r = 1; r < runs_.size(); r += 2) {
            QByteArray bytes;
            {
                std::unique_lock lock(mutex_);
                changed_.wait(lock, [this] { return stop_ || made_.size() < kRunsAhead; });
                if (stop_)
                    return;
                if (!spare_.empty()) {
                    bytes = std::move(spare_.back());
                    spare_.pop_back();
                }
            }
            Made made;
            try {
                made.bytes = makeRun(runs_[r], text, std::move(bytes));
            } catch (...) {
                made.failure = std::current_exception();
            }
            const bool failed = bool(made.failure);
            {
                const std::lock_guard lock(mutex_);
                made_.push_back(std::move(made));
            }
            changed_.notify_all();
            if (failed)
                return;
        }
    }

    QByteArray makeRun(const ChildRun &run, TqnvXMLText<char> &text, QByteArray bytes)
    {
        bytes.resize(0);
        QBuffer device(&bytes);
        device.open(QIODevice::WriteOnly);
        TqnvXMLWriter writer(device);
        writer.SetAutoIndent(true);
        for (size_t i = run.begin; i < run.end; ++i)
            helper_.streamElement(writer, children_[i], true, false, level_, text);
        writer.Flush();
        device.close();
        return bytes;
    }

    const std::vector<TqnvComponent *> &children_;
    const std::vector<ChildRun> &runs_;
    const int level_;
    TqnvXMLSerializer helper_;
    std::mutex mutex_;
    std::condition_variable changed_;
    std::deque<Made> made_;
    std::vector<QByteArray> spare_;
    bool stop_ = false;
    std::thread thread_;
};

void TqnvXMLSerializer::streamChildren(TqnvXMLWriter &writer, const std::vector<TqnvComponent *> &children, int level,
                                       TqnvXMLText<char> &text)
{
    const std::vector<ChildRun> runs = writesInRuns_ ? runsOf(children, size_t(std::max(RunElements, 1))) : std::vector<ChildRun>();
    std::optional<RunMaker> maker;
    if (runs.size() >= 2) {
        try {
            maker.emplace(*this, children, runs, level);
        } catch (const std::system_error &) {
            // No thread to be had (the system's limit reached): the list is written here whole.
        }
    }
    if (!maker) {
        for (TqnvComponent *child : children)
            streamElement(writer, child, true, false, level, text);
        return;
    }
    // The lists inside a run are written by the thread that writes the run.
    const ScopedValue oneThread(writesInRuns_, false);
    for (size_t r = 0; r < runs.size(); ++r) {
        if (r % 2 != 0) {
            QByteArray bytes = maker->Take();
            writer.WriteBytes(bytes);
            maker->GiveBack(std::move(bytes));
            continue;
        }
        for (size_t i = runs[r].begin; i < runs[r].end; ++i)
            streamElement(writer, children[i], true, false, level, text);
    }
}

void TqnvXMLSerializer::WriteRootComponent(TqnvComponent *Root, bool SaveChildren, TqnvXMLItem *XMLItem)
{
    if (!Owner())
        SetOwner(Root);
    // Objects stay as they are while the tree is written: a shared default's text holds till the end.
    SharedTexts shared;
    const ScopedValue sharing(sharedTexts_, &shared);
    if (!XMLItem && FStream) {
        // An ancestor is found through the caller's own function, which need not be safe to
        // call from a second thread.
        const ScopedValue runs(writesInRuns_, SaveChildren && !OnGetAncestor && !SaveAncestorOnly &&
                                                  Root->componentCount() >= WriteInRunsFrom && QThread::idealThreadCount() >= 2);
        // Straight to the stream: a tree of a million elements would be made only to be written.
        TqnvXMLWriter writer(*FStream);
        writer.SetAutoIndent(true);
        writer.WriteHeader();
        TqnvXMLText<char> text;
        streamElement(writer, Root, SaveChildren, true, 0, text);
        writer.Flush();
        return;
    }
    std::unique_ptr<TqnvXMLDocument> doc;
    TqnvXMLItem *item = XMLItem;
    if (!item) {
        doc = std::make_unique<TqnvXMLDocument>();
        doc->SetAutoIndent(true);
        item = doc->Root();
    }
    writeElement(Root, item, SaveChildren, true);
    if (OnSaveCustomDataEvent)
        OnSaveCustomDataEvent(item->Add(QStringLiteral("QnvCustomData")));
}

namespace {
const QString kInheritedElement = QStringLiteral("inherited");
} // namespace

// The element's name is the class's own, not a copy: a million elements would count its
// references up and down.
template <class Out>
const QString &TqnvXMLSerializer::elementHead(TqnvComponent *c, bool root, Out &text, TqnvComponent *&ancestor)
{
    const bool inherited = c->IsAncestor() && OnGetAncestor;
    ancestor = nullptr;
    if (inherited) {
        Persistent *a = nullptr;
        OnGetAncestor(c->name(), a);
        ancestor = dynamic_cast<TqnvComponent *>(a);
    }
    // The caller's buffer keeps its room from element to element: a large template has a
    // million of them.
    constexpr qsizetype kTypicalAttributes = 64;
    text.clear();
    text.reserve(c->name().size() + kTypicalAttributes);
    if (!root && !IgnoreName) {
        text.append(std::string_view("Name=\""));
        text.append(c->name());
        text.append('"');
    }
    Out &prefix = prefixOf(text);
    prefix.clear();
    writeObject(text, c, prefix, nullptr, 0);
    return inherited ? kInheritedElement : c->classInfo().name;
}

void TqnvXMLSerializer::writeElement(TqnvComponent *c, TqnvXMLItem *item, bool children, bool root)
{
    TqnvComponent *ancestor = nullptr;
    TqnvXMLText<char16_t> text;
    item->SetName(elementHead(c, root, text, ancestor));
    item->SetText(text.toString());
    if (children)
        for (TqnvComponent *child : c->Objects())
            writeElement(child, item->Add(), true, false);
    // After the children: a report's data-set links name objects of its pages, which a reader
    // must have met before it can resolve them.
    if (HandleNestedProperties && (c->ComponentStyle() & csHandlesNestedProperties))
        c->WriteNestedProperties(item, ancestor);
}

// The element as writeElement makes it, written as it goes.
void TqnvXMLSerializer::streamElement(TqnvXMLWriter &writer, TqnvComponent *c, bool children, bool root, int level,
                                      TqnvXMLText<char> &text)
{
    TqnvComponent *ancestor = nullptr;
    const QString &name = elementHead(c, root, text, ancestor);
    // What follows the children is made first, so that the tag knows whether it closes at once.
    TqnvXMLItem &trailing = trailingItem(level);
    const struct Emptied {
        TqnvXMLItem &item;
        ~Emptied()
        {
            if (item.Count() > 0)
                item.Clear();
        }
    } emptied{trailing};
    if (HandleNestedProperties && (c->ComponentStyle() & csHandlesNestedProperties))
        c->WriteNestedProperties(&trailing, ancestor);
    if (root && OnSaveCustomDataEvent)
        OnSaveCustomDataEvent(trailing.Add(QStringLiteral("QnvCustomData")));
    if (!(children && !c->Objects().empty()) && trailing.Count() == 0) {
        writer.WriteEmptyTagUtf8(name, QByteArrayView(text.data(), text.size()), level);
        return;
    }
    constexpr int kIndent = 2;
    writer.WriteStartTagUtf8(name, QByteArrayView(text.data(), text.size()), level);
    if (children)
        streamChildren(writer, c->Objects(), level + kIndent, text);
    for (int i = 0; i < trailing.Count(); ++i)
        writer.WriteItem(trailing.Items(i), level + kIndent);
    writer.WriteEndTag(name, level);
}

TqnvXMLItem &TqnvXMLSerializer::addTrailingItem(size_t slot)
{
    if (slot >= trailing_.size())
        trailing_.resize(slot + 1);
    trailing_[slot] = std::make_unique<TqnvXMLItem>();
    return *trailing_[slot];
}

void TqnvXMLSerializer::reserveForRead(TqnvComponent *root)
{
    // Nearly every element becomes an object that the report owns and names in its tree.
    prefetchNames_ = false;
    if (ExpectedElements <= 0 || !root->IsReport())
        return;
    prefetchNames_ = ExpectedElements >= kPrefetchedNames;
    const size_t expected = size_t(ExpectedElements);
    root->reserveComponents(size_t(root->componentCount()) + expected);
    root->NameIndex().Reserve(size_t(root->NameIndex().Count()) + expected);
    loaded_.reserve(expected);
}

void TqnvXMLSerializer::ReadRootComponent(TqnvComponent *Root, TqnvXMLItem *XMLItem)
{
    if (!Owner())
        SetOwner(Root);
    std::unique_ptr<TqnvXMLDocument> doc;
    TqnvXMLItem *item = XMLItem;
    const bool elementByElement = !item && ReadClearedRoot && Root == Owner() && ownerIsEmpty();
    if (!item && !source_)
        SetSource(FStream);
    if (!item && !elementByElement) {
        doc = std::make_unique<TqnvXMLDocument>();
        try {
            doc->LoadFromStream(*FStream);
        } catch (const XmlFormatError &e) {
            throw Exception(FormatErrorMessage(e), e.className());
        }
        OldFormat = doc->OldVersion();
        item = doc->Root();
        ExpectedElements = doc->ElementCount();
        ConsumeTree = true;
        NoteTruncation(*doc);
        NoteReader(doc->Notes());
    }
    reserveForRead(Root);
    beginRead();
    startedEmpty_ = ownerIsEmpty();
    namesIndexedAtStart_ = namesIndexedBesidesNaming();
    struct Finish {
        TqnvXMLSerializer &reader;
        ~Finish()
        {
            for (const Loaded &l : reader.loaded_)
                if (l.object)
                    l.object->SetIsLoading(false);
            reader.endRead();
        }
    } finish{*this};
    if (elementByElement) {
        try {
            readElements(Root);
        } catch (const XmlFormatError &e) {
            throw Exception(FormatErrorMessage(e), e.className());
        }
    } else
        readElement(item, nullptr, Root, true, NameHint{});
    FixupReferences();
    // A Loaded handler may free objects of the list; their entries empty as they go.
    for (size_t i = 0; i < loaded_.size(); ++i)
        if (TqnvComponent *c = loaded_[i].object) {
            c->SetIsLoading(false);
            if (!c->IsReport())
                c->Loaded();
        }
}

namespace {
// The reads running on this thread, innermost last.
thread_local std::vector<TqnvXMLSerializer *> runningReads;
thread_local uint32_t lastReadId = 0;

// Whether the element is named Tag, ignoring case: a name of another length (nearly every
// element's class name) is told at once, without the comparison.
bool isTag(const TqnvXMLItem &item, QLatin1String tag)
{
    const QString &name = item.Name();
    return name.size() == tag.size() && name.compare(tag, Qt::CaseInsensitive) == 0;
}

} // namespace

const ClassInfo *TqnvXMLSerializer::templateClass(const QString &name)
{
    if (!lastClass_ || name != lastClassName_) {
        lastClassName_ = name;
        lastClass_ = FindTemplateClass(name);
    }
    return lastClass_;
}

bool TqnvXMLSerializer::ownerIsEmpty() const
{
    return Owner() && !Owner()->Parent() && Owner()->ObjectCount() == 0 && Owner()->componentCount() == 0;
}

TqnvXMLSerializer *TqnvXMLSerializer::RunningRead() { return runningReads.empty() ? nullptr : runningReads.back(); }

bool TqnvXMLSerializer::namesAreOwn() const
{
    return startedEmpty_ && readId_ == lastReadId && namesIndexedBesidesNaming() == namesIndexedAtStart_;
}

void TqnvXMLSerializer::beginRead()
{
    endRead();
    if (++lastReadId == 0)
        ++lastReadId;
    readId_ = lastReadId;
    runningReads.push_back(this);
    lastClassName_ = QString();
    lastClass_ = nullptr;
}

void TqnvXMLSerializer::endRead()
{
    if (!readId_)
        return;
    for (auto it = loaded_.rbegin(); it != loaded_.rend(); ++it)
        if (it->object) {
            it->object->loadRead_ = it->outerRead;
            it->object->loadSlot_ = it->outerSlot;
        }
    loaded_.clear();
    readId_ = 0;
    runningReads.erase(std::remove(runningReads.begin(), runningReads.end(), this), runningReads.end());
}

bool TqnvXMLSerializer::noteLoaded(TqnvComponent *Object)
{
    if (Object->loadRead_ == readId_)
        return false;
    loaded_.push_back(Loaded{Object, Object->loadRead_, Object->loadSlot_});
    Object->loadRead_ = readId_;
    Object->loadSlot_ = uint32_t(loaded_.size() - 1);
    return true;
}

void TqnvXMLSerializer::forgetLoaded(TqnvComponent *Object)
{
    // The object may be in the lists of several nested reads; each entry names the next.
    uint32_t read = Object->loadRead_, slot = Object->loadSlot_;
    for (auto it = runningReads.rbegin(); read && it != runningReads.rend(); ++it) {
        TqnvXMLSerializer *r = *it;
        if (r->readId_ != read || slot >= r->loaded_.size() || r->loaded_[slot].object != Object)
            continue;
        Loaded &entry = r->loaded_[slot];
        entry.object = nullptr;
        read = entry.outerRead;
        slot = entry.outerSlot;
    }
    Object->loadRead_ = 0;
}

void TqnvXMLSerializer::noteUnknownClass(const TqnvXMLItem *item)
{
    AddError(placeOf(item) + GlobalResources().Get(QStringLiteral("xrCantFindClass")) + QLatin1Char(' ') + item->Name());
}

// Only a name written first, as the writer puts it, and with nothing escaped is looked at: the
// search of the whole text would cost more than the miss.
TqnvXMLSerializer::NameHint TqnvXMLSerializer::nameHintOf(const TqnvXMLItem &item, const TqnvComponent &report)
{
    static constexpr QStringView kHead = u"Name=\"";
    const QString &text = item.Text();
    const auto *units = reinterpret_cast<const char16_t *>(text.constData());
    if (text.size() <= kHead.size() || !sameUnits(units, kHead.utf16(), kHead.size()))
        return {};
    // The value up to its closing quote, in one walk that gives up at a reference.
    const char16_t *value = units + kHead.size();
    const qsizetype room = text.size() - kHead.size();
    qsizetype end = 0;
    for (; end < room && value[end] != u'"'; ++end)
        if (value[end] == u'&')
            return {};
    if (end == 0 || end == room)
        return {};
    const auto *name = reinterpret_cast<const QChar *>(value);
    const uint32_t hash = foldedNameHash32(QString::fromRawData(name, end));
    report.NameIndex().Prefetch(hash);
    return {&item, name, end, hash};
}

TqnvComponent *TqnvXMLSerializer::openElement(TqnvXMLItem *item, TqnvComponent *parent, TqnvComponent *root, bool top, const NameHint &hint)
{
    if (isTag(*item, QLatin1String("QnvCustomData"))) {
        if (OnGetCustomDataEvent)
            OnGetCustomDataEvent(item);
        return nullptr;
    }
    const bool inherited = isTag(*item, QLatin1String("inherited"));
    const ClassInfo *cls = inherited ? nullptr : templateClass(item->Name());
    if (!inherited && !cls) {
        noteUnknownClass(item);
        return nullptr;
    }
    TqnvComponent *obj = nullptr;
    bool fresh = false;
    if (top) {
        obj = root;
    } else {
        if (!IgnoreName && !namesAreOwn()) {
            QString unescaped;
            const QString name = nameAttribute(*item, unescaped);
            if (!name.isEmpty() && Owner()) {
                Component *found = Owner()->FindObject(name);
                if (!found)
                    found = Owner()->findComponent(name);
                if (found) {
                    obj = dynamic_cast<TqnvComponent *>(found);
                    if (!obj)
                        throw Exception(QStringLiteral("Invalid class typecast"), QStringLiteral("EInvalidCast"));
                    // An object this read made already: the file names two objects alike. The
                    // second is made as well and its name is refused (collected), rather than
                    // poured into the first.
                    if (obj->loadRead_ == readId_)
                        obj = nullptr;
                }
            }
        }
        if (!obj) {
            if (inherited)
                return nullptr; // the inherited object is gone: its subtree goes with it
            std::unique_ptr<Object> made(cls->factory ? cls->factory() : nullptr);
            obj = asComponent(made.get());
            if (!obj) {
                noteUnknownClass(item);
                return nullptr;
            }
            made.release();
            obj->create(parent);
            fresh = true;
        } else if (inherited) {
            // Re-attached at the end, so that the children's order follows the file.
            TqnvComponent *p = obj->Parent();
            obj->SetParent(nullptr);
            obj->SetParent(p);
        }
    }
    obj->SetIsLoading(true);
    noteLoaded(obj);
    {
        // The names this read gives the objects it made do not make a lookup necessary; the
        // root's name enters no table of the owner's either.
        Component *const outer = setComponentBeingNamed(fresh || (top && obj == Owner()) ? obj : nullptr);
        const struct Restore {
            TqnvXMLSerializer &reader;
            Component *outer;
            NameHint outerHint;
            ~Restore()
            {
                setComponentBeingNamed(outer);
                reader.nameHint_ = outerHint;
            }
        } restore{*this, outer, std::exchange(nameHint_, hint.item == item ? hint : NameHint{})};
        ElementToObj(item, obj);
    }
    if (obj->ComponentStyle() & csKeepsSourceLine)
        obj->SetSourceLine(lineOf(item));
    if (ConsumeTree && !keepText_)
        item->TextRef() = QString(); // moved in: no copy of the empty string's reference
    return obj;
}

bool TqnvXMLSerializer::readsNested(const TqnvComponent &obj) const
{
    return HandleNestedProperties && (obj.ComponentStyle() & csHandlesNestedProperties);
}

void TqnvXMLSerializer::readElement(TqnvXMLItem *item, TqnvComponent *parent, TqnvComponent *root, bool top, const NameHint &hint)
{
    TqnvComponent *obj = openElement(item, parent, root, top, hint);
    if (!obj)
        return;
    const bool nested = readsNested(*obj);
    // A million names land at random places of a table far larger than the cache: each child's
    // is hashed and its slot brought in while the child before it is read.
    NameHint next = prefetchNames_ && item->Count() > 0 ? nameHintOf(*item->Items(0), *root) : NameHint{};
    for (int i = 0; i < item->Count(); ++i) {
        TqnvXMLItem *child = item->Items(i);
        const NameHint childHint = next;
        next = prefetchNames_ && i + 1 < item->Count() ? nameHintOf(*item->Items(i + 1), *root) : NameHint{};
        if (nested && obj->ReadNestedProperty(child))
            continue;
        readElement(child, obj, root, false, childHint);
    }
    // The objects made next reuse what the element held.
    if (ConsumeTree)
        item->Clear();
}

// Makes the objects of a document while its elements are read, so that a template of a million
// elements is never held as a tree beside the objects made from it. Objects are made in the
// order a tree's read makes them. Subtrees whose reading needs them whole (custom data, the
// children of an object that reads nested properties) are read whole and go the tree's way.
class TqnvXMLSerializer::ElementStream final : public XmlSink {
public:
    // The document's elements start at From (where its declaration ended) and end by Size.
    ElementStream(TqnvXMLSerializer &reader, TqnvComponent *root, qint64 from, qint64 size) : reader_(reader), root_(root), from_(from), size_(size) {}

    bool Opened(XmlItem &Item) override
    {
        return guarded([&] { return open(static_cast<TqnvXMLItem &>(Item)); });
    }
    void Element(std::unique_ptr<XmlItem> Item) override
    {
        guarded([&] {
            take(std::unique_ptr<TqnvXMLItem>(static_cast<TqnvXMLItem *>(Item.release())));
            return true;
        });
    }
    void Closed(XmlItem &Item) override
    {
        guarded([&] {
            close(static_cast<TqnvXMLItem &>(Item));
            return true;
        });
    }
    // Whether what failed was the making of the objects rather than the document.
    bool FailedInside() const { return failedInside_; }
    // Where the elements read into objects are put back for the next ones to be read into.
    void HandBackTo(std::unique_ptr<TqnvXMLItem> &Spare) { spare_ = &Spare; }
    // The heap's warming thread, told where the objects are being made.
    void Warmed(HeapWarmer &Warmer) { warmer_ = &Warmer; }

private:
    // An element whose children come one by one: its object (null: the element was left out
    // with its subtree) and whether that object reads them as nested properties.
    struct Level {
        TqnvComponent *obj = nullptr;
        bool nested = false;
    };
    // After this many elements the document's size is judged from how far they reached, for the
    // report's lists to be sized once.
    static constexpr qsizetype kElementsJudged = 4096;

    template <class Step>
    bool guarded(const Step &step)
    {
        try {
            return step();
        } catch (...) {
            failedInside_ = true;
            throw;
        }
    }

    bool open(TqnvXMLItem &item)
    {
        makePending();
        counted(item);
        if (levels_.empty()) {
            if (isTag(item, QLatin1String("QnvCustomData")))
                return false;
            push(reader_.openElement(&item, nullptr, root_, true, NameHint{}));
            return true;
        }
        const Level &up = levels_.back();
        if (!up.obj || (up.nested && up.obj->TakesNestedElement(item.Name())) || isTag(item, QLatin1String("QnvCustomData")))
            return false;
        push(reader_.openElement(&item, up.obj, root_, false, NameHint{}));
        return true;
    }

    // A whole element waits until the next one is read: meanwhile the report's name table slot
    // of its name is brought in.
    void take(std::unique_ptr<TqnvXMLItem> item)
    {
        counted(*item);
        if (!levels_.back().obj)
            return;
        const NameHint hint = reader_.prefetchNames_ ? nameHintOf(*item, *root_) : NameHint{};
        makePending();
        pending_ = std::move(item);
        pendingHint_ = hint;
        if (warmer_ && !reader_.loaded_.empty())
            warmer_->follow(reader_.loaded_.back().object);
    }

    void close(TqnvXMLItem &item)
    {
        makePending();
        if (levels_.empty()) {
            reader_.readElement(&item, nullptr, root_, true, NameHint{});
            return;
        }
        levels_.pop_back();
    }

    void push(TqnvComponent *obj) { levels_.push_back({obj, obj && reader_.readsNested(*obj)}); }

    void makePending()
    {
        if (!pending_)
            return;
        std::unique_ptr<TqnvXMLItem> item = std::move(pending_);
        const Level &up = levels_.back();
        if (up.nested && up.obj->ReadNestedProperty(item.get()))
            return;
        if (!spare_ || item->Count() > 0 || isTag(*item, QLatin1String("QnvCustomData"))) {
            reader_.readElement(item.get(), up.obj, root_, false, pendingHint_);
            return;
        }
        // The text's buffer is kept for the next element's text.
        {
            reader_.keepText_ = true;
            const struct KeepText {
                bool &keep;
                ~KeepText() { keep = false; }
            } keep{reader_.keepText_};
            reader_.readElement(item.get(), up.obj, root_, false, pendingHint_);
        }
        *spare_ = std::move(item);
    }

    void counted(const TqnvXMLItem &item)
    {
        const qint64 reached = item.Offset() - from_;
        if (++elements_ != kElementsJudged || !root_->IsReport() || reached <= 0)
            return;
        reader_.ExpectedElements = qsizetype(double(elements_) * double(size_ - from_) / double(reached));
        reader_.reserveForRead(root_);
    }

    TqnvXMLSerializer &reader_;
    TqnvComponent *const root_;
    const qint64 from_, size_;
    std::vector<Level> levels_;
    std::unique_ptr<TqnvXMLItem> pending_;
    std::unique_ptr<TqnvXMLItem> *spare_ = nullptr;
    HeapWarmer *warmer_ = nullptr;
    NameHint pendingHint_;
    qsizetype elements_ = 0;
    bool failedInside_ = false;
};

void TqnvXMLSerializer::readElements(TqnvComponent *root)
{
    auto xml = std::make_unique<TqnvXMLReader>(*FStream);
    xml->ReadHeader();
    OldFormat = xml->OldFormat();
    ConsumeTree = true;
    NoteReader(xml->Notes());
    const size_t headerNotes = xml->Notes().size();
    const qint64 from = xml->Position(), size = xml->Size();
    std::unique_ptr<TqnvThreadedXMLReader> threaded =
        size - from >= ThreadedReadFrom ? TqnvThreadedXMLReader::Open(*FStream, from, xml->Encoding()) : nullptr;
    // The other thread leaves the stream where it stopped: the header's reader, freed at the
    // end, would put it back where the header ended.
    if (threaded)
        xml.reset();
    ElementStream stream(*this, root, from, size);
    if (threaded)
        stream.HandBackTo(threaded->Spare());
    try {
        if (threaded) {
            HeapWarmer warmer;
            stream.Warmed(warmer);
            threaded->ReadRootItem(stream);
        } else {
            xml->SetSink(&stream);
            TqnvXMLItem top;
            xml->ReadRootItem(&top, true);
        }
    } catch (...) {
        // A document found damaged midway leaves the root as a damaged document always left
        // it, read before anything was made: as the caller cleared it, without messages.
        if (!stream.FailedInside()) {
            root->Clear();
            FErrors.clear();
            FFixups.clear();
        }
        throw;
    }
    if (const QString warning = TruncationWarning(threaded ? threaded->OpenAtEnd() : xml->OpenAtEnd()); !warning.isEmpty())
        AddError(warning);
    const std::vector<XmlNote> &notes = threaded ? threaded->Notes() : xml->Notes();
    NoteReader(std::vector<XmlNote>(notes.begin() + std::ptrdiff_t(threaded ? 0 : headerNotes), notes.end()));
}

// ---- single objects

QString TqnvXMLSerializer::WriteComponentStr(TqnvComponent *Component, TqnvComponent *Ancestor)
{
    if (!Owner())
        SetOwner(Component);
    return Component->className() + ObjToXML(Component, QString(), Ancestor);
}

void TqnvXMLSerializer::WriteComponent(TqnvComponent *Component, TqnvComponent *Ancestor)
{
    const QByteArray bytes = "<" + WriteComponentStr(Component, Ancestor).toUtf8() + "/>";
    if (!FStream || FStream->write(bytes) != bytes.size())
        throw Exception(QStringLiteral("Stream write error"), QStringLiteral("EWriteError"));
}

TqnvComponent *TqnvXMLSerializer::ReadComponentStr(TqnvComponent *Root, const QString &Text, bool DontFixup)
{
    SetOwner(Root);
    // Read in place: a page's objects come here one by one, each with its design's whole text.
    const QStringView t = QStringView(Text).trimmed();
    if (t.isEmpty())
        return nullptr;
    const qsizetype sp = t.indexOf(QLatin1Char(' '));
    const QString className = (sp < 0 ? t : t.first(sp)).toString();
    const ClassInfo *cls = FindClass(className);
    std::unique_ptr<Object> made(cls && cls->factory ? cls->factory() : nullptr);
    auto *obj = dynamic_cast<TqnvComponent *>(made.get());
    if (!obj)
        throw Exception(QStringLiteral("Class %1 not found").arg(className), QStringLiteral("EClassNotFound"));
    made.release();
    obj->create(Root);
    obj->SetIsLoading(true);
    readAttributes(sp < 0 ? QStringView() : t.sliced(sp + 1), obj);
    if (DontFixup)
        FFixups.clear();
    else
        FixupReferences();
    obj->SetIsLoading(false);
    if (!obj->IsReport())
        obj->Loaded();
    return obj;
}

TqnvComponent *TqnvXMLSerializer::ReadComponent(TqnvComponent *Root)
{
    if (!FStream)
        return nullptr;
    TqnvXMLItem item;
    {
        TqnvXMLReader reader(*FStream);
        reader.SetOldFormat(OldFormat);
        reader.ReadRootItem(&item, true);
    }
    if (item.Name().isEmpty())
        return nullptr;
    return ReadComponentStr(Root, item.Name() + QLatin1Char(' ') + item.Text());
}

void TqnvXMLSerializer::ReadPersistentStr(TqnvComponent *Root, Object *Obj, const QString &Text)
{
    SetOwner(Root);
    XMLToObj(Text, Obj);
    FixupReferences();
}

namespace {
// The bare "Class X not found" left users guessing whether the file or the program was at fault: a template
// made for a class only the tests register looks like a damaged file otherwise.
QString RootClassNotFound(const QString &className)
{
    return QStringLiteral("Class %1 not found: the template's root element <%1> is not a report class this program "
                          "knows (a report template starts with <TqnvReport>)")
        .arg(className);
}
} // namespace

std::unique_ptr<TqnvComponent> LoadTemplate(QIODevice &Stream, QStringList &Errors, QStringList *Warnings)
{
    TqnvXMLDocument doc;
    TqnvXMLSerializer serializer;
    serializer.SetSource(&Stream);
    try {
        doc.LoadFromStream(Stream);
    } catch (const XmlFormatError &e) {
        throw Exception(serializer.FormatErrorMessage(e), e.className());
    }
    const ClassInfo *cls = FindTemplateClass(doc.Root()->Name());
    std::unique_ptr<Object> made(cls && cls->factory ? cls->factory() : nullptr);
    auto *root = dynamic_cast<TqnvComponent *>(made.get());
    if (!root)
        throw Exception(RootClassNotFound(doc.Root()->Name()), QStringLiteral("EClassNotFound"));
    made.release();
    std::unique_ptr<TqnvComponent> owned(root);
    serializer.HandleNestedProperties = true;
    serializer.OldFormat = doc.OldVersion();
    serializer.ExpectedElements = doc.ElementCount();
    serializer.ConsumeTree = true;
    serializer.NoteTruncation(doc);
    serializer.NoteReader(doc.Notes());
    serializer.ReadRootComponent(root, doc.Root());
    Errors = serializer.Errors();
    if (Warnings)
        *Warnings = serializer.Warnings();
    return owned;
}

// ---------------------------------------------------------------------------------------------
// Full names

void RegisterForm(Component *Form)
{
    if (Form && !forms().contains(Form))
        forms().append(Form);
}

void UnregisterForm(Component *Form) { forms().removeAll(Form); }

QString ComponentFullName(Component *Owner, Component *Object)
{
    if (!Object)
        return QString();
    Component *own = Object->owner();
    auto *ownerReport = dynamic_cast<TqnvComponent *>(Owner);
    if (!own || own == Owner || (ownerReport && ownerReport->IsReport() && own == Owner->owner()))
        return Object->name();
    if (forms().contains(own))
        return own->name() + QLatin1Char('.') + Object->name();
    // A frame inside a form: the form, the frame, the object.
    if (own->owner() && forms().contains(own->owner()))
        return own->owner()->name() + QLatin1Char('.') + own->name() + QLatin1Char('.') + Object->name();
    return QString();
}

Component *FindComponentByFullName(Component *Owner, const QString &Name)
{
    try {
        const qsizetype dot = Name.indexOf(QLatin1Char('.'));
        if (dot >= 0) {
            Component *form = findForm(Name.left(dot));
            if (!form)
                return nullptr;
            const QString rest = Name.mid(dot + 1).left(255);
            const qsizetype second = rest.indexOf(QLatin1Char('.'));
            if (second < 0)
                return form->findComponent(rest);
            Component *frame = form->findComponent(rest.left(second));
            return frame ? frame->findComponent(rest.mid(second + 1)) : nullptr;
        }
        if (!Owner)
            return nullptr;
        Component *found = Owner->findComponent(Name);
        auto *report = dynamic_cast<TqnvComponent *>(Owner);
        if (!found && report && report->IsReport() && Owner->owner())
            found = Owner->owner()->findComponent(Name);
        return found;
    } catch (const std::exception &) {
        throw Exception(QStringLiteral("Missing ") + Name, QStringLiteral("EClassNotFound"));
    }
}

// ---------------------------------------------------------------------------------------------
// Collections

TqnvCollectionItem::TqnvCollectionItem(Collection *Owner) : CollectionItem(Owner) {}

const ClassInfo &TqnvCollectionItem::staticClassInfo()
{
    static const ClassInfo info = makeClassInfo<TqnvCollectionItem, CollectionItem>("TqnvCollectionItem", nullptr, false);
    return info;
}

const ClassInfo &TqnvCollectionItem::classInfo() const { return staticClassInfo(); }

QString TqnvCollectionItem::GetInheritedName() const { return QStringLiteral("qnvUIN") + QString::number(FUniqueIndex); }

int TqnvCollectionItem::CreateUniqueIName(const Collection *Items)
{
    if (!Items || Items->count() == 0)
        return 1;
    int lo = INT_MAX;
    int hi = 1;
    bool any = false;
    for (int i = 0; i < Items->count(); ++i) {
        const auto *it = dynamic_cast<const TqnvCollectionItem *>(Items->item(i));
        if (!it || it->FUniqueIndex == 0)
            continue; // the item being made
        any = true;
        lo = std::min(lo, it->FUniqueIndex);
        hi = std::max(hi, it->FUniqueIndex);
    }
    return !any || lo >= 2 ? 1 : hi + 1;
}

const ClassInfo &TqnvCollection::staticClassInfo()
{
    static const ClassInfo info = makeClassInfo<TqnvCollection, Collection>("TqnvCollection", nullptr, false);
    return info;
}

const ClassInfo &TqnvCollection::classInfo() const { return staticClassInfo(); }

TqnvCollectionItem *TqnvCollection::FindByName(const QString &Name) const
{
    for (int i = 0; i < count(); ++i)
        if (Item(i)->GetInheritedName() == Name)
            return Item(i);
    return nullptr;
}

void WriteCollectionXML(TqnvXMLSerializer &Serializer, TqnvCollection *Items, const QString &ElementName, TqnvXMLItem *Parent,
                        TqnvCollection *Ancestor)
{
    TqnvXMLItem *element = Parent->Add(ElementName);
    for (int i = 0; i < Items->count(); ++i) {
        TqnvCollectionItem *it = Items->Item(i);
        TqnvXMLItem *e = element->Add(QStringLiteral("item"));
        TqnvCollectionItem *anc = Ancestor ? Ancestor->FindByName(it->GetInheritedName()) : nullptr;
        QString text;
        if (anc)
            text = QStringLiteral("InheritedName=\"") + EscapeXmlText(anc->GetInheritedName()) + QLatin1Char('"');
        text += Serializer.ObjToXML(it, QString(), anc);
        if (it->IsUniqueNameStored())
            text += QStringLiteral(" uin=\"%1\"").arg(it->UniqueIndex());
        e->SetText(text.startsWith(QLatin1Char(' ')) ? text.mid(1) : text);
    }
}

void ReadCollectionXML(TqnvXMLSerializer &Serializer, TqnvCollection *Items, TqnvXMLItem *Element, bool FromAncestor)
{
    for (int i = 0; i < Element->Count(); ++i) {
        TqnvXMLItem *e = Element->Items(i);
        const QString inheritedName = e->GetProp(QStringLiteral("InheritedName"));
        if (FromAncestor && !inheritedName.isEmpty()) {
            TqnvCollectionItem *it = Items->FindByName(inheritedName);
            if (!it)
                continue;
            Serializer.ElementToObj(e, it);
            it->SetIsInherited(true);
            continue;
        }
        TqnvCollectionItem *it = Items->AddItem();
        Serializer.ElementToObj(e, it);
        if (it->IsUniqueNameStored()) {
            const std::optional<int32_t> uin = strToInt(e->GetProp(QStringLiteral("uin")));
            if (uin)
                it->SetUniqueIndex(*uin);
        }
    }
}

void WriteItemElements(TqnvXMLItem *Parent, TqnvCollection *Items)
{
    TqnvXMLSerializer serializer;
    for (int i = 0; i < Items->count(); ++i) {
        const QString text = serializer.ObjToXML(Items->Item(i));
        Parent->Add(QStringLiteral("item"))->SetText(text.startsWith(QLatin1Char(' ')) ? text.mid(1) : text);
    }
}

void ReadItemElements(TqnvXMLItem *Parent, TqnvCollection *Items, bool OldFormat)
{
    TqnvXMLSerializer serializer;
    serializer.OldFormat = OldFormat;
    for (int i = 0; i < Parent->Count(); ++i) {
        TqnvXMLItem *e = Parent->Items(i);
        if (e->Name().compare(QLatin1String("item"), Qt::CaseInsensitive) == 0)
            serializer.XMLToObj(e->Text(), Items->AddItem());
    }
}

} // namespace tarmin::report
