#pragma once
// The recorder of text-output calls that a view hands to the text engine while it draws
// itself for vector export; the exporter reads the records back in call order.
#include "report/canvas/canvas.h"

#include <QByteArray>
#include <QString>
#include <memory>
#include <vector>

namespace tarmin::report {

// One recorded text-output call.
class TVector_ExtTextOut {
public:
    TVector_ExtTextOut(int X, int Y, int Options, const Rect &R, int Count, const int *Dx);
    virtual ~TVector_ExtTextOut();

    // The sum of the advances (0 without any).
    int TextLength() const;
    // A text dump of the record.
    QString AsString() const;

    int FX;
    int FY;
    int FOptions;
    Rect FRect;
    std::vector<int> FDx;
    QString FStr;
};

class TVector_ExtTextOutW : public TVector_ExtTextOut {
public:
    TVector_ExtTextOutW(int X, int Y, int Options, const Rect &R, const char16_t *Str, int Count, const int *Dx);
};

// An 8-bit call; its text is kept as UTF-16, converted from the system code page.
class TVector_ExtTextOutA : public TVector_ExtTextOut {
public:
    TVector_ExtTextOutA(int X, int Y, int Options, const Rect &R, const char *Str, int Count, const int *Dx);
};

class TVectorCanvas {
public:
    void ExtTextOutW(int X, int Y, int Options, const Rect &R, const char16_t *Str, int Count, const int *Dx);
    void ExtTextOutA(int X, int Y, int Options, const Rect &R, const char *Str, int Count, const int *Dx);

    int Count() const { return int(records_.size()); }
    const TVector_ExtTextOut &Items(int index) const { return *records_.at(size_t(index)); }

private:
    std::vector<std::unique_ptr<TVector_ExtTextOut>> records_;
};

} // namespace tarmin::report
