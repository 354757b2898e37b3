// The object an event hands its script routine (Sender) is the object itself, as the object
// named in the script is: it reads, compares, casts and changes in each script language and
// for each kind of event (a notification, an array of parameters, clicks and mouse events
// over prepared pages).
#include "common/exception.h"
#include "prepare_support.h"
#include "report/engine/engine.h"
#include "report/engine/pagemouse.h"
#include "report/engine/previewpages.h"
#include "report/model/memoview.h"
#include "report/model/pages.h"
#include "report/model/report.h"
#include "report/model/reportinit.h"

#include <gtest/gtest.h>

using namespace tarmin;
using namespace tarmin::report;

namespace {

constexpr int kRed = 0x0000FF;

// How each language writes a routine that takes Sender and further parameters and colours
// Sender red when it is the object of class Cls named Name. %1 is the class, %2 the name, %3
// the further parameters.
struct Language {
    const char *name;
    const char *routine;
    const char *extraParameter; // one further parameter, %1 its number
};

const Language kLanguages[] = {
    {"PascalScript",
     "procedure H(Sender: TqnvComponent%3);\r\n"
     "begin\r\n"
     "  if (Sender <> nil) and (Sender is %1) and (Sender.Name = '%2') then %1(Sender).Font.Color := clRed;\r\n"
     "end;\r\n"
     "\r\n"
     "begin\r\nend.",
     "; P%1: Variant"},
    {"C++Script",
     "void H(TqnvComponent Sender%3)\r\n"
     "{\r\n"
     "  if ((Sender != nil) && (Sender is %1) && (Sender.Name == \"%2\")) %1(Sender).Font.Color = clRed;\r\n"
     "}\r\n"
     "\r\n"
     "{\r\n}",
     ", Variant P%1"},
    {"BasicScript",
     "sub H(Sender%3)\r\n"
     "  if (Sender <> nil) and (Sender is %1) and (Sender.Name = \"%2\") then %1(Sender).Font.Color = clRed\r\n"
     "end sub",
     ", P%1"},
    {"JScript",
     "function H(Sender%3)\r\n"
     "{\r\n"
     "  if ((Sender != nil) && (Sender is %1) && (Sender.Name == \"%2\")) %1(Sender).Font.Color = clRed;\r\n"
     "}",
     ", P%1"},
};

// The kinds of event, each by the way the program raises it.
enum class Kind { BeforePrint, DialogKeyDown, PreviewClick, PreviewDoubleClick, MouseEnter, MouseLeave, MouseUp };

struct Event {
    Kind kind;
    const char *name;
    const char *property;
    int extraParameters; // beside Sender
};

const Event kEvents[] = {
    {Kind::BeforePrint, "BeforePrint", "OnBeforePrint", 0},
    {Kind::DialogKeyDown, "DialogKeyDown", "OnKeyDown", 2},
    {Kind::PreviewClick, "PreviewClick", "OnPreviewClick", 3},
    {Kind::PreviewDoubleClick, "PreviewDoubleClick", "OnPreviewDblClick", 3},
    {Kind::MouseEnter, "MouseEnter", "OnMouseEnter", 1},
    {Kind::MouseLeave, "MouseLeave", "OnMouseLeave", 1},
    {Kind::MouseUp, "MouseUp", "OnMouseUp", 5},
};

QString scriptFor(const Language &Lang, const Event &E)
{
    QString extra;
    for (int i = 1; i <= E.extraParameters; ++i)
        extra += QString::fromLatin1(Lang.extraParameter).arg(i);
    const bool dialog = E.kind == Kind::DialogKeyDown;
    return QString::fromLatin1(Lang.routine)
        .arg(dialog ? QStringLiteral("TqnvDialogPage") : QStringLiteral("TqnvMemoView"), dialog ? QStringLiteral("Ask") : QStringLiteral("M1"), extra);
}

// A dialog page and a report page whose title holds the memo M1 at the top left of the
// printable area (10 mm margins), 200 wide and 20 high; only the event tried names H.
QString templateFor(const Language &Lang, const Event &E)
{
    const QString handler = QStringLiteral(" %1=\"H\"").arg(QLatin1String(E.property));
    const bool dialog = E.kind == Kind::DialogKeyDown;
    return QStringLiteral(R"(<?xml version="1.0" encoding="utf-8"?>
<TqnvReport Version="2023.1.3" ScriptLanguage="%1" ScriptText.Text="%2">
  <TqnvDialogPage Name="Ask"%3/>
  <TqnvReportPage Name="Page1" PaperWidth="210" PaperHeight="297" LeftMargin="10" RightMargin="10" TopMargin="10" BottomMargin="10">
    <TqnvReportTitle Name="Title" Left="0" Top="0" Width="718.1107" Height="20">
      <TqnvMemoView Name="M1" Left="0" Top="0" Width="200" Height="20" Text="m"%4/>
    </TqnvReportTitle>
  </TqnvReportPage>
</TqnvReport>)")
        .arg(QLatin1String(Lang.name), scriptFor(Lang, E).toHtmlEscaped().replace(QStringLiteral("\r\n"), QStringLiteral("&#13;&#10;")),
             dialog ? handler : QString(), dialog ? QString() : handler);
}

struct Host : IqnvPagesMouseHost {
    explicit Host(TqnvReport &R) : report(R) {}
    TqnvReport *Report() const override { return &report; }
    TqnvReport &report;
};

TqnvMemoView *preparedMemo(TqnvPreviewPages &Pages)
{
    const std::shared_ptr<TqnvComponent> page = Pages.GetPage(0);
    if (!page)
        return nullptr;
    for (TqnvComponent *c : page->AllObjects())
        if (c->name() == QLatin1String("M1"))
            return dynamic_cast<TqnvMemoView *>(c);
    return nullptr;
}

// The mouse at a point of the first prepared page, X and Y from the printable area's top left.
void mouse(TqnvPreviewPages &Pages, Host &H, TqnvMouseIntEvents Kind, int X, int Y)
{
    constexpr int kMargin = 38; // 10 mm at 96 units per inch, rounded down
    TqnvPreviewIntEventParams params;
    params.MouseEventType = Kind;
    Pages.ObjectOver(H, 0, kMargin + X, kMargin + Y, mbLeft, 0, 1, 0, 0, params);
}

// The colour of the object the event was raised for, once it ran.
int colourAfter(TqnvReport &Report, const Event &E)
{
    if (E.kind == Kind::DialogKeyDown) {
        EXPECT_TRUE(Report.PrepareScript()) << Report.Errors().join('\n').toStdString();
        auto *dialog = dynamic_cast<TqnvDialogPage *>(Report.FindObject(QStringLiteral("Ask")));
        if (!dialog)
            return -1;
        int key = 13;
        dialog->DoKeyDown(key, 0);
        return dialog->Font()->Color();
    }
    TqnvPreviewPages pages;
    EXPECT_TRUE(Report.PrepareScript()) << Report.Errors().join('\n').toStdString();
    EXPECT_TRUE(PrepareReport(Report, pages)) << Report.Errors().join('\n').toStdString();
    Host host(Report);
    constexpr int kOnMemo = 50, kBesideMemo = 400;
    switch (E.kind) {
    case Kind::PreviewClick: mouse(pages, host, meClick, kOnMemo, 10); break;
    case Kind::PreviewDoubleClick: mouse(pages, host, meDbClick, kOnMemo, 10); break;
    case Kind::MouseEnter: mouse(pages, host, meMouseMove, kOnMemo, 10); break;
    case Kind::MouseLeave:
        mouse(pages, host, meMouseMove, kOnMemo, 10);
        mouse(pages, host, meMouseMove, kBesideMemo, 10);
        break;
    case Kind::MouseUp: mouse(pages, host, meMouseUp, kOnMemo, 10); break;
    default: break;
    }
    TqnvMemoView *memo = preparedMemo(pages);
    return memo ? memo->Font()->Color() : -1;
}

struct SenderCase {
    const Language *language;
    const Event *event;
};

void PrintTo(const SenderCase &Case, std::ostream *Out) { *Out << Case.language->name << " " << Case.event->name; }

class SenderInEvents : public ::testing::TestWithParam<SenderCase> {
protected:
    static void SetUpTestSuite() { InitReportObject(); }
};

TEST_P(SenderInEvents, IsTheObjectItselfForTheScript)
{
    const SenderCase &c = GetParam();
    TqnvReport report;
    test::LoadXml(report, templateFor(*c.language, *c.event));
    ASSERT_TRUE(report.Errors().isEmpty()) << report.Errors().join('\n').toStdString();
    try {
        EXPECT_EQ(colourAfter(report, *c.event), kRed);
    } catch (const Exception &e) {
        FAIL() << e.message().toStdString();
    }
}

std::vector<SenderCase> allCases()
{
    std::vector<SenderCase> cases;
    for (const Language &l : kLanguages)
        for (const Event &e : kEvents)
            cases.push_back({&l, &e});
    return cases;
}

std::string caseName(const ::testing::TestParamInfo<SenderCase> &Info)
{
    std::string language = Info.param.language->name;
    std::erase(language, '+');
    return language + "_" + Info.param.event->name;
}

INSTANTIATE_TEST_SUITE_P(LanguagesAndEvents, SenderInEvents, ::testing::ValuesIn(allCases()), caseName);

} // namespace
