// Random templates (band kinds, heights from 0 to 1,200, columns, keeping, splitting, child
// rows repeated to a count, new pages per row) over random record counts: every run ends, the
// page count stays under a bound computed from the template, every record is printed exactly
// once, and the template is the same afterwards.
#include "periphery_support.h"
#include "support/saved.h"

#include "report/model/memoview.h"
#include "report/model/pages.h"

#include <QRandomGenerator>
#include <cmath>

using namespace tarmin;
using namespace tarmin::report;
using namespace tarmin::report::test;

namespace {

// Carries one random template from generate() to the test, together with the facts the test needs
// to compute its page bound and the expected records without parsing the XML.
struct Generated {
    QString xml;
    // Heights of the bands that open or close every page.
    double pageBands = 0;
    // Set when a master record prints only if it has details; the test then expects no records at
    // all if the detail set is empty.
    bool needsDetails = false;
    int bandCount = 0;
    // Greatest height a single band may reach, counting the growth of a stretched memo and not
    // just the design height.
    double tallest = 0;
    int repeatedRows = 0;
    bool details = false;
};

// The order of the draws from r decides the template, so adding or removing a draw changes this
// template and those of the later runs.
Generated generate(QRandomGenerator &r)
{
    Generated g;
    auto height = [&] { return r.bounded(6) == 0 ? 0.0 : double(r.bounded(1201)); };
    // Wraps the height passed to bandXml, so no band can be added without entering the count and
    // the maximum.
    auto note = [&](double h) {
        ++g.bandCount;
        g.tallest = std::max(g.tallest, h);
        return h;
    };
    QString bands;
    int top = 0;
    auto add = [&](const char *cls, const char *name, double h, const QString &extra, const QString &inner = QString()) {
        bands += bandXml(cls, name, top, note(h), extra, inner);
        top += 40;
    };
    if (r.bounded(2)) {
        const double h = std::min(height(), 200.0);
        g.pageBands += h;
        add("TqnvPageHeader", "PH", h, QString());
    }
    const bool grouped = r.bounded(2);
    if (grouped)
        add("TqnvGroupHeader", "GH", std::min(height(), 300.0), QStringLiteral(R"(Condition="D.&quot;G&quot;")") + (r.bounded(2) ? R"( KeepTogether="True")" : ""));
    if (r.bounded(2)) {
        const double h = std::min(height(), 300.0);
        const bool reprint = r.bounded(2);
        // A header that is not reprinted takes no room on later pages, so it counts only with
        // ReprintOnNewPage. With the caps of 200, 300 and 200, these bands take at most 700 of a
        // body of about 1,122.5.
        g.pageBands += reprint ? h : 0;
        add("TqnvHeader", "HD", h, reprint ? R"(ReprintOnNewPage="True")" : "");
    }
    QString md = QStringLiteral(R"(DataSet="D")");
    // Columns runs from -1 to 3 and the width from 0 to 299, so negative and zero settings are
    // tried too.
    if (r.bounded(3) == 0)
        md += QStringLiteral(R"( Columns="%1" ColumnWidth="%2")").arg(int(r.bounded(5)) - 1).arg(r.bounded(300));
    if (r.bounded(3) == 0)
        md += R"( KeepTogether="True")";
    if (r.bounded(4) == 0)
        md += R"( StartNewPage="True")";
    const bool split = r.bounded(3) == 0;
    QString inner = memoXml("Id", "[D.\"N\"]");
    if (split) {
        md += R"( AllowSplit="True" Stretched="True")";
        QStringList lines;
        const int count = int(r.bounded(200));
        for (int i = 0; i < count; ++i)
            lines << QStringLiteral("text %1").arg(i);
        inner += QStringLiteral(R"(<TqnvMemoView Name="Long" Left="0" Top="20" Width="300" Height="20" StretchMode="smActualHeight" Text="%1"/>)")
                     .arg(lines.join("&#13;&#10;"));
        // Measures the same lines at the same width as the memo in the template. The memo starts
        // at 20, so the stretched band needs 20 plus the measured height, which can exceed its
        // design height.
        TqnvMemoView probe;
        probe.SetWidth(300);
        probe.SetHeight(20);
        probe.SetText(lines.join("\r\n"));
        g.tallest = std::max(g.tallest, 20 + probe.CalcHeight());
    }
    const bool child = r.bounded(3) == 0;
    if (child) {
        md += R"( Child="CH")";
        g.repeatedRows = int(r.bounded(30));
    }
    g.details = r.bounded(3) == 0;
    if (g.details && r.bounded(2))
        md += R"( PrintIfDetailEmpty="True")";
    g.needsDetails = g.details && !md.contains("PrintIfDetailEmpty");
    // A draw below 20 becomes 20, so the master is the one band that cannot have height zero. It
    // is also the one without a cap: at up to 1,200 it can be taller than the page body.
    const double mdHeight = std::max(20.0, height());
    add("TqnvMasterData", "MD", mdHeight, md, inner);
    if (g.details)
        add("TqnvDetailData", "DD", std::min(height(), 400.0), R"(DataSet="E")", memoXml("Detail", "[E.\"K\"]"));
    if (r.bounded(2))
        add("TqnvFooter", "FT", std::min(height(), 300.0), QString());
    if (grouped && r.bounded(2))
        add("TqnvGroupFooter", "GF", std::min(height(), 300.0), r.bounded(2) ? R"(HideIfSingleDataRecord="True")" : "");
    if (child) {
        const char *modes[] = {"rmCount", "rmAddToCount", "rmTillPageEnds"};
        add("TqnvChild", "CH", std::min(height(), 200.0),
            QStringLiteral(R"(ToNRows="%1" ToNRowsMode="%2")").arg(g.repeatedRows).arg(QLatin1String(modes[r.bounded(3)])));
    }
    if (r.bounded(2)) {
        const double h = std::min(height(), 200.0);
        g.pageBands += h;
        add("TqnvPageFooter", "PF", h, QString());
    }
    if (r.bounded(3) == 0)
        add("TqnvReportSummary", "SU", std::min(height(), 400.0), r.bounded(2) ? R"(PrintAtBottom="True")" : "");
    g.xml = periphery(bands);
    // Both replacements need the exact text that periphery() writes; without a match, replace()
    // changes nothing and reports no error. E is declared even when no band uses it.
    g.xml.replace(R"(<TqnvUserDataSet Name="D" UserName="D"/>)", R"(<TqnvUserDataSet Name="D" UserName="D"/><TqnvUserDataSet Name="E" UserName="E"/>)");
    g.xml.replace(R"(<item DataSet="D" DataSetName="D"/>)", R"(<item DataSet="D" DataSetName="D"/><item DataSet="E" DataSetName="E"/>)");
    return g;
}

TEST_F(PeripheryTest, GeneratedTemplatesEndAndPrintEveryRecordOnce)
{
    // The fixed seed gives the same 150 templates each time, so a failing run number can be
    // reproduced.
    QRandomGenerator r(20261212);
    const double body = 297 * 3.77953;
    for (int run = 0; run < 150; ++run) {
        SCOPED_TRACE(run);
        const Generated g = generate(r);
        pages.Clear();
        report.Clear();
        load(g.xml);
        const int records = int(r.bounded(12));
        const int details = int(r.bounded(4));
        QJsonArray d, e;
        // Integer division puts three records in a group: records 1 to 3 get G 0, 4 to 6 get G 1,
        // and 11 records make four groups, the last with two.
        for (int i = 1; i <= records; ++i)
            d.append(QJsonObject{{"N", QStringLiteral("r%1").arg(i)}, {"G", (i - 1) / 3}});
        for (int i = 1; i <= details; ++i)
            e.append(QJsonObject{{"K", QStringLiteral("k%1").arg(i)}});
        rows["D"] = d;
        rows["E"] = e;
        FillUserDataSets(report, rows);
        // Bands take the page's width when a run starts; that is theirs to keep.
        for (TqnvComponent *c : report.Objects())
            if (auto *page = dynamic_cast<TqnvReportPage *>(c))
                page->AlignChildren(false, 0);
        // Taken after the alignment above, so that the widths it sets do not count as changes made
        // by the run.
        const QString before = QString::fromUtf8(tarmin::test::savedBytes(report));
        ASSERT_TRUE(prepare()) << report.Errors().join("\n").toStdString() << "\n" << g.xml.toStdString();

        // Pages one band may spread over, given the room left by the page bands: 1,200 over 422.5
        // gives 3.
        const double perBand = std::max(1.0, std::ceil(g.tallest / std::max(body - g.pageBands, 1.0)));
        // Deliberately generous: each record, plus one extra, may print every band, and again for
        // each detail. With 11 records, 5 bands, 3 details and 10 repeated rows this is 12 * 20 +
        // 10 + 5 = 255 outputs, and at 3 pages each the bound is 767.
        const int outputs = (records + 1) * (g.bandCount + (g.details ? details * g.bandCount : 0)) + g.repeatedRows + g.bandCount;
        const int bound = int(outputs * perBand) + 2;
        EXPECT_LE(pages.Count(), bound) << g.xml.toStdString();

        QStringList ids = texts("Id");
        // Both lists are sorted as text, where r10 comes before r2, so the order of printing is
        // not checked, while a missing or doubled record still shows.
        ids.sort();
        QStringList want;
        // A master whose details are all empty prints only when told to.
        for (int i = 1; i <= records && !(g.needsDetails && details == 0); ++i)
            want << QStringLiteral("r%1").arg(i);
        want.sort();
        EXPECT_EQ(ids, want) << g.xml.toStdString() << records;
        if (g.details) {
            // E is not filtered by the master record, so each master prints all its rows: 4
            // records and 3 details give 12.
            EXPECT_EQ(texts("Detail").size(), records * details) << g.xml.toStdString();
        }
        const QStringList after = QString::fromUtf8(tarmin::test::savedBytes(report)).split(QLatin1Char('\n'));
        const QStringList was = before.split(QLatin1Char('\n'));
        // Runs to the longer list; value() gives an empty string past the end, so added or lost
        // lines are compared as well. Only the first difference is reported.
        for (qsizetype i = 0; i < std::max(after.size(), was.size()); ++i)
            if (after.value(i) != was.value(i)) {
                ADD_FAILURE() << "template changed: " << was.value(i).toStdString() << "\n   now: " << after.value(i).toStdString();
                break;
            }
    }
}

} // namespace
