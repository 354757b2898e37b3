#pragma once
// Small templates for the engine's periphery: one data set "D" whose rows a test gives as
// JSON, bands written as XML, and the prepared pages read back through the dump.
#include "report/engine/pagedump.h"
#include "report/engine/previewpages.h"
#include "report/engine/engine.h"
#include "report/model/report.h"
#include "report/model/reportinit.h"

#include <QBuffer>
#include <QJsonArray>
#include <QJsonObject>
#include <QTextStream>
#include <gtest/gtest.h>
#include <vector>

namespace tarmin::report::test {

struct Placed {
    int page;
    QString name;
    double left, top;
    bool operator==(const Placed &o) const = default;
};

inline std::ostream &operator<<(std::ostream &os, const Placed &p)
{
    return os << "p" << p.page << " " << p.name.toStdString() << " l=" << p.left << " t=" << p.top;
}

// A report page of PaperHeight mm without margins (so the body is PaperHeight x 3.77953) holding
// Bands, with the data set D.
inline QString periphery(const QString &Bands, double PaperHeight = 297, const QString &PageExtra = QString(),
                         const QString &ReportExtra = QString())
{
    return QStringLiteral(R"(<?xml version="1.0" encoding="utf-8"?>
<TqnvReport Name=""%4>
  <TqnvPage Name="Data"><TqnvUserDataSet Name="D" UserName="D"/></TqnvPage>
  <TqnvReportPage Name="Page1" PaperWidth="210" PaperHeight="%2" LeftMargin="0" RightMargin="0" TopMargin="0" BottomMargin="0"%3>
%1
  </TqnvReportPage>
  <Datasets><item DataSet="D" DataSetName="D"/></Datasets>
</TqnvReport>)")
        .arg(Bands)
        .arg(PaperHeight)
        .arg(PageExtra, ReportExtra);
}

// A band of height H at Top; Extra holds more attributes, Inner its objects.
inline QString bandXml(const char *Class, const char *Name, int Top, double Height, const QString &Extra = QString(),
                       const QString &Inner = QString())
{
    return QStringLiteral(R"(<%1 Name="%2" Top="%3" Height="%4" Width="700" %5>%6</%1>)")
        .arg(QLatin1String(Class), QLatin1String(Name))
        .arg(Top)
        .arg(Height)
        .arg(Extra, Inner);
}

// A plain memo of one line at the band's top.
inline QString memoXml(const char *Name, const QString &Text, double Height = 20)
{
    return QStringLiteral(R"(<TqnvMemoView Name="%1" Left="0" Top="0" Width="150" Height="%3" Text="%2"/>)")
        .arg(QLatin1String(Name), Text.toHtmlEscaped())
        .arg(Height);
}

// A memo of one line at Left, Width wide.
inline QString memoAt(const char *Name, double Left, double Width, const QString &Text)
{
    return QStringLiteral(R"(<TqnvMemoView Name="%1" Left="%2" Top="0" Width="%3" Height="20" Text="%4"/>)")
        .arg(QLatin1String(Name))
        .arg(Left)
        .arg(Width)
        .arg(Text.toHtmlEscaped());
}

// The template with more data sets beside D.
inline QString withDataSets(QString Xml, const QStringList &Names)
{
    QString sets = QStringLiteral(R"(<TqnvUserDataSet Name="D" UserName="D"/>)");
    QString items = QStringLiteral(R"(<item DataSet="D" DataSetName="D"/>)");
    for (const QString &name : Names) {
        sets += QStringLiteral(R"(<TqnvUserDataSet Name="%1" UserName="%1"/>)").arg(name);
        items += QStringLiteral(R"(<item DataSet="%1" DataSetName="%1"/>)").arg(name);
    }
    Xml.replace(R"(<TqnvUserDataSet Name="D" UserName="D"/>)", sets);
    Xml.replace(R"(<item DataSet="D" DataSetName="D"/>)", items);
    return Xml;
}

class PeripheryTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { InitReportObject(); }

    void load(const QString &Xml)
    {
        QByteArray bytes = Xml.toUtf8();
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::ReadOnly);
        report.LoadFromStream(buffer);
        ASSERT_TRUE(report.Errors().isEmpty()) << report.Errors().join("\n").toStdString();
    }

    void setRows(const QJsonArray &List) { rows[QStringLiteral("D")] = List; }

    bool prepare()
    {
        pages.Clear();
        report.ClearErrors();
        FillUserDataSets(report, rows);
        EXPECT_TRUE(report.PrepareScript());
        return PrepareReport(report, pages);
    }

    // Preparing, with the error that ends it in Error instead of thrown.
    bool prepareCatching(QString &Error)
    {
        try {
            return prepare();
        } catch (const Exception &e) {
            Error = e.message();
            return false;
        }
    }

    QStringList dumpLines()
    {
        QString text;
        QTextStream out(&text);
        DumpPreparedPages(pages, out);
        out.flush();
        return text.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    }

    // The bands as the dump gives them: page, name, left and top.
    std::vector<Placed> bands()
    {
        std::vector<Placed> result;
        for (const QString &line : dumpLines()) {
            const QStringList f = line.split(QLatin1Char(' '));
            if (f.size() < 6 || f[1] != QLatin1String("0"))
                continue;
            result.push_back({f[0].mid(1).toInt(), f[2].isEmpty() ? f[3] : f[2], f[4].mid(2).toDouble(), f[5].mid(2).toDouble()});
        }
        return result;
    }

    // The bands without the null band of the page objects.
    std::vector<Placed> bodyBands()
    {
        std::vector<Placed> result;
        for (const Placed &p : bands())
            if (p.name != QLatin1String("TqnvNullBand"))
                result.push_back(p);
        return result;
    }

    // The texts of the memos named Name, in dump order.
    QStringList texts(const QString &Name)
    {
        QStringList result;
        for (const QString &line : dumpLines()) {
            const QStringList f = line.split(QLatin1Char(' '));
            if (f.size() >= 8 && f[2] == Name) {
                const qsizetype quote = line.indexOf(QLatin1Char('"'));
                result << line.mid(quote + 1, line.size() - quote - 2);
            }
        }
        return result;
    }

    TqnvReport report;
    TqnvPreviewPages pages;
    QJsonObject rows;
};

// One field's values as data rows: [{Field: v}, ...].
inline QJsonArray column(const char *Field, const QStringList &Values)
{
    QJsonArray list;
    for (const QString &v : Values)
        list.append(QJsonObject{{Field, v}});
    return list;
}

inline void expectPlaced(const std::vector<Placed> &Actual, const std::vector<Placed> &Expected)
{
    ASSERT_EQ(Actual.size(), Expected.size()) << ::testing::PrintToString(Actual);
    for (size_t i = 0; i < Expected.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(Actual[i].page, Expected[i].page);
        EXPECT_EQ(Actual[i].name, Expected[i].name);
        EXPECT_NEAR(Actual[i].left, Expected[i].left, 0.00005);
        EXPECT_NEAR(Actual[i].top, Expected[i].top, 0.00005);
    }
}

} // namespace tarmin::report::test
