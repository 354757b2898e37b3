#include "app/core/logicfile.h"

#include "common/boundedread.h"
#include "common/cp1251.h"
#include "common/strtoint.h"

#include <QFileInfo>
#include <QStringDecoder>

namespace tarmin {

QString decodeTmdText(const QByteArray &bytes)
{
    if (bytes.startsWith("\xEF\xBB\xBF"))
        return QString::fromUtf8(bytes.constData() + 3, bytes.size() - 3);
    return fromCp1251(bytes);
}

namespace {

// The next line of the text from `pos` on, without its end (CR LF, CR or LF); moves `pos` past
// the end. A text that ends with a line end has no empty line after it.
bool nextLine(QStringView text, qsizetype &pos, QStringView &line)
{
    if (pos >= text.size())
        return false;
    qsizetype end = pos;
    while (end < text.size() && text[end] != u'\n' && text[end] != u'\r')
        ++end;
    line = text.sliced(pos, end - pos);
    if (end < text.size() && text[end] == u'\r' && end + 1 < text.size() && text[end + 1] == u'\n')
        ++end;
    pos = end + 1;
    return true;
}

} // namespace

TmdFile parseTmd(const QByteArray &bytes)
{
    TmdFile file;
    // Walked in place: a file of many short lines would otherwise take a string per line.
    const QString text = decodeTmdText(bytes);
    file.units.reserve(kMaxTmdBlocks); // `current` points into it

    sUnitZDZ *current = nullptr; // null before the first block and after a refused one
    int position = 0;
    bool overlong = false;
    qsizetype pos = 0;
    QStringView line;
    while (nextLine(text, pos, line)) {
        if (line.size() > 6) {
            if (current)
                current->unitLength = uint16_t(position);
            current = nullptr;
            if (int(file.units.size()) >= kMaxTmdBlocks) {
                ++file.refusedBlocks;
                continue;
            }
            sUnitZDZ &unit = file.units.emplace_back();
            unit.unitAddress = uint8_t(strToIntDef(line.mid(5, 4), 0));
            unit.unitName = line.mid(10).toString();
            current = &unit;
            position = 0;
            overlong = false;
            continue;
        }
        if (!current)
            continue;
        const uint32_t word = uint32_t(strToIntDef(line, 0));
        if (position + 2 > kUnitDataSize) {
            if (!overlong)
                file.overlongBlocks << current->unitName;
            overlong = true;
            continue;
        }
        current->unitData[size_t(position)] = uint8_t(word & 0xFF);
        current->unitData[size_t(position) + 1] = uint8_t((word >> 8) & 0xFF);
        position += 2;
    }
    if (current)
        current->unitLength = uint16_t(position);
    return file;
}

bool isTmdText(const QByteArray &bytes)
{
    const qsizetype end = bytes.endsWith('\x1A') ? bytes.size() - 1 : bytes.size();
    for (qsizetype i = 0; i < end; ++i) {
        const uchar c = uchar(bytes[i]);
        if (c < 0x20 && c != '\t' && c != '\n' && c != '\r')
            return false;
    }
    if (!bytes.startsWith("\xEF\xBB\xBF"))
        return true;
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString text = utf8.decode(QByteArrayView(bytes).sliced(3, end - 3));
    return !utf8.hasError();
}

TmdLoad loadTmdFile(const QString &path, TmdFile &out)
{
    if (!QFileInfo::exists(path))
        return TmdLoad::NotFound;
    QByteArray bytes;
    if (readBoundedFile(path, kMaxTmdFileSize, bytes) != BoundedRead::Ok || !isTmdText(bytes))
        return TmdLoad::Unreadable;
    out = parseTmd(bytes);
    return TmdLoad::Ok;
}

QString unitListItem(const sUnitZDZ &unit)
{
    return unit.unitName + QStringLiteral(" [") + QString::number(unit.unitAddress) + u']';
}

} // namespace tarmin
