// The report XML layer against Qt's stream reader and writer over one generated document of
// 200,000 elements with 12 attributes each (about 50 MB), in the same run; and the object
// serializer over a memo-like class with 40 published properties, a 500-object template, and
// name lookups in trees of 10,000 and 20,000 objects; and templates of 10,000, 100,000 and
// 1,000,000 objects loaded, saved and freed, against the XML layer reading them alone (the
// million as the row TemplateRoundTrip1M, whose ratio the table prints).
#include "report/base/environment.h"
#include "report/model/coreinit.h"
#include "report/model/reflect.h"
#include "report/model/registry.h"
#include "report/model/serializer.h"
#include "report/base/xml.h"

#include <QBuffer>
#include <QXmlStreamReader>
#include <QXmlStreamWriter>
#include <charconv>
#include <malloc.h>
#include <map>
#include <benchmark/benchmark.h>

using namespace tarmin;
using namespace tarmin::report;

namespace {

constexpr int kElements = 200000;
constexpr int kAttributes = 12;

// The same data in two forms: the finished XML text for the readers, and the name and value pairs
// for Qt's writer, indexed by element number. Both have to come from one loop, or the two writers
// would be compared on different content.
struct Corpus {
    QByteArray bytes;
    std::vector<std::vector<std::pair<QString, QString>>> attrs; // for Qt's writer
};

const Corpus &corpus()
{
    // Built on the first call and then shared. The benchmarks call corpus() before their timed
    // loops, so the building does not count in any result.
    static const Corpus c = [] {
        Corpus out;
        TqnvXMLDocument doc;
        TqnvXMLItem *root = doc.Root();
        root->SetName(QStringLiteral("preparedreport"));
        TqnvXMLItem *page = nullptr;
        for (int i = 0; i < kElements; ++i) {
            // A new page starts at each hundredth element, which gives 2,000 pages. Element 0
            // opens the first one, so page is never null when an element is added below.
            if (i % 100 == 0) {
                page = root->Add(QStringLiteral("page"));
                page->SetText(QStringLiteral("w=\"793.7\" h=\"1122.5\""));
            }
            TqnvXMLItem *e = page->Add(QStringLiteral("TqnvMemoView"));
            std::vector<std::pair<QString, QString>> pairs;
            for (int a = 0; a < kAttributes; ++a) {
                const QString name = QStringLiteral("P%1").arg(a);
                // The first attribute is a name and the last holds quotes, an ampersand, angle
                // brackets and a Cyrillic letter, so that escaping and UTF-8 are exercised. The
                // others are numbers with four decimals: element 100 has 40.0000 in P3 (100 * 0.37
                // + 3).
                const QString value = a == 0 ? QStringLiteral("Memo%1").arg(i)
                                             : a == 11 ? QStringLiteral("Row %1 \"quoted\" & <more> text Ж").arg(i)
                                                       : QString::number(i * 0.37 + a, 'f', 4);
                e->SetProp(name, value);
                pairs.emplace_back(name, value);
            }
            out.attrs.push_back(std::move(pairs));
        }
        QBuffer buf(&out.bytes);
        buf.open(QIODevice::WriteOnly);
        doc.SetAutoIndent(true);
        doc.SaveToStream(buf);
        return out;
    }();
    return c;
}

void BM_OurRead(benchmark::State &state)
{
    const Corpus &c = corpus();
    for (auto _ : state) {
        // QBuffer wants a pointer to an array it could write to, and the corpus is const. Copying
        // a QByteArray only shares its data until one side is changed, so this adds next to
        // nothing to the time.
        QByteArray copy = c.bytes;
        QBuffer buf(&copy);
        buf.open(QIODevice::ReadOnly);
        TqnvXMLDocument doc;
        doc.LoadFromStream(buf);
        benchmark::DoNotOptimize(doc.Root()->Count());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * c.bytes.size());
}
BENCHMARK(BM_OurRead)->Unit(benchmark::kMillisecond);

void BM_QtRead(benchmark::State &state)
{
    // Counts the start tags and keeps no tree, while the case above ends with a whole document in
    // memory. The count is 202,001: the root, 2,000 pages and 200,000 elements.
    const Corpus &c = corpus();
    for (auto _ : state) {
        QXmlStreamReader reader(c.bytes);
        int elements = 0;
        while (!reader.atEnd())
            if (reader.readNext() == QXmlStreamReader::StartElement)
                ++elements;
        benchmark::DoNotOptimize(elements);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * c.bytes.size());
}
BENCHMARK(BM_QtRead)->Unit(benchmark::kMillisecond);

void BM_OurWrite(benchmark::State &state)
{
    const Corpus &c = corpus();
    // The document is read once, before the timing, and its tree is then saved again in each pass.
    TqnvXMLDocument doc;
    {
        QByteArray copy = c.bytes;
        QBuffer buf(&copy);
        buf.open(QIODevice::ReadOnly);
        doc.LoadFromStream(buf);
    }
    doc.SetAutoIndent(true);
    for (auto _ : state) {
        QByteArray out;
        // Room for the whole text is taken up front, here and in the Qt case, so that neither is
        // charged for growing the array.
        out.reserve(c.bytes.size());
        QBuffer buf(&out);
        buf.open(QIODevice::WriteOnly);
        doc.SaveToStream(buf);
        benchmark::DoNotOptimize(out.size());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * c.bytes.size());
}
BENCHMARK(BM_OurWrite)->Unit(benchmark::kMillisecond);

void BM_QtWrite(benchmark::State &state)
{
    const Corpus &c = corpus();
    for (auto _ : state) {
        QByteArray out;
        out.reserve(c.bytes.size());
        QXmlStreamWriter w(&out);
        w.setAutoFormatting(true);
        w.writeStartDocument();
        w.writeStartElement(QStringLiteral("preparedreport"));
        for (int i = 0; i < kElements; ++i) {
            // Repeats the page grouping of corpus(). An open page is closed before the next one
            // starts; the last page and the root are closed by writeEndDocument, which ends all
            // open elements.
            if (i % 100 == 0) {
                if (i)
                    w.writeEndElement();
                w.writeStartElement(QStringLiteral("page"));
                w.writeAttribute(QStringLiteral("w"), QStringLiteral("793.7"));
                w.writeAttribute(QStringLiteral("h"), QStringLiteral("1122.5"));
            }
            w.writeStartElement(QStringLiteral("TqnvMemoView"));
            for (const auto &[name, value] : c.attrs[size_t(i)])
                w.writeAttribute(name, value);
            w.writeEndElement();
        }
        w.writeEndDocument();
        benchmark::DoNotOptimize(out.size());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * c.bytes.size());
}
BENCHMARK(BM_QtWrite)->Unit(benchmark::kMillisecond);

// A memo-like object: geometry, font, and 32 more published properties of the usual kinds.
class TBenchMemo : public TqnvComponent {
public:
    const ClassInfo &classInfo() const override { return staticClassInfo(); }
    static const ClassInfo &staticClassInfo()
    {
        using T = TBenchMemo;
        // The table is made on the first call and kept for the life of the process. That single
        // run of the lambda also hands out the slots of field() in order.
        static const ClassInfo info = makeClassInfo<T, TqnvComponent>("TBenchMemo", [](PropertyTable<T> &t) {
            t.number("Left", &TqnvComponent::Left, &TqnvComponent::SetLeft)
                .number("Top", &TqnvComponent::Top, &TqnvComponent::SetTop)
                .number("Width", &TqnvComponent::Width, &TqnvComponent::SetWidth)
                .number("Height", &TqnvComponent::Height, &TqnvComponent::SetHeight)
                .owned("Font", "TFont", &TqnvComponent::Font)
                .boolean("ParentFont", &TqnvComponent::ParentFont, &TqnvComponent::SetParentFont, true)
                .boolean("Visible", &TqnvComponent::Visible, &TqnvComponent::SetVisible, true);
            // The order of these four loops fixes where a property is stored: I0 to I11 take slots
            // 0 to 11, B0 to B7 take 12 to 19, S0 to S5 take 20 to 25 and F0 to F5 take 26 to 31.
            // benchMemo() fills the slots by the same limits, so a change here has to be made
            // there too. Integers with an odd number have the default 0, those with an even number
            // an invalid QVariant.
            for (int i = 0; i < 12; ++i)
                t.custom(field(QStringLiteral("I%1").arg(i), PropKind::Integer, i % 2 ? QVariant(0) : QVariant()));
            for (int i = 0; i < 8; ++i)
                t.custom(field(QStringLiteral("B%1").arg(i), PropKind::Bool, false));
            for (int i = 0; i < 6; ++i)
                t.custom(field(QStringLiteral("S%1").arg(i), PropKind::String, QVariant()));
            for (int i = 0; i < 6; ++i)
                t.custom(field(QStringLiteral("F%1").arg(i), PropKind::Float, QVariant()));
        });
        return info;
    }
    QVariant values[32];

private:
    // Describes one property whose value lives in a slot of the values array. The counter is
    // shared by all calls, so the slot follows from the order of the calls, and the remainder
    // keeps it within the 32 entries.
    static PropInfo field(const QString &name, PropKind kind, QVariant def)
    {
        static int next = 0;
        const int slot = next++ % 32;
        PropInfo p;
        p.name = name;
        p.kind = kind;
        p.typeName = QStringLiteral("T");
        p.get = [slot, kind](const Object *o) {
            // The cast is unchecked: the getter and the setter may only be used with a TBenchMemo.
            const QVariant &v = static_cast<const TBenchMemo *>(o)->values[slot];
            if (v.isValid())
                return v;
            // A slot that was never set reads as a value that fits its kind: an empty string,
            // False or 0. A new object therefore has readable properties without a constructor
            // that fills them.
            return kind == PropKind::String ? QVariant(QString()) : kind == PropKind::Bool ? QVariant(false) : QVariant(0);
        };
        p.set = [slot](Object *o, const QVariant &v) { static_cast<TBenchMemo *>(o)->values[slot] = v; };
        if (kind == PropKind::Bool)
            p.enumNames = QStringList{QStringLiteral("False"), QStringLiteral("True")};
        p.defaultValue = def;
        return p;
    }
};

// Two memos made with the same number get the same geometry, font and values, which the diff cases
// rely on for a memo and its template.
TBenchMemo *benchMemo(TqnvComponent *parent, int i)
{
    auto *m = new TBenchMemo;
    m->create(parent);
    m->SetBounds(10 + i % 7, 20.5, 120.25, 18.9);
    m->Font()->SetName(QStringLiteral("Tahoma"));
    // The limits 12, 20 and 26 divide the slots into integers, booleans, strings and floats. For i
    // = 1, slot 5 holds 6, slot 12 holds true, slot 20 holds "text 1" and slot 26 holds 26.25.
    for (int k = 0; k < 32; ++k)
        m->values[k] = k < 12 ? QVariant(i + k) : k < 20 ? QVariant(k % 2 == 0) : k < 26 ? QVariant(QStringLiteral("text %1").arg(i)) : QVariant(i * 0.25 + k);
    return m;
}

void registerBenchClasses()
{
    // The static makes the set-up run once, however many benchmarks ask for it, and in whatever
    // order a filter selects them.
    static const bool done = [] {
        // The benchmark's environment lives as long as the process.
        static ReportEnvironment *env = new ReportEnvironment;
        (void)env;
        InitReportCore();
        RegisterClass(TBenchMemo::staticClassInfo());
        return true;
    }();
    (void)done;
}

// Arg 0: a prepared copy of a template memo (its template as reference; the position, a text
// and a number differ). Arg 1: every property differs from the reference.
void BM_AllDiff(benchmark::State &state)
{
    registerBenchClasses();
    TqnvPage page;
    TBenchMemo *m = benchMemo(&page, 1);
    TBenchMemo *templ = benchMemo(&page, 1);
    // This object never goes through benchMemo(), so its 32 slots are unset and it has no parent.
    // As the reference it stands for a newly constructed memo.
    TBenchMemo fresh;
    TBenchMemo &reference = state.range(0) == 0 ? *templ : fresh;
    // These three changes are the whole difference from the template: the top goes from 20.5 to
    // 140.25, S0 (slot 20) from "text 1" to "row 17" and I0 (slot 0) from 1 to 99.
    m->SetTop(140.25);
    m->values[20] = QStringLiteral("row 17");
    m->values[0] = 99;
    size_t bytes = 0;
    for (auto _ : state) {
        const QString text = m->AllDiff(&reference);
        bytes += size_t(text.size());
        benchmark::DoNotOptimize(text.size());
    }
    state.SetItemsProcessed(state.iterations());
    state.SetBytesProcessed(int64_t(bytes));
}
BENCHMARK(BM_AllDiff)->Arg(0)->Arg(1);

// Arg 0: the attribute text of the prepared copy above; arg 1: every property written.
void BM_XMLToObj(benchmark::State &state)
{
    registerBenchClasses();
    TqnvPage page;
    TBenchMemo *m = benchMemo(&page, 1);
    TBenchMemo *templ = benchMemo(&page, 1);
    m->SetTop(140.25);
    m->values[20] = QStringLiteral("row 17");
    m->values[0] = 99;
    TqnvXMLSerializer s;
    // The text is made before the timing, so only reading it back is measured. The short form
    // comes from a diff against the template, the long one from the serializer.
    const QString text = state.range(0) == 0 ? m->AllDiff(templ) : s.ObjToXML(m);
    // One target serves all passes: from the second pass on, the properties are written over the
    // same values.
    TBenchMemo target;
    for (auto _ : state)
        s.XMLToObj(text, &target);
    state.SetItemsProcessed(state.iterations());
    state.SetBytesProcessed(int64_t(state.iterations()) * text.toUtf8().size());
}
BENCHMARK(BM_XMLToObj)->Arg(0)->Arg(1);

void BM_Template500Load(benchmark::State &state)
{
    registerBenchClasses();
    TqnvPage page;
    // The names are set by hand, Memo1 to Memo500, and not searched for, as finding a free name
    // has its own benchmark below.
    for (int i = 0; i < 500; ++i)
        benchMemo(&page, i)->SetName(QStringLiteral("Memo%1").arg(i + 1));
    QByteArray bytes;
    {
        QBuffer out(&bytes);
        out.open(QIODevice::WriteOnly);
        page.SaveToStream(out);
    }
    // The loaded tree is released at the end of each pass, so the time covers reading the text,
    // creating the objects and freeing them.
    for (auto _ : state) {
        QBuffer in(&bytes);
        in.open(QIODevice::ReadOnly);
        QStringList errors;
        std::unique_ptr<TqnvComponent> root = LoadTemplate(in, errors);
        benchmark::DoNotOptimize(root.get());
    }
    state.counters["bytes"] = double(bytes.size());
}
BENCHMARK(BM_Template500Load)->Unit(benchmark::kMillisecond);

// A report stand-in, so that names are checked and indexed as in a report.
class TBenchReport : public TqnvComponent {
public:
    bool IsReport() const override { return true; }
};

void BM_CreateUniqueName(benchmark::State &state)
{
    registerBenchClasses();
    const int n = int(state.range(0));
    for (auto _ : state) {
        // Each pass names its objects in a new report, so the names start afresh. Running with
        // 10,000 and 20,000 objects shows how the cost grows: twice the time means a steady cost
        // for each name.
        TBenchReport report;
        for (int i = 0; i < n; ++i) {
            auto *m = new TBenchMemo;
            m->create(&report);
            m->CreateUniqueName();
        }
        // Emptying the report is kept out of the result, which should show only creating and
        // naming.
        state.PauseTiming();
        report.Clear();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * n);
}
BENCHMARK(BM_CreateUniqueName)->Arg(10000)->Arg(20000)->Unit(benchmark::kMillisecond);

void BM_FindObject(benchmark::State &state)
{
    registerBenchClasses();
    const int n = int(state.range(0));
    TBenchReport report;
    for (int i = 0; i < n; ++i) {
        auto *m = new TBenchMemo;
        m->create(&report);
        m->SetName(QStringLiteral("Memo%1").arg(i + 1));
    }
    // The objects are named "Memo1" and so on but asked for as "memo1", so each lookup differs in
    // case from the stored name. Building the name that is looked up is part of the measured time.
    for (auto _ : state)
        for (int i = 0; i < n; ++i)
            benchmark::DoNotOptimize(report.FindObject(QStringLiteral("memo%1").arg(i + 1)));
    state.SetItemsProcessed(int64_t(state.iterations()) * n);
}
BENCHMARK(BM_FindObject)->Arg(10000)->Arg(20000)->Unit(benchmark::kMillisecond);

// A view with a name and a place, nothing more: large templates are mostly such objects.
class TBenchView : public TqnvComponent {
public:
    const ClassInfo &classInfo() const override { return staticClassInfo(); }
    static const ClassInfo &staticClassInfo()
    {
        using T = TBenchView;
        static const ClassInfo info = makeClassInfo<T, TqnvComponent>("TBenchView", [](PropertyTable<T> &t) {
            t.number("Left", &TqnvComponent::Left, &TqnvComponent::SetLeft)
                .number("Top", &TqnvComponent::Top, &TqnvComponent::SetTop)
                .number("Width", &TqnvComponent::Width, &TqnvComponent::SetWidth)
                .number("Height", &TqnvComponent::Height, &TqnvComponent::SetHeight);
        });
        return info;
    }
};

class TBenchTemplate : public TqnvComponent {
public:
    const ClassInfo &classInfo() const override { return staticClassInfo(); }
    static const ClassInfo &staticClassInfo()
    {
        // No function for the table is given, as the class publishes nothing beyond what its base
        // class does.
        static const ClassInfo info = makeClassInfo<TBenchTemplate, TqnvComponent>("TBenchTemplate", nullptr);
        return info;
    }
    bool IsReport() const override { return true; }
};

// Appends a number without a temporary array.
void appendNumber(QByteArray &out, int value)
{
    // The longest int, -2147483648, has 11 characters, so to_chars cannot run out of room and its
    // error code needs no test. It writes no terminating zero; the length comes from the end
    // pointer.
    char digits[16];
    const auto [end, ec] = std::to_chars(digits, digits + sizeof digits, value);
    (void)ec;
    out.append(digits, end - digits);
}

// Bands of 100 named views each, about 80 bytes an object. Written into one reserved array:
// a million temporary arrays would leave the heap cut into pieces that the reading then
// searches through, which a program that reads a file never meets.
const QByteArray &largeTemplate(int objects)
{
    // One text is kept for each object count. A std::map does not move its entries when others are
    // added, so the references handed out stay valid.
    static std::map<int, QByteArray> made;
    QByteArray &xml = made[objects];
    if (!xml.isEmpty())
        return xml;
    static const bool registered = [] {
        registerBenchClasses();
        RegisterClass(TBenchView::staticClassInfo());
        RegisterClass(TBenchTemplate::staticClassInfo());
        return true;
    }();
    (void)registered;
    // The longest object line is 80 bytes, and a band line adds about one byte for each of its 100
    // objects, so 96 leaves a margin. The 256 bytes are for the header and the closing tags.
    constexpr qsizetype kBytesPerObject = 96;
    xml.reserve(qsizetype(objects) * kBytesPerObject + 256);
    xml.append("<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<TBenchTemplate Name=\"Report\">\n");
    for (int i = 0; i < objects; ++i) {
        // Objects 200 to 299 go into Band3, at a top of 40; object 250 in it is Memo251, at a left
        // of 350. The bands come on top of the requested count: a million objects means 10,000
        // bands more.
        if (i % 100 == 0) {
            if (i)
                xml.append("</TBenchView>\n");
            xml.append("<TBenchView Name=\"Band");
            appendNumber(xml, i / 100 + 1);
            xml.append("\" Top=\"");
            appendNumber(xml, i / 100 * 20);
            xml.append("\" Width=\"700\" Height=\"20\">\n");
        }
        xml.append("  <TBenchView Name=\"Memo");
        appendNumber(xml, i + 1);
        xml.append("\" Left=\"");
        appendNumber(xml, i % 100 * 7);
        xml.append("\" Top=\"2\" Width=\"120.5\" Height=\"18\"/>\n");
    }
    // Closes the band that the loop left open, so the count has to be at least 1.
    xml.append("</TBenchView>\n</TBenchTemplate>\n");
    return xml;
}

// Reads the text into an XML document and creates no report objects, which gives the part of the
// loading time that the XML layer alone takes.
void readTemplateXml(benchmark::State &state, int objects)
{
    const QByteArray &xml = largeTemplate(objects);
    for (auto _ : state) {
        QByteArray copy = xml;
        QBuffer in(&copy);
        in.open(QIODevice::ReadOnly);
        TqnvXMLDocument doc;
        doc.LoadFromStream(in);
        benchmark::DoNotOptimize(doc.Root()->Count());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * xml.size());
}

// Loaded, saved again and freed, as a round trip through the program does. bytes_per_object
// is what the loaded tree holds on the heap (allocator headers included) for each object.
void roundTripTemplate(benchmark::State &state, int objects)
{
    const QByteArray &xml = largeTemplate(objects);
    double heldPerObject = 0;
    for (auto _ : state) {
        QByteArray copy = xml;
        QBuffer in(&copy);
        in.open(QIODevice::ReadOnly);
        QStringList errors;
        // Counting what the heap holds walks all of it: not part of the round trip.
        state.PauseTiming();
        // The field uordblks is the number of bytes in allocated blocks. Blocks that malloc maps
        // straight from the system are counted in another field and are not part of this figure.
        const size_t before = mallinfo2().uordblks;
        state.ResumeTiming();
        std::unique_ptr<TqnvComponent> root = LoadTemplate(in, errors);
        state.PauseTiming();
        // Taken while the tree is alive and before anything is saved, so the output text does not
        // count. The division is by the requested objects, so the bands' share is spread over
        // them. The last pass sets the value reported.
        heldPerObject = double(mallinfo2().uordblks - before) / objects;
        state.ResumeTiming();
        QByteArray out;
        QBuffer target(&out);
        target.open(QIODevice::WriteOnly);
        root->SaveToStream(target);
        // Freed explicitly, within the timed part, as the round trip includes it.
        root.reset();
        benchmark::DoNotOptimize(out.size());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * xml.size());
    state.counters["bytes_per_object"] = heldPerObject;
}

void BM_TemplateXmlRead(benchmark::State &state) { readTemplateXml(state, int(state.range(0))); }
BENCHMARK(BM_TemplateXmlRead)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

void BM_TemplateRoundTrip(benchmark::State &state) { roundTripTemplate(state, int(state.range(0))); }
BENCHMARK(BM_TemplateRoundTrip)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

// A million objects (80 MB): the round trip against the XML layer's read of the same text.
constexpr int kMillionObjects = 1000000;
// The count is fixed here and not passed with Arg, which would append it to the row's name.
void TemplateRoundTrip1MOurs(benchmark::State &state) { roundTripTemplate(state, kMillionObjects); }
void TemplateRoundTrip1MPeer(benchmark::State &state) { readTemplateXml(state, kMillionObjects); }
BENCHMARK(TemplateRoundTrip1MOurs)->Name("TemplateRoundTrip1M/ours")->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(TemplateRoundTrip1MPeer)->Name("TemplateRoundTrip1M/peer")->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

BENCHMARK_MAIN();
