/*
 * Runs a ByteReader over small byte arrays and checks what each read gives, how it fails and where
 * the reader stands afterwards. The rows of a table carry their own reads as lambdas; one loop
 * runs each on a fresh reader, turns a thrown ReadPastEnd into a PastEnd and compares both
 * outcomes with the row. A second test catches the same failure through its base class and shows
 * that the reader points into the caller's memory.
 */
#include "common/bytereader.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <limits>
#include <optional>
#include <vector>

using namespace tarmin;

namespace {

// Plain copy of the three numbers a ReadPastEnd carries, so a row can state them. For a failed
// read, available counts the bytes from offset to the reader's end; a failed seek counts from the
// start instead, so seek(9) over eight bytes gives {0, 9, 8}.
struct PastEnd {
    size_t offset, wanted, available;
};

// One read (or a few) on a reader over `input`: either the value it gives or where it ran out.
struct Case {
    const char *name;
    std::vector<uint8_t> input;
    // Results are widened to int64_t so that one signature holds signed and unsigned reads:
    // 0xF4030201 stays positive and -2 stays negative. The "return 0" after a read that must fail
    // only satisfies the return type.
    std::function<int64_t(ByteReader &)> read;
    // A row sets either value or error and leaves the other empty with {}.
    std::optional<int64_t> value;
    std::optional<PastEnd> error;
    size_t positionAfter = 0; // where the reader stands afterwards, also after a failed read
};

// The bytes all differ, so a value tells which offset it came from: 0x55 can only be offset 4.
const std::vector<uint8_t> kEight = {0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0x77, 0x88};
// From position 1, adding this wraps to 0, which a check of the form position + wanted <= size
// would let through.
constexpr size_t kHuge = std::numeric_limits<size_t>::max();

std::vector<Case> cases()
{
    // Traced for "sub in a sub": skip(2) and sub(5) give c offsets 2 to 6 and move the parent to
    // 7; c.skip(1) and sub(2) give d offsets 3 and 4; u16be uses both up, so u8 fails at offset 5
    // with 0 left. A slice counts from its reader's start, not from its position, and moves
    // nothing.
    return {
        // Byte order and sign.
        {"u8", {0xFE}, [](ByteReader &r) { return r.u8(); }, 0xFE, {}, 1},
        {"i8", {0xFE}, [](ByteReader &r) { return r.i8(); }, -2, {}, 1},
        {"u16le", {0x34, 0x12}, [](ByteReader &r) { return r.u16le(); }, 0x1234, {}, 2},
        {"u16be", {0x34, 0x12}, [](ByteReader &r) { return r.u16be(); }, 0x3412, {}, 2},
        {"i16le", {0x00, 0x80}, [](ByteReader &r) { return r.i16le(); }, -32768, {}, 2},
        {"i16be", {0xFF, 0xFE}, [](ByteReader &r) { return r.i16be(); }, -2, {}, 2},
        {"u32le", {1, 2, 3, 0xF4}, [](ByteReader &r) { return r.u32le(); }, 0xF4030201, {}, 4},
        {"u32be", {0xF1, 2, 3, 4}, [](ByteReader &r) { return r.u32be(); }, 0xF1020304, {}, 4},
        {"i32le", {0, 0, 0, 0x80}, [](ByteReader &r) { return r.i32le(); }, INT32_MIN, {}, 4},
        {"i32be", {0xFF, 0xFF, 0xFF, 0xFE}, [](ByteReader &r) { return r.i32be(); }, -2, {}, 4},
        {"reads in sequence", kEight, [](ByteReader &r) { return r.u8() + r.u16be() + r.u32le(); },
         0x11 + 0x2233 + 0x77665544, {}, 7},

        // Running out: the offset is where the read started, nothing is consumed.
        {"empty u8", {}, [](ByteReader &r) { return r.u8(); }, {}, PastEnd{0, 1, 0}, 0},
        {"u32 over three", {1, 2, 3}, [](ByteReader &r) { return r.u32be(); }, {}, PastEnd{0, 4, 3}, 0},
        {"u16 after skip", {1, 2, 3}, [](ByteReader &r) { r.skip(2); return r.u16le(); }, {}, PastEnd{2, 2, 1}, 2},
        {"bytes to the end", kEight, [](ByteReader &r) { return int64_t(r.bytes(8).size()); }, 8, {}, 8},
        {"bytes one too many", kEight, [](ByteReader &r) { r.u8(); return int64_t(r.bytes(8).size()); }, {},
         PastEnd{1, 8, 7}, 1},
        {"nothing at the end", {1}, [](ByteReader &r) { r.u8(); return int64_t(r.bytes(0).size()); }, 0, {}, 1},
        {"a length that would wrap", kEight, [](ByteReader &r) { r.u8(); r.skip(kHuge); return 0; }, {},
         PastEnd{1, kHuge, 7}, 1},
        {"copy too long", {1, 2}, [](ByteReader &r) { uint8_t out[3]; r.copyTo(out); return 0; }, {},
         PastEnd{0, 3, 2}, 0},

        // Seeking: the end is a place to stand, not to read.
        {"seek to the end", kEight, [](ByteReader &r) { r.seek(8); return int64_t(r.atEnd()); }, 1, {}, 8},
        {"seek past the end", kEight, [](ByteReader &r) { r.u8(); r.seek(9); return 0; }, {}, PastEnd{0, 9, 8}, 1},
        {"seek back", kEight, [](ByteReader &r) { r.skip(6); r.seek(1); return r.u8(); }, 0x22, {}, 2},

        // A chunk's reader ends at its chunk; offsets stay those of the whole input.
        {"sub stops at its end", kEight, [](ByteReader &r) { r.u8(); ByteReader c = r.sub(3); c.u8(); return c.u32le(); },
         {}, PastEnd{2, 4, 2}, 4},
        {"parent goes on after sub", kEight, [](ByteReader &r) { r.u8(); r.sub(3); return r.u8(); }, 0x55, {}, 5},
        {"sub in a sub", kEight,
         [](ByteReader &r) { r.skip(2); ByteReader c = r.sub(5); c.skip(1); ByteReader d = c.sub(2); d.u16be(); return d.u8(); },
         {}, PastEnd{5, 1, 0}, 7},
        {"sub longer than the rest", kEight, [](ByteReader &r) { r.skip(6); r.sub(3); return 0; }, {}, PastEnd{6, 3, 2}, 6},
        {"slice where it points", kEight, [](ByteReader &r) { r.u8(); return r.slice(5, 2).u16be(); }, 0x6677, {}, 1},
        {"slice past the end", kEight, [](ByteReader &r) { r.slice(6, 3); return 0; }, {}, PastEnd{6, 3, 2}, 0},
        {"slice starting past the end", kEight, [](ByteReader &r) { r.slice(20, 1); return 0; }, {}, PastEnd{8, 1, 0}, 0},
        {"slice of a sub", kEight, [](ByteReader &r) { r.skip(2); ByteReader c = r.sub(4); c.slice(3, 2); return 0; },
         {}, PastEnd{5, 2, 1}, 6},
    };
}

} // namespace

TEST(ByteReader, Cases)
{
    for (const Case &c : cases()) {
        ByteReader r(c.input);
        // Stays empty when the read throws, so an unexpected failure also shows as a value
        // mismatch.
        std::optional<int64_t> got;
        std::optional<PastEnd> error;
        try {
            got = c.read(r);
        } catch (const ReadPastEnd &e) {
            error = PastEnd{e.offset(), e.wanted(), e.available()};
        }
        EXPECT_EQ(got, c.value) << c.name;
        // ASSERT rather than EXPECT, because c.error is dereferenced below and must not be empty
        // there.
        ASSERT_EQ(error.has_value(), c.error.has_value()) << c.name;
        if (error) {
            EXPECT_EQ(error->offset, c.error->offset) << c.name;
            EXPECT_EQ(error->wanted, c.error->wanted) << c.name;
            EXPECT_EQ(error->available, c.error->available) << c.name;
        }
        // The reader is declared outside the try block so that its position can be checked after a
        // throw too.
        EXPECT_EQ(r.position(), c.positionAfter) << c.name;
    }
}

TEST(ByteReader, RunningOutIsTheStreamReadErrorOfTheOneHierarchy)
{
    const QByteArray bytes("\x01\x02", 2);
    ByteReader r(bytes);
    try {
        r.u32le();
        FAIL() << "read past the end";
    } catch (const Exception &e) {
        EXPECT_EQ(e.className(), QStringLiteral("EReadError"));
        EXPECT_EQ(e.message(), QStringLiteral("Stream read error"));
        EXPECT_NE(dynamic_cast<const ReadPastEnd *>(&e), nullptr);
    }
    // The bytes are read in place, not copied.
    EXPECT_EQ(r.rest().data(), reinterpret_cast<const uint8_t *>(bytes.constData()));
    // Gives both bytes only because the failed u32le consumed nothing.
    EXPECT_EQ(r.u16be(), 0x0102);
}
