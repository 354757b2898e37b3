// Log files and log records from untrusted bytes: a file of any length is either refused or
// taken whole, and any records over any block model decode and list without reading past a
// table.
#include "app/core/configdecode.h"
#include "app/core/devicelogs.h"

#include <cstddef>
#include <cstdint>
#include <memory>

using namespace tarmin;

namespace {

// A block model whose addresses and counts come from the input, hostile counts included.
void modelFrom(const QByteArray &bytes, MainModel &m)
{
    NodeArray &nodes = m.nodes;
    // From the records of a whole file, else from the start.
    const int base = bytes.size() > kLogConfigImageSize ? kLogConfigImageSize : 0;
    const int span = std::max<int>(1, int(bytes.size()) - base);
    for (int i = 0; i < kNodeCount; ++i) {
        const uint8_t a = bytes.isEmpty() ? 0 : uint8_t(bytes[base + (i * 3) % span]);
        sNode &n = nodes[size_t(i)];
        n.canAddress = (a & 1) ? uint8_t(i + 1) : 0;
        n.inputCount = a;
        n.outputCount = uint8_t(a * 7);
        n.name = QString::number(i);
    }
    bindSignals(nodes);
}

void listAll(LogBook &book)
{
    book.decode();
    for (LogOrder o : {LogOrder::Ascending, LogOrder::Descending, LogOrder::Device}) {
        DayFilter f;
        f.showAll = o != LogOrder::Device;
        f.from = QDate(2000, 1, 1);
        f.to = QDate(2099, 12, 31);
        book.rows(o, f);
    }
}

bool lookup(const QString &code, sDDFError &e)
{
    const uint code16 = code.mid(2).toUInt(nullptr, 16);
    e.type = (code16 & 1) ? QStringLiteral("InSignal") : QStringLiteral("Block");
    e.num = int(code16 >> 4) - 8; // below, inside and beyond 1..8
    e.Description_short_eng = code;
    return (code16 & 2) != 0;
}

// The file's own image as the block model, when the decoder takes it.
void modelFromImage(const QByteArray &image, MainModel &m)
{
    StatusTables tables;
    presetStatusTables(tables);
    const TypeLookup lookup = [](uint8_t code, sDDFdevice &d) {
        d.InCount = code % 10;
        d.OutCount = code % 23;
        d.NIDsUsed = 1 + code % 4;
        d.name_ru = QString::number(code);
        return code % 5 != 0;
    };
    std::vector<uint8_t> bytes(size_t(kConfigImageSize), 0);
    std::copy_n(image.begin(), std::min<qsizetype>(image.size(), kConfigImageSize), bytes.begin());
    auto nodes = std::make_unique<NodeArray>(m.nodes);
    DecodedConfig out;
    QString error;
    if (decodeConfigImage(bytes.data(), tables, lookup, *nodes, out, &error))
        m.nodes = *nodes;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    auto m = std::make_unique<MainModel>();
    modelFrom(bytes, *m);

    EventLog events(*m);
    FaultLog faults(*m, lookup);
    QByteArray image, raw;
    if (parseLogFile(bytes, kEventRawSize, image, raw)) {
        modelFromImage(image, *m);
        std::copy(raw.begin(), raw.end(), events.raw());
        listAll(events);
    }
    if (parseLogFile(bytes, kFaultRawSize, image, raw)) {
        modelFromImage(image, *m);
        std::copy(raw.begin(), raw.end(), faults.raw());
        listAll(faults);
    }

    // The same bytes as the records themselves, zero-padded.
    m->rawEvents.fill(0);
    std::copy_n(bytes.begin(), std::min<qsizetype>(bytes.size(), kEventRawSize), events.raw());
    listAll(events);
    m->rawFaults.fill(0);
    std::copy_n(bytes.begin(), std::min<qsizetype>(bytes.size(), kFaultRawSize), faults.raw());
    listAll(faults);
    return 0;
}
