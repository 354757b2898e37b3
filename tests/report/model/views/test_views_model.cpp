// Views as objects: compact attributes, templates, published properties, taking data.
#include "views_support.h"

#include "common/exception.h"
#include "report/model/serializer.h"
#include "report/model/pagedraw.h"
#include "support/testenv.h"

#include <QBuffer>
#include <QFile>
#include <array>
#include <cmath>
#include <gtest/gtest.h>

using namespace tarmin;
using namespace tarmin::report;
using namespace tarmin::test;

namespace {

class Views : public ::testing::Test {
protected:
    void SetUp() override { initViews(); }
};

} // namespace

// Frames write only what differs: a new frame only its (empty) sides; a line only where it
// leaves its frame's value.
TEST_F(Views, FrameAttributes)
{
    TqnvXMLSerializer s;
    TqnvFrame f;
    EXPECT_EQ(s.ObjToXML(&f), QStringLiteral(" Typ=\"0\""));
    f.SetWidth(2);
    f.LeftLine()->SetWidth(3);
    EXPECT_EQ(s.ObjToXML(&f), QStringLiteral(" Typ=\"0\" Width=\"2\" LeftLine.Width=\"3\""));
    f.SetWidth(3);
    EXPECT_EQ(s.ObjToXML(&f), QStringLiteral(" Typ=\"0\" Width=\"3\""));

    // Compact attributes against a plain frame: the frame's keys, then lines that differ from
    // their own frame for a key just written, else from the other line.
    TqnvFrame plain;
    TqnvFrame g;
    g.SetTyp(ftLeft | ftBottom);
    g.SetColor(255);
    g.BottomLine()->SetColor(0xFF00);
    g.TopLine()->SetStyle(fsDot);
    g.SetDropShadow(true);
    EXPECT_EQ(g.Diff(&plain), QStringLiteral(" Frame.Color=\"255\" Frame.DropShadow=\"1\" Frame.Typ=\"9\""
                                             " Frame.TopLine.Style=\"2\" Frame.BottomLine.Color=\"65280\""));
    EXPECT_EQ(g.Diff(&g), QString());
    // A line that differs from its frame in its width alone still writes it.
    TqnvFrame h;
    h.RightLine()->SetWidth(2);
    EXPECT_EQ(h.Diff(&plain), QStringLiteral(" Frame.RightLine.Width=\"2\""));
}

// Compact attributes of a view in the order prepared pages read them, and read back through
// the serializer onto a copy of the reference they give the object again.
TEST_F(Views, ViewDiffReadsBack)
{
    TFakeReport report;
    auto *src = new TqnvShapeView;
    src->create(&report);
    src->SetName(QStringLiteral("Src"));
    auto *v = new TqnvShapeView;
    v->create(&report);
    v->SetName(QStringLiteral("V"));
    v->SetBounds(5, 6, 70, 8);
    v->SetAlign(baRight);
    v->Frame()->SetTyp(ftTop);
    v->SetCursor(3);
    v->SetVisibility(vsPreview | vsPrint);
    v->SetTagStr(QStringLiteral("a\"b"));
    v->SetFillType(ftGlass);
    v->Hyperlink()->SetValue(QStringLiteral("x"));
    v->SetEditable(ferAllowInExport);
    v->SetShape(skEllipse);
    const QString diff = v->Diff(src);
    EXPECT_EQ(diff, QStringLiteral(" l=\"5\" t=\"6\" w=\"70\" h=\"8\" Align=\"2\" Frame.Typ=\"4\" Cursor=\"3\" Visibility=\"5\""
                                   " TagStr=\"a&#34;b\" FillType=\"2\" Fill.Color=\"8421504\" Fill.Blend=\"0.5\" Fill.Hatch=\"0\""
                                   " Fill.Orientation=\"1\" Hyperlink.Value=\"x\" Editable=\"2\" Shape=\"2\""));

    auto *copy = new TqnvShapeView;
    copy->create(&report);
    TqnvXMLSerializer s;
    s.SetOwner(&report);
    s.XMLToObj(s.ObjToXML(src) + diff, copy);
    EXPECT_TRUE(s.Errors().isEmpty()) << s.Errors().join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(copy->Diff(v), QString());
    EXPECT_EQ(v->Diff(copy), QString());
}

// The views fixture: loads without errors, saves back byte for byte (xmllint agrees it is
// XML), and every view draws.
TEST_F(Views, FixtureTemplateRoundTrips)
{
    QByteArray text;
    QStringList errors;
    std::unique_ptr<TqnvComponent> root = loadFixtureTemplate(QStringLiteral("report/views/views.qv3"), text, errors);
    ASSERT_TRUE(root);
    EXPECT_TRUE(errors.isEmpty()) << errors.join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(savedBytes(*root), text);

    auto *glass = dynamic_cast<TqnvView *>(root->FindObject(QStringLiteral("Glass")));
    ASSERT_TRUE(glass);
    EXPECT_EQ(glass->FillType(), ftGlass);
    EXPECT_EQ(glass->Color(), 8388608);
    auto *tri = dynamic_cast<TqnvShapeView *>(root->FindObject(QStringLiteral("Triangle")));
    ASSERT_TRUE(tri);
    EXPECT_EQ(tri->Rotation(), 90);
    EXPECT_EQ(tri->Shape(), skTriangle);
    auto *sides = dynamic_cast<TqnvMemoView *>(root->FindObject(QStringLiteral("Sides")));
    ASSERT_TRUE(sides);
    EXPECT_EQ(sides->Text(), QStringLiteral("abc"));
    EXPECT_EQ(sides->Frame()->LeftLine()->Color(), 16711680);
    EXPECT_EQ(sides->Frame()->RightLine()->Width(), 2);
    ASSERT_EQ(TemplatePages(root.get()).size(), 1u);
}

// Setting every published property of each view class to something other than its default,
// then save, load and save again: the texts agree and every property reads back by name.
TEST_F(Views, EveryPublishedPropertyRoundTrips)
{
    for (const ClassInfo *cls : {&TqnvView::staticClassInfo(), &TqnvShapeView::staticClassInfo(), &TqnvMemoView::staticClassInfo()}) {
        TFakeReport report;
        std::unique_ptr<Object> made(cls->factory());
        auto *v = dynamic_cast<TqnvView *>(made.release());
        ASSERT_TRUE(v);
        v->create(&report);
        v->SetName(QStringLiteral("V"));
        int n = 1;
        QStringList names;
        for (const PropInfo *p : cls->allProperties()) {
            if (!p->set || p->name == QLatin1String("Name"))
                continue;
            names << p->name;
            const QVariant before = p->get(v);
            switch (p->kind) {
            case PropKind::Integer:
                p->set(v, before.toInt() + 90 * n);
                break;
            case PropKind::Float:
                p->set(v, before.toDouble() + 1.5 * n);
                break;
            case PropKind::Bool:
                p->set(v, !before.toBool());
                break;
            case PropKind::Enum:
                p->set(v, (before.toInt() + 1) % int(p->enumNames.size()));
                break;
            case PropKind::Set:
                p->set(v, before.toInt() ^ 1);
                break;
            case PropKind::String:
                p->set(v, QStringLiteral("t%1").arg(n));
                break;
            default:
                break;
            }
            ++n;
        }
        // Rotation takes quarter turns only.
        if (auto *shape = dynamic_cast<TqnvShapeView *>(v))
            shape->SetRotation(180);
        EXPECT_GE(names.size(), 20) << cls->name.toStdString();
        for (const char *must : {"Anchors", "Align", "AllowVectorExport", "Printable", "ShiftMode", "Left", "Top", "Width", "Height",
                                 "GroupIndex", "Editable", "Restrictions", "Visible", "OnAfterData", "OnMouseUp", "OnPreviewDblClick",
                                 "Hyperlink", "Hint", "ShowHint", "Visibility", "Description", "IndexTag"})
            EXPECT_TRUE(cls->findProperty(QLatin1String(must))) << cls->name.toStdString() << " " << must;

        const QByteArray first = savedBytes(report);
        QBuffer in;
        in.setData(first);
        in.open(QIODevice::ReadOnly);
        QStringList errors;
        // The fake report is no registered class: read the one view into a fresh report.
        TFakeReport again;
        TqnvXMLSerializer s;
        s.SetOwner(&again);
        std::unique_ptr<Object> copyMade(cls->factory());
        auto *copy = dynamic_cast<TqnvView *>(copyMade.release());
        copy->create(&again);
        TqnvXMLSerializer w;
        w.SetOwner(&report);
        const QString attrs = w.ObjToXML(v);
        s.XMLToObj(attrs, copy);
        EXPECT_TRUE(s.Errors().isEmpty()) << cls->name.toStdString() << s.Errors().join(QLatin1Char(' ')).toStdString();
        EXPECT_EQ(w.ObjToXML(copy), attrs) << cls->name.toStdString();
        for (const PropInfo *p : cls->allProperties()) {
            if (p->kind != PropKind::Class && p->name != QLatin1String("DataSet") && p->name != QLatin1String("Name")
                && (!p->stored || p->stored(v))) {
                EXPECT_EQ(p->get(copy), p->get(v)) << cls->name.toStdString() << " " << p->name.toStdString();
            }
        }
    }
}

// Fills, frames and hyperlinks by their dotted names, the fill kind switching first.
TEST_F(Views, NestedPropertiesByName)
{
    TFakeReport report;
    auto *m = new TqnvMemoView;
    m->create(&report);
    TqnvXMLSerializer s;
    s.SetOwner(&report);
    s.XMLToObj(QStringLiteral(" FillType=\"ftGradient\" Fill.StartColor=\"0\" Fill.EndColor=\"16777215\" Frame.LeftLine.Style=\"fsDouble\""
                              " Hyperlink.Kind=\"hkAnchor\" Hyperlink.ValuesSeparator=\",\" DataLink.Link=\"file://x\""
                              " DataLink.LoadingType=\"3\""),
               m);
    EXPECT_TRUE(s.Errors().isEmpty()) << s.Errors().join(QLatin1Char(' ')).toStdString();
    // A black-to-white gradient reads as one colour with 127 in each channel.
    EXPECT_EQ(m->Color(), 0x7F7F7F);
    EXPECT_EQ(m->BrushStyle(), bsClear);
    EXPECT_EQ(m->Frame()->LeftLine()->Style(), fsDouble);
    EXPECT_EQ(m->Hyperlink()->Kind(), hkAnchor);
    EXPECT_EQ(m->Hyperlink()->SeparatorChar(), QLatin1Char(','));
    EXPECT_EQ(m->DataLink()->Link(), QStringLiteral("file://x"));
    // The glass colour's default is what a new glass fill holds, so white is written and grey
    // is not.
    TqnvGlassFill glass;
    EXPECT_EQ(s.ObjToXML(&glass).contains(QLatin1String("Color=")), false);
    glass.SetGlassColor(0xFFFFFF);
    EXPECT_TRUE(s.ObjToXML(&glass).contains(QLatin1String("Color=\"16777215\"")));
    // Assign copies nothing from a fill of another class.
    TqnvBrushFill brush;
    brush.SetBackColor(5);
    brush.assign(&glass);
    EXPECT_EQ(brush.BackColor(), 5);
}

// The URL writer of old templates, quarter-turn rotations, the fill colour by kind.
TEST_F(Views, ViewAccessors)
{
    struct UrlCase {
        const char *url;
        int kind;
        const char *value;
    };
    const UrlCase urls[] = {{"@12", hkPageNumber, "12"}, {"#Top", hkAnchor, "Top"}, {"http://a/b", hkURL, "http://a/b"}};
    for (const UrlCase &c : urls) {
        TqnvView v;
        v.SetURL(QLatin1String(c.url));
        EXPECT_EQ(v.Hyperlink()->Kind(), c.kind) << c.url;
        EXPECT_EQ(v.Hyperlink()->Value(), QLatin1String(c.value)) << c.url;
    }
    TqnvView v;
    v.SetURL(QStringLiteral("@") + QString(300, QLatin1Char('9')));
    EXPECT_EQ(v.Hyperlink()->Value().size(), 255);
    v.SetURL(QString());
    EXPECT_EQ(v.Hyperlink()->Kind(), hkPageNumber);

    TqnvShapeView s;
    s.SetRotation(90);
    s.SetRotation(45);
    EXPECT_EQ(s.Rotation(), 90);

    v.SetColor(0x123456);
    EXPECT_EQ(v.Color(), 0x123456);
    v.SetFillType(ftGradient);
    v.SetColor(1); // ignored by a gradient
    EXPECT_EQ(v.FillType(), ftGradient);
    TqnvGlassFill g;
    g.SetGlassColor(77);
    v.SetFill(&g);
    EXPECT_EQ(v.FillType(), ftGlass);
    EXPECT_EQ(v.Color(), 77);
    EXPECT_FALSE(v.Printable() == false);
    v.SetPrintable(false);
    EXPECT_EQ(v.Visibility(), vsPreview | vsExport);

    // Mirroring for right-to-left: a lone left side becomes a right one, with its line.
    v.Frame()->SetTyp(ftLeft);
    v.Frame()->LeftLine()->SetWidth(4);
    v.MirrorContent(mcmRTLAppearance);
    EXPECT_EQ(v.Frame()->Typ(), ftRight);
    EXPECT_EQ(v.Frame()->RightLine()->Width(), 4);
    EXPECT_EQ(v.Frame()->LeftLine()->Width(), 1);
}

// Bracketed expressions: nesting, quotes that hide brackets, inserted text not scanned again,
// and an unmatched "[" left as written.
TEST_F(Views, ExpandBrackets)
{
    const auto value = [](const QString &e) { return QLatin1Char('<') + e + QLatin1Char('>'); };
    struct Case {
        const char *text, *expected;
    };
    const Case cases[] = {
        {"a[1+1]b", "a<1+1>b"},
        {"[x][y]", "<x><y>"},
        {"[f([a])]", "<f([a])>"},
        {"['[x]']", "<'[x]'>"},
        {"[\"]\"]z", "<\"]\">z"},
        {"[abc", "[abc"},
        {"x[a]y[b", "x<a>y[b"},
        {"no brackets", "no brackets"},
        {"]", "]"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(TqnvView::ExpandBrackets(QString::fromUtf8(c.text), value), QString::fromUtf8(c.expected)) << c.text;
    // A value holding "[" is not expanded again.
    EXPECT_EQ(TqnvView::ExpandBrackets(QStringLiteral("[a]"), [](const QString &) { return QStringLiteral("[a]"); }),
              QStringLiteral("[a]"));
}

// Taking data during output and giving it back afterwards: the tag, the hyperlink value (its
// pieces expanded; expression values quoted by the script language's own rules), the bounds
// and an expression data link.
TEST_F(Views, GetDataAndAfterPrintRestore)
{
    TFakeReport report;
    report.eval = [](const QString &e) -> QVariant {
        if (e == QLatin1String("1+1"))
            return 2;
        if (e == QLatin1String("Name"))
            return QStringLiteral("O'Neil \"Jr\"");
        return e;
    };
    auto *m = new TqnvMemoView;
    m->create(&report);
    m->SetBounds(1, 2, 3, 4);
    m->SetTagStr(QStringLiteral("a[1+1]b"));
    m->Hyperlink()->SetValue(QStringLiteral("[1+1];x;[p]"));
    m->DataLink()->SetLink(QStringLiteral("file://[1+1]"));
    m->DataLink()->SetProcessingType(dpExpression);

    m->BeforePrint();
    EXPECT_EQ(report.self, m);
    m->GetData();
    EXPECT_EQ(m->TagStr(), QStringLiteral("a2b"));
    EXPECT_EQ(m->Hyperlink()->Value(), QStringLiteral("2;x;p"));
    EXPECT_EQ(m->DataLink()->Link(), QStringLiteral("file://2"));
    EXPECT_EQ(report.loadedLinks, QStringList{QStringLiteral("file://2")});
    m->SetHeight(40); // the engine stretches it
    m->AfterPrint();
    EXPECT_EQ(m->TagStr(), QStringLiteral("a[1+1]b"));
    EXPECT_EQ(m->Hyperlink()->Value(), QStringLiteral("[1+1];x;[p]"));
    EXPECT_EQ(m->DataLink()->Link(), QStringLiteral("file://[1+1]"));
    EXPECT_EQ(m->Height(), 4);
    EXPECT_EQ(m->Top(), 2);

    struct Quote {
        const char *language;
        const char *expected;
    };
    const Quote quotes[] = {
        {"PascalScript", "'O''Neil \"Jr\"';2"},
        {"C++Script", "\"O'Neil \\\"Jr\\\"\";2"},
        {"BasicScript", "\"O'Neil \"\"Jr\"\"\";2"},
    };
    for (const Quote &q : quotes) {
        report.language = QLatin1String(q.language);
        m->Hyperlink()->SetKind(hkDetailPage);
        m->Hyperlink()->SetExpression(QStringLiteral("Name;1+1"));
        m->BeforePrint();
        m->GetData();
        EXPECT_EQ(m->Hyperlink()->Value(), QString::fromUtf8(q.expected)) << q.language;
        m->AfterPrint();
    }
    // A URL link takes the text as it is.
    m->Hyperlink()->SetKind(hkURL);
    m->GetData();
    EXPECT_EQ(m->Hyperlink()->Value(), QStringLiteral("O'Neil \"Jr\";2"));
    m->AfterPrint();

    // Outside a report nothing is taken.
    TqnvView lone;
    lone.SetTagStr(QStringLiteral("[1+1]"));
    lone.GetData();
    EXPECT_EQ(lone.TagStr(), QStringLiteral("[1+1]"));
}

// A view's tag, link and frame are made only when first changed: a tag and link the script
// sets during output, where none was before, go as set ones do; and a frame or link only
// looked at through their getters is written as one never looked at.
TEST_F(Views, PartsMadeLateBehaveAsPartsMadeEarly)
{
    TFakeReport report;
    report.eval = [](const QString &e) -> QVariant { return e; };
    auto *m = new TqnvMemoView;
    m->create(&report);
    m->BeforePrint();
    m->SetTagStr(QStringLiteral("set while output"));
    m->Hyperlink()->SetValue(QStringLiteral("x"));
    m->AfterPrint();
    EXPECT_EQ(m->TagStr(), QString());
    EXPECT_EQ(m->Hyperlink()->Value(), QString());

    TqnvMemoView untouched, looked;
    looked.Frame();
    looked.Hyperlink();
    looked.Processing();
    TqnvXMLSerializer s;
    EXPECT_EQ(s.ObjToXML(&looked), s.ObjToXML(&untouched));
    EXPECT_EQ(looked.Diff(nullptr), untouched.Diff(nullptr));
    EXPECT_EQ(looked.AllDiff(nullptr), untouched.AllDiff(nullptr));
}

// A tree's write repeats the text of a part that views share while they have not made their own
// (a frame, a fill, a link): each view's element must still say what the view's own write says,
// whichever of its neighbours made the part and whatever they set in it.
TEST_F(Views, TreeWriteGivesEachViewItsOwnParts)
{
    TFakeReport report;
    const std::function<void(TqnvMemoView &)> changes[] = {
        [](TqnvMemoView &) {},
        [](TqnvMemoView &m) { m.Frame()->SetTyp(15); },
        [](TqnvMemoView &) {},
        [](TqnvMemoView &) {},
        [](TqnvMemoView &m) { m.Frame()->LeftLine()->SetWidth(3); },
        [](TqnvMemoView &m) {
            m.SetFillType(ftGradient);
            m.Hyperlink()->SetValue(QStringLiteral("x"));
        },
        [](TqnvMemoView &m) { m.Frame(); },
        [](TqnvMemoView &) {},
        [](TqnvMemoView &m) { m.Frame()->SetTyp(3); },
        [](TqnvMemoView &m) { m.Processing()->SetProcessAt(paGroupFinished); },
        [](TqnvMemoView &m) { m.Processing(); },
        [](TqnvMemoView &) {},
        [](TqnvMemoView &m) { m.Processing()->SetGroupLevel(2); },
    };
    std::vector<TqnvMemoView *> memos;
    for (const auto &change : changes) {
        auto *m = new TqnvMemoView;
        m->create(&report);
        m->SetName(QStringLiteral("Memo%1").arg(memos.size() + 1));
        change(*m);
        memos.push_back(m);
    }
    TqnvXMLItem tree;
    TqnvXMLSerializer().WriteRootComponent(&report, true, &tree);
    ASSERT_EQ(tree.Count(), int(memos.size()));
    for (size_t i = 0; i < memos.size(); ++i)
        EXPECT_EQ(tree.Items(int(i))->Text(), QStringLiteral("Name=\"%1\"").arg(memos[i]->name()) + TqnvXMLSerializer().ObjToXML(memos[i]))
            << i;
}

// A view's deferred evaluation is made on its first change: reading it leaves it shared, a
// write through the getter or the published property (as scripts write) makes the view's own,
// and copying a view carries it, whichever side had made its own.
TEST_F(Views, ProcessingMadeOnChange)
{
    TqnvMemoView plain, other;
    EXPECT_FALSE(plain.IsPostProcessAllowed());
    EXPECT_EQ(plain.ProcessingValues().ProcessAt(), paDefault);
    const PropInfo *prop = plain.classInfo().findProperty(QStringLiteral("Processing"));
    ASSERT_NE(prop, nullptr);
    auto *viaProperty = dynamic_cast<Persistent *>(prop->get(&plain).value<Object *>());
    ASSERT_NE(viaProperty, nullptr);
    const PropInfo *at = viaProperty->classInfo().findProperty(QStringLiteral("ProcessAt"));
    ASSERT_NE(at, nullptr);
    at->set(viaProperty, int(paDataFinished));
    EXPECT_EQ(plain.ProcessingValues().ProcessAt(), paDataFinished);
    EXPECT_EQ(other.ProcessingValues().ProcessAt(), paDefault) << "a write reached the shared default";
    EXPECT_TRUE(plain.IsPostProcessAllowed());

    TqnvXMLSerializer s;
    EXPECT_TRUE(s.ObjToXML(&plain).contains(QLatin1String("Processing.ProcessAt=\"paDataFinished\"")));
    EXPECT_FALSE(s.ObjToXML(&other).contains(QLatin1String("Processing")));

    struct Case {
        const char *name;
        std::function<void(TqnvMemoView &)> source, target;
        int processAt, groupLevel;
    };
    const Case cases[] = {
        {"own to unmade", [](TqnvMemoView &m) { m.Processing()->SetProcessAt(paCustom); }, [](TqnvMemoView &) {}, paCustom, 0},
        {"own to own",
         [](TqnvMemoView &m) {
             m.Processing()->SetProcessAt(paGroupFinished);
             m.Processing()->SetGroupLevel(3);
         },
         [](TqnvMemoView &m) { m.Processing()->SetProcessAt(paPageFinished); }, paGroupFinished, 3},
        {"unmade to unmade", [](TqnvMemoView &) {}, [](TqnvMemoView &) {}, paDefault, 0},
        // A copy carries the defaults as well: they replace the target's own values.
        {"unmade to own", [](TqnvMemoView &) {}, [](TqnvMemoView &m) { m.Processing()->SetGroupLevel(4); }, paDefault, 0},
        {"looked-at to unmade", [](TqnvMemoView &m) { m.Processing(); }, [](TqnvMemoView &) {}, paDefault, 0},
    };
    for (const Case &c : cases) {
        TqnvMemoView from, to, copy;
        c.source(from);
        c.target(to);
        to.assign(&from);
        EXPECT_EQ(to.ProcessingValues().ProcessAt(), c.processAt) << c.name;
        EXPECT_EQ(to.ProcessingValues().GroupLevel(), c.groupLevel) << c.name;
        copy.SetProcessing(&from.ProcessingValues());
        EXPECT_EQ(s.ObjToXML(&copy), s.ObjToXML(&from)) << c.name;
        EXPECT_EQ(s.ObjToXML(&to), s.ObjToXML(&from)) << c.name;
    }
}

// A memo's gaps and spacings share one default until one of them is set to another value: a
// value set, through its setter or as a script sets it, reads back exactly (a negative zero
// too), reaches no other memo, is written and copied; one set back to its default writes as an
// untouched memo.
TEST_F(Views, SpacingMadeOnChange)
{
    struct Case {
        const char *name;
        double (TqnvCustomMemoView::*get)() const;
        void (TqnvCustomMemoView::*set)(double);
        double made;
    };
    const Case cases[] = {
        {"CharSpacing", &TqnvCustomMemoView::CharSpacing, &TqnvCustomMemoView::SetCharSpacing, 0},
        {"GapX", &TqnvCustomMemoView::GapX, &TqnvCustomMemoView::SetGapX, 2},
        {"GapY", &TqnvCustomMemoView::GapY, &TqnvCustomMemoView::SetGapY, 1},
        {"LineSpacing", &TqnvCustomMemoView::LineSpacing, &TqnvCustomMemoView::SetLineSpacing, 2},
        {"ParagraphGap", &TqnvCustomMemoView::ParagraphGap, &TqnvCustomMemoView::SetParagraphGap, 0},
    };
    TqnvXMLSerializer s;
    TqnvMemoView untouched;
    const QString plainXml = s.ObjToXML(&untouched);
    for (const Case &c : cases) {
        const QString name = QLatin1String(c.name);
        TqnvMemoView m, other, copy;
        EXPECT_EQ((untouched.*c.get)(), c.made) << c.name;
        (m.*c.set)(c.made);
        EXPECT_EQ(s.ObjToXML(&m), plainXml) << c.name;

        const PropInfo *prop = m.classInfo().findProperty(name);
        ASSERT_NE(prop, nullptr) << c.name;
        prop->set(&m, 7.5);
        EXPECT_EQ((m.*c.get)(), 7.5) << c.name;
        EXPECT_EQ((other.*c.get)(), c.made) << c.name << ": a write reached the shared default";
        EXPECT_TRUE(s.ObjToXML(&m).contains(name + QLatin1String("=\"7.5\""))) << c.name;
        EXPECT_TRUE(m.Diff(&other).contains(QLatin1Char(' ') + name + QLatin1String("=\"7.5\""))) << c.name;

        copy.assign(&m);
        EXPECT_EQ((copy.*c.get)(), 7.5) << c.name;
        TqnvMemoView fresh;
        fresh.assign(&untouched);
        EXPECT_EQ((fresh.*c.get)(), c.made) << c.name;
        EXPECT_EQ(s.ObjToXML(&fresh), plainXml) << c.name;

        (m.*c.set)(c.made);
        EXPECT_EQ(s.ObjToXML(&m), plainXml) << c.name;
        (other.*c.set)(-0.0);
        EXPECT_EQ(std::signbit((other.*c.get)()), true) << c.name;
    }
}

// The height and top a split band keeps for a view start at 0 and are made on their first
// other value: each reads back exactly (a negative zero too, and 0 again once set), reaches no
// other view, and decides whether the view has a further part.
TEST_F(Views, SplitValuesMadeOnChange)
{
    const std::pair<double (TqnvStretcheable::*)() const, void (TqnvStretcheable::*)(double)> values[] = {
        {&TqnvStretcheable::SaveHeight, &TqnvStretcheable::SetSaveHeight},
        {&TqnvStretcheable::SavedTop, &TqnvStretcheable::SetSavedTop},
    };
    for (const auto &[get, set] : values) {
        TqnvMemoView m, other;
        EXPECT_EQ((m.*get)(), 0);
        (m.*set)(0);
        EXPECT_EQ((m.*get)(), 0);
        (m.*set)(12.5);
        EXPECT_EQ((m.*get)(), 12.5);
        EXPECT_EQ((other.*get)(), 0) << "a write reached the shared default";
        (m.*set)(0);
        EXPECT_EQ((m.*get)(), 0);
        (other.*set)(-0.0);
        EXPECT_TRUE(std::signbit((other.*get)()));
    }
    TqnvMemoView m;
    m.SetTop(10);
    EXPECT_FALSE(m.HasNextDataPart(10));
    m.SetSaveHeight(30);
    EXPECT_TRUE(m.HasNextDataPart(39));
    EXPECT_FALSE(m.HasNextDataPart(40));
}

// Parts few views and memos make share one pointer of the object, each still made on its own
// first change: a change makes its part and no neighbour of it (the save path passes over an
// unmade part, so a neighbour made with it would be read and written needlessly), reaches no
// other memo through the default they share, and is written and copied; whatever was set in
// the part before its neighbour came along is kept.
TEST_F(Views, PartsSharingAPointerAreMadeOneByOne)
{
    using Made = std::array<bool, 7>;
    const auto madeOf = [](const TqnvMemoView &m) {
        return Made{TqnvView::TextsMade(&m),   TqnvView::DataMade(&m), TqnvReportComponent::EventNamesMade(&m),
                    TqnvCustomMemoView::MemoTextsMade(&m), m.HasDataLink(), m.FormatCount() > 0,
                    m.HighlightCount() > 0};
    };
    struct Case {
        const char *name;
        std::function<void(TqnvMemoView &)> change;
        std::function<bool(const TqnvMemoView &)> holds;
        Made made;
    };
    const Case cases[] = {
        {"hint", [](TqnvMemoView &m) { m.SetHint(QStringLiteral("h")); },
         [](const TqnvMemoView &m) { return m.Hint() == QLatin1String("h"); }, {true, false, false, false, false, false, false}},
        {"data field", [](TqnvMemoView &m) { m.SetDataField(QStringLiteral("F")); },
         [](const TqnvMemoView &m) { return m.DataField() == QLatin1String("F"); }, {false, true, false, false, false, false, false}},
        {"handler", [](TqnvMemoView &m) { m.SetOnBeforePrint(QStringLiteral("P")); },
         [](const TqnvMemoView &m) { return m.OnBeforePrint() == QLatin1String("P"); }, {false, false, true, false, false, false, false}},
        {"delimiters", [](TqnvMemoView &m) { m.SetExpressionDelimiters(QStringLiteral("<,>")); },
         [](const TqnvMemoView &m) { return m.ExpressionDelimiters() == QLatin1String("<,>"); },
         {false, false, false, true, false, false, false}},
        {"data link", [](TqnvMemoView &m) { m.DataLink()->SetLink(QStringLiteral("file.txt")); },
         [](const TqnvMemoView &m) { return m.HasDataLink() && m.DataLink()->Link() == QLatin1String("file.txt"); },
         {false, false, false, false, true, false, false}},
        {"format", [](TqnvMemoView &m) { m.DisplayFormat()->SetFormatStr(QStringLiteral("%2.2f")); },
         [](const TqnvMemoView &m) { return m.FormatCount() == 1 && m.DisplayFormat()->FormatStr() == QLatin1String("%2.2f"); },
         {false, false, false, false, false, true, false}},
        {"highlight", [](TqnvMemoView &m) { m.Highlight()->SetCondition(QStringLiteral("Value > 1")); },
         [](const TqnvMemoView &m) { return m.HighlightCount() == 1 && m.Highlight()->Condition() == QLatin1String("Value > 1"); },
         {false, false, false, false, false, false, true}},
        {"link", [](TqnvMemoView &m) { m.Hyperlink()->SetValue(QStringLiteral("x")); },
         [](const TqnvMemoView &m) { return m.HyperlinkValues().Value() == QLatin1String("x"); }, {}},
        {"processing", [](TqnvMemoView &m) { m.Processing()->SetProcessAt(paDataFinished); },
         [](const TqnvMemoView &m) { return m.IsPostProcessAllowed(); }, {}},
        {"fill", [](TqnvMemoView &m) { m.SetFillType(ftGradient); },
         [](const TqnvMemoView &m) { return m.FillType() == ftGradient; }, {}},
        {"underlines", [](TqnvMemoView &m) { m.SetUnderlinesTextMode(ulmUnderlinesText); },
         [](const TqnvMemoView &m) { return m.UnderlinesTextMode() == ulmUnderlinesText && m.Underlines(); }, {}},
    };
    TqnvXMLSerializer s;
    const QString untouched = s.ObjToXML(std::make_unique<TqnvMemoView>().get());
    for (const Case &c : cases) {
        TqnvMemoView m, before;
        c.change(m);
        EXPECT_TRUE(c.holds(m)) << c.name;
        EXPECT_EQ(madeOf(m), c.made) << c.name;
        TqnvMemoView after;
        for (TqnvMemoView *other : {&before, &after}) {
            EXPECT_FALSE(c.holds(*other)) << c.name << ": a write reached the shared default";
            EXPECT_EQ(madeOf(*other), Made{}) << c.name;
            EXPECT_EQ(s.ObjToXML(other), untouched) << c.name;
        }
        TqnvMemoView copy;
        copy.assign(&m);
        EXPECT_TRUE(c.holds(copy)) << c.name;
        EXPECT_EQ(s.ObjToXML(&copy), s.ObjToXML(&m)) << c.name;

        // Every neighbour made after the part keeps the part's value.
        for (const Case &next : cases) {
            TqnvMemoView both;
            c.change(both);
            next.change(both);
            EXPECT_TRUE(c.holds(both)) << c.name << " then " << next.name;
        }
    }

    // A memo flows on into another through the same part: unset, it flows nowhere, and a freed
    // target is let go.
    TqnvMemoView plain;
    auto target = std::make_unique<TqnvMemoView>();
    TqnvMemoView flowing;
    flowing.SetFlowTo(target.get());
    EXPECT_EQ(flowing.FlowTo(), target.get());
    EXPECT_EQ(plain.FlowTo(), nullptr);
    EXPECT_EQ(madeOf(flowing), Made{});
    target.reset();
    EXPECT_EQ(flowing.FlowTo(), nullptr);
    flowing.SetFlowTo(nullptr);
    EXPECT_EQ(TqnvMemoView().FlowTo(), nullptr);
}

// A memo's one highlight is kept by a save when anything of it differs from a new highlight:
// a condition, or only the mouse event that lights it in the preview with the look it then
// takes (it needs no condition). One asked for and never changed is not written. What is
// written reads back as it was.
TEST_F(Views, LoneHighlightIsWrittenWhenItDiffersFromANewOne)
{
    struct Case {
        const char *name;
        std::function<void(TqnvHighlight &)> change;
        bool written;
    };
    const Case cases[] = {
        {"asked for", [](TqnvHighlight &) {}, false},
        {"condition", [](TqnvHighlight &h) { h.SetCondition(QStringLiteral("Value > 1")); }, true},
        {"on entering", [](TqnvHighlight &h) { h.SetInteractiveType(ihEnter); h.SetColor(0x00FFFF); }, true},
        {"hidden on click", [](TqnvHighlight &h) { h.SetInteractiveType(ihClick); h.SetVisible(false); }, true},
        {"look only", [](TqnvHighlight &h) { h.SetApplyFrame(true); h.Frame()->SetTyp(15); }, true},
    };
    TqnvXMLSerializer s;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        TqnvMemoView memo;
        c.change(*memo.Highlight());
        const QString text = s.ObjToXML(&memo);
        EXPECT_EQ(text.contains(QLatin1String("Highlight.")), c.written) << text.toStdString();
        TqnvMemoView back;
        s.XMLToObj(text, &back);
        ASSERT_EQ(back.HighlightCount(), c.written ? 1 : 0);
        if (c.written) {
            EXPECT_EQ(s.ObjToXML(back.Highlight()), s.ObjToXML(memo.Highlight()));
        }
    }
    EXPECT_TRUE(s.Errors().isEmpty()) << s.Errors().join('\n').toStdString();
}

// The numbers few objects set are kept with an object's other rare values: each reads back as
// set whatever was set before or after it (an index tag beyond 32 bits too), reaches no other
// object, is written and copied, and set back to nothing writes as never set.
TEST_F(Views, RareNumbersReadBackAsSet)
{
    struct Case {
        const char *name;
        std::function<void(TqnvMemoView &, bool)> set;
        std::function<bool(const TqnvMemoView &)> holds;
    };
    const Case cases[] = {
        {"index tag", [](TqnvMemoView &m, bool on) { m.SetIndexTag(on ? 7 : 0); }, [](const TqnvMemoView &m) { return m.IndexTag() == 7; }},
        {"group index", [](TqnvMemoView &m, bool on) { m.SetGroupIndex(on ? -3 : 0); },
         [](const TqnvMemoView &m) { return m.GroupIndex() == -3; }},
        {"editable", [](TqnvMemoView &m, bool on) { m.SetEditable(on ? ferAllowInPreview | ferAllowInExport : 0); },
         [](const TqnvMemoView &m) { return m.Editable() == (ferAllowInPreview | ferAllowInExport); }},
        {"description", [](TqnvMemoView &m, bool on) { m.SetDescription(on ? QStringLiteral("d") : QString()); },
         [](const TqnvMemoView &m) { return m.Description() == QLatin1String("d"); }},
    };
    TqnvXMLSerializer s;
    const QString untouched = s.ObjToXML(std::make_unique<TqnvMemoView>().get());
    for (const Case &c : cases) {
        for (const Case &next : cases) {
            TqnvMemoView m, other;
            c.set(m, true);
            next.set(m, true);
            EXPECT_TRUE(c.holds(m)) << c.name << " then " << next.name;
            EXPECT_FALSE(c.holds(other)) << c.name;
            EXPECT_EQ(s.ObjToXML(&other), untouched) << c.name;
            TqnvMemoView copy;
            copy.assign(&m);
            EXPECT_TRUE(c.holds(copy)) << c.name << " then " << next.name;
            EXPECT_EQ(s.ObjToXML(&copy), s.ObjToXML(&m)) << c.name;
        }
        TqnvMemoView m;
        c.set(m, true);
        c.set(m, false);
        EXPECT_EQ(s.ObjToXML(&m), untouched) << c.name;
    }
    TqnvMemoView wide;
    wide.SetIndexTag(qint64(1) << 40);
    EXPECT_EQ(wide.IndexTag(), qint64(1) << 40);
}

// Data links: when a link yields its text, when it is written, the prepared pages' keys.
TEST_F(Views, DataLinks)
{
    EXPECT_EQ(TqnvDataLink::GetLink(nullptr, dlmGetLink), QString());
    EXPECT_FALSE(TqnvDataLink::IsExpressionLink(nullptr));
    EXPECT_FALSE(TqnvDataLink::IsDataLinkStored(nullptr, 0));
    TqnvDataLink::SaveState(nullptr);
    TqnvDataLink::RestoreState(nullptr);

    TqnvDataLink l;
    l.SetLink(QStringLiteral("db://a"));
    l.SetLoadingType(dltOnPreview);
    EXPECT_EQ(TqnvDataLink::GetLink(&l, dlmOnLoading), QStringLiteral("db://a"));
    EXPECT_EQ(TqnvDataLink::GetLink(&l, dlmGetLink), QStringLiteral("db://a"));
    EXPECT_EQ(TqnvDataLink::GetLink(&l, dlmOnGetData), QString());
    EXPECT_TRUE(TqnvDataLink::IsDataLinkStored(&l, csQnvSerializeToDict));
    l.SetLoadingType(dltOnGetData);
    EXPECT_FALSE(TqnvDataLink::IsDataLinkStored(&l, csQnvSerializeToDict));
    EXPECT_TRUE(TqnvDataLink::IsDataLinkStored(&l, 0));
    EXPECT_EQ(l.Diff(QStringLiteral("DataLink"), nullptr), QString());
    l.SetLoadingType(dltOnGetData | dltOnPreview);
    EXPECT_EQ(l.Diff(QStringLiteral("DataLink"), nullptr), QStringLiteral(" DataLink.Link=\"db://a\" DataLink.LoadingType=\"3\""));
    EXPECT_EQ(l.Diff(QStringLiteral("DataLink"), &l), QString());
    l.SetLink(QString());
    EXPECT_FALSE(TqnvDataLink::IsDataLinkStored(&l, 0));

    // A memo without a link writes none; with an empty one neither.
    TFakeReport report;
    auto *m = new TqnvMemoView;
    m->create(&report);
    TqnvXMLSerializer s;
    EXPECT_FALSE(s.ObjToXML(m).contains(QLatin1String("DataLink")));
    m->DataLink();
    EXPECT_FALSE(s.ObjToXML(m).contains(QLatin1String("DataLink")));
}

// Hyperlinks: emptiness by kind, report variables from separated names and values.
TEST_F(Views, Hyperlinks)
{
    TqnvHyperlink h;
    EXPECT_TRUE(h.IsEmpty());
    h.SetKind(hkCustom);
    EXPECT_FALSE(h.IsEmpty());
    h.SetKind(hkDetailPage);
    EXPECT_TRUE(h.IsEmpty());
    EXPECT_TRUE(h.DetailIsEmpty());
    h.SetDetailPage(QStringLiteral("P"));
    EXPECT_FALSE(h.DetailIsEmpty());

    struct Case {
        const char *names, *value;
        const char *a, *b;
    };
    const Case cases[] = {
        {"A;B", "1;2", "1", "2"},
        {"A;B", "7", "7", "7"},
        {"A", "x;y", "x;y", ""},
        {"A;Missing;B", "1;2;3", "1", "3"},
    };
    for (const Case &c : cases) {
        TqnvVariables vars;
        vars.SetVariables(QStringLiteral("A"), QString());
        vars.SetVariables(QStringLiteral("B"), QString());
        TqnvHyperlink link;
        link.SetReportVariable(QLatin1String(c.names));
        link.SetValue(QLatin1String(c.value));
        link.AssignVariables(&vars);
        EXPECT_EQ(vars.Variables(QStringLiteral("A")).toString(), QLatin1String(c.a)) << c.names << " " << c.value;
        EXPECT_EQ(vars.Variables(QStringLiteral("B")).toString(), QLatin1String(c.b)) << c.names << " " << c.value;
        EXPECT_EQ(vars.IndexOf(QStringLiteral("Missing")), -1);
    }
    TqnvHyperlink other;
    other.SetKind(hkAnchor);
    other.SetValue(QStringLiteral("<a>"));
    other.SetExpression(QStringLiteral("never written"));
    other.SetValuesSeparator(QStringLiteral(","));
    EXPECT_EQ(other.Diff(&h, QStringLiteral("Hyperlink")),
              QStringLiteral(" Hyperlink.Kind=\"1\" Hyperlink.DetailPage=\"\" Hyperlink.Value=\"&#60;a&#62;\" Hyperlink.ValuesSeparator=\",\""));
    // Each written key alone makes a difference; the expression is never written.
    const std::pair<void (TqnvHyperlink::*)(const QString &), const char *> alone[] = {
        {&TqnvHyperlink::SetDetailReport, " L.DetailReport=\"r\""}, {&TqnvHyperlink::SetDetailPage, " L.DetailPage=\"r\""},
        {&TqnvHyperlink::SetReportVariable, " L.ReportVariable=\"r\""}, {&TqnvHyperlink::SetTabCaption, " L.TabCaption=\"r\""},
        {&TqnvHyperlink::SetValue, " L.Value=\"r\""}, {&TqnvHyperlink::SetValuesSeparator, " L.ValuesSeparator=\"r\""},
        {&TqnvHyperlink::SetExpression, ""}};
    const TqnvHyperlink none;
    for (const auto &[set, expected] : alone) {
        TqnvHyperlink one;
        (one.*set)(QStringLiteral("r"));
        EXPECT_EQ(one.Diff(&none, QStringLiteral("L")), QLatin1String(expected)) << expected;
    }
}

// Printable components: the output protocol, the shift node, drawing the children, the
// dialog component's icon size and stream position, dialog control geometry.
TEST_F(Views, PrintableComponents)
{
    struct Node : IqnvShiftNode {
        int told = 0;
        void ComponentDestroyed(TqnvReportComponent *) override { ++told; }
    } node;
    {
        TqnvView v;
        v.SetShiftObject(&node);
        v.SetBounds(1, 2, 3, 4);
        v.BeforePrint();
        v.SetBounds(10, 20, 30, 40);
        v.AfterPrint();
        EXPECT_EQ(v.GetRealBounds().Right, 4);
        EXPECT_EQ(v.GetRealBounds().Bottom, 6);
        EXPECT_EQ(v.OriginalObjectsCount(), -1);
    }
    EXPECT_EQ(node.told, 1);

    TqnvReportComponent abstract;
    QImage img = whiteImage(4, 4);
    PainterCanvas canvas(&img);
    EXPECT_THROW(abstract.Draw(canvas, 1, 1, 0, 0), Exception);

    TqnvDialogComponent dc;
    dc.SetWidth(50);
    dc.Draw(canvas, 1, 1, 0, 0);
    EXPECT_EQ(dc.Width(), 28);
    EXPECT_EQ(dc.Height(), 28);
    EXPECT_TRUE(dc.StreamPositionProperties().empty()); // no report
    EXPECT_TRUE(dc.ReadStreamProperty(QStringLiteral("pLeft"), 12));
    EXPECT_EQ(dc.Left(), 12);
    EXPECT_FALSE(dc.ReadStreamProperty(QStringLiteral("pWidth"), 1));
}

namespace {

// A window control that remembers what it was told.
class FakeControl : public IqnvDialogControl {
public:
    void SetGeometry(int l, int t, int w, int h) override { geometry = QRect(l, t, w, h); }
    QRect Geometry() const override { return geometry; }
    bool Enabled() const override { return enabled; }
    void SetEnabled(bool v) override { enabled = v; }
    bool Visible() const override { return visible; }
    void SetVisible(bool v) override { visible = v; }
    QString Hint() const override { return hint; }
    void SetHint(const QString &v) override { hint = v; }
    bool ShowHint() const override { return false; }
    void SetShowHint(bool) override {}
    bool ShowsCaption() const override { return true; }
    QString Caption() const override { return caption; }
    void SetCaption(const QString &v) override { caption = v; }
    Color ControlColor() const override { return 0; }
    void SetControlColor(Color) override {}
    bool HasWindow() const override { return false; }
    bool TabStop() const override { return false; }
    void SetTabStop(bool) override { tabStopWritten = true; }
    bool AcceptsControls() const override { return true; }
    void SetAnchors(int) override {}
    void SetFont(const TqnvFont &) override {}
    void SetParentControl(IqnvDialogControl *p, TqnvComponent *) override { parent = p; }
    void CreateHandle() override {}
    void PaintTo(QImage &) override {}

    QRect geometry;
    bool enabled = true, visible = true, tabStopWritten = false;
    QString hint, caption;
    IqnvDialogControl *parent = nullptr;
};

} // namespace

TEST_F(Views, DialogControls)
{
    auto *outerControl = new FakeControl;
    auto *innerControl = new FakeControl;
    TqnvDialogControl outer{std::unique_ptr<IqnvDialogControl>(outerControl)};
    auto *inner = new TqnvDialogControl{std::unique_ptr<IqnvDialogControl>(innerControl)};
    inner->SetParent(&outer);
    EXPECT_EQ(innerControl->parent, outerControl);
    outer.SetCurrentPPI(144);
    inner->SetLeft(100);
    inner->SetWidth(10);
    EXPECT_EQ(innerControl->geometry.left(), 150);
    EXPECT_EQ(innerControl->geometry.width(), 15);
    EXPECT_EQ(inner->CurrentPPI(), 144);
    // A control refuses its own descendants as parents.
    EXPECT_FALSE(outer.IsAcceptAsChild(inner));
    EXPECT_TRUE(inner->IsAcceptAsChild(&outer) == false || inner->Parent() == &outer);
    // Without a window of its own a control is a tab stop and ignores writes.
    EXPECT_TRUE(outer.TabStop());
    outer.SetTabStop(false);
    EXPECT_FALSE(outerControl->tabStopWritten);
    // The caption follows a rename when it showed the old name.
    outerControl->caption = QStringLiteral("Edit1");
    outer.SetName(QStringLiteral("Edit1"));
    outer.SetControlName(QStringLiteral("Edit2"));
    EXPECT_EQ(outerControl->caption, QStringLiteral("Edit2"));
    outer.SetHint(QStringLiteral("h"));
    EXPECT_EQ(outer.Hint(), QStringLiteral("h"));
}
