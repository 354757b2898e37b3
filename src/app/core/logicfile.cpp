#include "app/core/logicfile.h"

#include "common/cp1251.h"
#include "common/strtoint.h"

namespace tarmin {

QString decodeTmdText(const QByteArray &bytes)
{
    if (bytes.startsWith("\xEF\xBB\xBF"))
        return QString::fromUtf8(bytes.constData() + 3, bytes.size() - 3);
    return fromCp1251(bytes);
}

TmdFile parseTmd(const QByteArray &bytes)
{
    TmdFile file;
    QString text = decodeTmdText(bytes);
    text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    text.replace(u'\r', u'\n');
    if (text.endsWith(u'\n'))
        text.chop(1);
    if (text.isEmpty())
        return file;
    const QStringList lines = text.split(u'\n');
    file.units.reserve(kMaxTmdBlocks); // `current` points into it

    sUnitZDZ *current = nullptr; // null before the first block and after a refused one
    int position = 0;
    bool overlong = false;
    for (const QString &line : lines) {
        if (line.size() > 6) {
            if (current)
                current->unitLength = uint16_t(position);
            current = nullptr;
            if (int(file.units.size()) >= kMaxTmdBlocks) {
                ++file.refusedBlocks;
                continue;
            }
            sUnitZDZ &unit = file.units.emplace_back();
            unit.unitAddress = uint8_t(strToIntDef(QStringView(line).mid(5, 4), 0));
            unit.unitName = line.mid(10);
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

QString unitListItem(const sUnitZDZ &unit)
{
    return unit.unitName + QStringLiteral(" [") + QString::number(unit.unitAddress) + u']';
}

} // namespace tarmin
