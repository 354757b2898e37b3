#pragma once
// What the preparation tests share: a template of one A4 page over the user data set D, the
// dump of a store as lines, and a store saved and read back.
#include "report/engine/pagedump.h"
#include "report/engine/previewpages.h"
#include "report/model/report.h"

#include <QBuffer>
#include <QStringList>
#include <QTextStream>
#include <memory>

namespace tarmin::test {

// A report of one A4 page (10 mm margins) holding the given bands, with the user data set D.
inline QString BandPageXml(const QString &BandsXml)
{
    return QStringLiteral(R"(<?xml version="1.0" encoding="utf-8"?>
<TqnvReport Version="2023.1.3" ScriptLanguage="PascalScript">
  <TqnvPage Name="Data"><TqnvUserDataSet Name="D" UserName="D"/></TqnvPage>
  <TqnvReportPage Name="Page1" PaperWidth="210" PaperHeight="297" LeftMargin="10" RightMargin="10" TopMargin="10" BottomMargin="10">
%1
  </TqnvReportPage>
  <Datasets><item DataSet="D" DataSetName="D"/></Datasets>
</TqnvReport>)")
        .arg(BandsXml);
}

// Reads a template written in a test; its errors (none when it reads cleanly) stay in the report.
inline void LoadXml(report::TqnvReport &Report, const QString &Xml)
{
    QByteArray bytes = Xml.toUtf8();
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    Report.LoadFromStream(buffer);
}

// The store saved as a prepared report and read back into a new one.
inline std::unique_ptr<report::TqnvPreviewPages> SavedAndLoaded(report::TqnvPreviewPages &Pages)
{
    QBuffer file;
    file.open(QIODevice::ReadWrite);
    Pages.SaveToStream(file);
    file.seek(0);
    auto loaded = std::make_unique<report::TqnvPreviewPages>();
    loaded->LoadFromStream(file);
    return loaded;
}

inline QStringList DumpLines(report::TqnvPreviewPages &Pages)
{
    QString text;
    QTextStream out(&text);
    report::DumpPreparedPages(Pages, out);
    out.flush();
    return text.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

} // namespace tarmin::test
