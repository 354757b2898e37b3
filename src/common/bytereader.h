#pragma once
// Reading numbers and runs of bytes out of input that comes from outside (a file, a picture, a
// device's reply) with every length checked before use. A reader that runs out raises
// ReadPastEnd; a reader made for one chunk or record ends where that chunk ends, so a length
// that lies cannot carry a read into the next one.
#include "common/bytes.h"
#include "common/exception.h"

#include <QByteArray>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>

namespace tarmin {

// Input ran out: `wanted` bytes were asked for at `offset` (counted from the start of the whole
// input, also inside a chunk's reader) and only `available` were there. The text is the one a
// stream that ends early gives, so callers that let it through show what they always showed.
class ReadPastEnd : public Exception {
public:
    ReadPastEnd(size_t offset, size_t wanted, size_t available);

    size_t offset() const { return offset_; }
    size_t wanted() const { return wanted_; }
    size_t available() const { return available_; }

private:
    size_t offset_;
    size_t wanted_;
    size_t available_;
};

// A cursor over bytes it does not own: the bytes must outlive the reader and its sub-readers.
// Reads are inline and never allocate; only running out leaves the inline path. A loop over
// pixels can take its row with bytes(n), one check for the row, and walk the span.
class ByteReader {
public:
    ByteReader() = default;
    // `base` is where these bytes stand in the whole input; error offsets count from there.
    explicit ByteReader(std::span<const uint8_t> bytes, size_t base = 0)
        : data_(bytes.data()), size_(bytes.size()), base_(base)
    {
    }
    explicit ByteReader(const QByteArray &bytes)
        : ByteReader(std::span(reinterpret_cast<const uint8_t *>(bytes.constData()), size_t(bytes.size())))
    {
    }
    // A temporary would be gone before the first read.
    explicit ByteReader(QByteArray &&) = delete;

    size_t size() const { return size_; }
    // Bytes read so far, counted from this reader's start.
    size_t position() const { return pos_; }
    size_t remaining() const { return size_ - pos_; }
    bool atEnd() const { return pos_ == size_; }
    // The position in the whole input, as error offsets give it.
    size_t offset() const { return base_ + pos_; }

    bool has(size_t n) const { return n <= size_ - pos_; }
    // Raises ReadPastEnd unless n more bytes are there.
    void need(size_t n) const
    {
        if (!has(n)) [[unlikely]]
            raisePastEnd(offset(), n, remaining());
    }

    uint8_t u8()
    {
        need(1);
        return data_[pos_++];
    }
    int8_t i8() { return int8_t(u8()); }
    uint16_t u16le() { return getLe16(take(2)); }
    uint16_t u16be() { return getBe16(take(2)); }
    uint32_t u32le() { return getLe32(take(4)); }
    uint32_t u32be() { return getBe32(take(4)); }
    int16_t i16le() { return int16_t(u16le()); }
    int16_t i16be() { return int16_t(u16be()); }
    int32_t i32le() { return int32_t(u32le()); }
    int32_t i32be() { return int32_t(u32be()); }

    // The next n bytes, in place.
    std::span<const uint8_t> bytes(size_t n) { return {take(n), n}; }
    // The next N bytes, in place, with their count in the type: a fixed header or record.
    template <size_t N>
    std::span<const uint8_t, N> bytes()
    {
        return std::span<const uint8_t, N>(take(N), N);
    }
    // Fills `out` with the next out.size() bytes.
    void copyTo(std::span<uint8_t> out)
    {
        const uint8_t *from = take(out.size());
        if (!out.empty())
            std::memcpy(out.data(), from, out.size());
    }
    void skip(size_t n) { take(n); }
    // Moves to `position` (counted from this reader's start); the end itself is a position.
    void seek(size_t position)
    {
        if (position > size_) [[unlikely]]
            raisePastEnd(base_, position, size_);
        pos_ = position;
    }

    // A reader over the next n bytes, which this one then steps over: a chunk or a record.
    ByteReader sub(size_t n)
    {
        const size_t at = offset();
        return ByteReader(std::span(take(n), n), at);
    }
    // A reader over n bytes at `position` of this reader, wherever this one stands: a record
    // that a directory points at.
    ByteReader slice(size_t position, size_t n) const
    {
        if (position > size_ || n > size_ - position) [[unlikely]]
            raisePastEnd(base_ + std::min(position, size_), n, size_ - std::min(position, size_));
        return ByteReader(std::span(data_ + position, n), base_ + position);
    }
    // What is still to be read, in place, without reading it.
    std::span<const uint8_t> rest() const { return {data_ + pos_, size_ - pos_}; }
    std::span<const uint8_t> all() const { return {data_, size_}; }

private:
    // The next n bytes, checked; the cursor moves past them.
    const uint8_t *take(size_t n)
    {
        need(n);
        const uint8_t *p = data_ + pos_;
        pos_ += n;
        return p;
    }
    [[noreturn]] static void raisePastEnd(size_t offset, size_t wanted, size_t available);

    const uint8_t *data_ = nullptr;
    size_t size_ = 0;
    size_t pos_ = 0;
    size_t base_ = 0;
};

} // namespace tarmin
