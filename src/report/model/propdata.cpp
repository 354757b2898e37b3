/*
 * Turns named values into a compact run of tagged records and back. The writer appends each record
 * to one buffer as it is called, so call order is byte order, and counts the lists still open. The
 * reader moves a single cursor through the bytes and calls itself for each nested list.
 */
#include "report/model/propdata.h"

#include "common/bytereader.h"
#include "common/bytes.h"
#include "common/exception.h"

namespace tarmin::report {

namespace {

// The outermost list is depth 0, so 32 levels inside it are read and the 33rd raises.
constexpr int kMaxDepth = 32;

[[noreturn]] void raiseRead() { throw Exception(QStringLiteral("Stream read error"), QStringLiteral("EReadError")); }

void appendLength(QByteArray &out, qsizetype n)
{
    uint8_t b[4];
    putLe32(b, uint32_t(n));
    out.append(reinterpret_cast<const char *>(b), 4);
}

// The bytes are copied, so records don't depend on the input staying alive.
QByteArray copy(std::span<const uint8_t> bytes) { return QByteArray(reinterpret_cast<const char *>(bytes.data()), qsizetype(bytes.size())); }

// A record list: records up to an empty name. A length past the end raises ReadPastEnd,
// whose text is the stream read error this reader always gave.
std::vector<TqnvPropRecord> readList(ByteReader &c, int depth)
{
    if (depth > kMaxDepth)
        raiseRead();
    std::vector<TqnvPropRecord> out;
    for (;;) {
        const uint8_t len = c.u8();
        if (len == 0)
            return out;
        TqnvPropRecord r;
        r.Name = QString::fromLatin1(copy(c.bytes(len)));
        const uint8_t type = c.u8();
        switch (type) {
        case TqnvPropRecord::Integer: {
            r.IntValue = c.i32le();
            break;
        }
        case TqnvPropRecord::Text:
            r.TextValue = QString::fromUtf8(copy(c.bytes(c.u32le())));
            break;
        case TqnvPropRecord::Bytes:
            r.BytesValue = copy(c.bytes(c.u32le()));
            break;
        case TqnvPropRecord::List:
            // The cursor is shared: the nested call stops just after its closing zero, where this
            // list goes on.
            r.Items = readList(c, depth + 1);
            break;
        default:
            // An unknown type has no known size, so the next record could not be found by skipping
            // it.
            raiseRead();
        }
        r.Kind = TqnvPropRecord::Type(type);
        out.push_back(std::move(r));
    }
}

} // namespace

void TqnvPropDataWriter::name(const QString &Name, uint8_t type)
{
    // Cut to 255 so that the length fits its one byte. The name must not be empty, as a zero
    // length reads as the end of a list.
    const QByteArray n = Name.toLatin1().left(255);
    bytes_ += char(n.size());
    bytes_ += n;
    bytes_ += char(type);
}

void TqnvPropDataWriter::WriteInteger(const QString &Name, int32_t Value)
{
    name(Name, TqnvPropRecord::Integer);
    // The value shares the four-byte form of a length; -1 goes out as FF FF FF FF and reads back
    // as -1.
    appendLength(bytes_, qsizetype(uint32_t(Value)));
}

void TqnvPropDataWriter::WriteText(const QString &Name, const QString &Value)
{
    name(Name, TqnvPropRecord::Text);
    const QByteArray u = Value.toUtf8();
    appendLength(bytes_, u.size());
    bytes_ += u;
}

void TqnvPropDataWriter::WriteBytes(const QString &Name, const QByteArray &Value)
{
    name(Name, TqnvPropRecord::Bytes);
    appendLength(bytes_, Value.size());
    bytes_ += Value;
}

void TqnvPropDataWriter::BeginList(const QString &Name)
{
    name(Name, TqnvPropRecord::List);
    ++open_;
}

void TqnvPropDataWriter::EndList()
{
    // An EndList without an open list writes nothing, since a stray zero would end the outer list
    // early.
    if (open_ > 0) {
        bytes_ += '\0';
        --open_;
    }
}

QByteArray TqnvPropDataWriter::Bytes() const
{
    if (bytes_.isEmpty())
        return QByteArray();
    QByteArray out = bytes_;
    // Open lists are closed in the copy only, so writing can go on afterwards. With two open,
    // three zeros are added: two here and one for the outermost list.
    out.append(open_, '\0');
    out += '\0';
    return out;
}

std::vector<TqnvPropRecord> ReadPropData(const QByteArray &Bytes)
{
    ByteReader c(Bytes);
    // Reading stops at the outermost closing zero; bytes after it are not looked at.
    return readList(c, 0);
}

} // namespace tarmin::report
