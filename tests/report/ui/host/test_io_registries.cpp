// The object and property-editor registries.
#include "report/model/component.h"
#include "report/model/reflect.h"
#include "report/ui/host/registries.h"

#include <gtest/gtest.h>

namespace {

using namespace tarmin;
using namespace tarmin::report;

class Shape : public TqnvComponent {
public:
    const ClassInfo &classInfo() const override { return staticClassInfo(); }
    static const ClassInfo &staticClassInfo()
    {
        static const ClassInfo info = makeClassInfo<Shape, TqnvComponent>("TRegTestShape", [](PropertyTable<Shape> &) {});
        return info;
    }
};

class FakeDataSet : public TqnvComponent {
public:
    const ClassInfo &classInfo() const override { return staticClassInfo(); }
    static const ClassInfo &staticClassInfo()
    {
        static const ClassInfo base = makeClassInfo<FakeDataSet, TqnvComponent>("TqnvDataSet", [](PropertyTable<FakeDataSet> &) {});
        static const ClassInfo info = [] {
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
    c.RegisterCategory(QStringLiteral("Other"), QImage(), QStringLiteral("Other objects"));
    c.RegisterObject(&Shape::staticClassInfo(), QImage());
    c.RegisterObject(&Shape::staticClassInfo(), QImage()); // ignored
    c.RegisterObject1(&Shape::staticClassInfo(), QImage(), QString(), QString(), 1, -1, ctDMP);
    c.RegisterObject(&FakeDataSet::staticClassInfo(), QImage());
    ASSERT_EQ(c.Count(), 4);
    EXPECT_EQ(c.GetObjectItem(0).Category, 0u);
    EXPECT_EQ(c.GetObjectItem(1).Category, unsigned(ctReport));
    EXPECT_EQ(c.GetObjectItem(2).Category, unsigned(ctDMP));
    EXPECT_EQ(c.GetObjectItem(3).Category, unsigned(ctData));
    c.Unregister(&Shape::staticClassInfo());
    EXPECT_EQ(c.Count(), 2);
}

TEST(Registries, PropertyEditorLookupPrefersNamedMatches)
{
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
        const int i = g.GetPropertyEditor(QLatin1String(c.type), c.cls, QLatin1String(c.prop));
        if (!c.editor)
            EXPECT_EQ(i, -1) << c.type << " " << c.prop;
        else
            EXPECT_EQ(g.GetPropertyEditorItem(i).EditorClass, QLatin1String(c.editor)) << c.type << " " << c.prop;
    }

    // Among type-only entries the earliest wins; a later named entry beats them.
    TqnvPropertyEditorCollection r;
    r.Register(QStringLiteral("TX"), nullptr, QString(), QStringLiteral("First"));
    r.Register(QStringLiteral("TX"), nullptr, QString(), QStringLiteral("Second"));
    EXPECT_EQ(r.GetPropertyEditor(QStringLiteral("TX"), shape, QStringLiteral("P")), 0);
    r.Register(QStringLiteral("TOther"), shape, QStringLiteral("p"), QStringLiteral("ByClass"));
    EXPECT_EQ(r.GetPropertyEditor(QStringLiteral("TX"), shape, QStringLiteral("P")), 2);
    r.RegisterEventEditor(QStringLiteral("Events"));
    EXPECT_EQ(r.GetPropertyEditor(QStringLiteral("TqnvMouseEvent"), shape, QString()), 3);
    r.UnRegister(QStringLiteral("First"));
    EXPECT_EQ(r.GetPropertyEditor(QStringLiteral("TqnvMouseEvent"), shape, QString()), 2);
    EXPECT_EQ(r.GetPropertyEditor(QStringLiteral("TX"), font, QStringLiteral("P")), 0);
}

} // namespace
