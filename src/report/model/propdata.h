#pragma once
// PropData: the bytes an object keeps of its own beyond its published properties (dialog
// positions, picture data). Records in order, each: one byte name length (1..255), the ASCII
// name, one byte type, the value; a zero length ends a list. Types: 1 a 32-bit integer (little
// endian), 2 UTF-8 text and 3 bytes (each after a 32-bit length), 4 a nested list. Equal data
// give equal bytes, which the ancestor comparison relies on.
#include <QByteArray>
#include <QString>
#include <cstdint>
#include <vector>

namespace tarmin::report {

struct TqnvPropRecord {
    enum Type : uint8_t { Integer = 1, Text = 2, Bytes = 3, List = 4 };
    QString Name;
    Type Kind = Integer;
    int32_t IntValue = 0;
    QString TextValue;
    QByteArray BytesValue;
    std::vector<TqnvPropRecord> Items;
};

class TqnvPropDataWriter {
public:
    void WriteInteger(const QString &Name, int32_t Value);
    void WriteText(const QString &Name, const QString &Value);
    void WriteBytes(const QString &Name, const QByteArray &Value);
    void BeginList(const QString &Name);
    void EndList();
    bool IsEmpty() const { return bytes_.isEmpty(); }
    // The records with the closing zero; empty when nothing was written.
    QByteArray Bytes() const;

private:
    void name(const QString &Name, uint8_t type);
    QByteArray bytes_;
    int open_ = 0;
};

// Reads records back; a length past the end, an unknown type or nesting deeper than 32 raises
// EReadError.
std::vector<TqnvPropRecord> ReadPropData(const QByteArray &Bytes);

// An object with data of its own kept as PropData.
class TqnvPropDataObject {
public:
    virtual ~TqnvPropDataObject() = default;
    virtual void WritePropData(TqnvPropDataWriter &Writer) const = 0;
    virtual void ReadPropData(const std::vector<TqnvPropRecord> &Records) = 0;
};

} // namespace tarmin::report
