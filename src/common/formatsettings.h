#pragma once
#include <QChar>
#include <QString>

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
};

FormatSettings &formatSettings();
// Back to the defaults above (tests start from them).
void resetFormatSettings();

} // namespace tarmin
