#include "common/crc16.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

using namespace tarmin;

namespace {

// Independent bitwise CRC-16/MODBUS (poly 0x8005 reflected, init 0xFFFF, no final XOR).
uint16_t bitwiseModbus(const uint8_t *p, size_t n)
{
    uint16_t crc = 0xFFFF;
    for (size_t i = 0; i < n; ++i) {
        crc ^= p[i];
        for (int b = 0; b < 8; ++b)
            crc = (crc & 1) ? uint16_t((crc >> 1) ^ 0xA001) : uint16_t(crc >> 1);
    }
    return crc;
}

} // namespace

TEST(Crc16, CheckValueAndExchangedBytes)
{
    const uint8_t check[] = {'1', '2', '3', '4', '5', '6', '7', '8', '9'};
    EXPECT_EQ(crcModbus(check, 9), 0x4B37);
    EXPECT_EQ(Crc16(check, 9), 0x374B);
    EXPECT_EQ(Crc16(check, 0), 0xFFFF);
}

TEST(Crc16, AgreesWithBitwiseOverLongInputsAndStoredOrders)
{
    std::mt19937 rng(7);
    // Lengths past 65535: the logic image's checksum covers 131070 bytes.
    for (size_t len : {1u, 2u, 37u, 41u, 65535u, 65536u, 131070u}) {
        std::vector<uint8_t> data(len);
        for (auto &b : data)
            b = uint8_t(rng());
        const uint16_t c = bitwiseModbus(data.data(), len);
        const uint16_t r = Crc16(data.data(), len);
        ASSERT_EQ(r, uint16_t((c >> 8) | (c << 8))) << len;

        uint8_t frame[2], image[2];
        storeCrcFrameOrder(frame, r);
        storeCrcImageOrder(image, r);
        // A reader with the standard C finds C's low byte first in a request...
        EXPECT_EQ(frame[0], c & 0xFF);
        EXPECT_EQ(frame[1], c >> 8);
        // ...and C's high byte first in an image.
        EXPECT_EQ(image[0], c >> 8);
        EXPECT_EQ(image[1], c & 0xFF);
        EXPECT_EQ(loadCrcFrameOrder(frame), r);
        EXPECT_EQ(loadCrcImageOrder(image), r);
    }
}

TEST(Crc16, ContinueEqualsOnePass)
{
    std::vector<uint8_t> data(1000);
    for (size_t i = 0; i < data.size(); ++i)
        data[i] = uint8_t(i * 31 + 7);
    const uint16_t part = Crc16(data.data(), 400);
    EXPECT_EQ(Crc16Continue(part, data.data() + 400, 600), Crc16(data.data(), 1000));
}
