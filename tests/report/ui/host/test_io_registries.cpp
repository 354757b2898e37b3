// The object and property-editor registries.
#include "report/model/band.h"
#include "report/model/component.h"
#include "report/model/fill.h"
#include "report/model/frame.h"
#include "report/model/memoview.h"
#include "report/model/pages.h"
#include "report/model/reflect.h"
#include "report/ui/host/propeditors.h"
#include "report/ui/host/registries.h"

#include "support/process.h"
#include "support/testenv.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

using namespace tarmin;
using namespace tarmin::report;

// Descends directly from TqnvComponent, which makes it an ordinary report object when its category
// is derived.
class Shape : public TqnvComponent {
public:
    const ClassInfo &classInfo() const override { return staticClassInfo(); }
    static const ClassInfo &staticClassInfo()
    {
        static const ClassInfo info = makeClassInfo<Shape, TqnvComponent>("TRegTestShape", [](PropertyTable<Shape> &) {});
        return info;
    }
};

// Uses two records to appear as a class below TqnvDataSet without needing a real data set; the
// collection derives the data category from that ancestry.
class FakeDataSet : public TqnvComponent {
public:
    const ClassInfo &classInfo() const override { return staticClassInfo(); }
    static const ClassInfo &staticClassInfo()
    {
        // Static because the second record keeps its address as the ancestor.
        static const ClassInfo base = makeClassInfo<FakeDataSet, TqnvComponent>("TqnvDataSet", [](PropertyTable<FakeDataSet> &) {});
        static const ClassInfo info = [] {
            // Starts as a copy, then gets its own name and ancestor. Its property list is cleared
            // because whatever is in it belongs to the ancestor.
            ClassInfo c = base;
            c.name = QStringLiteral("TRegTestData");
            c.ancestor = &base;
            c.properties.clear();
            return c;
        }();
        return info;
    }
};

TEST(Registries, ObjectsAreListedOncePerFlagsWithADerivedCategory)
{
    TqnvObjectCollection c;
    // A category takes a place in the collection like an object does, with a Category of 0.
    c.RegisterCategory(QStringLiteral("Other"), QImage(), QStringLiteral("Other objects"));
    c.RegisterObject(&Shape::staticClassInfo(), QImage());
    c.RegisterObject(&Shape::staticClassInfo(), QImage()); // ignored
    // The same class with other flags is a separate entry, unlike the exact repetition before it.
    c.RegisterObject1(&Shape::staticClassInfo(), QImage(), QString(), QString(), 1, -1, ctDMP);
    c.RegisterObject(&FakeDataSet::staticClassInfo(), QImage());
    // One category, the shape twice and the data set once; the ignored registration is not
    // counted.
    ASSERT_EQ(c.Count(), 4);
    EXPECT_EQ(c.GetObjectItem(0).Category, 0u);
    EXPECT_EQ(c.GetObjectItem(1).Category, unsigned(ctReport));
    EXPECT_EQ(c.GetObjectItem(2).Category, unsigned(ctDMP));
    EXPECT_EQ(c.GetObjectItem(3).Category, unsigned(ctData));
    // Removes both entries of the class, whatever their flags: 4 - 2 = 2.
    c.Unregister(&Shape::staticClassInfo());
    EXPECT_EQ(c.Count(), 2);
}

TEST(Registries, PropertyEditorLookupPrefersNamedMatches)
{
    // The program's own registry, shared by all tests, so it is only read here; the registrations
    // further down go to a local collection.
    TqnvPropertyEditorCollection &g = GlobalPropertyEditors();
    ASSERT_EQ(g.Count(), 12);
    const ClassInfo *font = &TqnvFont::staticClassInfo();
    const ClassInfo *shape = &Shape::staticClassInfo();
    struct Case {
        const char *type;
        const ClassInfo *cls;
        const char *prop;
        const char *editor;
    };
    // Property names match in any case, and an entry tied to a class does not serve others: Name
    // of type string finds the font name editor for a font and nothing for a shape.
    // TqnvStringClassName is found by type alone, so the property's name does not matter.
    const Case cases[] = {
        {"TColor", shape, "Color", "TqnvColorProperty"},
        {"string", font, "name", "TqnvFontNameProperty"},
        {"Integer", font, "Charset", "TqnvFontCharsetProperty"},
        {"TComponentName", shape, "NAME", "TqnvNameProperty"},
        {"TqnvStringClassName", shape, "Anything", "TqnvClassNameProperty"},
        {"string", shape, "Name", nullptr},
        {"TComponentName", shape, "Caption", nullptr},
        {"TqnvNotifyEvent", shape, "OnClick", nullptr}, // the event editor, none registered
    };
    for (const Case &c : cases) {
        // Returns the index of the entry, or -1 when none fits, so the index is used only where an
        // editor is expected.
        const int i = g.GetPropertyEditor(QLatin1String(c.type), c.cls, QLatin1String(c.prop));
        if (!c.editor)
            EXPECT_EQ(i, -1) << c.type << " " << c.prop;
        else
            EXPECT_EQ(g.GetPropertyEditorItem(i).EditorClass->Name, QLatin1String(c.editor)) << c.type << " " << c.prop;
    }

    // Among type-only entries the earliest wins; a later named entry beats them.
    const TqnvPropertyEditorClass first{QStringLiteral("First"), nullptr}, second{QStringLiteral("Second"), nullptr},
        byClass{QStringLiteral("ByClass"), nullptr}, events{QStringLiteral("Events"), nullptr};
    TqnvPropertyEditorCollection r;
    r.Register(QStringLiteral("TX"), nullptr, QString(), first);
    r.Register(QStringLiteral("TX"), nullptr, QString(), second);
    EXPECT_EQ(r.GetPropertyEditor(QStringLiteral("TX"), shape, QStringLiteral("P")), 0);
    // Registered for another type, yet it fits TX below: once class and property name match, the
    // declared type is not compared.
    r.Register(QStringLiteral("TOther"), shape, QStringLiteral("p"), byClass);
    EXPECT_EQ(r.GetPropertyEditor(QStringLiteral("TX"), shape, QStringLiteral("P")), 2);
    // The event editor is an entry like the others, at index 3, but is found for event types
    // without naming them.
    r.RegisterEventEditor(events);
    EXPECT_EQ(r.GetPropertyEditor(QStringLiteral("TqnvMouseEvent"), shape, QString()), 3);
    // Later entries move down by one: the event editor goes from 3 to 2 and the second editor from
    // 1 to 0.
    r.UnRegister(first);
    EXPECT_EQ(r.GetPropertyEditor(QStringLiteral("TqnvMouseEvent"), shape, QString()), 2);
    // The entry at index 1 is tied to the shape's class, so a font falls back to the one
    // registered for the type alone.
    EXPECT_EQ(r.GetPropertyEditor(QStringLiteral("TX"), font, QStringLiteral("P")), 0);
}

// An object with properties of the types the program's editors are registered for.
class Dialog : public Persistent {
public:
    const ClassInfo &classInfo() const override { return staticClassInfo(); }
    static const ClassInfo &staticClassInfo()
    {
        static const ClassInfo info = [] {
            ClassInfo c;
            c.name = QStringLiteral("TRegTestDialog");
            c.ancestor = &Persistent::staticClassInfo();
            c.properties.push_back(typedProperty<Dialog>("Name", PropKind::String, "TComponentName",
                [](Dialog *d) { return QVariant(d->name); }, [](Dialog *d, const QVariant &v) { d->name = v.toString(); }));
            c.properties.push_back(typedProperty<Dialog>("ModalResult", PropKind::Integer, "TModalResult",
                [](Dialog *d) { return QVariant(d->modal); }, [](Dialog *d, const QVariant &v) { d->modal = v.toInt(); }));
            // A read-only property of plain type Integer, for which no editor is registered under
            // this class and name.
            c.properties.push_back(typedProperty<Dialog>("Size", PropKind::Integer, "Integer",
                [](Dialog *) { return QVariant(7); }, {}));
            return c;
        }();
        return info;
    }
    QString name;
    int modal = 0;
};

// The registry makes the editor it lists, for the objects given, and that editor does its work;
// nothing is made for a property an object lacks, a type nothing edits, or several objects
// whose editor edits one at a time.
TEST(Registries, TheRegistryMakesTheEditorItListsForTheObjects)
{
    const TqnvPropertyEditorCollection &g = GlobalPropertyEditors();
    Dialog a, b;
    // The property is found although its name is written in lower case, and both objects are
    // handed to one editor.
    std::unique_ptr<TqnvPropertyEditor> modal = g.CreatePropertyEditor({&a, &b}, QStringLiteral("modalresult"));
    // The cast gives null for an editor of another class as well as for none, so one check covers
    // both before the editor is used.
    ASSERT_NE(dynamic_cast<TqnvModalResultProperty *>(modal.get()), nullptr);
    modal->SetValue(QStringLiteral("mrCancel"));
    EXPECT_EQ(std::pair(a.modal, b.modal), std::pair(2, 2));
    EXPECT_EQ(modal->GetValue(), QStringLiteral("mrCancel"));

    std::unique_ptr<TqnvPropertyEditor> name = g.CreatePropertyEditor({&a}, QStringLiteral("Name"));
    ASSERT_NE(dynamic_cast<TqnvNameProperty *>(name.get()), nullptr);
    name->SetValue(QStringLiteral("OkDialog"));
    EXPECT_EQ(a.name, QStringLiteral("OkDialog"));

    // The font's character set: the entry names the class and the property, whatever the type.
    TqnvFont font;
    std::unique_ptr<TqnvPropertyEditor> charset = g.CreatePropertyEditor({&font}, QStringLiteral("Charset"));
    ASSERT_NE(dynamic_cast<TqnvFontCharsetProperty *>(charset.get()), nullptr);
    charset->SetValue(QStringLiteral("RUSSIAN_CHARSET"));
    // Read from the font itself, so the check does not depend on the editor's own conversion back
    // to a name.
    EXPECT_EQ(font.Charset(), 204);

    TqnvFont other;
    // Name exists in both objects and has an editor, but a name can be edited for one object only,
    // so the result is null and not an editor for the first.
    EXPECT_EQ(g.CreatePropertyEditor({&a, &b}, QStringLiteral("Name")), nullptr);
    EXPECT_EQ(g.CreatePropertyEditor({&a}, QStringLiteral("Size")), nullptr);
    EXPECT_EQ(g.CreatePropertyEditor({&a}, QStringLiteral("Caption")), nullptr);
    // The first object has the property and the second lacks it; all of them must have it.
    EXPECT_EQ(g.CreatePropertyEditor({&font, &a}, QStringLiteral("Charset")), nullptr);
    EXPECT_EQ(g.CreatePropertyEditor({}, QStringLiteral("Charset")), nullptr);
    // Two objects of the same class are fine here, which shows that the refusals above are not due
    // to the number alone.
    EXPECT_NE(g.CreatePropertyEditor({&font, &other}, QStringLiteral("Charset")), nullptr);
}

// The program reaches the registry's editors through tarmin-report property: the editor of a
// memo's font character set shows the set by name, offers the names, and a name set through it
// is saved; a text it cannot read saves nothing and names the property. A property the object
// lacks is named with the one most likely meant.
TEST(Registries, ToolShowsAndSetsAPropertyThroughItsEditor)
{
    const QString invoice = tarmin::test::dataPath(QStringLiteral("report/reports/invoice/report.qv3"));
    QTemporaryDir dir;
    const QString saved = dir.filePath(QStringLiteral("saved.qv3"));
    // Starts the built tool with the command already in place. Two arguments, template and path,
    // show a property; two more, a new value and a file to write, set it.
    const auto run = [](const QStringList &args) { return tarmin::test::runBuilt(QStringLiteral("tarmin-report"), QStringList{QStringLiteral("property")} + args); };

    tarmin::test::ProcessResult shown = run({invoice, QStringLiteral("TitleText.Font.Charset")});
    ASSERT_EQ(shown.code, 0) << shown.errText().toStdString();
    QStringList lines = shown.outLines();
    // The output starts with the editor, the current value and the number of choices, then lists
    // each choice indented by two spaces. Only the first choice is compared.
    EXPECT_EQ(lines.mid(0, 4), (QStringList{"editor: TqnvFontCharsetProperty", "value: DEFAULT_CHARSET", "values: 18", "  ANSI_CHARSET"}));

    // The name is given in lower case to show that the tool reads it as leniently as the editor
    // does.
    const tarmin::test::ProcessResult set = run({invoice, QStringLiteral("TitleText.Font.Charset"), QStringLiteral("russian_charset"), saved});
    ASSERT_EQ(set.code, 0) << set.errText().toStdString();
    // A second run reads the saved file, so the value shown must have been stored and not just
    // accepted.
    shown = run({saved, QStringLiteral("TitleText.Font.Charset")});
    // Asking with value() gives an empty text when the output is too short, so the test fails
    // cleanly and does not read past the end.
    EXPECT_EQ(shown.outLines().value(1), QStringLiteral("value: RUSSIAN_CHARSET"));

    const QString untouched = dir.filePath(QStringLiteral("untouched.qv3"));
    const tarmin::test::ProcessResult bad = run({invoice, QStringLiteral("TitleText.Font.Charset"), QStringLiteral("nonsense"), untouched});
    EXPECT_EQ(bad.code, 1);
    // Compared in full, because the message has to name both the property path and the text that
    // was refused.
    EXPECT_EQ(bad.errText(), QStringLiteral("error: TitleText.Font.Charset=\"nonsense\": 'nonsense' is not a valid integer value\n"));
    // The value is refused before anything is written, so not even an empty file is left.
    EXPECT_FALSE(QFile::exists(untouched));

    // Each path fails at a different step: no editor for the type, an unknown object, a step into
    // a plain value, a misspelled property, and a text that is not a property at all.
    struct Refused {
        const char *path, *says;
    } refused[] = {{"Report.ReportOptions.Name", "no editor is registered for Name (String) of TqnvReportOptions"},
                   {"Nowhere.Font", "the template has no object named Nowhere"},
                   {"TitleText.Left.Size", "TitleText.Left holds no object"},
                   {"TitleText.Colour", "TqnvMemoView has no property Colour; did you mean Color?"},
                   {"TitleText.Fnt", "TqnvMemoView has no property Fnt; did you mean Font?"},
                   {"TitleText.Text", "TqnvMemoView has no property Text: its text is the template's attribute Text, which no property "
                                      "editor edits; change it in the template"}};
    for (const Refused &r : refused) {
        const tarmin::test::ProcessResult p = run({invoice, QLatin1String(r.path)});
        EXPECT_EQ(p.code, 1) << r.path;
        // Only part of the message is compared, and the whole of it is printed when the check
        // fails.
        EXPECT_TRUE(p.errText().contains(QLatin1String(r.says))) << p.errText().toStdString();
    }
}

// The report's own colours, names and cursors are of the types the registry keys their editors
// by, so each finds its editor; a colour named through it is stored as the number it always was.
TEST(Registries, TheModelsColoursNamesAndCursorsFindTheirEditors)
{
    TqnvMemoView memo;
    memo.SetName(QStringLiteral("Memo1"));
    TqnvMasterData band;
    TqnvReportPage page;
    // Fonts, frames and fills are listed as objects of their own, because the lookup wants the
    // object that directly holds the property.
    const struct {
        Object *object;
        const char *property, *editor;
    } cases[] = {{memo.Font(), "Color", "TqnvColorProperty"},     {&memo, "Color", "TqnvColorProperty"},
                 {memo.Frame(), "Color", "TqnvColorProperty"},    {memo.Frame(), "ShadowColor", "TqnvColorProperty"},
                 {memo.Fill(), "BackColor", "TqnvColorProperty"}, {&page, "Color", "TqnvColorProperty"},
                 {&memo, "Name", "TqnvNameProperty"},             {&band, "Name", "TqnvNameProperty"},
                 {&memo, "Cursor", "TqnvCursorProperty"}};
    for (const auto &c : cases) {
        // Returns null when no entry fits. The next line turns that into an empty name, so a
        // missing editor is reported as a mismatch and the loop goes on.
        const TqnvPropertyEditorClass *editor = GlobalPropertyEditors().PropertyEditorClass({c.object}, QLatin1String(c.property));
        EXPECT_EQ(editor ? editor->Name : QString(), QLatin1String(c.editor)) << c.object->className().toStdString() << "." << c.property;
    }

    const QString invoice = tarmin::test::dataPath(QStringLiteral("report/reports/invoice/report.qv3"));
    QTemporaryDir dir;
    const QString saved = dir.filePath(QStringLiteral("red.qv3"));
    // Goes through the tool in a separate process, so the result can be judged by the saved file
    // alone.
    const tarmin::test::ProcessResult set = tarmin::test::runBuilt(
        QStringLiteral("tarmin-report"), {QStringLiteral("property"), invoice, QStringLiteral("TitleText.Font.Color"), QStringLiteral("clRed"), saved});
    ASSERT_EQ(set.code, 0) << set.errText().toStdString();
    EXPECT_EQ(set.outLines().value(0), QStringLiteral("editor: TqnvColorProperty"));
    EXPECT_EQ(set.outLines().value(1), QStringLiteral("value: clRed"));
    QFile file(saved);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // Looks at the raw bytes: clRed is 255, and the template holds the decimal number and not the
    // name, as a reader of the format expects.
    EXPECT_TRUE(file.readAll().contains("Font.Color=\"255\""));
}

} // namespace
