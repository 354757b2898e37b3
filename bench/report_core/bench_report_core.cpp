// The report XML layer against Qt's stream reader and writer over one generated document of
// 200,000 elements with 12 attributes each (about 50 MB), in the same run.
#include "report/core/xml.h"

#include <QBuffer>
#include <QXmlStreamReader>
#include <QXmlStreamWriter>
#include <benchmark/benchmark.h>

using namespace tarmin;
using namespace tarmin::report;

namespace {

constexpr int kElements = 200000;
constexpr int kAttributes = 12;

struct Corpus {
    QByteArray bytes;
    std::vector<std::vector<std::pair<QString, QString>>> attrs; // for Qt's writer
};

const Corpus &corpus()
{
    static const Corpus c = [] {
        Corpus out;
        TqnvXMLDocument doc;
        TqnvXMLItem *root = doc.Root();
        root->SetName(QStringLiteral("preparedreport"));
        TqnvXMLItem *page = nullptr;
        for (int i = 0; i < kElements; ++i) {
            if (i % 100 == 0) {
                page = root->Add(QStringLiteral("page"));
                page->SetText(QStringLiteral("w=\"793.7\" h=\"1122.5\""));
            }
            TqnvXMLItem *e = page->Add(QStringLiteral("TqnvMemoView"));
            std::vector<std::pair<QString, QString>> pairs;
            for (int a = 0; a < kAttributes; ++a) {
                const QString name = QStringLiteral("P%1").arg(a);
                const QString value = a == 0 ? QStringLiteral("Memo%1").arg(i)
                                             : a == 11 ? QStringLiteral("Row %1 \"quoted\" & <more> text Ж").arg(i)
                                                       : QString::number(i * 0.37 + a, 'f', 4);
                e->SetProp(name, value);
                pairs.emplace_back(name, value);
            }
            out.attrs.push_back(std::move(pairs));
        }
        QBuffer buf(&out.bytes);
        buf.open(QIODevice::WriteOnly);
        doc.SetAutoIndent(true);
        doc.SaveToStream(buf);
        return out;
    }();
    return c;
}

void BM_OurRead(benchmark::State &state)
{
    const Corpus &c = corpus();
    for (auto _ : state) {
        QByteArray copy = c.bytes;
        QBuffer buf(&copy);
        buf.open(QIODevice::ReadOnly);
        TqnvXMLDocument doc;
        doc.LoadFromStream(buf);
        benchmark::DoNotOptimize(doc.Root()->Count());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * c.bytes.size());
}
BENCHMARK(BM_OurRead)->Unit(benchmark::kMillisecond);

void BM_QtRead(benchmark::State &state)
{
    const Corpus &c = corpus();
    for (auto _ : state) {
        QXmlStreamReader reader(c.bytes);
        int elements = 0;
        while (!reader.atEnd())
            if (reader.readNext() == QXmlStreamReader::StartElement)
                ++elements;
        benchmark::DoNotOptimize(elements);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * c.bytes.size());
}
BENCHMARK(BM_QtRead)->Unit(benchmark::kMillisecond);

void BM_OurWrite(benchmark::State &state)
{
    const Corpus &c = corpus();
    TqnvXMLDocument doc;
    {
        QByteArray copy = c.bytes;
        QBuffer buf(&copy);
        buf.open(QIODevice::ReadOnly);
        doc.LoadFromStream(buf);
    }
    doc.SetAutoIndent(true);
    for (auto _ : state) {
        QByteArray out;
        out.reserve(c.bytes.size());
        QBuffer buf(&out);
        buf.open(QIODevice::WriteOnly);
        doc.SaveToStream(buf);
        benchmark::DoNotOptimize(out.size());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * c.bytes.size());
}
BENCHMARK(BM_OurWrite)->Unit(benchmark::kMillisecond);

void BM_QtWrite(benchmark::State &state)
{
    const Corpus &c = corpus();
    for (auto _ : state) {
        QByteArray out;
        out.reserve(c.bytes.size());
        QXmlStreamWriter w(&out);
        w.setAutoFormatting(true);
        w.writeStartDocument();
        w.writeStartElement(QStringLiteral("preparedreport"));
        for (int i = 0; i < kElements; ++i) {
            if (i % 100 == 0) {
                if (i)
                    w.writeEndElement();
                w.writeStartElement(QStringLiteral("page"));
                w.writeAttribute(QStringLiteral("w"), QStringLiteral("793.7"));
                w.writeAttribute(QStringLiteral("h"), QStringLiteral("1122.5"));
            }
            w.writeStartElement(QStringLiteral("TqnvMemoView"));
            for (const auto &[name, value] : c.attrs[size_t(i)])
                w.writeAttribute(name, value);
            w.writeEndElement();
        }
        w.writeEndDocument();
        benchmark::DoNotOptimize(out.size());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * c.bytes.size());
}
BENCHMARK(BM_QtWrite)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
