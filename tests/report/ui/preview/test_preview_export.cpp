// Export and save from the preview window: the Save menu lists the registered export filters
// (here the tests' own text filter) and, with several transports, one entry a transport; an
// export writes its file; with further tabs "Save all tabs" exports every tab into one
// document whose links stay inside it.
#include "preview_support.h"
#include "report/model/hyperlink.h"
#include "report/model/memoview.h"
#include "report/output/exportfilter.h"
#include "report/ui/preview/previewform.h"
#include "report/ui/preview/previewres.h"

#include <QApplication>
#include <QFile>
#include <QMenu>
#include <QTemporaryDir>
#include <QTextStream>
#include <QToolButton>

using namespace tarmin;
using namespace tarmin::report;

namespace {

// Writes one line an exported text object: page, name, text and where its link leads.
class TextLinesFilter : public TqnvCustomExportFilter {
public:
    TextLinesFilter()
    {
        ShowDialogOptions = 0;
        ShowProgress = false;
    }
    QString GetDescription() const override { return QStringLiteral("Text lines"); }
    bool Start() override
    {
        QIODevice *device = IOTransport() ? IOTransport()->GetStream(FileName()) : nullptr;
        if (!device)
            return false;
        out = std::make_unique<QTextStream>(device);
        return true;
    }
    void Finish() override
    {
        if (out)
            out->flush();
        out.reset();
    }
    void StartPage(TqnvComponent *, int Index) override { page = Index + 1; }
    void ExportObject(TqnvComponent *Object) override
    {
        auto *memo = dynamic_cast<TqnvMemoView *>(Object);
        if (!memo || !out)
            return;
        *out << page << ' ' << memo->name() << ' ' << memo->Text().trimmed() << " -> " << memo->Hyperlink()->Kind() << ':'
             << memo->Hyperlink()->Value() << '\n';
    }

private:
    std::unique_ptr<QTextStream> out;
    int page = 0;
};

// A transport offered for saving the prepared report; opening it is recorded and refused.
class OfferedTransport : public TqnvIOTransportFile {
public:
    explicit OfferedTransport(QString Description, bool NoRegister = false)
        : TqnvIOTransportFile(NoRegister), description(std::move(Description))
    {
        FVisibility = VisibleIn(fvPreview);
    }
    std::unique_ptr<TqnvCustomIOTransport> NewInstance() const override { return std::make_unique<OfferedTransport>(description, true); }
    QString GetDescription() const override { return description; }
    bool OpenFilter() override
    {
        opened() << description;
        return false;
    }
    static QStringList &opened()
    {
        static QStringList list;
        return list;
    }
    QString description;
};

QAction *actionNamed(QMenu *Menu, const QString &Text)
{
    for (QAction *a : Menu->actions())
        if (a->text() == Text)
            return a;
    return nullptr;
}

class PreviewExportTest : public tarmin::report::test::PreparingTest {
protected:
    void SetUp() override
    {
        tarmin::report::test::prepareDetailsReport(report);
        if (HasFatalFailure())
            return;
        ASSERT_TRUE(dir.isValid());
        filter.SetFileName(dir.filePath(QStringLiteral("out.txt")));
    }
    void TearDown() override { report.SetPreview(nullptr); }

    void open(TqnvPreviewForm &Form)
    {
        Form.Init(&report, report.PreviewPages());
        report.SetPreview(Form.Preview());
        Form.show();
        QApplication::processEvents();
    }
    QStringList written()
    {
        QFile f(filter.FileName());
        if (!f.open(QIODevice::ReadOnly))
            return {};
        return QString::fromUtf8(f.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    }

    TqnvReport report;
    QTemporaryDir dir;
    TextLinesFilter filter;
};

TEST_F(PreviewExportTest, TheSaveMenuExportsThroughTheRegisteredFilterAndSaveAllTabsJoinsTheTabs)
{
    TqnvPreviewForm form;
    open(form);
    QAction *item = actionNamed(form.ExportPopup, QStringLiteral("Text lines..."));
    ASSERT_NE(item, nullptr);
    EXPECT_FALSE(form.SaveAllTabsAction->isVisible());
    // The context menu, built before any tab exists, shows "Save all tabs" with the button.
    QAction *menuAll = actionNamed(form.RightMenu, PreviewText("321"));
    ASSERT_NE(menuAll, nullptr);
    EXPECT_FALSE(menuAll->isVisible());
    item->trigger();
    const QStringList one = written();
    EXPECT_TRUE(one.contains(QStringLiteral("1 MainText Main 0 -> 0:"))) << one.join(QLatin1Char('|')).toStdString();
    EXPECT_TRUE(one.contains(QStringLiteral("1 ToDetailPage Row 7 in detail -> 4:7"))) << one.join(QLatin1Char('|')).toStdString();

    // A detail page in a tab of its own brings "Save all tabs".
    report.Variables()->SetVariables(QStringLiteral("Chosen"), 7);
    form.Preview()->ShowDetailPage(report.FindObject(QStringLiteral("DetailPage")), QStringLiteral("7"), QStringLiteral("Row 7"));
    ASSERT_EQ(form.Preview()->TabCount(), 2);
    EXPECT_TRUE(form.SaveAllTabsAction->isVisible());
    EXPECT_TRUE(menuAll->isVisible() && menuAll->isEnabled());
    QAction *all = actionNamed(form.ExportAllTabsPopup, QStringLiteral("Text lines..."));
    ASSERT_NE(all, nullptr);
    EXPECT_EQ(actionNamed(menuAll->menu(), QStringLiteral("Text lines...")), all);
    EXPECT_EQ(actionNamed(form.ExportAllTabsPopup, PreviewText("clQP3files") + QStringLiteral("...")), nullptr);
    all->trigger();
    // One document: the tab's page follows, and the link to the tab now leads to its page;
    // a detail report never opened leads nowhere.
    const QStringList joined = written();
    EXPECT_TRUE(joined.contains(QStringLiteral("1 ToDetailPage Row 7 in detail -> 2:2"))) << joined.join(QLatin1Char('|')).toStdString();
    EXPECT_TRUE(joined.contains(QStringLiteral("1 ToDetailReport The sub-report for 12 -> 0:"))) << joined.join(QLatin1Char('|')).toStdString();
    EXPECT_TRUE(joined.contains(QStringLiteral("2 DetailText Detail 7 -> 0:"))) << joined.join(QLatin1Char('|')).toStdString();
    // The joined pages were only for the export: the tabs keep their own.
    EXPECT_EQ(report.PreviewPagesList()->Count(), 2);
    EXPECT_EQ(form.Preview()->PageCount(), 1);

    // Without joining, each tab is exported in turn (the last one stays in the file).
    form.Preview()->Union = false;
    all->trigger();
    EXPECT_EQ(written(), QStringList{QStringLiteral("1 DetailText Detail 7 -> 0:")});

    form.Preview()->RemoveTab(1);
    EXPECT_FALSE(form.SaveAllTabsAction->isVisible());
    EXPECT_FALSE(menuAll->isVisible());
}

TEST_F(PreviewExportTest, SeveralTransportsGiveTheSaveItemASubmenuOfThem)
{
    const QString save = PreviewText("clQP3files") + QStringLiteral("...");
    {
        // One transport offered: the item saves at once.
        OfferedTransport only(QStringLiteral("Only"));
        TqnvPreviewForm form;
        open(form);
        QAction *item = actionNamed(form.ExportPopup, save);
        ASSERT_NE(item, nullptr);
        EXPECT_EQ(item->menu(), nullptr);
        report.SetPreview(nullptr);
    }
    // Transports enter the list by being made; an unregistered one is not offered.
    OfferedTransport disk(QStringLiteral("Disk")), cloud(QStringLiteral("Cloud")), hidden(QStringLiteral("Hidden"), true);
    TqnvPreviewForm form;
    open(form);
    QAction *item = actionNamed(form.ExportPopup, save);
    ASSERT_NE(item, nullptr);
    ASSERT_NE(item->menu(), nullptr);
    QStringList offered;
    for (QAction *a : item->menu()->actions())
        offered << a->text();
    EXPECT_EQ(offered, (QStringList{QStringLiteral("Disk"), QStringLiteral("Cloud")}));
    // An entry saves through a copy of its transport.
    OfferedTransport::opened().clear();
    item->menu()->actions().at(1)->trigger();
    EXPECT_EQ(OfferedTransport::opened(), QStringList{QStringLiteral("Cloud")});
}

TEST(JoinedLinks, LinksOfJoinedTabsStayInsideTheDocument)
{
    struct Case {
        int kind;
        const char *value;
        int pagesBefore;
        int kindAfter;
        const char *valueAfter;
    };
    // Tab "Sub" starts at page index 4 of the joined document.
    const Case cases[] = {
        {hkPageNumber, "2", 3, hkPageNumber, "5"}, {hkPageNumber, "2", 0, hkPageNumber, "2"},
        {hkDetailPage, "Sub", 0, hkPageNumber, "5"}, {hkDetailReport, "Sub", 3, hkPageNumber, "5"},
        {hkDetailReport, "Gone", 0, hkURL, ""},     {hkURL, "https://example.invalid", 3, hkURL, "https://example.invalid"},
        {hkAnchor, "Target", 3, hkAnchor, "Target"},
    };
    for (const Case &c : cases) {
        TqnvHyperlink link;
        link.SetKind(c.kind);
        link.SetValue(QString::fromLatin1(c.value));
        link.SetDetailPage(QStringLiteral("Page2"));
        link.SetReportVariable(QStringLiteral("V"));
        RelinkJoinedHyperlink(link, c.pagesBefore, [](const QString &Name) { return Name == QLatin1String("Sub") ? 4 : -1; });
        EXPECT_EQ(link.Kind(), c.kindAfter) << c.kind << " " << c.value;
        EXPECT_EQ(link.Value(), QString::fromLatin1(c.valueAfter)) << c.kind << " " << c.value;
        const bool detail = c.kind == hkDetailPage || c.kind == hkDetailReport;
        EXPECT_EQ(link.DetailPage().isEmpty(), detail) << c.kind;
        EXPECT_EQ(link.ReportVariable().isEmpty(), detail) << c.kind;
    }
}

} // namespace
