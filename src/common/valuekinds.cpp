#include "common/valuekinds.h"

#include "common/datetime.h"
#include "common/floatformat.h"
#include "common/formatsettings.h"

namespace tarmin {

namespace {

// The converters make toDouble and toString of such a variant work wherever it goes; they are
// registered once, before the first such variant exists.
void registerValueKinds()
{
    static const bool registered = [] {
        QMetaType::registerConverter<DateValue, double>([](const DateValue &d) { return d.days; });
        QMetaType::registerConverter<DateValue, QString>([](const DateValue &d) { return dateTimeToStr(d.days); });
        QMetaType::registerConverter<CurrencyValue, double>([](const CurrencyValue &c) { return c.amount; });
        QMetaType::registerConverter<CurrencyValue, QString>(
            [](const CurrencyValue &c) { return floatToStr(c.amount, formatSettings().decimalSeparator); });
        return true;
    }();
    (void)registered;
}

} // namespace

QVariant dateVariant(double days)
{
    registerValueKinds();
    return QVariant::fromValue(DateValue{days});
}

QVariant currencyVariant(double amount)
{
    registerValueKinds();
    return QVariant::fromValue(CurrencyValue{amount});
}

} // namespace tarmin
