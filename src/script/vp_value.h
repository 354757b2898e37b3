#pragma once
#include "common/heldmemory.h"
#include "script/vp_limits.h"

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

// An array's slots are its share of what scripts may hold (common/heldmemory.h), taken
// before they are made: when the array is made and when a shared one is copied to be written.
struct TvpArrayData {
    TvpArrayData() = default;
    TvpArrayData(const TvpArrayData &o);
    TvpArrayData &operator=(const TvpArrayData &) = delete;
    // Makes `count` empty slots.
    void makeSlots(size_t count);

    std::vector<TvpArrayBounds> bounds;
    std::vector<TvpValue> items;
    tarmin::HeldBytes held;
};

// The text every value without stored text reads as.
extern const QString vpNoText;

class TvpValue {
public:
    TvpValue() : type_(varEmpty), held_(hNone), i64_(0) {}
    // Text and array storage are touched only when one side has them: most values are numbers,
    // and copying, moving or dropping one of those is a test of one byte.
    TvpValue(const TvpValue &o) : type_(o.type_), held_(hNone), i64_(o.i64_)
    {
        if (o.held_ != hNone)
            copyHeld(o);
    }
    TvpValue(TvpValue &&o) noexcept : type_(o.type_), held_(hNone), i64_(o.i64_)
    {
        if (o.held_ != hNone)
            takeHeld(o);
    }
    TvpValue &operator=(const TvpValue &o)
    {
        if (held_ != hNone || o.held_ != hNone) {
            assignHeld(o);
            return *this;
        }
        type_ = o.type_;
        i64_ = o.i64_;
        return *this;
    }
    TvpValue &operator=(TvpValue &&o) noexcept
    {
        if (held_ != hNone || o.held_ != hNone) {
            moveAssignHeld(o);
            return *this;
        }
        type_ = o.type_;
        i64_ = o.i64_;
        return *this;
    }
    ~TvpValue()
    {
        if (held_ != hNone)
            dropHeld();
    }
    TvpValue(int v) : type_(varInteger), held_(hNone), i64_(v) {}
    TvpValue(int64_t v) : type_(varInt64), held_(hNone), i64_(v) {}
    TvpValue(double v) : type_(varDouble), held_(hNone), dbl_(v) {}
    TvpValue(bool v) : type_(varBoolean), held_(hNone), i64_(v ? 1 : 0) {}
    TvpValue(const QString &v) : type_(varUString), held_(hStr), i64_(0)
    {
        new (&str_) QString(v);
        holdNewText();
    }
    TvpValue(const char *v) : type_(varUString), held_(hStr), i64_(0)
    {
        new (&str_) QString(QString::fromUtf8(v));
        holdNewText();
    }

    static TvpValue null()
    {
        TvpValue v;
        v.type_ = varNull;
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

    uint16_t type() const { return type_; }
    bool isEmpty() const { return type_ == varEmpty; }
    bool isNull() const { return type_ == varNull; }
    bool isString() const { return type_ == varUString || type_ == varString || type_ == varOleStr; }
    bool isBool() const { return type_ == varBoolean; }
    bool isArray() const { return (type_ & varArray) != 0; }
    bool isOrdinal() const;
    bool isFloat() const { return type_ == varDouble || type_ == varSingle || type_ == varCurrency; }
    bool isNumeric() const { return isOrdinal() || isFloat() || type_ == varDate; }

    // Conversions with the platform's rules; they raise tarmin::Exception when impossible.
    int32_t toInt() const { return type_ == varInteger ? int32_t(i64_) : int32_t(toInt64()); }
    int64_t toInt64() const;
    double toDouble() const { return type_ == varDouble ? dbl_ : type_ == varInteger ? double(i64_) : otherToDouble(); }
    bool toBool() const { return type_ == varBoolean ? i64_ != 0 : otherToBool(); }
    QString toString() const;

    // Raw access for the kinds that store them.
    int64_t rawInt() const { return i64_; }
    double rawDouble() const { return dbl_; }
    const QString &rawString() const { return held_ == hStr ? str_ : vpNoText; }
    // Text appended to a text value in its own storage (under the string limit).
    void appendText(const QString &text);
    // A Double in place of the value: a number is overwritten where it is, without a value
    // made and moved in (an assignment's result stays in a register to its store).
    void setDouble(double v)
    {
        if (held_ != hNone) [[unlikely]] {
            *this = TvpValue(v);
            return;
        }
        type_ = varDouble;
        dbl_ = v;
    }
    // The same for an Integer (a loop's counter on every round).
    void setInt(int v)
    {
        if (held_ != hNone) [[unlikely]] {
            *this = TvpValue(v);
            return;
        }
        type_ = varInteger;
        i64_ = v;
    }

    // Arrays.
    int dimCount() const { return held_ == hArr && arr_ ? int(arr_->bounds.size()) : 0; }
    int lowBound(int dim) const;   // dim counted from 1
    int highBound(int dim) const;
    // The element at the given indices; raises a script error outside the bounds.
    const TvpValue &element(const int *indices, int count) const;
    // Writable element (the array is unshared first).
    TvpValue &elementRef(const int *indices, int count);
    // Only for one-dimensional arrays; no bounds check beyond the vector (callers check).
    const TvpArrayData *arrayData() const { return held_ == hArr ? arr_.get() : nullptr; }

    // Identity of representation (used by tests): same code and same payload.
    bool sameAs(const TvpValue &other) const;

    static QString typeName(uint16_t code);

private:
    // Which of the text and the array storage is alive (at most one is).
    enum Held : uint8_t { hNone, hStr, hArr };
    size_t offsetOf(const int *indices, int count) const;
    double otherToDouble() const;
    bool otherToBool() const;
    [[gnu::noinline]] void copyHeld(const TvpValue &o);
    [[gnu::noinline]] void takeHeld(TvpValue &o) noexcept;
    [[gnu::noinline]] void assignHeld(const TvpValue &o);
    [[gnu::noinline]] void moveAssignHeld(TvpValue &o) noexcept;
    [[gnu::noinline]] void dropHeld() noexcept;
    QString &ownText();
    // The share of what scripts hold of a text the value has just taken: every value counts the
    // characters of the text it holds, shared or not, so that a copy is never let off when the
    // value it came from goes.
    void holdNewText()
    {
        textChars_ = uint32_t(str_.size());
        holdUnchecked(2 * int64_t(textChars_));
    }

    uint16_t type_;
    Held held_;
    // The characters counted for the text, while the value holds one (room the alignment leaves
    // anyway; values of other kinds never set it, as they never read it).
    uint32_t textChars_;
    union {
        int64_t i64_;
        double dbl_;
    };
    union {
        QString str_;
        std::shared_ptr<TvpArrayData> arr_;
    };
};

// A text kept outside a value (a String variable's), counted in what scripts hold as a
// value's text is; every change goes through it.
class TvpHeldText {
public:
    TvpHeldText() = default;
    ~TvpHeldText() { holdUnchecked(-2 * int64_t(FText.size())); }
    TvpHeldText(const TvpHeldText &) = delete;
    TvpHeldText &operator=(const TvpHeldText &) = delete;
    TvpHeldText &operator=(const QString &text)
    {
        const qsizetype before = FText.size();
        FText = text;
        holdUnchecked(2 * int64_t(FText.size() - before));
        return *this;
    }
    operator const QString &() const { return FText; }
    QChar at(qsizetype i) const { return FText.at(i); }
    void setAt(qsizetype i, QChar c) { FText[i] = c; }
    // Appended in place, under the string limit and what scripts may hold.
    void append(const QString &more)
    {
        vpCheckAppend(FText.size(), more.size());
        FText.append(more);
        holdUnchecked(2 * int64_t(more.size()));
    }
    void clear() { *this = QString(); }

private:
    QString FText;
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
