#pragma once
// The report the preparation and printing benchmarks run: one A4 page whose master band shows
// a row of memos per record of a user data set, the memos' texts given by `cellText`.
#include "report/model/report.h"
#include "report/model/datasets.h"

#include <QBuffer>
#include <functional>
#include <memory>

namespace tarmin::bench {

// `Memos` is the band's memos as template XML, `BandHeight` the band's height in units.
inline std::unique_ptr<report::TqnvReport> tableReport(const QString &Memos, int BandHeight, int Rows,
                                                        std::function<QString(int Row, int Column)> cellText)
{
    using namespace tarmin::report;
    const QString xml = QStringLiteral(R"(<?xml version="1.0" encoding="utf-8"?>
<TqnvReport Version="2023.1.3" ScriptLanguage="PascalScript">
  <TqnvPage Name="Data"><TqnvUserDataSet Name="D" UserName="D"/></TqnvPage>
  <TqnvReportPage Name="Page1" PaperWidth="210" PaperHeight="297" LeftMargin="10" RightMargin="10" TopMargin="10" BottomMargin="10">
    <TqnvMasterData Name="MasterData1" Top="0" Height="%1" Width="718" DataSet="D">%2</TqnvMasterData>
  </TqnvReportPage>
  <Datasets><item DataSet="D" DataSetName="D"/></Datasets>
</TqnvReport>)")
                            .arg(BandHeight)
                            .arg(Memos);
    auto report = std::make_unique<TqnvReport>();
    QByteArray bytes = xml.toUtf8();
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    report->LoadFromStream(buffer);
    auto *ds = dynamic_cast<TqnvUserDataSet *>(report->FindObject(QStringLiteral("D")));
    ds->SetRangeEnd(reCount);
    ds->SetRangeEndCount(Rows);
    ds->OnGetValue = [ds, cellText](const QString &Field, QVariant &Value) { Value = cellText(ds->RecNo(), Field.mid(1).toInt()); };
    return report;
}

} // namespace tarmin::bench
