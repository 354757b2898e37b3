// Values keep their kind from the interpreter to the printed text: a date prints as a date, a
// boolean as True or False, a currency amount as an amount, and a data-field memo gets its
// field's text from the report.
#include "common/formatsettings.h"
#include "common/valuekinds.h"
#include "report/model/memoview.h"
#include "report/model/report.h"
#include "report/model/reportinit.h"
#include "report/model/valuetext.h"
#include "script/vp_host.h"

#include <QDateTime>

#include <gtest/gtest.h>

namespace {

using namespace tarmin;
using namespace tarmin::report;
using script::TvpValue;

TEST(ValueKinds, SurviveTheTripThroughAVariant)
{
    const struct {
        TvpValue value;
        int type;
        QString text;
    } cases[] = {
        {TvpValue::date(37653), script::varDate, "01.02.2003"},
        {TvpValue::date(37653.5), script::varDate, "01.02.2003 12:00:00"},
        {TvpValue::real(script::varCurrency, 12.5), script::varCurrency, "12,5"},
        {TvpValue(true), script::varBoolean, "True"},
        {TvpValue(3.5), script::varDouble, "3,5"},
    };
    resetFormatSettings();
    for (const auto &c : cases) {
        const QVariant carried = script::vpToVariant(c.value);
        const TvpValue back = script::vpFromVariant(carried);
        EXPECT_EQ(back.type(), c.type) << c.text.toStdString();
        EXPECT_EQ(ValueToText(carried), c.text);
        // Totals and formats still read dates and amounts as numbers.
        if (c.type != script::varBoolean) {
            EXPECT_DOUBLE_EQ(carried.toDouble(), c.value.toDouble()) << c.text.toStdString();
            EXPECT_TRUE(isNumber(carried)) << c.text.toStdString();
        }
    }
    // A date a data set hands in as QDateTime is a date to scripts too.
    const TvpValue fromDateTime = script::vpFromVariant(QDateTime(QDate(2003, 2, 1), QTime(12, 0)));
    EXPECT_EQ(fromDateTime.type(), script::varDate);
    EXPECT_DOUBLE_EQ(fromDateTime.toDouble(), 37653.5);
}

class ReportValues : public ::testing::Test {
protected:
    static void SetUpTestSuite() { InitReportObject(); }
    void SetUp() override
    {
        resetFormatSettings();
        ASSERT_TRUE(report.PrepareScript()) << report.Errors().join("\n").toStdString();
    }
    TqnvReport report;
};

TEST_F(ReportValues, ExpressionsPrintByTheirKind)
{
    const struct {
        const char *expression;
        const char *text;
    } cases[] = {
        {"StrToDate('01.02.2003')", "01.02.2003"},
        {"StrToDateTime('01.02.2003 10:20:30')", "01.02.2003 10:20:30"},
        {"EncodeDate(2003, 2, 1)", "01.02.2003"},
        {"1 = 1", "True"},
        {"1 > 2", "False"},
        {"7 / 2", "3,5"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(ValueToText(report.Calc(QString::fromLatin1(c.expression))), QString::fromLatin1(c.text)) << c.expression;
}

// A data-field memo prints its field's display text, or the value in its display format; a
// large-object field is copied into the memo by the data set instead.
TEST_F(ReportValues, DataFieldMemosPrintTheirField)
{
    auto *ds = new TqnvUserDataSet; // the report owns it
    ds->create(&report);
    ds->OnGetValue = [](const QString &field, QVariant &value) {
        if (field == QLatin1String("Val"))
            value = 2.5;
        else if (field == QLatin1String("Flag"))
            value = true;
    };
    ds->OnIsBlobField = [](TqnvDataSet *, const QString &field) { return field == QLatin1String("Notes"); };
    ds->OnGetBlobValue = [](TqnvDataSet *, const QString &, Object *target) {
        if (auto *memo = dynamic_cast<TqnvCustomMemoView *>(target))
            memo->SetText(QStringLiteral("a long note"));
    };
    auto *memo = new TqnvMemoView;
    memo->create(&report);
    memo->SetParent(&report);
    memo->SetDataSet(ds);
    const auto printed = [memo](const char *field) {
        memo->SetDataField(QString::fromLatin1(field));
        memo->GetData();
        return memo->Text();
    };
    EXPECT_EQ(printed("Val"), "2,5");
    EXPECT_EQ(printed("Flag"), "True");
    EXPECT_EQ(printed("Notes"), "a long note");
    memo->DisplayFormat()->SetKind(fkNumeric);
    memo->DisplayFormat()->SetFormatStr(QStringLiteral("%2.2f"));
    EXPECT_EQ(printed("Val"), "2,50");
}

} // namespace
