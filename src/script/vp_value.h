#pragma once
#include <QString>
#include <cstdint>
#include <memory>
#include <vector>

namespace tarmin::script {

// The interpreter's variant: the type codes of the OLE Automation VARIANT plus 256 (8-bit
// string) and 258 (UTF-16 string). Arrays hold variants and have value semantics (a copy
// shares the elements until one side writes).

enum TvpVarCode : uint16_t {
    varEmpty = 0,
    varNull = 1,
    varSmallint = 2,
    varInteger = 3,
    varSingle = 4,
    varDouble = 5,
    varCurrency = 6,
    varDate = 7,
    varOleStr = 8,
    varDispatch = 9,
    varError = 10,
    varBoolean = 11,
    varVariant = 12,
    varShortInt = 16,
    varByte = 17,
    varWord = 18,
    varLongWord = 19,
    varInt64 = 20,
    varUInt64 = 21,
    varString = 256,
    varUString = 258,
    varArray = 0x2000,
};

class TvpValue;

struct TvpArrayBounds {
    int low = 0;
    int high = -1;
};

struct TvpArrayData {
    std::vector<TvpArrayBounds> bounds;
    std::vector<TvpValue> items;
};

class TvpValue {
public:
    TvpValue() : m_type(varEmpty), m_i64(0) {}
    // Text and array storage are touched only when one side has them: most values are numbers.
    TvpValue(const TvpValue &o) : m_type(o.m_type), m_i64(o.m_i64)
    {
        if (!o.m_str.isNull())
            m_str = o.m_str;
        if (o.m_arr)
            m_arr = o.m_arr;
    }
    TvpValue(TvpValue &&o) noexcept : m_type(o.m_type), m_i64(o.m_i64)
    {
        if (!o.m_str.isNull())
            m_str.swap(o.m_str);
        if (o.m_arr)
            m_arr.swap(o.m_arr);
    }
    TvpValue &operator=(const TvpValue &o)
    {
        if (!m_str.isNull() || !o.m_str.isNull())
            m_str = o.m_str;
        if (m_arr || o.m_arr)
            m_arr = o.m_arr;
        m_type = o.m_type;
        m_i64 = o.m_i64;
        return *this;
    }
    TvpValue &operator=(TvpValue &&o) noexcept
    {
        if (!m_str.isNull() || !o.m_str.isNull())
            m_str.swap(o.m_str);
        if (m_arr || o.m_arr)
            m_arr.swap(o.m_arr);
        m_type = o.m_type;
        m_i64 = o.m_i64;
        return *this;
    }
    ~TvpValue() = default;
    TvpValue(int v) : m_type(varInteger), m_i64(v) {}
    TvpValue(int64_t v) : m_type(varInt64), m_i64(v) {}
    TvpValue(double v) : m_type(varDouble), m_dbl(v) {}
    TvpValue(bool v) : m_type(varBoolean), m_i64(v ? 1 : 0) {}
    TvpValue(const QString &v) : m_type(varUString), m_i64(0), m_str(v) {}
    TvpValue(const char *v) : m_type(varUString), m_i64(0), m_str(QString::fromUtf8(v)) {}

    static TvpValue null()
    {
        TvpValue v;
        v.m_type = varNull;
        return v;
    }
    static TvpValue date(double v);
    // A kind that host code supplies (SmallInt, Byte, Currency, 8-bit string, ...), kept as is.
    static TvpValue ordinal(TvpVarCode code, int64_t v);
    static TvpValue real(TvpVarCode code, double v);
    // A text kept under another string code (8-bit string 256, OLE string 8).
    static TvpValue string(TvpVarCode code, const QString &v);
    static TvpValue dispatch(int64_t handle);
    // A variant array of variants with 1 to 3 dimensions; every element starts Empty.
    static TvpValue array(const std::vector<TvpArrayBounds> &bounds);

    uint16_t type() const { return m_type; }
    bool isEmpty() const { return m_type == varEmpty; }
    bool isNull() const { return m_type == varNull; }
    bool isString() const { return m_type == varUString || m_type == varString || m_type == varOleStr; }
    bool isBool() const { return m_type == varBoolean; }
    bool isArray() const { return (m_type & varArray) != 0; }
    bool isOrdinal() const;
    bool isFloat() const { return m_type == varDouble || m_type == varSingle || m_type == varCurrency; }
    bool isNumeric() const { return isOrdinal() || isFloat() || m_type == varDate; }

    // Conversions with the platform's rules; they raise tarmin::Exception when impossible.
    int32_t toInt() const;
    int64_t toInt64() const;
    double toDouble() const;
    bool toBool() const;
    QString toString() const;

    // Raw access for the kinds that store them.
    int64_t rawInt() const { return m_i64; }
    double rawDouble() const { return m_dbl; }
    const QString &rawString() const { return m_str; }
    // Text appended to a text value in its own storage (under the string limit).
    void appendText(const QString &text);

    // Arrays.
    int dimCount() const { return m_arr ? int(m_arr->bounds.size()) : 0; }
    int lowBound(int dim) const;   // dim counted from 1
    int highBound(int dim) const;
    // The element at the given indices; raises a script error outside the bounds.
    const TvpValue &element(const int *indices, int count) const;
    // Writable element (the array is unshared first).
    TvpValue &elementRef(const int *indices, int count);
    // Only for one-dimensional arrays; no bounds check beyond the vector (callers check).
    const TvpArrayData *arrayData() const { return m_arr.get(); }

    // Identity of representation (used by tests): same code and same payload.
    bool sameAs(const TvpValue &other) const;

    static QString typeName(uint16_t code);

private:
    size_t offsetOf(const int *indices, int count) const;

    uint16_t m_type;
    union {
        int64_t m_i64;
        double m_dbl;
    };
    QString m_str;
    std::shared_ptr<TvpArrayData> m_arr;
};

// The operators of scripts on values. Each follows the rules table in vp_value.cpp.
enum class TvpBinOp { Add, Sub, Mul, DivFloat, DivInt, Mod, And, Or, Xor, Shl, Shr };
enum class TvpCmpOp { Eq, NonEq, Less, LessEq, Great, GreatEq };

TvpValue vpBinary(TvpBinOp op, const TvpValue &a, const TvpValue &b);
bool vpCompare(TvpCmpOp op, const TvpValue &a, const TvpValue &b);
TvpValue vpNot(const TvpValue &a);
TvpValue vpNeg(const TvpValue &a);
// Text followed by text when the left value is a string, otherwise addition.
TvpValue vpConcat(const TvpValue &a, const TvpValue &b);

} // namespace tarmin::script
