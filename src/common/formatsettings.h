#pragma once
#include <QChar>
#include <QString>
#include <array>

namespace tarmin {

// The process-wide number and date formats (the defaults of the system the program was made
// for). Texts shown to the user and the scripts' conversions read them; files never do.
struct FormatSettings {
    QChar decimalSeparator = QLatin1Char(',');
    QChar thousandSeparator = QChar(0x00A0);
    QChar dateSeparator = QLatin1Char('.');
    QChar timeSeparator = QLatin1Char(':');
    QString shortDateFormat = QStringLiteral("dd.mm.yyyy");
    QString longTimeFormat = QStringLiteral("hh:nn:ss");
    // Names of date formats: months from January, days from Sunday. They belong with the
    // separators above, so that a date written the Russian way is not given English names.
    std::array<QString, 12> shortMonthNames{
        QStringLiteral("янв"), QStringLiteral("фев"), QStringLiteral("мар"), QStringLiteral("апр"),
        QStringLiteral("май"), QStringLiteral("июн"), QStringLiteral("июл"), QStringLiteral("авг"),
        QStringLiteral("сен"), QStringLiteral("окт"), QStringLiteral("ноя"), QStringLiteral("дек")};
    std::array<QString, 12> longMonthNames{
        QStringLiteral("Январь"), QStringLiteral("Февраль"), QStringLiteral("Март"), QStringLiteral("Апрель"),
        QStringLiteral("Май"), QStringLiteral("Июнь"), QStringLiteral("Июль"), QStringLiteral("Август"),
        QStringLiteral("Сентябрь"), QStringLiteral("Октябрь"), QStringLiteral("Ноябрь"), QStringLiteral("Декабрь")};
    std::array<QString, 7> shortDayNames{QStringLiteral("Вс"), QStringLiteral("Пн"), QStringLiteral("Вт"), QStringLiteral("Ср"),
                                         QStringLiteral("Чт"), QStringLiteral("Пт"), QStringLiteral("Сб")};
    std::array<QString, 7> longDayNames{QStringLiteral("воскресенье"), QStringLiteral("понедельник"), QStringLiteral("вторник"),
                                        QStringLiteral("среда"), QStringLiteral("четверг"), QStringLiteral("пятница"),
                                        QStringLiteral("суббота")};
};

FormatSettings &formatSettings();
// Back to the defaults above (tests start from them).
void resetFormatSettings();

} // namespace tarmin
