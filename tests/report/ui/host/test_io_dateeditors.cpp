// Property editors for dates, font names, class names, and the owner drawing of value lists.
#include "common/datetime.h"
#include "common/exception.h"
#include "common/formatsettings.h"
#include "report/canvas/paintercanvas.h"
#include "report/canvas/recordingcanvas.h"
#include "report/model/component.h"
#include "report/model/reflect.h"
#include "report/ui/host/propeditors.h"

#include <QFontDatabase>
#include <QImage>
#include <gtest/gtest.h>

namespace {

using namespace tarmin;
using namespace tarmin::report;

// Serves two roles: an object with properties for the editors, and the provider that the class
// name editor asks for its list.
class Dated : public Persistent, public ClassListProvider {
public:
    const ClassInfo &classInfo() const override { return staticClassInfo(); }
    static const ClassInfo &staticClassInfo()
    {
        static const ClassInfo info = [] {
            ClassInfo c;
            c.name = QStringLiteral("TPropTestDated");
            c.ancestor = &Persistent::staticClassInfo();
            c.properties.push_back(typedProperty<Dated>("When", PropKind::Float, "TDateTime",
                [](Dated *d) { return QVariant(d->when); }, [](Dated *d, const QVariant &v) { d->when = v.toDouble(); }));
            c.properties.push_back(typedProperty<Dated>("Kind", PropKind::String, "TqnvStringClassName",
                [](Dated *d) { return QVariant(d->kind); }, [](Dated *d, const QVariant &v) { d->kind = v.toString(); }));
            // No setter is given, as the drawing test only reads the colour.
            c.properties.push_back(typedProperty<Dated>("Colour", PropKind::Integer, "TColor",
                [](Dated *d) { return QVariant(d->colour); }, {}));
            return c;
        }();
        return info;
    }
    // Returns null, not an empty list, when nothing is offered. Otherwise the pointer leads to the
    // object's own vector, so changes to classes show at the next call.
    const std::vector<const ClassInfo *> *ClassList() const override { return offered ? &classes : nullptr; }

    double when = 0;
    QString kind;
    int colour = 0x0000FF;
    bool offered = true;
    std::vector<const ClassInfo *> classes;
};

// The format settings are shared by the process and one test changes them, so they are reset on
// both sides of every test here.
class DateEditors : public ::testing::Test {
protected:
    void SetUp() override { resetFormatSettings(); }
    void TearDown() override { resetFormatSettings(); }
};

TEST_F(DateEditors, TextsRoundTripThroughTheFormatSettings)
{
    Dated a, b;
    // All three editors work on the same property of a, and this one on b as well, so each write
    // replaces what the one before stored.
    TqnvDateTimeProperty dateTime({&a, &b}, QStringLiteral("When"));
    TqnvDateProperty date({&a}, QStringLiteral("When"));
    TqnvTimeProperty time({&a}, QStringLiteral("When"));
    struct Case {
        // The date and time editors convert to this type, so a single table can drive all three.
        TqnvDateTimeProperty *editor;
        const char *in;
        double stored;
        const char *shown;
    };
    const double noon = encodeDateTime(2024, 2, 29, 12, 30, 5);
    // Whole days count from 30.12.1899 and the fraction is the time of day, running forwards even
    // below zero: -2.25 is two days back, 28.12.1899, at 06:00. A time alone lands on day 0, so
    // "06:00" is 0.25. Two-digit years turn over between 49, read as 2049, and 50, read as 1950. A
    // value without a time part is shown as a date alone.
    const Case cases[] = {
        {&dateTime, "29.02.2024 12:30:05", noon, "29.02.2024 12:30:05"},
        {&dateTime, "  1.3.24  ", encodeDateTime(2024, 3, 1), "01.03.2024"},
        {&dateTime, "31.12.49", encodeDateTime(2049, 12, 31), "31.12.2049"},
        {&dateTime, "1.1.50", encodeDateTime(1950, 1, 1), "01.01.1950"},
        {&dateTime, "", 0, ""},                          // 0 shows and writes empty
        {&dateTime, "30.12.1899", 0, ""},                // the epoch is 0 too
        {&dateTime, "28.12.1899 06:00", -2.25, "28.12.1899 06:00:00"},
        {&dateTime, "06:00", 0.25, "30.12.1899 06:00:00"},
        {&date, "29.02.2024", encodeDateTime(2024, 2, 29), "29.02.2024"},
        {&time, "18:00", 0.75, "18:00:00"},
    };
    for (const Case &c : cases) {
        c.editor->SetValue(QLatin1String(c.in));
        EXPECT_DOUBLE_EQ(a.when, c.stored) << c.in;
        EXPECT_EQ(c.editor->GetValue(), QLatin1String(c.shown)) << c.in;
    }
    // 0.25 comes from the "06:00" row, the last one written by the date-time editor. The two rows
    // after it went through editors that hold a alone.
    EXPECT_DOUBLE_EQ(b.when, 0.25); // every selected object got the date-time writes

    // The value is set directly, with both parts, to show that the date and time editors each
    // display just their own.
    a.when = noon;
    EXPECT_EQ(date.GetValue(), QStringLiteral("29.02.2024"));
    EXPECT_EQ(time.GetValue(), QStringLiteral("12:30:05"));

    // Other settings: month first, slashes.
    formatSettings().shortDateFormat = QStringLiteral("mm/dd/yyyy");
    formatSettings().dateSeparator = QLatin1Char('/');
    // The editor was created before the settings changed, so this passes only if it reads them at
    // each call instead of keeping a copy.
    dateTime.SetValue(QStringLiteral("02/29/2024 12:30:05"));
    EXPECT_DOUBLE_EQ(a.when, noon);
    EXPECT_EQ(dateTime.GetValue(), QStringLiteral("02/29/2024 12:30:05"));
}

TEST_F(DateEditors, TextsThatAreNoDateRaiseAndWriteNothing)
{
    Dated a;
    // A start value that none of the texts stands for, so a write made before the error would
    // show.
    a.when = 7;
    TqnvDateTimeProperty dateTime({&a}, QStringLiteral("When"));
    TqnvDateProperty date({&a}, QStringLiteral("When"));
    TqnvTimeProperty time({&a}, QStringLiteral("When"));
    // Covers days, hours, minutes and years out of range, a part too many and plain words. The
    // last five are refused for the kind of editor: a date editor takes no time, a time editor
    // takes no date, and "12" without minutes is no time.
    const std::pair<TqnvDateTimeProperty *, const char *> bad[] = {
        {&dateTime, "30.02.2024"}, {&dateTime, "1.2.3.4"}, {&dateTime, "yesterday"}, {&dateTime, "1.-2.2024"},
        {&dateTime, "1.2.2024 25:00"}, {&dateTime, "1.2.2024 x"}, {&dateTime, "99999.1.2024"},
        {&date, "12:00"}, {&date, "1.2.2024 12:00"}, {&time, "1.2.2024"}, {&time, "12:60"}, {&time, "12"},
    };
    for (const auto &[editor, text] : bad) {
        try {
            editor->SetValue(QLatin1String(text));
            // Records the failure without leaving the loop, so the remaining texts are still
            // tried.
            ADD_FAILURE() << text << " was taken";
        } catch (const Exception &e) {
            EXPECT_EQ(e.className(), QStringLiteral("EConvertError")) << text;
        }
        // Stands after the catch so that it runs for every text, whether or not it raised.
        EXPECT_EQ(a.when, 7) << text;
    }
}

TEST(PropertyEditors, ClassNamesComeFromTheObjectsList)
{
    Dated a;
    TqnvClassNameProperty names({&a}, QStringLiteral("Kind"));
    EXPECT_EQ(names.GetAttributes(), TqnvPropertyAttributes(paValueList | paSortList | paReadOnly));
    // The leading null becomes an empty name and the one in the middle is skipped, so four entries
    // give three values.
    a.classes = {nullptr, &Persistent::staticClassInfo(), nullptr, &Dated::staticClassInfo()};
    names.GetValues();
    // An empty entry counts only in front.
    EXPECT_EQ(names.Values(), QStringList({QString(), Persistent::staticClassInfo().name, QStringLiteral("TPropTestDated")}));
    a.offered = false;
    // The editor still holds three values from the call above, so GetValues has to clear them even
    // when the object offers no list.
    names.GetValues();
    EXPECT_TRUE(names.Values().isEmpty());

    int updates = 0;
    // Counts the calls: one write must refresh the inspector exactly once.
    names.UpdateInspector = [&] { ++updates; };
    names.SetValue(QStringLiteral("TPropTestDated"));
    EXPECT_EQ(a.kind, QStringLiteral("TPropTestDated"));
    EXPECT_EQ(updates, 1);
}

TEST(PropertyEditors, FontNamesAreTheScreensFonts)
{
    Dated a;
    TqnvFontNameProperty fonts({&a}, QStringLiteral("Kind"));
    fonts.GetValues();
    QStringList expected = QFontDatabase::families();
    // The editor's list is compared in order, so the families are sorted without regard to case
    // first.
    expected.sort(Qt::CaseInsensitive);
    EXPECT_EQ(fonts.Values(), expected);
    EXPECT_TRUE(fonts.GetAttributes() & paSortList);
}

TEST(PropertyEditors, OwnerDrawingPlacesTextAndSwatches)
{
    Dated a; // clRed
    TqnvColorProperty colour({&a}, QStringLiteral("Colour"));
    // The height also sets the width of the swatches and with it where the text starts.
    colour.ItemHeight = 16;
    const QStringList items = {QStringLiteral("clBlack"), QStringLiteral("clLime")};

    RecordingCanvas rec;
    // Index 1 picks clLime from the items, not the colour stored in the object. The rectangle is
    // left, top, right, bottom.
    colour.OnDrawLBItem(rec, items, 1, {10, 20, 110, 36}, 0);
    colour.OnDrawItem(rec, {0, 40, 100, 56});
    ASSERT_EQ(rec.texts().size(), 2u);
    EXPECT_EQ(rec.texts()[0].text, QStringLiteral("clLime"));
    // Left edge plus item height plus a gap of 4, which gives 30; the text sits one below the top,
    // at 21.
    EXPECT_EQ(rec.texts()[0].x, 10 + 16 + 4);
    EXPECT_EQ(rec.texts()[0].y, 21);
    EXPECT_EQ(rec.texts()[1].text, QStringLiteral("clRed"));
    // With the cell's left edge at 0, the text starts 14 in, past the swatch that ends at 0 + 16 -
    // 5 = 11.
    EXPECT_EQ(rec.texts()[1].x, 14);
    EXPECT_EQ(rec.texts()[1].y, 40);
    EXPECT_EQ(rec.pen().color, Color(0x808080));

    // Swatches: list row from (L+2, T+2) to (L+H-2, B-2), value cell from (L, T+1) to (L+H-5, B-4).
    QImage image(120, 60, QImage::Format_RGB32);
    image.fill(Qt::white);
    {
        // The inner block ends the canvas before any pixel is read, so the painting on the image
        // is finished by then.
        PainterCanvas canvas(&image);
        // White like the image, so the pixels outside the swatches read white whether or not the
        // row's background is filled.
        Brush row;
        row.color = clWhite;
        canvas.setBrush(row);
        colour.OnDrawLBItem(canvas, items, 1, {10, 20, 110, 36}, 0);
        colour.OnDrawItem(canvas, {0, 40, 100, 56});
    }
    // The list swatch covers 12..24 x 22..34, so x = 15 is inside and x = 25 just outside.
    EXPECT_EQ(image.pixel(15, 25), qRgb(0, 255, 0));   // inside the lime swatch
    EXPECT_EQ(image.pixel(25, 30), qRgb(255, 255, 255)); // past its right edge L + H - 2
    // The value swatch covers 0..11 x 41..52, so y = 46 is inside and y = 53 just below. The
    // stored 0x0000FF keeps red in its low byte, the reverse of the order in qRgb's result.
    EXPECT_EQ(image.pixel(5, 46), qRgb(255, 0, 0));    // inside the red value swatch
    EXPECT_EQ(image.pixel(5, 53), qRgb(255, 255, 255)); // below B - 4
}

} // namespace
