#include "model_support.h"

#include "common/exception.h"
#include "common/floatformat.h"
#include "common/ondemand.h"
#include "report/base/utils.h"
#include "report/model/band.h"
#include "report/model/memoview.h"
#include "report/model/pages.h"
#include "report/model/report.h"

#include <QBuffer>
#include <QTemporaryDir>
#include <bit>
#include <cmath>
#include <limits>
#include <random>
#include <thread>
#include <gtest/gtest.h>

using namespace tarmin;
using namespace tarmin::report;
using namespace tarmin::test;

namespace {

class Serializer : public ::testing::Test {
protected:
    void SetUp() override { registerTestClasses(); }
};

// A view that hands the end of its load to the test.
class TLoadedHook : public TqnvComponent {
public:
    const ClassInfo &classInfo() const override { return staticClassInfo(); }
    static const ClassInfo &staticClassInfo()
    {
        static const ClassInfo info = makeClassInfo<TLoadedHook, TqnvComponent>("TLoadedHook", nullptr);
        return info;
    }
    void Loaded() override
    {
        if (onLoaded)
            onLoaded(this);
    }
    static inline std::function<void(TLoadedHook *)> onLoaded;
};

// A tree as a streamed save writes it, in UTF-8 as it goes to a file.
QByteArray streamedSave(TqnvComponent &Root)
{
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    TqnvXMLSerializer(&buffer).WriteRootComponent(&Root, true, nullptr);
    return buffer.data();
}

} // namespace

// One object of every property kind: the attribute text, and save -> load -> save byte for byte.
TEST_F(Serializer, EveryKindRoundTrips)
{
    TTestReport report;
    auto *target = new TTestKinds;
    target->create(&report);
    target->SetName(QStringLiteral("Target"));
    auto *k = new TTestKinds;
    k->create(&report);
    k->SetName(QStringLiteral("Kinds"));
    k->SetBounds(1.5, 2, 100, 18.9);
    k->Font()->SetName(QStringLiteral("Courier New"));
    k->Font()->SetStyle(fsBold | fsUnderline);
    k->SetVisible(false);
    k->SetInt(-3);
    k->SetNoDefault(0);
    k->SetBig(9000000000LL);
    k->SetKind(2);
    k->SetFlag(true);
    k->SetBits(5);
    k->SetNum(1e-5);
    k->SetStr(QStringLiteral("a \"q\" <b> & Ж\r\n"));
    k->SetVar(QVariant(QStringLiteral("v")));
    k->Lines()->setText(QStringLiteral("one\r\ntwo\r\n"));
    k->Sub()->SetTyp(15);
    k->Sub()->SetCaption(QStringLiteral("cap"));
    k->SetLink(target);
    k->Blob = QByteArray("\x01\xFF", 2);
    k->setTag(9);

    TqnvXMLSerializer s;
    s.SetOwner(&report);
    EXPECT_EQ(s.ObjToXML(k),
              QStringLiteral(" Tag=\"9\" Left=\"1.5\" Top=\"2\" Width=\"100\" Height=\"18.9\""
                             " Font.Height=\"-13\" Font.Name=\"Courier New\" Font.Style=\"5\" ParentFont=\"False\" Visible=\"False\""
                             " Int=\"-3\" NoDefault=\"0\" Big=\"9000000000\" Kind=\"tkThree\" Flag=\"True\" Bits=\"5\" Num=\"0.00001\""
                             " Str=\"a &#34;q&#34; &#60;b&#62; &#38; Ж&#13;&#10;\" Var=\"v\" Lines.Text=\"one&#13;&#10;two\""
                             " Sub.Typ=\"15\" Sub.Caption=\"cap\" Link=\"Target\" PropData=\"04426C6F6203020000000"
                             "1FF00\""));

    const QByteArray first = savedBytes(report);
    QStringList errors;
    std::unique_ptr<TqnvComponent> back = loadTemplate(first, errors);
    EXPECT_TRUE(errors.isEmpty()) << errors.join(QLatin1Char('|'));
    EXPECT_EQ(savedBytes(*back), first);
    auto *k2 = dynamic_cast<TTestKinds *>(back->FindObject(QStringLiteral("kinds")));
    ASSERT_TRUE(k2);
    EXPECT_EQ(k2->Big(), 9000000000LL);
    EXPECT_EQ(k2->Str(), k->Str());
    EXPECT_EQ(k2->Link(), back->FindObject(QStringLiteral("Target")));
    EXPECT_EQ(k2->Blob, k->Blob);
    EXPECT_EQ(k2->Font()->Name(), QStringLiteral("Courier New"));

    // xmllint reads what we wrote.
    QTemporaryDir dir;
    QFile f(dir.filePath(QStringLiteral("kinds.qv3")));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(first);
    f.close();
    EXPECT_EQ(runProcess(QStringLiteral("xmllint"), {QStringLiteral("--noout"), f.fileName()}).code, 0);
}

TEST_F(Serializer, DefaultsAndAncestors)
{
    TTestKinds fresh;
    TqnvXMLSerializer s;
    // Without an ancestor: declared defaults are left out, properties without one and floats
    // are always written, an empty text is not.
    EXPECT_EQ(s.ObjToXML(&fresh), QStringLiteral(" Left=\"0\" Top=\"0\" Width=\"0\" Height=\"0\" NoDefault=\"0\" Num=\"0\" Lines.Text=\"\""));

    TTestKinds ancestor;
    TTestKinds obj;
    ancestor.SetStr(QStringLiteral("inherited text"));
    ancestor.SetNum(1.0);
    obj.SetNum(1.0000005);
    ancestor.SetLink(&fresh);
    // The float within 1e-6 is equal; the cleared text is written empty; the cleared link "nil".
    EXPECT_EQ(s.ObjToXML(&obj, QString(), &ancestor), QStringLiteral(" Str=\"\" Link=\"nil\""));
    obj.SetStr(QStringLiteral("inherited text"));
    obj.SetLink(&fresh);
    EXPECT_EQ(s.ObjToXML(&obj, QString(), &ancestor), QString());

    // Memo text: written even when empty, not when the ancestor has the same text.
    TqnvTestMemoView memo, memoAncestor;
    EXPECT_TRUE(s.ObjToXML(&memo).endsWith(QStringLiteral(" Text=\"\"")));
    memo.SetMemoText(QStringLiteral("x\r\n"));
    memoAncestor.SetMemoText(QStringLiteral("x"));
    EXPECT_EQ(s.ObjToXML(&memo, QString(), &memoAncestor), QString());

    // Reading an empty text back clears what the ancestor set.
    TTestKinds reread;
    reread.SetStr(QStringLiteral("inherited text"));
    s.XMLToObj(QStringLiteral("Str=\"\""), &reread);
    EXPECT_EQ(reread.Str(), QString());
}

namespace {

// The same objects described without the readers and setters of held values: everything is
// read and set through variants, as properties described by hand are.
class TVariantKinds : public TTestKinds {
public:
    const ClassInfo &classInfo() const override
    {
        static const ClassInfo info = [] {
            ClassInfo c = TTestKinds::staticClassInfo();
            c.factory = nullptr;
            for (PropInfo &p : c.properties) {
                p.getOrdinal = nullptr;
                p.getFloat = nullptr;
                p.getText = nullptr;
                p.readOrdinal = nullptr;
                p.readFloat = nullptr;
                p.readText = nullptr;
                p.readPart = nullptr;
                p.storedRule = nullptr;
                p.neverStored = false;
                p.setOrdinal = nullptr;
                p.setFloat = nullptr;
                p.setText = nullptr;
                p.peekObject = nullptr;
                p.getObject = nullptr;
            }
            return c;
        }();
        return info;
    }
};

} // namespace

// Values read as the object holds them are compared with defaults and ancestors and written
// exactly as their variants are, also where only one side of an object and its ancestor has
// such a reader.
TEST_F(Serializer, HeldValuesWriteAsVariantsDo)
{
    const auto fill = [](TTestKinds &k, int step) {
        k.SetBounds(0.5 * step, step, 1e-7 * step, 100);
        k.SetVisible(step % 2 == 0);
        k.SetInt(7 - step);
        k.SetNoDefault(step);
        k.SetBig(step ? -9000000000LL : 0);
        k.SetKind(step % 3);
        k.SetFlag(step == 1);
        k.SetBits(step * 3);
        k.SetNum(1.0 + 4e-7 * step);
        k.SetStr(step ? QStringLiteral("<t> %1").arg(step) : QString());
        k.setTag(step - 1);
    };
    constexpr int kSteps = 3;
    for (bool writeDefaults : {false, true})
        for (int step = 0; step < kSteps; ++step)
            for (int ancestorStep = -1; ancestorStep < kSteps; ++ancestorStep) {
                TTestKinds held, heldAncestor;
                TVariantKinds boxed, boxedAncestor;
                for (TTestKinds *k : {static_cast<TTestKinds *>(&held), static_cast<TTestKinds *>(&boxed)})
                    fill(*k, step);
                for (TTestKinds *k : {static_cast<TTestKinds *>(&heldAncestor), static_cast<TTestKinds *>(&boxedAncestor)})
                    fill(*k, std::max(ancestorStep, 0));
                TqnvXMLSerializer s;
                s.SerializeDefaultValues = writeDefaults;
                const auto xml = [&](TTestKinds *obj, TTestKinds *ancestor) {
                    return s.ObjToXML(obj, QString(), ancestorStep < 0 ? nullptr : ancestor);
                };
                const QString expected = xml(&boxed, &boxedAncestor);
                SCOPED_TRACE(QStringLiteral("step %1, ancestor %2, defaults %3").arg(step).arg(ancestorStep).arg(writeDefaults).toStdString());
                EXPECT_EQ(xml(&held, &heldAncestor), expected);
                EXPECT_EQ(xml(&held, &boxedAncestor), expected);
                EXPECT_EQ(xml(&boxed, &heldAncestor), expected);
            }
}

namespace {

// A memo whose class is described without the readers of held values and without the peeks that
// hand out an owned part as it is: every value goes through its variant and every part made on
// first use through the variant peek, as properties described by hand do. Same name, same
// properties in the same order (its own hide the memo's).
class TVariantMemo : public TqnvMemoView {
public:
    const ClassInfo &classInfo() const override
    {
        static const ClassInfo info = [] {
            ClassInfo c;
            c.name = TqnvMemoView::staticClassInfo().name;
            c.ancestor = &TqnvMemoView::staticClassInfo();
            for (const PropInfo *p : TqnvMemoView::staticClassInfo().allProperties()) {
                PropInfo copy = *p;
                copy.getOrdinal = nullptr;
                copy.getFloat = nullptr;
                copy.getText = nullptr;
                copy.readOrdinal = nullptr;
                copy.readFloat = nullptr;
                copy.readText = nullptr;
                copy.readPart = nullptr;
                copy.storedRule = nullptr;
                copy.neverStored = false;
                copy.peekObject = nullptr;
                copy.getObject = nullptr;
                copy.partMade = nullptr; // every value read, made part or not
                c.properties.push_back(std::move(copy));
            }
            return c;
        }();
        return info;
    }
};

} // namespace

// A memo is written alike whether its values are read as it holds them or through variants:
// values equal to and differing from their defaults (also set back to them, and a negative
// zero), names out of an enumeration's range, owned parts and references, and parts made on
// first use left unmade, made and left as made, made by a read, set back, or changed. Alike in
// an object's own text, and in a tree's write of either width, where parts that owners share
// are written once and repeated.
TEST_F(Serializer, PlannedWritesAsVariantsDo)
{
    const std::function<void(TqnvMemoView &)> changes[] = {
        [](TqnvMemoView &) {},
        [](TqnvMemoView &m) {
            m.SetBounds(-0.0, 120.5, 1e-7, 18);
            m.SetMemoText(QStringLiteral("a\r\n"));
        },
        [](TqnvMemoView &m) {
            m.SetWordWrap(false);
            m.SetAutoWidth(true);
            m.SetAutoWidth(false);
            m.SetHAlign(haCenter);
            m.SetVAlign(7);
            m.SetMemoText(QStringLiteral("\r\n"));
        },
        [](TqnvMemoView &m) {
            m.SetRotation(90);
            m.SetGroupIndex(-1);
            m.SetRestrictions(5);
            m.SetAnchors(0);
            m.SetCharSpacing(-0.0);
            m.SetGapX(2.5);
        },
        [](TqnvMemoView &m) {
            m.SetTagStr(QStringLiteral("<t> & \u0416"));
            m.SetHint(QStringLiteral("x"));
            m.SetHint(QString());
            m.SetOnBeforePrint(QStringLiteral("Go"));
            m.SetStyle(QStringLiteral("s"));
        },
        [](TqnvMemoView &m) { m.Frame(); },
        [](TqnvMemoView &m) {
            m.Frame()->SetTyp(15);
            m.Frame()->SetTyp(0);
            m.Processing();
        },
        [](TqnvMemoView &m) {
            m.Frame()->SetTyp(3);
            m.Frame()->LeftLine()->SetWidth(3);
        },
        [](TqnvMemoView &m) {
            m.SetFillType(ftGradient);
            m.Hyperlink()->SetValue(QStringLiteral("x"));
            m.Processing()->SetProcessAt(paGroupFinished);
        },
        [](TqnvMemoView &m) {
            m.SetParentFont(false);
            m.Font()->SetName(QStringLiteral("Courier New"));
            m.DisplayFormat();
        },
        [](TqnvMemoView &m) { m.SetFlowTo(&m); },
        // Parts made on first change: the last value of each run of a part's properties, parts
        // made and set back to their defaults, and parts made by a read of default values.
        [](TqnvMemoView &m) {
            m.SetOnPreviewDblClick(QStringLiteral("d"));
            m.SetDataSetName(QStringLiteral("Missing"));
            m.SetExpressionDelimiters(QStringLiteral("<,>"));
            m.SetParagraphGap(1.5);
        },
        [](TqnvMemoView &m) {
            m.SetDataField(QStringLiteral("F"));
            m.SetOnMouseUp(QStringLiteral("u"));
            m.SetLineSpacing(3);
        },
        [](TqnvMemoView &m) {
            m.SetOnBeforePrint(QStringLiteral("Go"));
            m.SetOnBeforePrint(QString());
            m.SetTagStr(QStringLiteral("t"));
            m.SetTagStr(QString());
            m.SetStyle(QStringLiteral("s"));
            m.SetStyle(QString());
            m.SetDataField(QStringLiteral("F"));
            m.SetDataField(QString());
            m.SetGapY(4);
            m.SetGapY(1);
        },
        [](TqnvMemoView &m) {
            TqnvXMLSerializer().XMLToObj(
                QStringLiteral("OnAfterData=\"\" Hint=\"\" DataSetName=\"\" ExpressionDelimiters=\"[,]\" CharSpacing=\"3\""), &m);
            m.SetCharSpacing(0);
        },
    };
    constexpr int kCopies = 3; // a shared part's text is kept when met twice, then repeated
    TTestBand heldTree, boxedTree;
    for (int copy = 0; copy < kCopies; ++copy)
        for (size_t i = 0; i < std::size(changes); ++i) {
            auto *held = new TqnvMemoView;
            auto *boxed = new TVariantMemo;
            for (TqnvMemoView *m : {held, static_cast<TqnvMemoView *>(boxed)}) {
                changes[i](*m);
                m->create(m == held ? &heldTree : &boxedTree);
                m->SetName(QStringLiteral("Memo%1_%2").arg(copy).arg(i));
            }
            if (copy > 0)
                continue;
            for (bool writeDefaults : {false, true}) {
                SCOPED_TRACE(QStringLiteral("change %1, defaults %2").arg(i).arg(writeDefaults).toStdString());
                TqnvXMLSerializer s;
                s.SerializeDefaultValues = writeDefaults;
                EXPECT_EQ(s.ObjToXML(held), s.ObjToXML(boxed));
            }
        }
    TqnvXMLItem heldItems, boxedItems;
    TqnvXMLSerializer().WriteRootComponent(&heldTree, true, &heldItems);
    TqnvXMLSerializer().WriteRootComponent(&boxedTree, true, &boxedItems);
    ASSERT_EQ(heldItems.Count(), int(kCopies * std::size(changes)));
    ASSERT_EQ(boxedItems.Count(), heldItems.Count());
    for (int i = 0; i < heldItems.Count(); ++i)
        EXPECT_EQ(heldItems.Items(i)->Text(), boxedItems.Items(i)->Text()) << i;
    EXPECT_EQ(streamedSave(heldTree), streamedSave(boxedTree));
}

// Each published value of a memo changed alone is written alike through the plan and through
// variants, under no prefix and under one, in an object's text and in a tree's UTF-8 stream: a
// plan's step that read another property's accessor, compared with another default, or took
// another property's stored rule, writes it otherwise.
TEST_F(Serializer, PlannedWritesEachValueAsVariantsDo)
{
    // A value other than the memo's own as made.
    const auto changed = [](const PropInfo &p, const Object &m) -> QVariant {
        const int current = p.get(&m).toInt();
        switch (p.kind) {
        case PropKind::Bool: return !p.get(&m).toBool();
        case PropKind::Enum: return (current + 1) % int(std::max<qsizetype>(p.enumNames.size(), 2));
        case PropKind::Set: return current ^ 1;
        case PropKind::Integer:
        case PropKind::Int64: return current + 3;
        case PropKind::Float: return 12.25;
        case PropKind::String: return QStringLiteral("v<1>");
        default: return QVariant();
        }
    };
    TqnvMemoView untouched;
    const QString untouchedText = TqnvXMLSerializer().ObjToXML(&untouched);
    TTestBand heldTree, boxedTree;
    for (const PropInfo *p : TqnvMemoView::staticClassInfo().allProperties()) {
        const QVariant value = changed(*p, untouched);
        if (!value.isValid() || !p->set || p->name == QLatin1String("Name"))
            continue;
        auto *held = new TqnvMemoView;
        auto *boxed = new TVariantMemo;
        for (TqnvMemoView *m : {held, static_cast<TqnvMemoView *>(boxed)}) {
            p->set(m, value);
            m->create(m == held ? &heldTree : &boxedTree);
            m->SetName(p->name);
        }
        SCOPED_TRACE(p->name.toStdString());
        // Both writes read the value through the table's accessor: one that names another
        // property's accessor gives back something other than what was set. (A property never
        // stored, such as the old URL text, only hands its value on.)
        if (p->kind != PropKind::Class && !p->neverStored) {
            EXPECT_EQ(p->get(held), value);
        }
        for (const QString &prefix : {QString(), QStringLiteral("Outer.")}) {
            TqnvXMLSerializer s;
            EXPECT_EQ(s.ObjToXML(held, prefix), s.ObjToXML(boxed, prefix)) << prefix.toStdString();
        }
        // A property always stored shows its change: the writes compared do not both leave it out.
        if (!p->stored) {
            EXPECT_NE(TqnvXMLSerializer().ObjToXML(held), untouchedText);
        }
    }
    EXPECT_EQ(streamedSave(heldTree), streamedSave(boxedTree));
}

namespace {

// A record with a number it always writes.
class TLazyPart : public Persistent {
public:
    const ClassInfo &classInfo() const override { return staticClassInfo(); }
    static const ClassInfo &staticClassInfo()
    {
        static const ClassInfo info = makeClassInfo<TLazyPart, Persistent>(
            "TLazyPart", [](PropertyTable<TLazyPart> &t) { t.integer("N", &TLazyPart::N, &TLazyPart::SetN); });
        return info;
    }
    int N() const { return n_; }
    void SetN(int v) { n_ = v; }

private:
    int n_ = 0;
};

// An owned record whose part is made on first change and read as the shared default till then.
class TLazyHolder : public Persistent {
public:
    const ClassInfo &classInfo() const override { return staticClassInfo(); }
    static const ClassInfo &staticClassInfo()
    {
        static const ClassInfo info = makeClassInfo<TLazyHolder, Persistent>("TLazyHolder", [](PropertyTable<TLazyHolder> &t) {
            t.owned("Part", "TLazyPart", &TLazyHolder::Part, &TLazyHolder::PartValues);
        });
        return info;
    }
    TLazyPart *Part() const { return part_.get(); }
    const TLazyPart &PartValues() const { return part_.read(); }

private:
    OnDemand<TLazyPart> part_;
};

// Two such records under their own names.
class TTwoHolders : public TqnvComponent {
public:
    const ClassInfo &classInfo() const override { return staticClassInfo(); }
    static const ClassInfo &staticClassInfo()
    {
        static const ClassInfo info = makeClassInfo<TTwoHolders, TqnvComponent>("TTwoHolders", [](PropertyTable<TTwoHolders> &t) {
            t.owned("A", "TLazyHolder", &TTwoHolders::A).owned("B", "TLazyHolder", &TTwoHolders::B);
        });
        return info;
    }
    TLazyHolder *A() const { return a_.get(); }
    TLazyHolder *B() const { return b_.get(); }

private:
    std::unique_ptr<TLazyHolder> a_ = std::make_unique<TLazyHolder>(), b_ = std::make_unique<TLazyHolder>();
};

} // namespace

// A tree's write repeats the text of a shared default only under the names it was written
// under: one part's default reached as A.Part and as B.Part is written under each name.
TEST_F(Serializer, SharedDefaultsKeepTheirNames)
{
    TTestBand root;
    constexpr int kHolders = 3;
    std::vector<TTwoHolders *> holders;
    for (int i = 0; i < kHolders; ++i) {
        holders.push_back(new TTwoHolders);
        holders.back()->create(&root);
        holders.back()->SetName(QStringLiteral("H%1").arg(i));
    }
    holders.back()->B()->Part()->SetN(4);
    TqnvXMLItem tree;
    TqnvXMLSerializer().WriteRootComponent(&root, true, &tree);
    ASSERT_EQ(tree.Count(), kHolders);
    for (int i = 0; i < kHolders; ++i) {
        TTwoHolders *h = holders[size_t(i)];
        EXPECT_EQ(tree.Items(i)->Text(), QStringLiteral("Name=\"%1\"").arg(h->name()) + TqnvXMLSerializer().ObjToXML(h)) << i;
    }
    EXPECT_EQ(tree.Items(0)->Text(), QStringLiteral("Name=\"H0\" A.Part.N=\"0\" B.Part.N=\"0\""));
}

// A float is written as floatToStr writes it, however the writer makes its digits: short
// decimals, their neighbours one unit off, values near the limits of a short text, and others.
TEST_F(Serializer, FloatsWriteAsFloatToStr)
{
    std::vector<double> values = {0.5, -0.5, 120.5, 0.05, -0.05, 0.1, 0.2, 0.3, 1.1, 2.675, 0.0001, 0.00015, 0.00001, 1e-5, 1e-6,
                                  123456789.1234, 999999999999.9, 999999999999.9999, 9999999999999.5, 99999999999.99995,
                                  1e14 + 0.5, 1e15 + 0.5, 0.1 + 0.2, 1.0 / 3, 2.0 / 3, 1e300, -1e-300, 4503599627370495.5,
                                  std::nextafter(0.5, 1.0), std::nextafter(0.1, 0.0), std::numeric_limits<double>::infinity(),
                                  -std::numeric_limits<double>::infinity(), std::numeric_limits<double>::quiet_NaN()};
    for (int decimals = 1; decimals <= 5; ++decimals) {
        const double scale = std::pow(10.0, decimals);
        for (int i = -200; i <= 200; i += 7) {
            const double v = (1234567.0 * i + 13) / scale;
            values.insert(values.end(), {v, std::nextafter(v, 1e300), std::nextafter(v, -1e300)});
        }
    }
    // Whole numbers, and short decimals of them, either side of each count of digits.
    for (double power = 1; power <= 1e14; power *= 10)
        for (const double v : {power - 1, power, power + 1, -power, -(power + 1)})
            values.insert(values.end(), {v, v + 0.5, v - 0.25});
    std::mt19937_64 random(7);
    std::uniform_real_distribution<double> spread(-1e6, 1e6);
    for (int i = 0; i < 300; ++i) {
        const double v = spread(random);
        values.insert(values.end(), {v, std::round(v * 100) / 100, std::round(v * 1000) / 1e7});
    }
    TqnvXMLSerializer s;
    TTestKinds obj;
    const QString key = QStringLiteral(" Num=\"");
    for (double v : values) {
        obj.SetNum(v);
        const QString text = s.ObjToXML(&obj);
        const qsizetype at = text.indexOf(key);
        ASSERT_GE(at, 0) << v;
        const qsizetype from = at + key.size();
        EXPECT_EQ(text.mid(from, text.indexOf(QLatin1Char('"'), from) - from), floatToStr(v)) << v;
    }
}

// Values set as the object holds them land as their variants do, and a text that is no value
// of its property's kind is refused with the same message either way.
TEST_F(Serializer, HeldValuesReadAsVariantsDo)
{
    const char *const cases[] = {
        "Name=\"Held\" Tag=\"3\" Int=\"-12\" NoDefault=\"2147483647\" Big=\"-9000000000\" Kind=\"TKTHREE\" Flag=\"True\""
        " Bits=\"5\" Num=\"0.1\" Str=\"a &#38; b\" Left=\"120.5\" Top=\"-0\" Width=\"1e3\" Height=\"12,5\" Visible=\"False\"",
        "Kind=\"2\" Flag=\"0\" Num=\"123456789012345678\" Left=\"0.000001\" Top=\"99999999999999.9\" Str=\"\" Int=\" 8\"",
        "Int=\"x\" Big=\"1.5\" Kind=\"tkFour\" Kind=\"3\" Flag=\"maybe\" Bits=\"\" Num=\"abc\" Left=\"-\" Top=\"5.\""
        " Width=\".5\" Height=\"inf\" Name=\"1bad\" NoDefault=\"99999999999\" Tag=\"t\"",
    };
    for (const char *text : cases) {
        SCOPED_TRACE(text);
        TTestReport heldReport, boxedReport;
        auto *held = new TTestKinds;
        held->create(&heldReport);
        auto *boxed = new TVariantKinds;
        boxed->create(&boxedReport);
        TqnvXMLSerializer heldReader, boxedReader, writer;
        heldReader.XMLToObj(QString::fromUtf8(text), held);
        boxedReader.XMLToObj(QString::fromUtf8(text), boxed);
        writer.SerializeDefaultValues = true;
        EXPECT_EQ(writer.ObjToXML(held), writer.ObjToXML(boxed));
        EXPECT_EQ(held->name(), boxed->name());
        EXPECT_EQ(heldReader.Errors(), boxedReader.Errors());
    }
}

// Plain decimals are read on a short way: each reads to the very double the full reader gives,
// and a text that is none raises what the full reader raises.
TEST_F(Serializer, FloatAttributesReadAsTheFullReaderDoes)
{
    const char *const texts[] = {"0", "-0", "120.5", "0.1", "0.3", "2.675", "-7.25", "00012.50", "-3.0", "0.000001",
                                 "999999999999999", "123456789.123456", "1234567890123456", "9007199254740993",
                                 "1.7976931348623157", "0.1000000000000000055511151231257827", "1e-7", "12,5", " 4",
                                 "99999999999999999999999", "12345678.12345678", ".5", "5.", "-.5", "1.2.3", "-", "",
                                 "--1", "12a", "1 ", "7.x"};
    for (const char *text : texts) {
        SCOPED_TRACE(text);
        TTestKinds k;
        TqnvXMLSerializer s;
        s.XMLToObj(QStringLiteral("Num=\"%1\" l=\"%1\"").arg(QLatin1String(text)), &k);
        try {
            const double expected = ParseFloatText(QString::fromLatin1(text));
            for (double read : {k.Num(), k.Left()})
                EXPECT_EQ(std::bit_cast<uint64_t>(read), std::bit_cast<uint64_t>(expected));
            EXPECT_TRUE(s.Errors().isEmpty());
        } catch (const Exception &e) {
            EXPECT_EQ(s.Errors(), QStringList{e.message()}); // the same message for both, kept once
        }
    }
}

namespace {

// What reading an attribute text makes of a fresh object of one kind: its attributes as written,
// its name and the messages.
struct AttributeRead {
    QString xml, name;
    QStringList errors;
    bool operator==(const AttributeRead &) const = default;
};

[[maybe_unused]] void PrintTo(const AttributeRead &r, std::ostream *os)
{
    *os << r.xml.toStdString() << " | " << r.name.toStdString() << " | " << r.errors.join(QLatin1Char('\n')).toStdString();
}

enum class Reader { Kinds, Memo, Report, Sub, Lines };

AttributeRead readAttributes(Reader kind, const QString &text)
{
    TTestReport report;
    TTestSub sub;
    StringList lines;
    Object *target = &report;
    TqnvComponent *component = &report;
    switch (kind) {
    case Reader::Kinds: component = new TTestKinds; break;
    case Reader::Memo: component = new TqnvTestMemoView; break;
    case Reader::Report: break;
    case Reader::Sub: target = &sub; component = nullptr; break;
    case Reader::Lines: target = &lines; component = nullptr; break;
    }
    if (component && component != &report) {
        component->create(&report);
        target = component;
    }
    TqnvXMLSerializer reader, writer;
    reader.OldFormat = true;
    reader.XMLToObj(text, target);
    writer.SerializeDefaultValues = true;
    return {writer.ObjToXML(target), component ? component->name() : QString(), reader.Errors()};
}

} // namespace

// Each attribute's reading is decided once per kind of object and spelling, and the next one's is
// guessed from the order met before: whatever was read before, on objects of the same kind or
// of others, with the same names or in another order, a text reads as it does on a thread that
// never read one (the same spelling meaning other things on other kinds of object).
TEST_F(Serializer, AttributesReadAlikeWhateverWasReadBefore)
{
    const std::pair<Reader, const char *> reads[] = {
        {Reader::Kinds, "Name=\"A\" Int=\"1\" Kind=\"tkTwo\" Num=\"2.5\" Str=\"s &#38; t\" l=\"3\""},
        {Reader::Kinds, "Int=\"2\" Name=\"B\" Num=\"x\" Kind=\"tkFour\" Str=\"u\""},
        {Reader::Kinds, "Name=\"C\" Int=\"1\" Kind=\"tkTwo\" Num=\"2.5\" Text=\"t\" l=\"3\""},
        {Reader::Kinds, "kind=\"1\" INT=\"3\" Lines.Text=\"a\" Sub.Typ=\"5\" Sub.l=\"6\" w=\"1\" PropData=\"FF\" Nothing=\"1\""},
        {Reader::Kinds, "Name=\"1bad\" Int=\"1\" Kind=\"tkTwo\" Num=\"2.5\" Str=\"s &#38; t\" l=\"z\""},
        {Reader::Memo, "Name=\"M\" l=\"3\" Text=\"a &#38; \xD0\x96\" Align=\"baLeft\" Style=\"s\""},
        {Reader::Memo, "Name=\"N\" x=\"b\" u=\"\xD0\x96\" Int=\"1\" Kind=\"tkTwo\""},
        {Reader::Memo, "Name=\"O\" l=\"3\" Text=\"c\" Align=\"baNowhere\" Style=\"s\""},
        {Reader::Report, "Name=\"R\" l=\"4\" Text=\"t\" EngineOptions.DoublePass=\"True\" ReportOptions.CreateDate=\"1\" ReportOptions.LastChange=\"2\""},
        {Reader::Sub, "Typ=\"9\" l=\"1\" Caption=\"c &#38; d\" Text=\"t\" Name=\"S\""},
        {Reader::Sub, "Name=\"S\" Typ=\"y\" Caption=\"e\""},
        {Reader::Lines, "Text=\"one&#13;&#10;two\" Count=\"5\" Name=\"L\""},
        // The first text's attributes again, spelt, spaced and quoted otherwise at each place.
        {Reader::Kinds, "Name=\"D\" Int=\"1\" Kind=\"tkTwo\" Num=\"2.5\" Str=\"s &#38; t\" l=\"3\""},
        {Reader::Kinds, "Name=\"E\" Int =\"1\"  Kind=\"tkTwo\" Num=\"2.5\" Str=\"s\" l=\"3"},
        {Reader::Kinds, "Name=\"F\" int=\"1\" Kind=tkTwo\" Num=\"2.5\" Str=\"s\" l=\"3\"   "},
        {Reader::Kinds, "Name=\"G\"\tInt=\"1\" Kind=\"tkTwo\" Num=\"2.5\"Str=\"s\" l=\"3\" l=\"4\""},
        {Reader::Kinds, "Name=\"H\" Int=\"1\" Kind=\"tkTwo\" Num=\"2.5\" Str=\"s\" l="},
        {Reader::Kinds, "Name=\"I\" Int=\"1\" Kind= \"tkTwo\" Num=\"\" Str=\"s\" l=\"3\""},
    };
    std::vector<AttributeRead> cold(std::size(reads));
    for (size_t i = 0; i < std::size(reads); ++i)
        std::thread([&, i] { cold[i] = readAttributes(reads[i].first, QString::fromUtf8(reads[i].second)); }).join();
    // Forwards and backwards, twice each: every text follows others of its kind and of other kinds.
    for (int pass = 0; pass < 4; ++pass)
        for (size_t k = 0; k < std::size(reads); ++k) {
            const size_t i = pass % 2 ? std::size(reads) - 1 - k : k;
            SCOPED_TRACE(reads[i].second);
            EXPECT_EQ(readAttributes(reads[i].first, QString::fromUtf8(reads[i].second)), cold[i]);
        }
    EXPECT_FALSE(cold[1].errors.isEmpty());
    EXPECT_FALSE(cold[7].errors.isEmpty());
}

// A file that names its attributes at random keeps no reading for each name past a bound, and
// still reads every attribute.
TEST_F(Serializer, AttributesPastTheKeptNamesStillRead)
{
    constexpr int kNames = 3000;
    QString text;
    for (int i = 0; i < kNames; ++i)
        text += QStringLiteral("U%1=\"1\" ").arg(i);
    text += QStringLiteral("Int=\"5\" U7=\"2\" Kind=\"tkThree\" Num=\"x\"");
    std::thread([&] {
        for (int round = 0; round < 2; ++round) {
            TTestKinds k;
            TqnvXMLSerializer s;
            s.XMLToObj(text, &k);
            EXPECT_EQ(k.Int(), 5);
            EXPECT_EQ(k.Kind(), 2);
            EXPECT_EQ(s.Errors(), QStringList{QStringLiteral("'x' is not a valid floating point value")});
        }
    }).join();
}

TEST_F(Serializer, ReadingAttributeTexts)
{
    TTestReport report;
    auto *k = new TTestKinds;
    k->create(&report);
    TqnvXMLSerializer s;
    s.SetOwner(&report);
    s.XMLToObj(QStringLiteral("Sub.Typ=\"15\" Nothing.Typ=\"3\" Width=\"abc\" Height=\"12,5\" kind=\"TKTWO\" Flag=\"1\""
                              " Bits=\"6\" Ch=\"66\" Link=\"nil\" l=\"7\" Big=\"x\" PropData=\"FF\" Unknown=\"1\" Int = \"4\""),
               k);
    EXPECT_EQ(k->Sub()->Typ(), 15);
    EXPECT_EQ(k->Height(), 12.5);
    EXPECT_EQ(k->Kind(), 1);
    EXPECT_TRUE(k->Flag());
    EXPECT_EQ(k->Bits(), 6);
    EXPECT_EQ(k->Left(), 7);
    EXPECT_EQ(k->Int(), 4);
    EXPECT_EQ(k->Link(), nullptr);
    // Property data that is no record list is left out and listed.
    EXPECT_EQ(s.Errors(), (QStringList{"'abc' is not a valid floating point value", "'x' is not a valid integer value",
                                       "the data is cut short or damaged (Stream read error); it is left out"}));
    s.FixupReferences();
    EXPECT_EQ(k->Link(), nullptr);
    // A short name under an owned object is that object's, never the component's position;
    // a dotted name with an empty part or ending at a plain value is left out without a message.
    s.XMLToObj(QStringLiteral("Sub.l=\"99\" Sub..Typ=\"9\" Sub.Typ.=\"8\" .Typ=\"7\" Sub.=\"6\""), k);
    EXPECT_EQ(k->Left(), 7);
    EXPECT_EQ(k->Sub()->Typ(), 15);
    s.XMLToObj(QStringLiteral("Kind=\"tkFour\""), k);
    EXPECT_EQ(k->Kind(), 1);
    EXPECT_EQ(s.Errors().size(), 4);
}

// A file of the old 8-bit kind keeps a memo's text as UTF-8 in its attribute: the text reads back
// as the characters the UTF-8 names, and plain ASCII as it stands.
TEST_F(Serializer, OldFilesKeepMemoTextsAsUtf8)
{
    const std::pair<QByteArray, QString> cases[] = {
        {"plain text", QStringLiteral("plain text")},
        {"\xD0\x96", QStringLiteral("\u0416")},
        {"a\xD0\x96" "b &#38; c", QStringLiteral("a\u0416b & c")},
    };
    for (const auto &[stored, expected] : cases) {
        QStringList errors;
        const std::unique_ptr<TqnvComponent> root = loadTemplate(
            "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<TTestReport><TqnvTestMemoView Name=\"M\" Text=\"" + stored + "\"/></TTestReport>",
            errors);
        EXPECT_TRUE(errors.isEmpty()) << errors.join(QLatin1Char('\n')).toStdString();
        auto *memo = dynamic_cast<TqnvTestMemoView *>(root->FindObject(QStringLiteral("M")));
        ASSERT_TRUE(memo) << stored.toStdString();
        EXPECT_EQ(memo->GetMemoText(), expected) << stored.toStdString();
    }
}

// Fixture templates written by hand: minimal, an unknown class, duplicate names, references
// across the tree (forward and backward), and a reference to an object freed later.
TEST_F(Serializer, FixtureTemplates)
{
    struct Case {
        const char *file;
        QStringList errors;
    };
    const Case cases[] = {
        {"minimal.qv3", {}},
        // A load error says where in the file it stands, and which object and value it refused.
        {"unknown-class.qv3", {"line 3: Cannot find class TqnvNoSuchView"}},
        {"duplicate-names.qv3", {"line 7: MEMO1 (TqnvTestMemoView) Name=\"MEMO1\": Duplicate name"}},
        {"fixups.qv3", {}},
    };
    QTemporaryDir dir;
    for (const Case &c : cases) {
        const QString path = dataPath(QStringLiteral("report/templates/") + QLatin1String(c.file));
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly)) << c.file;
        const QByteArray bytes = f.readAll();
        QStringList errors;
        std::unique_ptr<TqnvComponent> root = loadTemplate(bytes, errors);
        EXPECT_EQ(errors, c.errors) << c.file;
        const QByteArray saved = savedBytes(*root);
        if (c.errors.isEmpty()) {
            EXPECT_EQ(saved, bytes) << c.file;
        }
        const QString out = dir.filePath(QLatin1String(c.file));
        QFile o(out);
        ASSERT_TRUE(o.open(QIODevice::WriteOnly));
        o.write(saved);
        o.close();
        EXPECT_EQ(runProcess(QStringLiteral("xmllint"), {QStringLiteral("--noout"), out}).code, 0) << c.file;
    }

    QStringList errors;
    QFile f(dataPath(QStringLiteral("report/templates/fixups.qv3")));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    std::unique_ptr<TqnvComponent> root = loadTemplate(f.readAll(), errors);
    auto *first = dynamic_cast<TTestKinds *>(root->FindObject(QStringLiteral("First")));
    auto *last = dynamic_cast<TTestKinds *>(root->FindObject(QStringLiteral("Last")));
    ASSERT_TRUE(first && last);
    EXPECT_EQ(first->Link(), last);
    EXPECT_EQ(last->Link(), first);
    // The referenced object goes: the reference reads null and is not written any more.
    delete last;
    EXPECT_EQ(first->Link(), nullptr);
    EXPECT_FALSE(savedBytes(*root).contains("Link="));
}

TEST_F(Serializer, ElementRules)
{
    TTestReport report;
    report.Variables.SetVariables(QStringLiteral("a"), QStringLiteral("1"));
    auto *band = new TTestBand;
    band->create(&report);
    band->SetName(QStringLiteral("Band1"));
    auto *memo = new TqnvTestMemoView;
    memo->create(band);
    memo->SetName(QStringLiteral("Memo1"));
    QByteArray custom;
    TqnvXMLSerializer s;
    TqnvXMLItem item;
    s.OnSaveCustomDataEvent = [](TqnvXMLItem *i) { i->SetProp(QStringLiteral("k"), QStringLiteral("v")); };
    s.HandleNestedProperties = true;
    s.WriteRootComponent(&report, true, &item);
    // The object's own elements follow its children, whose names they may hold.
    ASSERT_EQ(item.Count(), 3);
    EXPECT_EQ(item.Items(0)->Name(), QStringLiteral("TTestBand"));
    EXPECT_TRUE(item.Items(0)->Text().startsWith(QStringLiteral("Name=\"Band1\"")));
    EXPECT_EQ(item.Items(1)->Name(), QStringLiteral("Variables"));
    EXPECT_EQ(item.Items(2)->Name(), QStringLiteral("QnvCustomData"));

    // Reading: custom data goes to the event, nested elements to the object, the rest builds.
    TTestReport back;
    TqnvXMLSerializer r;
    r.HandleNestedProperties = true;
    QString seen;
    r.OnGetCustomDataEvent = [&seen](TqnvXMLItem *i) { seen = i->GetProp(QStringLiteral("k")); };
    r.ReadRootComponent(&back, &item);
    EXPECT_EQ(seen, QStringLiteral("v"));
    EXPECT_EQ(back.Variables.Variables(QStringLiteral("A")), QVariant(QStringLiteral("1")));
    ASSERT_NE(back.FindObject(QStringLiteral("memo1")), nullptr);
    EXPECT_EQ(back.FindObject(QStringLiteral("memo1"))->Parent(), back.FindObject(QStringLiteral("Band1")));

    // A name that finds an object of another kind ends the read.
    Component stranger(&back);
    stranger.setName(QStringLiteral("Stranger"));
    TqnvXMLItem bad;
    bad.SetName(QStringLiteral("TTestReport"));
    bad.Add(QStringLiteral("TTestBand"))->SetText(QStringLiteral("Name=\"Stranger\""));
    TqnvXMLSerializer r2;
    EXPECT_THROW(r2.ReadRootComponent(&back, &bad), Exception);
}

// A save to a stream is written as it goes, with no tree in between: it must give the bytes the
// tree gives, childless elements closed at once, nested elements and custom data after children.
TEST_F(Serializer, StreamedSaveWritesWhatTheTreeWrites)
{
    struct Case {
        const char *what;
        bool children, variables, custom, texts, lists = false;
    };
    const Case cases[] = {
        {"empty report", false, false, false, false},
        {"objects", true, false, false, false},
        {"objects, nested elements and custom data", true, true, true, false},
        {"only nested elements", false, true, false, false},
        {"only custom data", false, false, true, false},
        {"texts to escape and beyond ASCII", true, false, false, true},
        {"memos with and without nested lists, beside and under the report's", true, true, true, false, true},
    };
    // Each text goes into a memo's text and a string property, the two ways a text is written.
    const QString texts[] = {
        QStringLiteral("<a href=\"x\">&amp; &quot;</a>"),
        QStringLiteral("line\r\nnext\ttab"),
        QString(QChar(0)) + QStringLiteral("x") + QString(40, QLatin1Char('y')) + QChar(0),
        QStringLiteral("Жж € ü"),
        QString::fromUcs4(U"\U0001F600<\U0001F601>"),
        QStringLiteral("a") + QChar(char16_t(0xD83D)) + QStringLiteral("\"b"),
        QString(QChar(char16_t(0xDE00))),
    };
    for (const Case &c : cases) {
        TTestReport report;
        if (c.variables)
            report.Variables.SetVariables(QStringLiteral("a"), QStringLiteral("1 & \"2\""));
        if (c.children) {
            auto *band = new TTestBand;
            band->create(&report);
            band->SetName(QStringLiteral("Band1"));
            for (const char *name : {"Memo1", "Memo2"}) {
                auto *memo = new TqnvTestMemoView;
                memo->create(band);
                memo->SetName(QString::fromLatin1(name));
            }
            if (c.texts) {
                int n = 0;
                for (const QString &text : texts) {
                    auto *memo = new TqnvTestMemoView;
                    memo->create(band);
                    memo->SetName(QStringLiteral("Text%1").arg(++n));
                    memo->SetMemoText(text);
                    memo->SetStyle(text);
                }
            }
            // Memos with two formats or two highlights, each followed by one with neither: what a
            // memo trails is its own, not also the one's before it at its level.
            if (c.lists) {
                for (const char *name : {"Formats", "Plain1", "Highlights", "Plain2", "Both"}) {
                    auto *memo = new TqnvMemoView;
                    memo->create(band);
                    memo->SetName(QString::fromLatin1(name));
                    const QByteArrayView kind(name);
                    for (int i = 0; i < 2; ++i) {
                        if (kind == "Formats" || kind == "Both")
                            memo->Formats()->Add()->SetFormatStr(QStringLiteral("#,##%1").arg(i));
                        if (kind == "Highlights" || kind == "Both")
                            memo->Highlights()->Add()->SetCondition(QStringLiteral("Value > %1").arg(i));
                    }
                }
            }
            (new TTestBand)->create(&report);
        }
        const auto prepared = [&](TqnvXMLSerializer &s) {
            s.HandleNestedProperties = true;
            if (c.custom)
                s.OnSaveCustomDataEvent = [](TqnvXMLItem *i) { i->Add(QStringLiteral("Connection"))->SetProp(QStringLiteral("Host"), QStringLiteral("Ж")); };
        };
        TqnvXMLItem tree;
        TqnvXMLSerializer toTree;
        prepared(toTree);
        toTree.WriteRootComponent(&report, true, &tree);
        QBuffer fromTree;
        fromTree.open(QIODevice::WriteOnly);
        TqnvXMLWriter writer(fromTree);
        writer.SetAutoIndent(true);
        writer.WriteHeader();
        writer.WriteRootItem(&tree);

        QBuffer streamed;
        streamed.open(QIODevice::WriteOnly);
        TqnvXMLSerializer toStream(&streamed);
        prepared(toStream);
        toStream.WriteRootComponent(&report);
        EXPECT_EQ(streamed.data(), fromTree.data()) << c.what;
        if (c.lists) {
            EXPECT_EQ(streamed.data().count("<Formats>"), 2) << c.what;
            EXPECT_EQ(streamed.data().count("<Highlights>"), 2) << c.what;
        }
    }
}

namespace {

// A template with every kind of element a read meets: objects under objects, a nested element
// its object takes whole, memos with nested lists, custom data, an unknown class with a child,
// a duplicate name and a value refused.
QByteArray elementKindsTemplate()
{
    RegisterClass(TqnvMemoView::staticClassInfo());
    TTestReport report;
    report.Variables.SetVariables(QStringLiteral("a"), QStringLiteral("1"));
    auto *band = new TTestBand;
    band->create(&report);
    band->SetName(QStringLiteral("Band1"));
    for (int i = 0; i < 3; ++i) {
        auto *memo = new TqnvMemoView;
        memo->create(band);
        memo->SetName(QStringLiteral("Memo%1").arg(i + 1));
        memo->SetMemoText(QStringLiteral("Text %1").arg(i + 1));
        for (int k = 0; k < i; ++k) {
            memo->Formats()->Add()->SetFormatStr(QStringLiteral("#,##%1").arg(k));
            memo->Highlights()->Add()->SetCondition(QStringLiteral("Value > %1").arg(k));
        }
    }
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    TqnvXMLSerializer writer(&buffer);
    writer.HandleNestedProperties = true;
    writer.OnSaveCustomDataEvent = [](TqnvXMLItem *i) { i->Add(QStringLiteral("Connection"))->SetProp(QStringLiteral("Host"), QStringLiteral("h")); };
    writer.WriteRootComponent(&report);
    QByteArray bytes = buffer.data();
    const qsizetype end = bytes.lastIndexOf("</TTestReport>");
    bytes.insert(end, "  <TqnvNoSuchView Name=\"Lost\">\r\n    <TTestBand Name=\"LostChild\"/>\r\n  </TqnvNoSuchView>\r\n"
                      "  <TTestBand Name=\"BAND1\" Left=\"x\">\r\n    <TqnvTestMemoView Name=\"Under\" Lfet=\"3\"/>\r\n    loose\r\n  </TTestBand>\r\n");
    return bytes;
}

struct ReadResult {
    QByteArray saved;
    QStringList errors, warnings;
    QString custom;
};

ReadResult treeRead(const QByteArray &Bytes)
{
    QByteArray copy = Bytes;
    QBuffer buffer(&copy);
    buffer.open(QIODevice::ReadOnly);
    TqnvXMLDocument doc;
    doc.LoadFromStream(buffer);
    TTestReport root;
    ReadResult result;
    TqnvXMLSerializer reader;
    reader.SetSource(&buffer);
    reader.HandleNestedProperties = true;
    reader.ConsumeTree = true;
    reader.NoteTruncation(doc);
    reader.NoteReader(doc.Notes());
    reader.OnGetCustomDataEvent = [&result](TqnvXMLItem *i) { result.custom = i->Items(0)->GetProp(QStringLiteral("Host")); };
    reader.ReadRootComponent(&root, doc.Root());
    result.saved = savedBytes(root);
    result.errors = reader.Errors();
    result.warnings = reader.Warnings();
    return result;
}

// Read element by element from a buffer, or from a file with the text scanned on a thread of
// its own; Position is where the read left the stream.
template <class Report>
ReadResult streamedRead(const QByteArray &Bytes, Report &Root, bool Threaded, qint64 *Position = nullptr)
{
    QByteArray copy = Bytes;
    QBuffer buffer(&copy);
    QTemporaryDir dir;
    QFile file(dir.filePath(QStringLiteral("t.qv3")));
    QIODevice &stream = Threaded ? static_cast<QIODevice &>(file) : buffer;
    if (Threaded) {
        file.open(QIODevice::WriteOnly);
        file.write(Bytes);
        file.close();
    }
    stream.open(QIODevice::ReadOnly);
    ReadResult result;
    TqnvXMLSerializer reader(&stream);
    reader.HandleNestedProperties = true;
    reader.ReadClearedRoot = true;
    reader.ThreadedReadFrom = Threaded ? 0 : std::numeric_limits<qint64>::max();
    reader.OnGetCustomDataEvent = [&result](TqnvXMLItem *i) { result.custom = i->Items(0)->GetProp(QStringLiteral("Host")); };
    struct Keep {
        TqnvXMLSerializer &reader;
        ReadResult &result;
        ~Keep()
        {
            result.errors = reader.Errors();
            result.warnings = reader.Warnings();
        }
    } keep{reader, result};
    reader.ReadRootComponent(&Root);
    result.saved = savedBytes(Root);
    if (Position)
        *Position = stream.pos();
    return result;
}

} // namespace

// A template read element by element, as its elements come, makes what the read of its whole
// tree makes: the same objects in the same places, the same messages with the same lines, the
// same custom data; a file cut short closes what is open in both.
TEST_F(Serializer, ElementByElementReadMakesWhatTheTreeReadMakes)
{
    const QByteArray whole = elementKindsTemplate();
    const qsizetype cut = whole.indexOf("<TqnvMemoView Name=\"Memo3\"");
    ASSERT_GT(cut, 0);
    const QByteArray documents[] = {whole, whole.left(cut)};
    for (const QByteArray &bytes : documents) {
        const ReadResult tree = treeRead(bytes);
        qint64 left[2] = {};
        for (const bool threaded : {false, true}) {
            TTestReport root;
            const ReadResult streamed = streamedRead(bytes, root, threaded, &left[threaded]);
            EXPECT_EQ(streamed.saved, tree.saved) << bytes.size() << threaded;
            EXPECT_EQ(streamed.errors, tree.errors) << bytes.size() << threaded;
            EXPECT_EQ(streamed.warnings, tree.warnings) << bytes.size() << threaded;
            EXPECT_EQ(streamed.custom, tree.custom) << bytes.size() << threaded;
        }
        EXPECT_EQ(left[1], left[0]) << bytes.size();
    }
    const ReadResult full = treeRead(whole);
    EXPECT_EQ(full.custom, QStringLiteral("h"));
    EXPECT_TRUE(full.saved.contains("<Formats>"));
    EXPECT_TRUE(full.saved.contains("Name=\"Under\""));
    EXPECT_FALSE(full.saved.contains("LostChild"));
    ASSERT_EQ(full.errors.size(), 3) << full.errors.join(QLatin1Char('\n')).toStdString();
    // The attribute no object has and the text no element holds, each with its line.
    ASSERT_EQ(full.warnings.size(), 2) << full.warnings.join(QLatin1Char('\n')).toStdString();
    EXPECT_TRUE(full.warnings[0].contains(QStringLiteral("Under (TqnvTestMemoView) Lfet=\"3\": TqnvTestMemoView has no attribute Lfet; "
                                                         "did you mean Left?")))
        << full.warnings[0].toStdString();
    EXPECT_TRUE(full.warnings[1].contains(QStringLiteral("the text \"loose\" between tags is not read"))) << full.warnings[1].toStdString();
    EXPECT_EQ(full.warnings[0].section(u':', 0, 0).section(u' ', 1).toInt() + 1, full.warnings[1].section(u':', 0, 0).section(u' ', 1).toInt());
    EXPECT_TRUE(treeRead(whole.left(cut)).errors.join(QLatin1Char('\n')).contains(QStringLiteral("cut short")));
}

// A reference that names nothing in the template is an error at the first line that names it,
// with the others; "nil" names nothing on purpose. The objects keep the names for a save, and a
// property set since is written as it stands.
TEST_F(Serializer, ReferencesThatNameNothingAreListedAndKept)
{
    const QByteArray bytes = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<TTestReport>\n"
                             "  <TTestKinds Name=\"A\" Link=\"Nowhere\"/>\n"
                             "  <TTestKinds Name=\"B\" Link=\"nil\"/>\n"
                             "  <TTestKinds Name=\"C\" Link=\"NOWHERE\"/>\n"
                             "  <TTestKinds Name=\"D\" Link=\"A\"/>\n"
                             "</TTestReport>\n";
    TTestReport root;
    const ReadResult read = streamedRead(bytes, root, false);
    EXPECT_EQ(read.errors, QStringList{QStringLiteral("line 3: A (TTestKinds) Link=\"Nowhere\": the template holds no object named Nowhere (the "
                                                      "name is kept as written) (named on line 5 too)")});
    const auto linkOf = [](const QByteArray &saved, const char *name) {
        const QByteArray line = saved.mid(saved.indexOf(QByteArray("Name=\"") + name + '"')).split('\n').value(0);
        return line.contains("Link=\"") ? line.mid(line.indexOf("Link=\"") + 6).split('"').value(0) : QByteArray();
    };
    EXPECT_EQ(linkOf(read.saved, "A"), "Nowhere");
    EXPECT_EQ(linkOf(read.saved, "B"), "");
    EXPECT_EQ(linkOf(read.saved, "C"), "NOWHERE");
    EXPECT_EQ(linkOf(read.saved, "D"), "A");
    auto *c = dynamic_cast<TTestKinds *>(root.FindObject(QStringLiteral("C")));
    ASSERT_NE(c, nullptr);
    c->SetLink(root.FindObject(QStringLiteral("B")));
    EXPECT_EQ(linkOf(savedBytes(root), "C"), "B");
}

// A document found damaged after some of its objects were made leaves the root as a damaged
// document always did: no object made, and no message but the one thrown.
TEST_F(Serializer, ElementByElementReadOfADamagedDocumentMakesNothing)
{
    QByteArray bytes = elementKindsTemplate();
    bytes.replace("<TqnvMemoView Name=\"Memo2\"", "<TqnvMemoView <Name=\"Memo2\"");
    for (const bool threaded : {false, true}) {
        TTestReport root;
        try {
            streamedRead(bytes, root, threaded);
            ADD_FAILURE() << "a damaged document was read";
        } catch (const Exception &e) {
            EXPECT_EQ(e.message(), QStringLiteral("line 5: Invalid file format: the tag <TqnvMemoView> that begins here has no '>': a '<' "
                                                  "comes before it"));
        }
        EXPECT_EQ(root.ObjectCount(), 0) << threaded;
        EXPECT_EQ(root.componentCount(), 0) << threaded;
    }
    EXPECT_THROW(treeRead(bytes), Exception);
}

// Leaves in a row are each read into the element, and the text's buffer, of one read before
// them: each keeps its own text alone, whether longer, shorter, escaped or absent. The long
// text's tail, past the next ones' length, would read as attributes of its own.
TEST_F(Serializer, ElementByElementReadOfLeavesInARow)
{
    RegisterClass(TqnvReport::staticClassInfo());
    RegisterClass(TqnvReportPage::staticClassInfo());
    RegisterClass(TqnvMasterData::staticClassInfo());
    RegisterClass(TqnvMemoView::staticClassInfo());
    const QByteArray leaves[] = {"Name=\"Long\" Text=\"wwwwwwww\" Top=\"8\" Left=\"" + QByteArray(300, '0') + "9\"",
                                 "Name=\"Short\" Text=\"s\"", "Name=\"Esc\" Text=\"&#38;&#60;\"", "", "Left=\"3\"", "Name=\"Last\""};
    QByteArray bytes = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\r\n<TqnvReport ReportOptions.CreateDate=\"1\" ReportOptions.LastChange=\"1\">\r\n"
                       "<TqnvReportPage Name=\"Page1\">\r\n<TqnvMasterData Name=\"Band1\">\r\n";
    for (const QByteArray &attributes : leaves)
        bytes += "<TqnvMemoView" + (attributes.isEmpty() ? QByteArray() : " " + attributes) + "/>\r\n";
    bytes += "</TqnvMasterData>\r\n</TqnvReportPage>\r\n</TqnvReport>\r\n";
    ReadResult read[2];
    for (const bool threaded : {false, true}) {
        TqnvReport root;
        read[threaded] = streamedRead(bytes, root, threaded);
        const auto *shortOne = dynamic_cast<TqnvMemoView *>(root.FindObject(QStringLiteral("Short")));
        ASSERT_TRUE(shortOne) << threaded;
        EXPECT_EQ(shortOne->GetMemoText(), QStringLiteral("s")) << threaded;
        EXPECT_EQ(shortOne->Top(), 0) << threaded;
    }
    EXPECT_EQ(read[1].saved, read[0].saved);
    EXPECT_EQ(read[1].errors, read[0].errors);
    EXPECT_EQ(read[0].saved.count("Top=\"8\""), 1) << read[0].saved.toStdString();
    EXPECT_TRUE(read[0].saved.contains("Text=\"&#38;&#60;\"")) << read[0].saved.toStdString();
}

TEST_F(Serializer, SingleObjectsAndCollections)
{
    TTestReport report;
    TqnvXMLSerializer s;
    TqnvComponent *c = s.ReadComponentStr(&report, QStringLiteral("ttestkinds Name=\"One\" Int=\"3\" l=\"4\""));
    ASSERT_TRUE(c);
    EXPECT_EQ(c->Parent(), &report);
    EXPECT_EQ(static_cast<TTestKinds *>(c)->Int(), 3);
    EXPECT_EQ(s.ReadComponentStr(&report, QStringLiteral("   ")), nullptr);
    EXPECT_THROW(s.ReadComponentStr(&report, QStringLiteral("TNoSuch a=\"1\"")), Exception);
    EXPECT_EQ(s.WriteComponentStr(c), QStringLiteral("TTestKinds Left=\"4\" Top=\"0\" Width=\"0\" Height=\"0\" Int=\"3\" NoDefault=\"0\" Num=\"0\" Lines.Text=\"\""));

    // Unique indexes: {1, 2, 5} gives 6, {3, 4} gives 1, none gives 1.
    TqnvVariables items;
    const auto withIndexes = [&items](std::initializer_list<int> indexes) {
        items.clear();
        for (int i : indexes)
            items.Add()->SetUniqueIndex(i);
        return TqnvCollectionItem::CreateUniqueIName(&items);
    };
    EXPECT_EQ(withIndexes({1, 2, 5}), 6);
    EXPECT_EQ(withIndexes({3, 4}), 1);
    EXPECT_EQ(withIndexes({}), 1);

    // Collections as elements: inherited items found by name, the rest appended.
    TqnvVariables ancestor, mine;
    ancestor.SetVariables(QStringLiteral("x"), QStringLiteral("1"));
    mine.SetVariables(QStringLiteral("x"), QStringLiteral("2"));
    mine.SetVariables(QStringLiteral("y"), QStringLiteral("3"));
    TqnvXMLItem parent;
    WriteCollectionXML(s, &mine, QStringLiteral("Variables"), &parent, &ancestor);
    ASSERT_EQ(parent.Items(0)->Count(), 2);
    EXPECT_EQ(parent.Items(0)->Items(0)->Text(), QStringLiteral("InheritedName=\"x\" Value=\"2\""));
    EXPECT_EQ(parent.Items(0)->Items(1)->Text(), QStringLiteral("Name=\"y\" Value=\"3\""));
    ReadCollectionXML(s, &ancestor, parent.Items(0), true);
    EXPECT_EQ(ancestor.count(), 2);
    EXPECT_EQ(ancestor.Variables(QStringLiteral("x")), QVariant(QStringLiteral("2")));
    EXPECT_TRUE(ancestor.Items(0)->IsInherited());
}

TEST_F(Serializer, PropDataLayout)
{
    TqnvPropDataWriter w;
    w.WriteInteger(QStringLiteral("pLeft"), -2);
    w.BeginList(QStringLiteral("L"));
    w.WriteText(QStringLiteral("t"), QStringLiteral("Ж"));
    w.EndList();
    const QByteArray bytes = w.Bytes();
    EXPECT_EQ(bytes.toHex(), QByteArray("05704c65667401feffffff014c0401740202000000d09600" "00"));
    const std::vector<TqnvPropRecord> r = ReadPropData(bytes);
    ASSERT_EQ(r.size(), 2u);
    EXPECT_EQ(r[0].IntValue, -2);
    EXPECT_EQ(r[1].Items[0].TextValue, QStringLiteral("Ж"));
    for (const char *bad : {"05704c656674", "01610209000000", "0161", "016105"})
        EXPECT_THROW(ReadPropData(QByteArray::fromHex(bad)), Exception) << bad;
}

// A template whose root class the program does not register says so, not just "not found".
TEST_F(Serializer, UnknownRootClassSaysWhatATemplateStartsWith)
{
    QStringList errors;
    try {
        loadTemplate(QByteArrayLiteral("<?xml version=\"1.0\"?><TOnlyInTests Name=\"R\"/>"), errors);
        FAIL() << "an unknown root class loaded";
    } catch (const Exception &e) {
        EXPECT_EQ(e.className(), QStringLiteral("EClassNotFound"));
        EXPECT_TRUE(e.message().startsWith(QStringLiteral("Class TOnlyInTests not found: "))) << e.what();
        EXPECT_TRUE(e.message().contains(QStringLiteral("<TqnvReport>"))) << e.what();
    }
}

// The end of a load hears of every object it made, once, in order, and of none that a handler
// freed meanwhile, even one that a nested load read again in between.
TEST_F(Serializer, LoadedHandlersMayFreeAndReloadObjects)
{
    RegisterClass(TLoadedHook::staticClassInfo());
    QStringList heard;
    bool reloading = false;
    TLoadedHook::onLoaded = [&](TLoadedHook *hook) {
        if (reloading)
            return;
        heard << hook->name();
        TqnvComponent *report = hook->TopParent();
        if (hook->name() == QLatin1String("A")) {
            delete report->FindObject(QStringLiteral("B"));
            QByteArray again = "<?xml version=\"1.0\"?><TLoadedHook Name=\"A\"/>";
            QBuffer in(&again);
            in.open(QIODevice::ReadOnly);
            reloading = true;
            hook->LoadFromStream(in);
            reloading = false;
        } else if (hook->name() == QLatin1String("C")) {
            delete report->FindObject(QStringLiteral("A"));
        }
    };
    QStringList errors;
    const std::unique_ptr<TqnvComponent> report = loadTemplate(
        "<?xml version=\"1.0\"?><TTestReport><TTestBand Name=\"Band1\"><TLoadedHook Name=\"A\"/><TLoadedHook Name=\"B\"/>"
        "<TLoadedHook Name=\"C\"/><TLoadedHook Name=\"D\"/></TTestBand></TTestReport>",
        errors);
    TLoadedHook::onLoaded = nullptr;
    EXPECT_TRUE(errors.isEmpty()) << errors.join(u'\n').toStdString();
    EXPECT_EQ(heard.join(u' '), QStringLiteral("A C D"));
    const TqnvComponent *band = report->FindObject(QStringLiteral("Band1"));
    ASSERT_EQ(band->ObjectCount(), 2);
    EXPECT_EQ(band->Objects()[0]->name(), QStringLiteral("C"));
    EXPECT_FALSE(band->Objects()[0]->IsLoading());
}

// An element planned once and read onto many objects ends each of them as reading its whole
// text would: same stored values, same messages, same resolved references; an owned object that
// an earlier attribute replaces (a band's fill) is walked as it is at that point.
TEST_F(Serializer, PlannedReadsEqualTextReads)
{
    RegisterClass(TqnvMasterData::staticClassInfo());
    TTestReport source;
    auto *sample = new TTestKinds;
    sample->create(&source);
    sample->SetName(QStringLiteral("One"));
    sample->SetInt(3);
    sample->SetKind(2);
    sample->SetFlag(true);
    sample->SetBits(5);
    sample->SetBig(1LL << 40);
    sample->SetNum(2.5);
    sample->SetStr(QStringLiteral("a<&>\"b"));
    sample->SetVar(QStringLiteral("v"));
    sample->Lines()->setText(QStringLiteral("x\r\ny"));
    sample->Sub()->SetTyp(15);
    sample->Blob = "ab";
    TqnvXMLSerializer writer;
    const QString written = writer.WriteComponentStr(sample);
    const struct {
        QString head, attributes;
    } cases[] = {
        {written, QStringLiteral("l=\"4\" Int=\"5\" Sub.Caption=\"c\"")},
        {QStringLiteral("TTestKinds Link=\"Other\" Ch=\"66\" Lines.Text=\"p\""), QString()},
        {QStringLiteral("TTestKinds Width=\"abc\" Big=\"x\" Kind=\"tkFour\" Ch=\"70000\" Sub..Typ=\"9\" Sub.Typ.=\"8\" Nothing.Typ=\"3\" Unknown=\"1\" PropData=\"FF\""),
         QStringLiteral("Height=\"1\"")},
        {QStringLiteral("TqnvTestMemoView Text=\"a&#13;&#10;b\" Align=\"baLeft\""), QStringLiteral("u=\"c&amp;d\"")},
        {QStringLiteral("TqnvTestMemoView x=\"e\" w=\"5\" h=\"6\" t=\"7\""), QString()},
        {QStringLiteral("TqnvMasterData FillType=\"ftGradient\" Fill.StartColor=\"255\" Fill.EndColor=\"65280\" Height=\"20\""), QStringLiteral("t=\"40\"")},
        {QStringLiteral("TqnvMasterData FillType=\"ftGradient\" Fill.StartColor=\"255\""), QStringLiteral("FillType=\"ftBrush\" Fill.BackColor=\"255\"")},
        {QStringLiteral("TqnvMasterData"), QStringLiteral("t=\"1\"")},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.head.toStdString());
        TTestReport plain, planned;
        for (TTestReport *report : {&plain, &planned}) {
            auto *other = new TTestKinds;
            other->create(report);
            other->SetName(QStringLiteral("Other"));
        }
        TqnvXMLSerializer byText, byPlan;
        TqnvComponent *a = byText.ReadComponentStr(&plain, c.head + QLatin1Char(' ') + c.attributes);
        const std::unique_ptr<const TqnvElementPlan> plan = TqnvXMLSerializer().PlanComponentStr(c.head);
        ASSERT_TRUE(plan);
        for (int round = 0; round < 2; ++round) {
            TqnvComponent *b = byPlan.ReadPlannedComponent(&planned, *plan, c.attributes);
            ASSERT_TRUE(a && b);
            TqnvXMLSerializer out;
            out.SerializeDefaultValues = true;
            EXPECT_EQ(out.WriteComponentStr(b), out.WriteComponentStr(a));
            EXPECT_EQ(byPlan.Errors(), byText.Errors());
            if (auto *k = dynamic_cast<TTestKinds *>(b)) {
                EXPECT_EQ(k->Blob, static_cast<TTestKinds *>(a)->Blob);
                EXPECT_EQ(k->Link() ? k->Link()->name() : QString(), static_cast<TTestKinds *>(a)->Link() ? QStringLiteral("Other") : QString());
            }
            delete b;
        }
    }
    EXPECT_FALSE(TqnvXMLSerializer().PlanComponentStr(QStringLiteral("  ")));
    EXPECT_FALSE(TqnvXMLSerializer().PlanComponentStr(QStringLiteral("TNoSuch a=\"1\"")));
}

namespace {

// Takes Room bytes, then refuses every write.
class FillingDevice : public QIODevice {
public:
    explicit FillingDevice(qint64 Room) : room_(Room) { open(QIODevice::WriteOnly); }

protected:
    qint64 readData(char *, qint64) override { return -1; }
    qint64 writeData(const char *, qint64 Size) override
    {
        if (Size > room_)
            return -1;
        room_ -= Size;
        return Size;
    }

private:
    qint64 room_;
};

} // namespace

// A long list of a large tree is written in runs, every other one made on a second thread: the
// bytes are those of the write on one thread however long the runs, nested lists that trail a
// memo included, and a stream that fails midway fails the write instead of leaving it waiting.
TEST_F(Serializer, ListsWrittenInRunsWriteWhatOneThreadWrites)
{
    RegisterClass(TqnvMemoView::staticClassInfo());
    TTestReport report;
    for (int b = 0; b < 48; ++b) {
        auto *band = new TTestBand;
        band->create(&report);
        band->SetName(QStringLiteral("Band%1").arg(b + 1));
        for (int m = 0; m < b % 25; ++m) {
            auto *memo = new TqnvMemoView;
            memo->create(band);
            memo->SetName(QStringLiteral("Memo%1_%2").arg(b + 1).arg(m + 1));
            memo->SetMemoText(QStringLiteral("Text %1 & <%2>").arg(b).arg(m));
            memo->SetLeft(m * 7.5);
            if (m == 1)
                for (int k = 0; k < 2; ++k)
                    memo->Highlights()->Add()->SetCondition(QStringLiteral("Value > %1").arg(b + k));
        }
    }
    const auto prepared = [](TqnvXMLSerializer &writer, int from, int runElements) {
        writer.HandleNestedProperties = true;
        writer.WriteInRunsFrom = from;
        writer.RunElements = runElements;
    };
    const auto written = [&](int from, int runElements) {
        QBuffer out;
        out.open(QIODevice::WriteOnly);
        TqnvXMLSerializer writer(&out);
        prepared(writer, from, runElements);
        writer.WriteRootComponent(&report);
        return out.data();
    };
    const QByteArray oneThread = written(std::numeric_limits<int>::max(), 1);
    ASSERT_EQ(oneThread.count("<Highlights>"), 44);
    for (const int runElements : {1, 2, 3, 7, 100, 100000})
        EXPECT_EQ(written(0, runElements), oneThread) << runElements;
    for (const qint64 room : {qint64(0), oneThread.size() / 2, oneThread.size() - 1}) {
        FillingDevice out(room);
        TqnvXMLSerializer writer(&out);
        prepared(writer, 0, 1);
        EXPECT_THROW(writer.WriteRootComponent(&report), Exception) << room;
    }
}
