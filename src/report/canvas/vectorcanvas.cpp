/*
 * Turns text-output calls into records that own their data and are kept in call order. The wide
 * and 8-bit calls differ in how their characters become a QString; position, options, box and
 * advances are handled alike by the base constructor.
 */
#include "report/canvas/vectorcanvas.h"

#include "common/cp1251.h"

namespace tarmin::report {

TVector_ExtTextOut::TVector_ExtTextOut(int X, int Y, int Options, const Rect &R, int Count, const int *Dx)
    : FX(X), FY(Y), FOptions(Options), FRect(R)
{
    // The advances are copied, so the caller's array may go away after the call. A null Dx or a
    // Count of 0 or less leaves FDx empty.
    if (Dx && Count > 0)
        FDx.assign(Dx, Dx + Count);
}

TVector_ExtTextOut::~TVector_ExtTextOut() = default;

int TVector_ExtTextOut::TextLength() const
{
    // Advances of 7, 8 and 6 give 21.
    int sum = 0;
    for (int d : FDx)
        sum += d;
    return sum;
}

QString TVector_ExtTextOut::AsString() const
{
    // Both variants name themselves by the wide call: the text is wide by now.
    QString s = QStringLiteral("ExtTextOutW\r\n  X, Y, Options: %1, %2, %3\r\n  Rect: %4 %5 %6 %7\r\n  Text: ")
                    .arg(FX).arg(FY).arg(FOptions)
                    .arg(FRect.left).arg(FRect.top).arg(FRect.right).arg(FRect.bottom);
    // Appended after the arg() calls, so a "%1" inside the recorded text stays as written.
    s += FStr;
    s += QStringLiteral("\r\n  Dx:");
    for (int d : FDx)
        s += QLatin1Char(' ') + QString::number(d);
    return s;
}

TVector_ExtTextOutW::TVector_ExtTextOutW(int X, int Y, int Options, const Rect &R, const char16_t *Str, int Count,
                                         const int *Dx)
    : TVector_ExtTextOut(X, Y, Options, R, Count, Dx)
{
    // QString takes a negative length as a request to search for a terminating zero, so only
    // positive counts get through.
    if (Str && Count > 0)
        FStr = QString(reinterpret_cast<const QChar *>(Str), Count);
}

TVector_ExtTextOutA::TVector_ExtTextOutA(int X, int Y, int Options, const Rect &R, const char *Str, int Count,
                                         const int *Dx)
    : TVector_ExtTextOut(X, Y, Options, R, Count, Dx)
{
    if (Str && Count > 0)
        FStr = fromCp1251(Str, Count);
}

void TVectorCanvas::ExtTextOutW(int X, int Y, int Options, const Rect &R, const char16_t *Str, int Count, const int *Dx)
{
    records_.push_back(std::make_unique<TVector_ExtTextOutW>(X, Y, Options, R, Str, Count, Dx));
}

void TVectorCanvas::ExtTextOutA(int X, int Y, int Options, const Rect &R, const char *Str, int Count, const int *Dx)
{
    records_.push_back(std::make_unique<TVector_ExtTextOutA>(X, Y, Options, R, Str, Count, Dx));
}

} // namespace tarmin::report
