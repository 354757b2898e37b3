// Memos measured, split over pages and drawn through the text layout.
#include "../views/views_support.h"

#include "report/canvas/recordingcanvas.h"
#include "report/model/band.h"
#include "support/process.h"
#include "support/testenv.h"

#include <QTemporaryDir>
#include <cmath>
#include <gtest/gtest.h>

using namespace tarmin;
using namespace tarmin::report;
using namespace tarmin::test;

namespace {

class MemoLayout : public ::testing::Test {
protected:
    void SetUp() override { initViews(); }
};

// The text of the parts put together again, whatever the line breaks between them.
QString joined(const QStringList &parts)
{
    QString all;
    for (const QString &p : parts)
        all += p;
    all.remove(QLatin1Char('\r'));
    all.remove(QLatin1Char('\n'));
    all.remove(QLatin1Char(' '));
    return all;
}

} // namespace

TEST_F(MemoLayout, TextRectangle)
{
    TqnvMemoView m;
    m.SetBounds(10, 20, 100, 50);
    EXPECT_EQ(m.TextRectAt(1, 1, 0, 0), (Rect{12, 21, 109, 70}));
    m.Frame()->SetTyp(ftLeft);
    EXPECT_EQ(m.TextRectAt(1, 1, 0, 0).left, 12);
    m.Frame()->SetWidth(3);
    EXPECT_EQ(m.TextRectAt(1, 1, 0, 0).left, 13);
    m.Frame()->SetTyp(0);
    EXPECT_EQ(m.TextRectAt(2, 2, 5, 7), (Rect{29, 49, 222, 146}));
    // An empty memo needs only its extras: 2 x GapY.
    TqnvMemoView empty;
    empty.SetBounds(0, 0, 100, 50);
    EXPECT_EQ(empty.CalcHeight(), 2);
    // Sizes from a hostile template stop at the ends of the range instead of overflowing.
    TqnvMemoView huge;
    huge.SetBounds(1E20, 1E20, 1E20, 1E20);
    const Rect r = huge.TextRectAt(1, 1, 0, 0);
    EXPECT_EQ(r.left, INT_MAX);
    EXPECT_EQ(r.right, INT_MAX);
}

// Drawing works out the text box twice, at the canvas's scale and at none: each must be its own,
// both from the memo's place below its band and its frame and shadow.
TEST_F(MemoLayout, PixelBoundsKeepBothTextBoxes)
{
    TqnvMasterData band;
    band.SetBounds(20, 30, 400, 100);
    auto *m = new TqnvMemoView;
    m->SetParent(&band);
    m->SetBounds(10, 20, 100, 50);
    m->Frame()->SetTyp(ftLeft | ftTop | ftRight | ftBottom);
    m->Frame()->SetWidth(3);
    m->Frame()->SetDropShadow(true);
    m->Frame()->SetShadowWidth(4);
    RecordingCanvas rec;
    m->ComputePixelBounds(rec, 2, 1.5, 5, 7);
    EXPECT_EQ(m->TextRect(), m->TextRectAt(1, 1, 0, 0));
    EXPECT_EQ(m->TextRect().left, 33);
    EXPECT_EQ(m->TextRect().top, 52);
    EXPECT_EQ(m->Drawn().FScaledRect, m->TextRectAt(2, 1.5, 5, 7));
    EXPECT_NE(m->Drawn().FScaledRect, m->TextRect());
}

// A long text split over parts of a fixed height: every part but the last fills its height,
// and the parts give back the whole text, nothing lost and nothing repeated.
TEST_F(MemoLayout, SplittingLosesNothing)
{
    QStringList words;
    for (int i = 0; i < 120; ++i)
        words << QStringLiteral("w%1").arg(i);
    const QString text = words.join(QLatin1Char(' '));
    TqnvMemoView probe;
    probe.SetBounds(0, 0, 120, 10);
    probe.SetText(text);
    const double full = probe.CalcHeight();
    for (const auto &[height, count] : {std::pair{std::ceil(full * 0.6), 2}, std::pair{std::ceil(full * 0.4), 3}}) {
        TqnvMemoView m;
        m.SetBounds(0, 0, 120, height);
        m.SetText(text);
        m.InitPart();
        QStringList parts;
        for (int guard = 0; guard < 20 && (!m.PartText().isEmpty() || parts.isEmpty()); ++guard) {
            m.SetHeight(height);
            m.DrawPart();
            parts << m.Text();
        }
        EXPECT_EQ(parts.size(), count) << height << " of " << full;
        EXPECT_EQ(joined(parts), joined({text})) << height;
        EXPECT_TRUE(m.PartText().isEmpty());
    }
    // Not even one line fits: the whole height is left and all text waits.
    TqnvMemoView tiny;
    tiny.SetBounds(0, 0, 120, 4);
    tiny.SetText(QStringLiteral("some text"));
    tiny.InitPart();
    EXPECT_EQ(tiny.DrawPart(), 4);
    EXPECT_EQ(joined({tiny.PartText()}), QStringLiteral("sometext"));
}

// A text split into parts of a height as the page store takes them: every part's text, the
// height it left empty and whether it ended inside a paragraph.
struct Parts {
    QStringList texts;
    QList<double> unused;
    QList<bool> breaks;
    bool operator==(const Parts &) const = default;
};

Parts splitIntoParts(const QString &Text, bool Tags, bool WordBreak, double Width, double Height)
{
    TqnvMemoView m;
    m.SetBounds(0, 0, Width, Height);
    m.SetAllowHTMLTags(Tags);
    m.SetWordBreak(WordBreak);
    m.SetText(Text);
    m.InitPart();
    Parts parts;
    for (int guard = 0; guard < 100000 && (parts.texts.isEmpty() || m.HasPartText()); ++guard) {
        m.SetHeight(Height);
        parts.unused << m.DrawPart();
        parts.texts << m.Text();
        parts.breaks << m.LastParaBreak();
        // The store writes the part and the next one goes on with the paragraph.
        m.SetFirstParaBreak(m.LastParaBreak());
        m.SetLastParaBreak(false);
    }
    return parts;
}

QString repeated(const QString &Piece, int Times)
{
    QString text;
    for (int i = 0; i < Times; ++i)
        text += Piece.arg(i);
    return text;
}

// A part lays out only the start of the text still to put out, growing it until the rest can
// no longer move the cut. Started from windows that end anywhere (inside a tag, a word to be
// hyphenated, a surrogate pair or a line break), the parts are those of laying out the whole
// rest for every part: the same texts, the same space left and the same paragraph breaks.
TEST_F(MemoLayout, PartsOfALongTextAreThoseOfTheWholeRest)
{
    const QString emoji = QString::fromUcs4(U"\U0001F600");
    struct Case {
        const char *name;
        QString text;
        bool tags, wordBreak;
        double width, height;
    };
    const Case cases[] = {
        {"one paragraph of words", repeated(QStringLiteral("word%1 "), 600), false, false, 200, 100},
        {"tags across lines and paragraphs",
         repeated(QStringLiteral("<b>bold %1</b> <i>it<u>al</u>ic</i> <font color=\"#FF0000\">red words here</font> H<sub>2</sub>O "
                                 "<nowrap>kept on one line</nowrap> a < b <font color  =  red>named</font> <font color=>x "
                                 "<b><i>open\r\n\r\nover lines</b> still italic</i> "),
                  20),
         true, false, 180, 90},
        {"a tag that never closes", QStringLiteral("start <font color=\"#00FF00\" ") + repeated(QStringLiteral("green %1 "), 400), true, false, 150, 60},
        {"Russian words hyphenated", repeated(QStringLiteral("переосвидетельствование электроснабжения %1 "), 80), false, true, 130, 80},
        {"one word without spaces", repeated(QStringLiteral("абвгдежзик%1"), 400), false, true, 120, 70},
        {"short lines, empty lines, lone breaks and pairs",
         repeated(QStringLiteral("line %1\r\n\r\n") + emoji + QStringLiteral("x\ry\n") + emoji + emoji + QStringLiteral("\r\n"), 150), false, false,
         160, 110},
    };
    constexpr qsizetype kWhole = qsizetype(1) << 30;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        TqnvCustomMemoView::SetFirstPartWindow(kWhole);
        const Parts whole = splitIntoParts(c.text, c.tags, c.wordBreak, c.width, c.height);
        ASSERT_GT(whole.texts.size(), 10);
        for (qsizetype window : {1, 7, 100}) {
            SCOPED_TRACE(window);
            TqnvCustomMemoView::SetFirstPartWindow(window);
            const Parts windowed = splitIntoParts(c.text, c.tags, c.wordBreak, c.width, c.height);
            ASSERT_EQ(windowed.texts.size(), whole.texts.size());
            for (qsizetype i = 0; i < whole.texts.size(); ++i) {
                ASSERT_EQ(windowed.texts[i], whole.texts[i]) << "part " << i;
                ASSERT_EQ(windowed.unused[i], whole.unused[i]) << "part " << i;
                ASSERT_EQ(windowed.breaks[i], whole.breaks[i]) << "part " << i;
            }
        }
    }
    TqnvCustomMemoView::SetFirstPartWindow(0);
}

// Drawn on the recording canvas: the text inside the text rectangle, by alignment.
TEST_F(MemoLayout, DrawingPlacesTheText)
{
    TqnvMemoView m;
    m.SetBounds(10, 20, 200, 40);
    m.SetText(QStringLiteral("Hello"));
    RecordingCanvas rec;
    m.Draw(rec, 1, 1, 0, 0);
    ASSERT_EQ(rec.texts().size(), 1u);
    EXPECT_EQ(rec.texts()[0].text, QStringLiteral("Hello"));
    EXPECT_EQ(rec.texts()[0].x, 12);
    EXPECT_EQ(rec.texts()[0].y, 21);
    rec.clear();
    m.SetHAlign(haRight);
    m.Draw(rec, 1, 1, 0, 0);
    ASSERT_EQ(rec.texts().size(), 1u);
    EXPECT_GT(rec.texts()[0].x, 150);
    // An automatic width keeps the right edge of a right-aligned memo.
    m.SetAutoWidth(true);
    m.ApplyAutoWidth();
    EXPECT_LT(m.Width(), 100);
    EXPECT_NEAR(m.Left() + m.Width(), 210, 1e-9);
}

// tarmin-report draw of the memos fixture equals its golden picture.
TEST_F(MemoLayout, FixtureEqualsGolden)
{
    QTemporaryDir dir;
    const QString out = dir.filePath(QStringLiteral("memos.png"));
    const ProcessResult draw = runBuilt(QStringLiteral("tarmin-report"), {QStringLiteral("draw"), dataPath(QStringLiteral("report/memo/memos.qv3")),
                                                                          QStringLiteral("--png"), out});
    ASSERT_EQ(draw.code, 0) << draw.errText().toStdString();
    const ProcessResult cmp = runProcess(QStringLiteral("/usr/bin/compare"), {QStringLiteral("-metric"), QStringLiteral("AE"),
                                                                              dataPath(QStringLiteral("report/memo/memos.png")), out,
                                                                              QStringLiteral("null:")});
    EXPECT_EQ(cmp.errText().trimmed(), QStringLiteral("0"));
}

// A memo with a flow target keeps what fits and hands the rest on, expanded once.
TEST_F(MemoLayout, FlowTo)
{
    TFakeReport report;
    report.eval = [](const QString &) -> QVariant { return QStringLiteral("[x]"); };
    auto *first = new TqnvMemoView;
    first->create(&report);
    auto *second = new TqnvMemoView;
    second->create(&report);
    first->SetBounds(0, 0, 120, 40);
    QStringList words;
    for (int i = 0; i < 40; ++i)
        words << QStringLiteral("w%1").arg(i);
    first->SetText(words.join(QLatin1Char(' ')) + QStringLiteral(" [e]"));
    first->SetFlowTo(second);
    first->GetData();
    EXPECT_FALSE(second->Text().isEmpty());
    EXPECT_FALSE(second->AllowExpressions());
    EXPECT_EQ(joined({first->Text(), second->Text()}), joined({words.join(QString()) + QStringLiteral("[x]")}));
}

// The preview's editor gets the lines as laid out, each with its paragraph flags; without
// wrapping, the text as written less its tags.
TEST_F(MemoLayout, WrappedTextForTheEditor)
{
    TqnvMemoView m;
    m.SetBounds(0, 0, 80, 200);
    m.SetText(QStringLiteral("alpha beta gamma delta epsilon\r\nzeta"));
    std::vector<TqnvWrappedLine> para;
    const QStringList lines = m.WrapText(true, &para).split(QStringLiteral("\r\n"));
    ASSERT_GT(lines.size(), 2);
    EXPECT_EQ(joined(lines), QStringLiteral("alphabetagammadeltaepsilonzeta"));
    ASSERT_EQ(para.size(), size_t(lines.size()));
    for (size_t i = 0; i < para.size(); ++i)
        EXPECT_EQ(para[i].Text, lines[int(i)]) << i;
    // First line of the first paragraph, its last line, and a one-line paragraph.
    EXPECT_EQ(para.front().Flags & 1, 1);
    EXPECT_EQ(para[para.size() - 2].Flags & 2, 2);
    EXPECT_EQ(para.back().Flags, 3);
    EXPECT_EQ(para[1].Flags & 1, 0);

    m.SetAllowHTMLTags(true);
    m.SetText(QStringLiteral("<b>bold</b> and plain words"));
    EXPECT_EQ(m.WrapText(false, &para), QStringLiteral("bold and plain words"));
    ASSERT_EQ(para.size(), 1u);
    EXPECT_EQ(para[0].Flags, 0); // laid out on more lines than given: no flags to match
    m.SetWidth(400);
    EXPECT_EQ(m.WrapText(false, &para), QStringLiteral("bold and plain words"));
    ASSERT_EQ(para.size(), 1u);
    EXPECT_EQ(para[0].Flags, 3);

    m.SetText(QString());
    EXPECT_TRUE(m.WrapText(true, &para).isEmpty());
    EXPECT_TRUE(para.empty());
}
