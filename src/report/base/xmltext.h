#pragma once
// An element's attribute text made in the code units it ends in: UTF-8 bytes (char) for a text
// the writer puts straight into a file, UTF-16 (char16_t) for one kept as a QString. A template's
// elements are made a million at a time from a few dozen short pieces each, so the common pieces
// (ASCII names, digits, plain values) are appended inline; only a value holding a character
// beyond ASCII or one to be escaped leaves the inline path.
#include <QByteArray>
#include <QString>
#include <QStringView>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string_view>
#include <type_traits>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace tarmin::report {

namespace xmltext {
// The UTF-8 of a text with characters beyond ASCII, encoded as the writer encodes an element's
// text: stateless, so a lone surrogate is no character and gives what the encoder gives it.
QByteArray utf8Of(QStringView Text);
} // namespace xmltext

template <class Unit>
class TqnvXMLText {
    static_assert(std::is_same_v<Unit, char> || std::is_same_v<Unit, char16_t>);

public:
    qsizetype size() const { return size_; }
    bool isEmpty() const { return size_ == 0; }
    const Unit *data() const { return units_.get(); }
    void clear() { size_ = 0; }
    void truncate(qsizetype Size) { size_ = std::min(size_, std::max<qsizetype>(Size, 0)); }
    void reserve(qsizetype Size)
    {
        if (Size > capacity_)
            grow(Size);
    }

    // Room for Count more units at the end, to be written there and then taken in by advance.
    Unit *tail(qsizetype Count) { return room(Count); }
    void advance(qsizetype Count) { size_ += Count; }

    void append(char Ascii)
    {
        reserve(size_ + 1);
        units_[size_++] = Unit(Ascii);
    }
    void append(std::string_view Ascii)
    {
        const size_t n = Ascii.size();
        Unit *d = room(qsizetype(n));
        if constexpr (std::is_same_v<Unit, char>) {
            // Most pieces are an attribute's head or a whole short attribute, of a few bytes to
            // a few dozen: copied as two blocks that may overlap rather than through a call.
            if (n >= 16 && n <= 32)
                copyEnds<16>(d, Ascii.data(), n);
            else if (n >= 8 && n < 16)
                copyEnds<8>(d, Ascii.data(), n);
            else if (n >= 4 && n < 8)
                copyEnds<4>(d, Ascii.data(), n);
            else
                std::copy(Ascii.begin(), Ascii.end(), d);
        } else {
            std::copy(Ascii.begin(), Ascii.end(), d);
        }
        size_ += qsizetype(n);
    }
    void appendUnits(const Unit *Units, qsizetype Count)
    {
        if (Count <= 0)
            return;
        Unit *d = room(Count);
        std::copy_n(Units, Count, d);
        size_ += Count;
    }
    void append(const TqnvXMLText &Other) { appendUnits(Other.data(), Other.size()); }
    // The text as it stands (a name, a number's text, a value that is escaped already).
    void append(QStringView Text)
    {
        const qsizetype n = Text.size();
        const char16_t *s = Text.utf16();
        if constexpr (std::is_same_v<Unit, char16_t>) {
            appendUnits(s, n);
        } else {
            Unit *d = room(n);
            const qsizetype i = copyPlain<false>(s, n, d);
            size_ += i;
            if (i < n)
                appendEncoded(Text.sliced(i));
        }
    }
    // The text escaped as EscapeXmlText escapes it: NUL, LF, CR, '"', '&', '<' and '>' as `&#N;`,
    // an escaped quote "&quot;" as "&#34;", and a NUL in a text of kShortEscapeText or more
    // characters as a blank.
    void appendEscaped(QStringView Text)
    {
        const qsizetype n = Text.size();
        const char16_t *s = Text.utf16();
        Unit *d = room(n);
        const qsizetype i = copyPlain<true>(s, n, d);
        size_ += i;
        if (i < n)
            appendEscapedRest(Text, i);
    }

    QString toString() const
    {
        if constexpr (std::is_same_v<Unit, char16_t>)
            return QString(reinterpret_cast<const QChar *>(data()), size_);
        else
            return QString::fromUtf8(data(), size_);
    }

    static constexpr qsizetype kShortEscapeText = 32;

private:
    static constexpr char16_t kFirstNonAscii = 0x80;
    // NUL, LF, CR, '"', '&', '<', '>': the ASCII characters an attribute value does not hold as they are.
    static constexpr uint64_t kEscapedMask = (uint64_t(1) << 0) | (uint64_t(1) << 10) | (uint64_t(1) << 13) |
                                             (uint64_t(1) << 34) | (uint64_t(1) << 38) | (uint64_t(1) << 60) |
                                             (uint64_t(1) << 62);
    static bool escapedAscii(char16_t u) { return u < 64 && ((kEscapedMask >> u) & 1); }

    // Copies n bytes, Block <= n <= 2 * Block, as the first and the last Block of them.
    template <size_t Block>
    static void copyEnds(char *d, const char *s, size_t n)
    {
        char first[Block], last[Block];
        std::memcpy(first, s, Block);
        std::memcpy(last, s + n - Block, Block);
        std::memcpy(d, first, Block);
        std::memcpy(d + n - Block, last, Block);
    }

    // Copies the leading units of s (n of them) that are ASCII and, when Escaping, none that
    // an attribute escapes, to d; returns how many. A template's names and texts are such runs
    // of a few dozen units: eight are told and copied at once where the processor can.
    template <bool Escaping>
    static qsizetype copyPlain(const char16_t *s, qsizetype n, Unit *d)
    {
        qsizetype i = 0;
#if defined(__SSE2__)
        constexpr qsizetype kBlock = 8;
        const __m128i nonAsciiBits = _mm_set1_epi16(short(0xFF80));
        const __m128i zero = _mm_setzero_si128();
        for (; i + kBlock <= n; i += kBlock) {
            const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i *>(s + i));
            // All ones in the lanes of an ASCII unit.
            __m128i plain = _mm_cmpeq_epi16(_mm_and_si128(v, nonAsciiBits), zero);
            if constexpr (Escaping) {
                __m128i escaped = zero;
                for (const char c : {'\0', '\n', '\r', '"', '&', '<', '>'})
                    escaped = _mm_or_si128(escaped, _mm_cmpeq_epi16(v, _mm_set1_epi16(short(c))));
                plain = _mm_andnot_si128(escaped, plain);
            }
            if (_mm_movemask_epi8(plain) != 0xFFFF)
                break; // the units one by one from here, up to the first that is not plain
            if constexpr (std::is_same_v<Unit, char>)
                _mm_storel_epi64(reinterpret_cast<__m128i *>(d + i), _mm_packus_epi16(v, v));
            else
                _mm_storeu_si128(reinterpret_cast<__m128i *>(d + i), v);
        }
#endif
        for (; i < n && s[i] < kFirstNonAscii && !(Escaping && escapedAscii(s[i])); ++i)
            d[i] = Unit(s[i]);
        return i;
    }

    // Room for Count more units at the end, returned; size_ is the caller's to advance.
    Unit *room(qsizetype Count)
    {
        reserve(size_ + Count);
        return units_.get() + size_;
    }
    // Out of line: the room is there for nearly every piece, and the inline appends stay short.
    [[gnu::noinline]] void grow(qsizetype Size)
    {
        constexpr qsizetype kFirstCapacity = 256;
        const qsizetype capacity = std::max({Size, capacity_ * 2, kFirstCapacity});
        auto units = std::make_unique_for_overwrite<Unit[]>(size_t(capacity));
        std::copy_n(units_.get(), size_, units.get());
        units_ = std::move(units);
        capacity_ = capacity;
    }
    void appendEncoded(QStringView Text)
    {
        const QByteArray bytes = xmltext::utf8Of(Text);
        appendUnits(bytes.constData(), bytes.size());
    }
    // From the first unit that the inline copy does not take; runs between escapes go through
    // append, which encodes what is beyond ASCII.
    void appendEscapedRest(QStringView Text, qsizetype From)
    {
        const qsizetype n = Text.size();
        const char16_t *s = Text.utf16();
        static constexpr std::u16string_view kQuot = u"quot;";
        qsizetype run = From;
        for (qsizetype i = From; i < n; ++i) {
            const char16_t u = s[i];
            if (!escapedAscii(u))
                continue;
            append(Text.sliced(run, i - run));
            if (u == u'&' && std::u16string_view(s + i + 1, size_t(n - i - 1)).starts_with(kQuot)) {
                append(std::string_view("&#34;"));
                i += qsizetype(kQuot.size());
            } else if (u == 0 && n >= kShortEscapeText) {
                append(' ');
            } else {
                append(std::string_view("&#"));
                appendNumber(u);
                append(';');
            }
            run = i + 1;
        }
        append(Text.sliced(run, n - run));
    }
    void appendNumber(char16_t u)
    {
        if (u >= 10)
            append(char('0' + u / 10));
        append(char('0' + u % 10));
    }

    std::unique_ptr<Unit[]> units_;
    qsizetype size_ = 0;
    qsizetype capacity_ = 0;
};

} // namespace tarmin::report
