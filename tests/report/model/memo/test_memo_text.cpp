// Memo texts: expressions with their delimiters and formats, display formats, highlights,
// repeats, and the compact attributes of prepared pages.
#include "../views/views_support.h"

#include "common/datetime.h"
#include "common/exception.h"
#include "common/valuekinds.h"
#include "common/formatsettings.h"
#include "report/model/styles.h"
#include "report/model/fill.h"
#include "report/model/pictureview.h"
#include "report/model/postprocessor.h"

#include <QBuffer>

#include <gtest/gtest.h>

using namespace tarmin;
using namespace tarmin::report;
using namespace tarmin::test;

namespace {

class MemoText : public ::testing::Test {
protected:
    void SetUp() override
    {
        initViews();
        resetFormatSettings();
        report.eval = [](const QString &e) -> QVariant {
            if (e == QLatin1String("1+1"))
                return 2;
            if (e == QLatin1String("Pi"))
                return 3.14159;
            if (e == QLatin1String("Big"))
                return 1234.5;
            if (e == QLatin1String("Yes"))
                return true;
            if (e == QLatin1String("Zero"))
                return 0;
            if (e == QLatin1String("ShortZero"))
                return QVariant::fromValue<short>(0);
            if (e == QLatin1String("Empty"))
                return QString();
            if (e == QLatin1String("Bad"))
                throw Exception(QStringLiteral("Unknown identifier: Bad"));
            return QStringLiteral("<%1>").arg(e);
        };
        memo = new TqnvMemoView;
        memo->create(&report);
        memo->SetName(QStringLiteral("Memo1"));
    }
    QString expand(const QString &text)
    {
        memo->SetText(text);
        memo->BeforePrint();
        memo->GetData();
        const QString out = memo->Text();
        memo->AfterPrint();
        return out;
    }
    TFakeReport report;
    TqnvMemoView *memo = nullptr;
};

} // namespace

// Expressions: nesting, quotes that hide delimiters, other delimiters, unmatched openings.
TEST_F(MemoText, Expressions)
{
    struct Case {
        const char *delimiters, *text, *expected;
    };
    const Case cases[] = {
        {"[,]", "a[1+1]b", "a2b"},
        {"[,]", "[f([x])] and [y]", "<f([x])> and <y>"},
        {"[,]", "['a]b']", "<'a]b'>"},
        {"[,]", "[\"[\"]", "<\"[\">"},
        {"[,]", "x [1+1] [open", "x 2 [open"},
        {"[,]", "[1+1]\r\nline [1+1]", "2\r\nline 2"},
        {"<,>", "[1+1] <1+1>", "[1+1] 2"},
        {"<%,%>", "<%1+1%>!", "2!"},
        {"[,]", "[1+1]", "2"},
        {"[,]", "[1+1][1+1]", "22"},
        {"[,]", "[Empty]", ""},
        {"[,]", "[Empty][1+1]", "2"},
        {"[,]", "a[Empty]b[Empty]", "ab"},
        {"[,]", "no expressions", "no expressions"},
    };
    for (const Case &c : cases) {
        memo->SetExpressionDelimiters(QLatin1String(c.delimiters));
        EXPECT_EQ(expand(QString::fromUtf8(c.text)), QString::fromUtf8(c.expected)) << c.text;
    }
    EXPECT_EQ(memo->Text(), QStringLiteral("no expressions")) << "the template text is back";
    // A value holding the delimiter is not expanded again.
    memo->SetExpressionDelimiters(QStringLiteral("[,]"));
    EXPECT_EQ(expand(QStringLiteral("[q]")), QStringLiteral("<q>"));
    // Off: the text stays.
    memo->SetAllowExpressions(false);
    EXPECT_EQ(expand(QStringLiteral("[1+1]")), QStringLiteral("[1+1]"));
}

// A data band's memo expands the same text row after row: every row's values come in, and an
// expression that changes the memo's text or delimiters, or expands another text of the same
// memo, leaves the expansion under way whole.
TEST_F(MemoText, SameTextRowAfterRow)
{
    int row = 0;
    report.eval = [&](const QString &e) -> QVariant {
        if (e == QLatin1String("row"))
            return row;
        if (e == QLatin1String("change")) {
            memo->SetExpressionDelimiters(QStringLiteral("<,>"));
            memo->SetText(QStringLiteral("other [row]"));
            return QStringLiteral("c");
        }
        if (e == QLatin1String("again"))
            return memo->ExpandExpressions(QStringLiteral("[row]!"));
        return QStringLiteral("<%1>").arg(e);
    };
    for (int r = 1; r <= 3; ++r) {
        row = r;
        EXPECT_EQ(expand(QStringLiteral("r[row]/[x] ")), QStringLiteral("r%1/<x> ").arg(r));
    }
    EXPECT_EQ(expand(QStringLiteral("[again]-[x]")), QStringLiteral("3!-<x>"));
    EXPECT_EQ(expand(QStringLiteral("[change] [row]")), QStringLiteral("c 3"));
    EXPECT_EQ(expand(QStringLiteral("[row] <row>")), QStringLiteral("[row] 3"));
    memo->SetExpressionDelimiters(QStringLiteral("[,]"));
    EXPECT_EQ(expand(QStringLiteral("[row] <row>")), QStringLiteral("3 <row>"));
}

// A failing expression goes to the report's errors; the memo prints the rest.
TEST_F(MemoText, ExpressionErrorsAreCollected)
{
    QStringList errors;
    struct Report : TFakeReport {
        QStringList *errors = nullptr;
        void AddError(const QString &m) override { errors->append(m); }
    } r;
    r.errors = &errors;
    r.eval = [](const QString &e) -> QVariant {
        if (e == QLatin1String("Bad"))
            throw Exception(QStringLiteral("Unknown identifier: Bad"));
        return 7;
    };
    auto *m = new TqnvMemoView;
    m->create(&r);
    m->SetName(QStringLiteral("M"));
    m->SetText(QStringLiteral("a [Bad] b [x] c"));
    m->GetData();
    EXPECT_EQ(m->Text(), QStringLiteral("a  b 7 c"));
    EXPECT_EQ(errors, QStringList{QStringLiteral("M: Unknown identifier: Bad")});

    // The object's other expressions fail the same way, and so do a picture's file link: the
    // message under the object's name, and the object (and the report) go on.
    errors.clear();
    m->SetText(QStringLiteral("text"));
    m->SetTagStr(QStringLiteral("t[Bad]"));
    m->Hyperlink()->SetValue(QStringLiteral("[x]/[Bad]"));
    m->Hyperlink()->SetExpression(QStringLiteral("Bad"));
    m->BeforePrint();
    EXPECT_NO_THROW(m->GetData());
    EXPECT_EQ(m->Text(), QStringLiteral("text"));
    EXPECT_EQ(m->TagStr(), QStringLiteral("t"));
    m->AfterPrint();
    EXPECT_EQ(errors.size(), 3);
    errors.removeDuplicates();
    EXPECT_EQ(errors, QStringList{QStringLiteral("M: Unknown identifier: Bad")});

    errors.clear();
    auto *p = new TqnvPictureView;
    p->create(&r);
    p->SetName(QStringLiteral("P"));
    p->SetFileLink(QStringLiteral("[Bad].png"));
    EXPECT_NO_THROW(p->GetData());
    EXPECT_EQ(errors, QStringList{QStringLiteral("P: Unknown identifier: Bad")});
}

// Display formats, one per expression in turn (the last one for the rest), and the format
// written inline after " #".
TEST_F(MemoText, DisplayFormats)
{
    struct Case {
        int kind;
        const char *formatStr, *decimal, *thousand;
        const char *text, *expected;
    };
    const Case cases[] = {
        {fkNumeric, "%2.2f", "", "", "[Pi]", "3,14"},
        {fkNumeric, "%2.2f", ".", "", "[Pi]", "3.14"},
        {fkNumeric, "#,##0.00", "", "'", "[Big]", "1'234,50"},
        {fkNumeric, "%d", "", "", "[Pi]", "3"},
        {fkNumeric, "0.0", "", "", "[Pi]", "3,1"},
        {fkBoolean, "no,yes", "", "", "[Yes] [Zero] [1+1]", "yes no yes"},
        {fkDateTime, "dd.mm.yyyy", "", "", "[1+1]", "01.01.1900"},
        {fkText, "", "", "", "[Pi #n%2,2f]", "3,14"},
        {fkText, "", "", "", "[Pi #n%2.2f]", "3.14"},
        {fkText, "", "", "", "[Yes #bOff,On]", "On"},
        {fkText, "", "", "", "[f(1) #x)]", "<f(1) #x)>"},
        {fkNumeric, "%.3f", "", "", "[Pi #n%2,2f] [Pi]", "3,14 3,142"},
        {fkText, "", "", "", "[totalpages# #n0] [CopyName#] [x #]", "[TotalPages#] [CopyName#] <x #>"},
    };
    for (const Case &c : cases) {
        memo->Formats()->clear();
        TqnvFormat *f = memo->DisplayFormat();
        f->SetKind(c.kind);
        f->SetFormatStr(QLatin1String(c.formatStr));
        f->SetDecimalSeparator(QLatin1String(c.decimal));
        f->SetThousandSeparator(QLatin1String(c.thousand));
        // The second time the memo expands the text it read before, as row after row of a band.
        for (int row = 0; row < 2; ++row)
            EXPECT_EQ(expand(QLatin1String(c.text)), QString::fromUtf8(c.expected)) << c.text << " " << c.formatStr << " row " << row;
    }
    // Three expressions, two formats: the first takes format 0, the others format 1.
    memo->Formats()->clear();
    memo->DisplayFormat()->SetKind(fkNumeric);
    memo->DisplayFormat()->SetFormatStr(QStringLiteral("%.1f"));
    TqnvFormat *second = memo->Formats()->Add();
    second->SetKind(fkNumeric);
    second->SetFormatStr(QStringLiteral("%.3f"));
    EXPECT_EQ(expand(QStringLiteral("[Pi] [Pi] [Pi]")), QStringLiteral("3,1 3,142 3,142"));
    // Null gives an empty text before the kind is looked at.
    EXPECT_EQ(memo->FormatData(QVariant()), QString());
    // HideZeros empties zero values, of every numeric kind a data set may give.
    memo->Formats()->clear();
    memo->SetHideZeros(true);
    EXPECT_EQ(expand(QStringLiteral("[Zero]|[1+1]|[ShortZero]")), QStringLiteral("|2|"));
}

// Formatting converts a value to the format's kind as the interpreter converts it; a value
// that the kind cannot read prints as it is, never as a 0 or a 30.12.1899 made up for it.
TEST_F(MemoText, FormattingConvertsOrPrintsTheValueAsItIs)
{
    struct Kind {
        int kind;
        const char *formatStr;
    };
    const Kind kinds[] = {{fkNumeric, "0.00"}, {fkDateTime, "dd.mm.yyyy hh:nn"}, {fkDateTime, "hh:nn"}, {fkBoolean, "no,yes"}, {fkText, ""}, {9, "?"}};
    struct Case {
        QVariant value;
        const char *expected[6]; // by kind, in the order above
    };
    const Case cases[] = {
        {12.5, {"12,50", "11.01.1900 12:00", "12:00", "yes", "12,5", "12,5"}},
        {0, {"0,00", "30.12.1899 00:00", "00:00", "no", "0", "0"}},
        {5, {"5,00", "04.01.1900 00:00", "00:00", "yes", "5", "5"}}, // any number but 0 is true
        {dateVariant(encodeDateTime(2024, 6, 5)), {"45448,00", "05.06.2024 00:00", "00:00", "yes", "05.06.2024", "05.06.2024"}},
        {QStringLiteral("05.06.2024"), {"05.06.2024", "05.06.2024 00:00", "00:00", "05.06.2024", "05.06.2024", "05.06.2024"}},
        {QStringLiteral("05.06.2024 10:20"), {"05.06.2024 10:20", "05.06.2024 10:20", "10:20", "05.06.2024 10:20", "05.06.2024 10:20", "05.06.2024 10:20"}},
        {QStringLiteral("10:20"), {"10:20", "30.12.1899 10:20", "10:20", "10:20", "10:20", "10:20"}},
        {QStringLiteral("12,5"), {"12,50", "12,5", "12,5", "yes", "12,5", "12,5"}},
        {QStringLiteral("Smith"), {"Smith", "Smith", "Smith", "Smith", "Smith", "Smith"}},
        {QStringLiteral("31.02.2024"), {"31.02.2024", "31.02.2024", "31.02.2024", "31.02.2024", "31.02.2024", "31.02.2024"}},
        {true, {"-1,00", "29.12.1899 00:00", "00:00", "yes", "True", "True"}},
        {false, {"0,00", "30.12.1899 00:00", "00:00", "no", "False", "False"}},
        {QStringLiteral("True"), {"True", "True", "True", "yes", "True", "True"}},
        {QVariant(), {"", "", "", "", "", ""}},
    };
    for (const Case &c : cases) {
        for (size_t k = 0; k < std::size(kinds); ++k) {
            TqnvFormat format;
            format.SetKind(kinds[k].kind);
            format.SetFormatStr(QLatin1String(kinds[k].formatStr));
            EXPECT_EQ(memo->FormatData(c.value, &format), QString::fromUtf8(c.expected[k]))
                << c.value.toString().toStdString() << " as " << kinds[k].formatStr;
        }
    }
    // A format whose pattern cannot take the value prints the value's plain text.
    TqnvFormat broken;
    broken.SetKind(fkNumeric);
    broken.SetFormatStr(QStringLiteral("%s"));
    EXPECT_EQ(memo->FormatData(12.5, &broken), QStringLiteral("12,5"));
}

// The first highlight whose condition holds changes the look; AfterPrint undoes it.
TEST_F(MemoText, Highlights)
{
    report.eval = [](const QString &e) -> QVariant { return e == QLatin1String("True"); };
    TqnvHighlight *skipped = memo->Highlights()->Add();
    skipped->SetCondition(QStringLiteral("False"));
    TqnvHighlight *h = memo->Highlights()->Add();
    h->SetCondition(QStringLiteral("True"));
    h->SetApplyFrame(true);
    h->Frame()->SetTyp(ftTop);
    h->SetColor(0x00FF00);
    h->SetVisible(false);
    TqnvHighlight *later = memo->Highlights()->Add();
    later->SetCondition(QStringLiteral("True"));
    later->Font()->SetSize(30);
    memo->BeforePrint();
    memo->GetData();
    EXPECT_EQ(memo->Color(), 0x00FF00);
    EXPECT_EQ(memo->Frame()->Typ(), ftTop);
    EXPECT_FALSE(memo->Visible());
    EXPECT_EQ(memo->Font()->Color(), 255) << "the highlight's font (red) was applied";
    EXPECT_NE(memo->Font()->Size(), 30) << "only the first matching highlight";
    memo->AfterPrint();
    EXPECT_EQ(memo->Color(), clNone);
    EXPECT_EQ(memo->Frame()->Typ(), 0);
    EXPECT_TRUE(memo->Visible());
    EXPECT_EQ(memo->Font()->Color(), 0);
}

TEST_F(MemoText, RepeatsEmptyLinesRotationUnderlines)
{
    memo->SetSuppressRepeated(true);
    EXPECT_EQ(expand(QStringLiteral("[1+1]")), QStringLiteral("2"));
    EXPECT_EQ(expand(QStringLiteral("[1+1]")), QString());
    memo->ResetSuppress();
    EXPECT_EQ(expand(QStringLiteral("[1+1]")), QStringLiteral("2"));
    memo->SetSuppressRepeated(false);

    memo->SetClearEmptyLines(true);
    EXPECT_EQ(expand(QStringLiteral("a\r\n\r\nb\r\n\r\nc")), QStringLiteral("a\r\nb\r\nc"));

    memo->SetRotation(450);
    EXPECT_EQ(memo->Rotation(), 90);
    memo->SetRotation(-90);
    EXPECT_EQ(memo->Rotation(), -90);
    EXPECT_EQ(memo->ReducedAngle(), 270);

    memo->SetUnderlinesTextMode(ulmUnderlinesText);
    memo->SetUnderlines(true);
    EXPECT_EQ(memo->UnderlinesTextMode(), ulmUnderlinesText);
    memo->SetUnderlines(false);
    memo->SetUnderlines(true);
    EXPECT_EQ(memo->UnderlinesTextMode(), ulmUnderlinesAll);

    EXPECT_EQ(memo->Flags() & 0x0609, 0x0609);
    EXPECT_FALSE(memo->Flag(16));
    memo->SetFlag(20, true);
    EXPECT_FALSE(memo->Flag(20));

    memo->MirrorContent(mcmRTLContent | mcmRTLSpecial);
    EXPECT_EQ(memo->HAlign(), haRight);
    EXPECT_TRUE(memo->RTLReading());
}

// Compact attributes: the memo's keys after the view's, the text always as "u", the
// paragraph flags handed on to the next part.
TEST_F(MemoText, CompactAttributes)
{
    TqnvMemoView plain;
    memo->SetText(QStringLiteral("one\r\ntwo\r\n"));
    memo->SetGapX(4);
    memo->SetHAlign(haCenter);
    memo->SetWordWrap(false);
    memo->DisplayFormat()->SetKind(fkNumeric);
    memo->SetLastParaBreak(true);
    const QString diff = memo->Diff(&plain);
    EXPECT_EQ(diff, QStringLiteral(" GapX=\"4\" HAlign=\"2\" u=\"one&#13;&#10;two\" WordWrap=\"0\" DisplayFormat.Kind=\"1\""
                                   " LastParaBreak=\"1\""));
    EXPECT_TRUE(memo->FirstParaBreak());
    EXPECT_FALSE(memo->LastParaBreak());
    memo->SetText(QString());
    EXPECT_TRUE(memo->DiffText() == QStringLiteral(" u=\"\""));
}

// Page macros at drawing time, and repeats merged through the post-processor.
TEST_F(MemoText, MacrosAndDuplicates)
{
    memo->SetText(QStringLiteral("[TotalPages#]"));
    memo->GetData();
    EXPECT_EQ(memo->Text(), QStringLiteral("[TotalPages#]"));
    memo->TotalPages = 12;
    memo->ExtractMacros();
    EXPECT_EQ(memo->Text(), QStringLiteral("12"));

    TqnvPostProcessor pp;
    auto *band = new TqnvView;
    band->create(&report);
    band->SetName(QStringLiteral("Band1"));
    memo->SetParent(band);
    memo->SetDuplicates(dmMerge);
    QStringList stored;
    for (const char *value : {"A", "A", "B"}) {
        memo->SetText(QLatin1String(value));
        memo->SaveContentToDictionary(&report, &pp);
        stored << memo->Text();
    }
    EXPECT_EQ(stored, (QStringList{QStringLiteral("0"), QStringLiteral("0"), QStringLiteral("1")}));
    TqnvMacrosItem *item = pp.GetMacroList(QStringLiteral("Memo1"));
    ASSERT_TRUE(item);
    EXPECT_EQ(item->Count(), 2);
    EXPECT_EQ(item->BandName(), QStringLiteral("Band1"));
}

// Two formats and two highlights travel as child elements; one of each as dotted attributes.
TEST_F(MemoText, FormatsAndHighlightsInTemplates)
{
    TqnvComponent root;
    auto *page = new TqnvPage;
    page->SetParent(&root);
    page->SetName(QStringLiteral("Page1"));
    auto *m = new TqnvMemoView;
    m->SetParent(page);
    m->SetName(QStringLiteral("M"));
    m->DisplayFormat()->SetKind(fkNumeric);
    m->Formats()->Add()->SetFormatStr(QStringLiteral("%.2f"));
    m->Highlight()->SetCondition(QStringLiteral("Value > 0"));
    m->Highlights()->Add()->SetCondition(QStringLiteral("Value < 0"));
    auto *one = new TqnvSysMemoView;
    one->SetParent(page);
    one->SetName(QStringLiteral("S"));
    one->Highlight()->SetCondition(QStringLiteral("True"));
    const QByteArray text = savedBytes(root);
    EXPECT_TRUE(text.contains("<Formats>")) << text.toStdString();
    EXPECT_TRUE(text.contains("<Highlights>"));
    EXPECT_TRUE(text.contains("Highlight.Condition=\"True\""));

    QBuffer in;
    in.setData(text);
    in.open(QIODevice::ReadOnly);
    QStringList errors;
    std::unique_ptr<TqnvComponent> back = LoadTemplate(in, errors);
    ASSERT_TRUE(back);
    EXPECT_TRUE(errors.isEmpty()) << errors.join(QLatin1Char(' ')).toStdString();
    auto *m2 = dynamic_cast<TqnvMemoView *>(back->FindObject(QStringLiteral("M")));
    auto *s2 = dynamic_cast<TqnvSysMemoView *>(back->FindObject(QStringLiteral("S")));
    ASSERT_TRUE(m2 && s2);
    ASSERT_EQ(m2->Formats()->count(), 2);
    EXPECT_EQ(m2->Formats()->Items(0)->Kind(), fkNumeric);
    EXPECT_EQ(m2->Formats()->Items(1)->FormatStr(), QStringLiteral("%.2f"));
    ASSERT_EQ(m2->Highlights()->count(), 2);
    EXPECT_EQ(m2->Highlights()->Items(1)->Condition(), QStringLiteral("Value < 0"));
    EXPECT_EQ(s2->Highlights()->Items(0)->Condition(), QStringLiteral("True"));
    EXPECT_EQ(savedBytes(*back), text);
    // The system-text memo publishes the shorter list.
    EXPECT_FALSE(TqnvSysMemoView::staticClassInfo().findProperty(QStringLiteral("AllowExpressions")));
    EXPECT_TRUE(TqnvSysMemoView::staticClassInfo().findProperty(QStringLiteral("Duplicates")));
}

// A memo's style comes from its report's sheet (names ignoring case), only the parts the style
// applies; a sheet applied again clears the names it does not hold.
TEST_F(MemoText, StylesFromTheReport)
{
    struct Report : TFakeReport {
        TqnvStyles styles{this};
        const TqnvStyleItem *FindStyle(const QString &Name) const override { return styles.Find(Name); }
    } r;
    TqnvStyleItem *heading = r.styles.Add();
    heading->SetName(QStringLiteral("Heading"));
    heading->Font()->SetSize(14);
    heading->SetFillType(ftBrush);
    dynamic_cast<TqnvBrushFill *>(heading->Fill())->SetBackColor(0x00FF00);
    heading->SetApplyFrame(false);

    auto *m = new TqnvMemoView;
    m->create(&r);
    m->Frame()->SetTyp(15);
    m->SetStyle(QStringLiteral("heading"));
    EXPECT_EQ(m->Font()->Size(), 14);
    EXPECT_EQ(m->Color(), 0x00FF00);
    EXPECT_EQ(m->Frame()->Typ(), 15);

    m->SetStyle(QStringLiteral("Missing"));
    EXPECT_EQ(m->Style(), QStringLiteral("Missing"));
    EXPECT_EQ(m->Font()->Size(), 14);
    r.styles.Apply();
    EXPECT_TRUE(m->Style().isEmpty());

    // Outside a report the name is only kept.
    TqnvMemoView alone;
    const int size = alone.Font()->Size();
    alone.SetStyle(QStringLiteral("Heading"));
    EXPECT_EQ(alone.Style(), QStringLiteral("Heading"));
    EXPECT_EQ(alone.Font()->Size(), size);
}
