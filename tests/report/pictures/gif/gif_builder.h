#pragma once
// GIF files built byte by byte for the tests: blocks written from the file format's rules, and a
// code writer for LZW streams with chosen codes and widths.
#include <QByteArray>
#include <QList>

#include <algorithm>
#include <initializer_list>
#include <utility>
#include <vector>

namespace tarmin::test::gif {

// Colour indices written as small numbers.
inline QByteArray px(std::initializer_list<int> v)
{
    QByteArray b;
    for (int i : v)
        b.append(char(i));
    return b;
}

inline void le16(QByteArray &b, int v)
{
    b.append(char(v & 0xFF));
    b.append(char((v >> 8) & 0xFF));
}

// Colour i of the tables the builder writes: distinct, and easy to name in a test.
inline QByteArray tableBytes(int entries)
{
    QByteArray t;
    for (int i = 0; i < entries; ++i) {
        t.append(char(i * 16 + 1));
        t.append(char(255 - i));
        t.append(char(i * 3));
    }
    return t;
}
inline uint32_t tableColor(int i) { return uint32_t(i * 16 + 1) | uint32_t(255 - i) << 8 | uint32_t(i * 3) << 16; }

// Signature and logical screen; a global table of 2^(code+1) entries when code >= 0.
inline QByteArray screen(int w, int h, int globalCode = 1, const char *signature = "GIF89a")
{
    QByteArray b(signature);
    le16(b, w);
    le16(b, h);
    b.append(char(globalCode >= 0 ? 0x80 | 0x70 | globalCode : 0x70));
    b.append(char(0));
    b.append(char(0));
    if (globalCode >= 0)
        b.append(tableBytes(2 << globalCode));
    return b;
}

inline QByteArray subBlocks(const QByteArray &data, int piece = 255)
{
    QByteArray b;
    for (qsizetype at = 0; at < data.size(); at += piece) {
        const qsizetype n = std::min<qsizetype>(piece, data.size() - at);
        b.append(char(n));
        b.append(data.mid(at, n));
    }
    b.append(char(0));
    return b;
}

// Codes packed least significant bit first, each with its own width.
inline QByteArray codes(const std::vector<std::pair<int, int>> &codeWidths)
{
    QByteArray out;
    uint32_t bits = 0;
    int count = 0;
    for (auto [code, width] : codeWidths) {
        bits |= uint32_t(code) << count;
        count += width;
        while (count >= 8) {
            out.append(char(bits & 0xFF));
            bits >>= 8;
            count -= 8;
        }
    }
    if (count > 0)
        out.append(char(bits & 0xFF));
    return out;
}

// Pixels as root codes only, with a clear code before the table could make the width grow:
// a stream any GIF decoder reads, written without any compression logic of our own.
inline QByteArray rootCodes(const QByteArray &pixels, int minCodeSize)
{
    const int clear = 1 << minCodeSize, width = minCodeSize + 1;
    const int perClear = std::max(1, clear - 2);
    std::vector<std::pair<int, int>> c;
    for (qsizetype i = 0; i < pixels.size(); ++i) {
        if (i % perClear == 0)
            c.push_back({clear, width});
        c.push_back({uint8_t(pixels[i]), width});
    }
    c.push_back({clear + 1, width});
    return codes(c);
}

inline QByteArray image(int left, int top, int w, int h, const QByteArray &lzwData, int minCodeSize = 2, bool interlaced = false,
                        int localCode = -1)
{
    QByteArray b(1, char(0x2C));
    le16(b, left);
    le16(b, top);
    le16(b, w);
    le16(b, h);
    b.append(char((localCode >= 0 ? 0x80 | localCode : 0) | (interlaced ? 0x40 : 0)));
    if (localCode >= 0)
        b.append(tableBytes(2 << localCode));
    b.append(char(minCodeSize));
    b.append(subBlocks(lzwData));
    return b;
}

// An image from its pixels (natural row order), stored with root codes.
inline QByteArray pixelImage(int left, int top, int w, int h, const QByteArray &pixels, int minCodeSize = 2, bool interlaced = false)
{
    QByteArray stored = pixels;
    if (interlaced) {
        stored.clear();
        const int start[4] = {0, 4, 2, 1}, step[4] = {8, 8, 4, 2};
        for (int pass = 0; pass < 4; ++pass)
            for (int y = start[pass]; y < h; y += step[pass])
                stored.append(pixels.mid(qsizetype(y) * w, w));
    }
    return image(left, top, w, h, rootCodes(stored, minCodeSize), minCodeSize, interlaced);
}

inline QByteArray graphicControl(int disposal, bool transparent, int delay, int index, int blockSize = 4, int terminator = 0)
{
    QByteArray b("\x21\xF9", 2);
    b.append(char(blockSize));
    b.append(char(disposal << 2 | (transparent ? 1 : 0)));
    le16(b, delay);
    b.append(char(index));
    b.append(char(terminator));
    return b;
}

inline QByteArray netscape(const QByteArray &firstSubBlock)
{
    QByteArray b("\x21\xFF\x0BNETSCAPE2.0", 14);
    b.append(subBlocks(firstSubBlock));
    return b;
}

inline QByteArray comment(const QByteArray &text) { return QByteArray("\x21\xFE", 2) + subBlocks(text); }

inline QByteArray trailer() { return QByteArray(1, char(0x3B)); }

} // namespace tarmin::test::gif
