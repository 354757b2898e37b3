#include "report/text/drawtext.h"

#include "common/exception.h"
#include "common/rounding.h"
#include "report/base/widestrings.h"
#include "report/canvas/fontmetrics.h"
#include "report/text/hyphenation.h"

#include <array>
#include <atomic>
#include <cmath>

namespace tarmin::report {

namespace {

// A remainder this small is float noise: the rectangle holds exactly whole lines.
constexpr double kExact = 1e-9;
// Returned by UnusedSpace for a rectangle filled exactly by whole lines, so that callers can
// tell it from one where no line fits.
constexpr double kExactlyFilled = 0.0001;

std::recursive_mutex &layoutLock()
{
    static std::recursive_mutex m;
    return m;
}

class FontFileMetrics : public LayoutMetrics {
public:
    void advances(const QString &family, int pixelSize, int style, QStringView text, int *out) const override
    {
        face(family, pixelSize, style).advances(text, out);
    }
    int cellHeight(const QString &family, int pixelSize, int style) const override
    {
        return face(family, pixelSize, style).cellHeight();
    }

private:
    // Lines are measured run by run in one face most of the time: keep the last one at hand.
    const FontFace &face(const QString &family, int pixelSize, int style) const
    {
        std::lock_guard<std::mutex> lock(mutex_);
        if (!last_ || lastSize_ != pixelSize || lastStyle_ != (style & (fsBold | fsItalic)) || lastFamily_ != family) {
            last_ = &fontFace(family, pixelSize, style);
            lastFamily_ = family;
            lastSize_ = pixelSize;
            lastStyle_ = style & (fsBold | fsItalic);
        }
        return *last_;
    }
    mutable std::mutex mutex_;
    mutable const FontFace *last_ = nullptr;
    mutable QString lastFamily_;
    mutable int lastSize_ = 0;
    mutable int lastStyle_ = 0;
};

// The character set that means "whatever the text needs": text stays as it is.
constexpr int kDefaultCharset = 1;
// The symbol set maps glyphs by their codes; there is no code page to take text through.
constexpr int kSymbolCharset = 2;
// Stands for the second unit of a character that went out as one '?': it takes no room and no
// spacing, and is never drawn.
constexpr QChar kNoGlyph = QChar(0x200B);

// Character sets are numbers from 0 to 255.
constexpr int kCharsets = 256;

bool probeCharset(int charset)
{
    if (charset == kDefaultCharset || charset == kSymbolCharset)
        return false;
    try {
        const QString probe = QStringLiteral("A");
        return AnsiToWideText(WideToAnsiText(probe, charset), charset) == probe;
    } catch (const Exception &) {
        // A set the system does not know: its text is shown as it is.
        return false;
    }
}

// Whether text in this character set goes through a code page the program converts; asked
// once a set for the whole process, the first time text in it is drawn. Probing every set at
// once opened the converters of fifteen code pages, and a megabyte and a half of their tables,
// for reports whose fonts name none of them.
bool charsetConverts(int charset)
{
    enum : int8_t { kNotProbed, kConverts, kShownAsIs };
    // Threads that draw at the same time may both probe a set, with the same answer.
    static std::array<std::atomic<int8_t>, kCharsets> probed{};
    if (charset < 0 || charset >= kCharsets)
        return false;
    std::atomic<int8_t> &known = probed[size_t(charset)];
    int8_t state = known.load(std::memory_order_relaxed);
    if (state == kNotProbed) {
        state = probeCharset(charset) ? kConverts : kShownAsIs;
        known.store(state, std::memory_order_relaxed);
    }
    return state == kConverts;
}

// Text in a font of a specific 8-bit or double-byte character set is measured and drawn as that
// set's code page gives it back (a character the set lacks shows as '?'), unless the memo keeps
// its text wide.
bool ansiMode(int charset, bool useDefaultCharset)
{
    return !useDefaultCharset && charsetConverts(charset);
}

bool unitsOfOneCharacter(QStringView text, qsizetype i)
{
    return text[i].isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate();
}

// The text as the code page of `charset` gives it back, unit for unit: a character the code
// page lacks becomes '?', and the second unit of such a character kNoGlyph. Each character keeps
// one entry per UTF-16 unit, so advances, tag records and wrap positions stay aligned however
// many bytes the code page takes for it.
QString throughCodePage(QStringView text, int charset)
{
    const QString whole = text.toString();
    if (AnsiToWideText(WideToAnsiText(whole, charset), charset) == whole)
        return whole;
    QString shown;
    shown.reserve(text.size());
    for (qsizetype i = 0; i < text.size();) {
        const qsizetype units = unitsOfOneCharacter(text, i) ? 2 : 1;
        const QString one = text.mid(i, units).toString();
        if (AnsiToWideText(WideToAnsiText(one, charset), charset) == one) {
            shown += one;
        } else {
            shown += u'?';
            if (units == 2)
                shown += kNoGlyph;
        }
        i += units;
    }
    return shown;
}

bool isBlank(QChar c)
{
    return c == u' ' || c == QChar(0x00A0);
}

int sign(int v)
{
    return v < 0 ? -1 : v > 0 ? 1 : 0;
}

} // namespace

LayoutMetrics::~LayoutMetrics() = default;

std::shared_ptr<const LayoutMetrics> fontFileMetrics()
{
    static const std::shared_ptr<const LayoutMetrics> metrics = std::make_shared<FontFileMetrics>();
    return metrics;
}

void Spreading(int *a, int first, int last, int step, int n)
{
    const int count = last - first + 1;
    if (count <= 0 || n <= 0)
        return;
    if (n >= count) {
        for (int i = first; i <= last; ++i)
            a[i] += n / count * step;
        n %= count;
        if (n == 0)
            return;
    }
    const int m = std::max(1, count / 2);
    if (n == 1) {
        a[first + m - 1] += step;
        return;
    }
    Spreading(a, first, first + m - 1, step, n / 2);
    Spreading(a, first + m, last, step, n - n / 2);
}

void ShrinkLetters(std::vector<int> &Dx, QStringView Text, int Pixels)
{
    std::vector<qsizetype> letters;
    for (qsizetype i = 0; i < Text.size() && i < qsizetype(Dx.size()); ++i)
        if (!isBlank(Text[i]))
            letters.push_back(i);
    if (letters.empty()) {
        Spreading(Dx.data(), 0, int(Dx.size()) - 1, -1, Pixels);
        return;
    }
    std::vector<int> own(letters.size());
    for (size_t i = 0; i < letters.size(); ++i)
        own[i] = Dx[size_t(letters[i])];
    Spreading(own.data(), 0, int(own.size()) - 1, -1, Pixels);
    for (size_t i = 0; i < letters.size(); ++i)
        Dx[size_t(letters[i])] = own[i];
}

CanvasFont RotatedFontHandle(const CanvasFont &Font, int Rotation)
{
    CanvasFont f = Font;
    f.orientation = Rotation * 10;
    return f;
}

TqnvDrawText &globalDrawText()
{
    static TqnvDrawText instance;
    return instance;
}

TqnvDrawText::TqnvDrawText(std::shared_ptr<const LayoutMetrics> metrics)
    : metrics_(metrics ? std::move(metrics) : fontFileMetrics())
{
}

void TqnvDrawText::Lock()
{
    layoutLock().lock();
}

void TqnvDrawText::Unlock()
{
    layoutLock().unlock();
}

void TqnvDrawText::SetFont(const TextFont &Font)
{
    std::lock_guard<std::recursive_mutex> lock(canvasLock_);
    FFontSize = Font.Size;
    FFontName = Font.Name;
    FFontEm = std::max(1, roundToInt(Font.Size * double(FDefPPI) / 72));
    FFontStyle = Font.Style;
    FFontCharset = Font.Charset;
    FFontColor = UseMonoFont ? clBlack : Font.Color;
    FLineWidth.clear();
}

void TqnvDrawText::SetOptions(bool WordWrap, bool HTMLTags, bool RTLReading, bool WordBreak, bool Clipped, bool Wysiwyg,
                              int Rotation)
{
    FWordWrap = WordWrap;
    FHTMLTags.SetAllowTags(HTMLTags);
    FRTLReading = RTLReading;
    FOptions = (RTLReading ? etoRtlReading : 0) | (Clipped ? etoClipped : 0);
    FWordBreak = WordBreak;
    FRotation = Rotation % 360;
    FWysiwyg = Wysiwyg;
}

void TqnvDrawText::SetGaps(double ParagraphGap, double CharSpacing, double LineSpacing)
{
    FParagraphGap = ParagraphGap;
    FCharSpacing = CharSpacing;
    FLineSpacing = LineSpacing;
    FLineWidth.clear();
}

void TqnvDrawText::SetDimensions(double ScaleX, double ScaleY, double PrintScale, const Rect &OriginalRect,
                                 const Rect &ScaledRect)
{
    FScaleX = ScaleX;
    FScaleY = ScaleY;
    FPrintScale = PrintScale;
    FOriginalRect = OriginalRect;
    FScaledRect = ScaledRect;
}

int TqnvDrawText::measure(QStringView text, const TqnvHTMLTags *tags, qsizetype tagOffset, int spacing, int *out) const
{
    // The text is measured as it goes out.
    const bool ansi = ansiMode(FFontCharset, UseDefaultCharset);
    const QString shown = ansi ? throughCodePage(text, FFontCharset) : QString();
    if (ansi)
        text = shown;
    const qsizetype n = text.size();
    // Characters past the records (or without any) take the font's own style.
    const TqnvHTMLTag *records = nullptr;
    qsizetype held = 0;
    if (tags && tagOffset >= 0 && tagOffset < qsizetype(tags->size())) {
        records = tags->data() + tagOffset;
        held = std::min(n, qsizetype(tags->size()) - tagOffset);
    }
    auto styleAt = [&](qsizetype i) { return i < held ? records[i].Style : FFontStyle; };
    qsizetype from = 0;
    while (from < n) {
        const int style = styleAt(from);
        qsizetype to = from + 1;
        while (to < n && styleAt(to) == style)
            ++to;
        metrics_->advances(FFontName, layoutEm(), style, text.mid(from, to - from), out + from);
        from = to;
    }
    int sum = 0;
    for (qsizetype i = 0; i < n; ++i) {
        int &a = out[i];
        if (ansi && text[i] == kNoGlyph) {
            a = 0;
            continue;
        }
        // Sub- and superscripts are measured at two thirds of the face's advance.
        if (i < held && records[i].Small)
            a = roundToInt(a / 1.5);
        a += spacing;
        sum += a;
    }
    return sum;
}

void TqnvDrawText::WrapLine(QString s, int Width, int FirstWidth, int CharSpacing, bool Open)
{
    FHTMLTags.NewLine();
    qsizetype cutShort = 0;
    FHTMLTags.ExpandHTMLTags(s, Open ? &cutShort : nullptr);
    FHTMLTags.SetPosition(FHTMLTags.Position() + 2);
    const bool allowTags = FHTMLTags.AllowTags();
    const qsizetype n = s.size();
    // Where the rest of an open line could change what a cut reads: from a tag cut off at the
    // end, or the last unit (half a character, or a CR whose LF is not there). With negative
    // spacing a longer line may even fit where its start does not: no cut is final then.
    const qsizetype decided = !Open ? n : CharSpacing < 0 ? 0 : std::min(cutShort, n - 1);
    // A cut at the overflowing character i reads up to i, or with hyphenation that far past it.
    const qsizetype reach = FWordBreak ? kHyphenationLookahead : 0;
    bool allDecided = true;
    const auto cutMade = [&](qsizetype overflow) {
        allDecided = allDecided && overflow + reach < decided;
        if (allDecided)
            finalLines_ = int(FText.size());
    };
    if (n <= 1 || !FWordWrap) {
        FText.push_back({s, 0, false});
        if (!Open)
            finalLines_ = int(FText.size());
        return;
    }
    // The records of s stay whole in the last entry while the cuts are found, and are split
    // at all of them at the end.
    const TqnvHTMLTags &records = FHTMLTags.Items(FHTMLTags.Count() - 1);
    std::vector<int> &cum = FSums;
    cum.resize(static_cast<size_t>(n));
    measure(s, &records, 0, CharSpacing, cum.data());
    for (qsizetype i = 1; i < n; ++i)
        cum[size_t(i)] += cum[size_t(i - 1)];
    if (cum.back() < FirstWidth) {
        FText.push_back({s, 0, false});
        rememberWidth(CharSpacing, cum.back());
        if (!Open)
            finalLines_ = int(FText.size());
        return;
    }
    std::vector<TqnvHTMLTagsList::Cut> cuts;
    qsizetype from = 0;
    qsizetype candidate = from;
    int e = 0;
    int c = FirstWidth;
    auto split = [&](qsizetype kept, bool hyphen) {
        // Kept records are counted from `from`, where the line being cut starts.
        cuts.push_back({int(kept), hyphen});
    };
    for (qsizetype i = 0; i < n; ++i) {
        if (s[i] == u' ') {
            const bool noWrap = allowTags && i < qsizetype(records.size()) && records[size_t(i)].DontWRAP;
            if (!noWrap)
                candidate = i;
        }
        if (cum[size_t(i)] - e <= c)
            continue;
        qsizetype next = i;
        if (candidate > from) {
            const QString prefix = FWordBreak ? hyphenatePrefix(s, candidate + 1, i) : QString();
            if (!prefix.isEmpty()) {
                FText.push_back({s.mid(from, candidate - from + 1) + prefix + u'-', 0, true});
                split(candidate - from + 1 + prefix.size(), true);
                next = candidate + 1 + prefix.size();
            } else {
                FText.push_back({s.mid(from, candidate - from), 0, false});
                split(candidate - from + 1, false);
                next = candidate + 1;
            }
        } else if (i == from) {
            FText.push_back({s.mid(i, 1), 0, false});
            split(1, false);
            next = i + 1;
        } else {
            const QString prefix = FWordBreak ? hyphenatePrefix(s, from, i) : QString();
            if (!prefix.isEmpty()) {
                FText.push_back({prefix + u'-', 0, true});
                split(prefix.size(), true);
                next = from + prefix.size();
            } else {
                FText.push_back({s.mid(from, i - from), 0, false});
                split(i - from, false);
                next = i;
            }
        }
        cutMade(i);
        from = next;
        candidate = from;
        e = from > 0 ? cum[size_t(from - 1)] : 0;
        c = Width;
    }
    FHTMLTags.SplitTags(cuts);
    if (from < n)
        FText.push_back({s.mid(from), 0, false});
    if (!Open)
        finalLines_ = int(FText.size());
}

void TqnvDrawText::rememberWidth(int spacing, int width)
{
    // Only a line that has the records it was measured with: the last line entry.
    const size_t line = FText.size() - 1;
    if (int(line) != FHTMLTags.Count() - 1)
        return;
    if (FLineWidth.empty()) {
        FWidthSpacing = spacing;
        FWidthAnsi = ansiMode(FFontCharset, UseDefaultCharset);
    } else if (FWidthSpacing != spacing) {
        return;
    }
    FLineWidth.resize(line + 1, kUnmeasured);
    FLineWidth[line] = width;
}

int TqnvDrawText::layoutWidth(int line, int spacing)
{
    if (size_t(line) < FLineWidth.size() && FLineWidth[size_t(line)] != kUnmeasured && spacing == FWidthSpacing &&
        FWidthAnsi == ansiMode(FFontCharset, UseDefaultCharset))
        return FLineWidth[size_t(line)];
    return MeasureLine(line, spacing, FSums);
}

void TqnvDrawText::SetText(const QStringList &Text, bool FirstParaBreak, int TopLineIndex, bool Continues)
{
    setLines(Text.constData(), Text.size(), FirstParaBreak, TopLineIndex, Continues);
}

void TqnvDrawText::SetLine(const QString &Line, bool FirstParaBreak, bool Continues)
{
    setLines(&Line, 1, FirstParaBreak, 0, Continues);
}

void TqnvDrawText::setLines(const QString *Text, qsizetype Count, bool FirstParaBreak, int TopLineIndex, bool Continues)
{
    std::lock_guard<std::recursive_mutex> lock(canvasLock_);
    // Emptied, not freed: every memo drawn sets a text, and its room serves the next one.
    FPlainText.resize(0);
    sourceLines_.clear();
    plainMade_ = false;
    FText.clear();
    FLineWidth.clear();
    FHTMLTags.Clear();
    finalLines_ = 0;
    if (Count <= 0)
        return;
    FHTMLTags.SetDefaults(UseMonoFont ? clBlack : FFontColor, FFontSize, FFontStyle);
    const bool sideways = (FRotation >= 90 && FRotation <= 179) || (FRotation >= 270 && FRotation <= 359);
    const double W = sideways ? FOriginalRect.height() : FOriginalRect.width();
    const int width = roundToInt(W * k());
    const int spacing = roundToInt(FCharSpacing * k());
    for (qsizetype index = std::max(0, TopLineIndex); index < Count; ++index) {
        const QString line = Text[index].isEmpty() ? QStringLiteral(" ") : Text[index];
        sourceLines_.push_back(line);
        // A paragraph continued from the part before has no indent.
        const int first = index == 0 && FirstParaBreak ? width : roundToInt((W - FParagraphGap) * k());
        const size_t before = FText.size();
        WrapLine(line, width, first, spacing, Continues && index == Count - 1);
        if (FText.size() > before) {
            FText[before].Flags |= 1;
            FText.back().Flags |= 2;
        }
    }
}

void TqnvDrawText::SetParaBreaks(bool FirstParaBreak, bool LastParaBreak)
{
    if (FText.empty())
        return;
    if (FirstParaBreak)
        FText.front().Flags &= ~1;
    if (LastParaBreak)
        FText.back().Flags &= ~2;
}

QString TqnvDrawText::DeleteTags(const QString &Txt) const
{
    TqnvHTMLTagsList tags;
    tags.SetDefaults(clBlack, 10, 0);
    QString s = Txt;
    tags.ExpandHTMLTags(s);
    return s;
}

QString TqnvDrawText::WrappedText() const
{
    QStringList lines;
    for (const TqnvWrappedLine &l : FText)
        lines << l.Text;
    return lines.join(QStringLiteral("\r\n"));
}

int TqnvDrawText::GetFontHeight() const
{
    if (UseOldLineHeight)
        return layoutEm();
    const int h = metrics_->cellHeight(FFontName, layoutEm(), FFontStyle);
    return h > 0 ? h : layoutEm();
}

double TqnvDrawText::LineHeight() const
{
    return GetFontHeight() / k() + FLineSpacing;
}

double TqnvDrawText::TextHeight() const
{
    return layoutEm() / k();
}

double TqnvDrawText::CalcHeight() const
{
    if (FText.empty())
        return 0;
    const double n = double(FText.size());
    const int fh = GetFontHeight();
    double h = n * (fh / k() + FLineSpacing);
    if (FLineSpacing < 0)
        h -= FLineSpacing;
    if (FFontSize > 12) {
        const int tm = metrics_->cellHeight(FFontName, layoutEm(), FFontStyle);
        if (tm - fh > 0)
            h += (tm - fh) / k();
    }
    return h;
}

double TqnvDrawText::CalcWidth() const
{
    if (FText.empty())
        return 0;
    int widest = 0;
    std::vector<int> adv;
    for (int i = 0; i < int(FText.size()); ++i) {
        const qsizetype chars = FText[size_t(i)].Text.size();
        int w = MeasureLine(i, 0, adv) + roundToInt(double(chars) * FCharSpacing * k());
        if (FText[size_t(i)].Flags & 1)
            w += roundToInt(FParagraphGap * k());
        widest = std::max(widest, w);
    }
    return widest / k();
}

int TqnvDrawText::MeasureLine(int lineIndex, int spacing, std::vector<int> &out) const
{
    const TqnvWrappedLine &line = FText.at(size_t(lineIndex));
    out.resize(size_t(line.Text.size()));
    const TqnvHTMLTags *tags = lineIndex < FHTMLTags.Count() ? &FHTMLTags.Items(lineIndex) : nullptr;
    return measure(line.Text, tags, 0, spacing, out.data());
}

int TqnvDrawText::linesThatFit(double height) const
{
    const double L = LineHeight();
    if (!(L > 0))
        return int(FText.size());
    // Whole lines are counted with a tolerance: a rectangle of exactly three lines holds three
    // even when the division comes out a hair below.
    return std::max(0, truncToInt(height / L + kExact));
}

double TqnvDrawText::UnusedSpace() const
{
    const double H = FOriginalRect.height() + 1;
    const double L = LineHeight();
    if (!(L > 0))
        return 0;
    const int lines = linesThatFit(H);
    if (lines == 0)
        return 0;
    const double rest = H - L * lines;
    return std::abs(rest) < kExact ? kExactlyFilled : rest;
}

std::vector<int> TqnvDrawText::GetLineY() const
{
    std::vector<int> y = FLineY;
    int last = roundToInt(LineHeight() * FScaleY) + 1;
    if (!y.empty())
        last += y.back();
    y.push_back(last);
    return y;
}

int TqnvDrawText::LinesInBounds() const { return std::min(linesThatFit(FOriginalRect.height() + 1), int(FText.size())); }

bool TqnvDrawText::CutIsFinal() const
{
    const int lines = LinesInBounds();
    return lines < int(FText.size()) && lines <= finalLines_;
}

const QString &TqnvDrawText::plainText() const
{
    if (!plainMade_) {
        for (const QString &line : sourceLines_) {
            FPlainText += line;
            FPlainText += QStringLiteral("\r\n");
        }
        sourceLines_.clear();
        plainMade_ = true;
    }
    return FPlainText;
}

QString TqnvDrawText::GetOutBoundsText(bool &ParaBreak)
{
    ParaBreak = false;
    const int lines = LinesInBounds();
    if (lines >= int(FText.size()))
        return QString();
    // Only a text that is cut needs its lines joined: made here, then cut in place below.
    plainText();
    const TqnvHTMLTag first = recordAt(lines, 0);
    ParaBreak = lines > 0 && !(FText[size_t(lines - 1)].Flags & 2);
    const qsizetype cut = std::clamp<qsizetype>(qsizetype(first.Position) - 1, 0, FPlainText.size());
    QString result = FPlainText.mid(cut);
    if (ParaBreak && result.startsWith(u' '))
        result.remove(0, 1);
    FPlainText.truncate(cut);
    const bool hyphenated = lines > 0 && FText[size_t(lines - 1)].Hyphenated;
    FText.resize(size_t(lines));
    if (FLineWidth.size() > size_t(lines))
        FLineWidth.resize(size_t(lines));
    FHTMLTags.Truncate(lines);
    // Only a hyphen of our own goes on the page: one the text really has is there already.
    if (FWordBreak && hyphenated)
        FPlainText += u'-';
    if (FHTMLTags.AllowTags()) {
        const Color rgb = colorToRGB(first.Color);
        QString prefix = QStringLiteral("<font color=\"#%1\">")
                             .arg(QString::number((rgb & 0xFF) << 16 | (rgb & 0xFF00) | ((rgb >> 16) & 0xFF), 16)
                                      .toUpper()
                                      .rightJustified(6, u'0'));
        if (first.SubType == ssSubscript)
            prefix += QStringLiteral("<sub>");
        else if (first.SubType == ssSuperscript)
            prefix += QStringLiteral("<sup>");
        if (first.Style & fsUnderline)
            prefix += QStringLiteral("<u>");
        if (first.Style & fsItalic)
            prefix += QStringLiteral("<i>");
        if (first.Style & fsBold)
            prefix += QStringLiteral("<b>");
        result = prefix + result;
    }
    return result;
}

TqnvHTMLTag TqnvDrawText::recordAt(int line, qsizetype index) const
{
    if (line >= 0 && line < FHTMLTags.Count()) {
        const TqnvHTMLTags &tags = FHTMLTags.Items(line);
        if (index < qsizetype(tags.size()))
            return tags[size_t(index)];
        if (!tags.empty())
            return tags.back();
    }
    TqnvHTMLTag r;
    r.Size = FFontSize;
    r.Style = FFontStyle;
    r.Color = UseMonoFont ? clBlack : FFontColor;
    return r;
}

void TqnvDrawText::runsOf(int line, std::vector<Run> &runs) const
{
    runs.clear();
    const qsizetype n = FText[size_t(line)].Text.size();
    if (n == 0)
        return;
    // The line's records are read where they lie, as recordAt gives them: past their end the
    // last one holds, and a line without records is one run of the default look.
    const TqnvHTMLTags *tags = line >= 0 && line < FHTMLTags.Count() ? &FHTMLTags.Items(line) : nullptr;
    const qsizetype held = tags ? qsizetype(tags->size()) : 0;
    if (held == 0) {
        runs.push_back({0, n, recordAt(line, 0)});
        return;
    }
    // Text without tags is one look throughout.
    if (FHTMLTags.Uniform()) {
        runs.push_back({0, n, tags->front()});
        return;
    }
    for (qsizetype i = 0; i < n; ++i) {
        const TqnvHTMLTag &r = i < held ? (*tags)[size_t(i)] : tags->back();
        if (runs.empty() || !runs.back().look.sameLook(r))
            runs.push_back({i, 0, r});
        ++runs.back().count;
    }
}

int TqnvDrawText::deviceEm(const Canvas &C, int size) const
{
    const double em = C.isPrinter() ? size * double(C.ppiY()) * FPrintScale / 72 : size * FScaleY * 96 / 72;
    // Below full size on the screen the em is not rounded up: every glyph would grow with it,
    // and squeezed back into the laid-out line they run the words together.
    constexpr double kEmTolerance = 1e-6;
    if (!C.isPrinter() && FScaleY < 1)
        return std::max(1, int(std::floor(em + kEmTolerance)));
    return std::max(1, roundToInt(em));
}

void TqnvDrawText::DrawText(Canvas &C, TqnvHAlign HAlign, TqnvVAlign VAlign, TqnvUnderlinesTextMode UnderlinesTextMode,
                            int SelectedLine)
{
    const int n = int(FText.size());
    FLineY.assign(size_t(n), 0);
    if ((n == 0 || FHTMLTags.Count() == 0) && UnderlinesTextMode == ulmNone)
        return;
    std::lock_guard<std::recursive_mutex> lock(canvasLock_);
    const bool printer = C.isPrinter();
    const int P = C.ppiY();
    // Line pitch on the device, and the height the lines take at layout resolution.
    const int fhC = UseOldLineHeight ? deviceEm(C, FFontSize)
                                     : std::max(1, metrics_->cellHeight(FFontName, deviceEm(C, FFontSize), FFontStyle));
    const int fh = GetFontHeight();
    int total;
    if (printer) {
        const double u = double(FDefPPI) / P / FPrintScale;
        total = roundToInt((FLineSpacing * FScaleY * u * n + double(fh) * n) / u);
    } else {
        total = roundToInt((FLineSpacing * k() * n + double(fh) * n) / k() * FScaleY);
    }
    const int pitch = fhC + roundToInt(FLineSpacing * FScaleY);
    std::vector<int> advance(size_t(std::max(0, n - 1)), pitch);
    if (FWysiwyg && n > 1) {
        const int diff = total - n * pitch;
        Spreading(advance.data(), 0, n - 2, sign(diff), std::abs(diff));
    }

    const int L = FScaledRect.left, T0 = FScaledRect.top, R = FScaledRect.right, B = FScaledRect.bottom;
    const int rot = ((FRotation % 360) + 360) % 360;
    const double rad = rot * M_PI / 180.0;
    const double sinA = rot == 90 ? 1 : rot == 270 ? -1 : rot == 0 || rot == 180 ? 0 : std::sin(rad);
    const double cosA = rot == 0 ? 1 : rot == 180 ? -1 : rot == 90 || rot == 270 ? 0 : std::cos(rad);
    const double s = std::abs(sinA), c = std::abs(cosA);
    int h = total;
    if (FLineSpacing < 0 && VAlign != vaTop)
        h += std::abs(roundToInt(2 * FLineSpacing));
    int x = L, y = T0, width = R - L, freeSpace = 0;
    if (rot == 0) {
        freeSpace = B - T0 - h;
    } else if (rot == 90) {
        y = B, width = B - T0, freeSpace = R - L - h;
    } else if (rot == 180) {
        x = R, y = B, freeSpace = B - T0 - h;
    } else if (rot == 270) {
        x = R, width = B - T0, freeSpace = R - L - h;
    } else {
        width = roundToInt((R - L - s * h) / c);
        if (rot < 90) {
            y = T0 + roundToInt(s * width);
            freeSpace = B - y - roundToInt(c * h);
        } else if (rot < 180) {
            x = L + roundToInt(c * width), y = B;
            freeSpace = B - T0 - roundToInt(c * h + s * width);
        } else if (rot < 270) {
            x = R, y = B - roundToInt(s * width);
            freeSpace = y - T0 - roundToInt(c * h);
        } else {
            x = L + roundToInt(s * h);
            freeSpace = B - T0 - roundToInt(s * width + c * h);
        }
    }
    const int shift = VAlign == vaBottom ? freeSpace : VAlign == vaCenter ? freeSpace / 2 : 0;
    if (shift != 0) {
        if (rot == 90)
            x += shift;
        else if (rot == 180)
            y -= shift;
        else if (rot == 270)
            x -= shift;
        else if (rot > 90 && rot < 270)
            y -= shift;
        else
            y += shift;
    }

    if (UnderlinesTextMode != ulmNone) {
        // Rules need every line's Y first: walk the lines without drawing.
        double ly = y;
        for (int i = 0; i < n; ++i) {
            FLineY[size_t(i)] = roundToInt(ly);
            if (i + 1 < n)
                ly += advance[size_t(i)];
        }
        drawUnderlines(C, UnderlinesTextMode, VAlign, fhC, x, width);
    }

    double px = x, py = y;
    for (int i = 0; i < n; ++i) {
        const TqnvWrappedLine &line = FText[size_t(i)];
        const bool first = line.Flags & 1;
        const int indent = first && (HAlign == haLeft || HAlign == haBlock) ? roundToInt(FParagraphGap * FScaleX) : 0;
        TqnvHAlign align = HAlign;
        if (HAlign == haBlock && (line.Flags & 2))
            align = FRTLReading ? haRight : haLeft;
        FLineY[size_t(i)] = roundToInt(py);
        const bool selected = i == SelectedLine;
        if (selected) {
            const Brush saved = C.brush();
            C.setBrush({clHighlight, BrushStyle::Solid});
            const int top = std::min(FLineY[size_t(i)] + 1, B);
            const int bottom = std::min(FLineY[size_t(i)] + roundToInt(LineHeight() * FScaleY), B);
            C.fillRect({FScaledRect.left + 1, top, FScaledRect.right, bottom});
            C.setBrush(saved);
        }
        DrawLine(C, i, align, width - indent, px + indent * cosA, py - indent * sinA, cosA, sinA, selected);
        if (i + 1 < n) {
            const int a = advance[size_t(i)];
            py += roundToInt(a * cosA);
            px += roundToInt(a * sinA);
        }
    }
}

void TqnvDrawText::drawUnderlines(Canvas &C, TqnvUnderlinesTextMode mode, TqnvVAlign VAlign, int fhC, int x0, int width)
{
    const bool printer = C.isPrinter();
    const double P = C.ppiY();
    const int o = printer ? roundToInt(FLineSpacing * P * FPrintScale / 96) : roundToInt((FLineSpacing - FScaleY) * FScaleY);
    const int q = fhC + (printer ? roundToInt(FLineSpacing * P * FPrintScale / 96) : roundToInt(FLineSpacing * FScaleY));
    const int top = FScaledRect.top, bottom = FScaledRect.bottom;
    auto rule = [&](int y) {
        if (y < top || y >= bottom)
            return;
        C.moveTo(x0, y);
        C.lineTo(x0 + width, y);
    };
    const int n = int(FText.size());
    if (n == 0) {
        if (mode == ulmUnderlinesAll && q > 0)
            for (int y = top + q - o; y < bottom; y += q)
                rule(y);
        return;
    }
    for (int i = 0; i < n; ++i) {
        const bool blank = FText[size_t(i)].Text.trimmed().isEmpty();
        if (mode == ulmUnderlinesText && blank)
            continue;
        rule(FLineY[size_t(i)] + q - o);
    }
    if (mode != ulmUnderlinesAll || q <= 0)
        return;
    if (VAlign != vaTop)
        for (int y = FLineY.front() + q - o - q; y >= top; y -= q)
            rule(y);
    if (VAlign != vaBottom)
        for (int y = FLineY.back() + q - o + q; y < bottom; y += q)
            rule(y);
}

void TqnvDrawText::DrawLine(Canvas &C, int line, TqnvHAlign HAlign, int a, double x, double y, double cosA, double sinA,
                            bool highlighted)
{
    // The line goes out as it was measured: through the font's code page in 8-bit mode.
    const bool ansi = ansiMode(FFontCharset, UseDefaultCharset);
    const QString text = ansi ? throughCodePage(FText[size_t(line)].Text, FFontCharset) : FText[size_t(line)].Text;
    const qsizetype n = text.size();
    if (n == 0)
        return;
    const bool printer = C.isPrinter();
    // The line's width at layout resolution, and the advances on the device.
    const int layoutSpacing = roundToInt(FCharSpacing * k());
    const int e = layoutWidth(line, layoutSpacing) - layoutSpacing;
    std::vector<Run> &runs = FRuns;
    runsOf(line, runs);
    const int deviceSpacing = roundToInt(FCharSpacing * FScaleX);
    std::vector<int> &dx = FDx;
    dx.resize(static_cast<size_t>(n));
    for (const Run &r : runs)
        metrics_->advances(FFontName, deviceEm(C, r.look.Size), r.look.Style, QStringView(text).mid(r.from, r.count),
                           dx.data() + r.from);
    int l = -deviceSpacing;
    for (qsizetype i = 0; i < n; ++i) {
        int &d = dx[size_t(i)];
        if (ansi && text[i] == kNoGlyph) {
            d = 0;
            continue;
        }
        d += deviceSpacing;
        l += d;
    }
    int u = printer ? roundToInt(e * FPrintScale / (double(FDefPPI) / (C.ppiX() > 0 ? C.ppiX() : 96)))
                    : roundToInt(e / k() * FScaleX);
    if (!FWysiwyg)
        u = l;
    std::vector<qsizetype> &blanks = FBlanks;
    blanks.clear();
    if (HAlign == haBlock)
        for (qsizetype i = 0; i < n; ++i)
            if (isBlank(text[i]))
                blanks.push_back(i);
    if (HAlign == haBlock && !blanks.empty()) {
        // A justified line gives the whole difference to its blanks.
        const int diff = std::abs(a) - l;
        const int count = int(blanks.size());
        const int each = diff / count, rest = diff % count;
        for (int j = 0; j < count; ++j)
            dx[size_t(blanks[size_t(j)])] += each + (j < std::abs(rest) ? sign(rest) : 0);
        u = std::abs(a);
    } else {
        if (HAlign == haBlock)
            HAlign = haLeft;
        const int diff = u - l;
        // Only below full size: there a blank is a pixel or two; at full size the overflow
        // spreads over every character as it always did.
        if (diff < 0 && !printer && FScaleY < 1)
            ShrinkLetters(dx, text, -diff);
        else
            Spreading(dx.data(), 0, int(n) - 1, sign(diff), std::abs(diff));
    }
    int startShift = 0;
    if (HAlign == haRight) {
        startShift = a - u;
        const TqnvHTMLTag head = recordAt(line, 0);
        if (FRotation == 0 && (head.Style & (fsBold | fsItalic)))
            startShift -= 1;
    } else if (HAlign == haCenter) {
        startShift = (a - u) / 2;
    }

    // Each run goes out at its distance along the line from the start.
    std::vector<int> &offset = FOffsets;
    offset.resize(runs.size());
    int along = startShift;
    for (size_t r = 0; r < runs.size(); ++r) {
        offset[r] = along;
        for (qsizetype i = runs[r].from; i < runs[r].from + runs[r].count; ++i)
            along += dx[size_t(i)];
    }
    const bool backwards = FHTMLTags.AllowTags() && FRTLReading;
    for (size_t j = 0; j < runs.size(); ++j) {
        const size_t r = backwards ? runs.size() - 1 - j : j;
        const Run &run = runs[r];
        CanvasFont f;
        f.name = FFontName;
        f.height = deviceEm(C, run.look.Size);
        f.style = run.look.Style;
        f.charset = FFontCharset;
        f.color = highlighted ? clHighlightText : UseMonoFont ? clBlack : run.look.Color;
        f.orientation = FRotation * 10;
        C.setFont(f);
        const int down = roundToInt(run.look.AddY * run.look.Size * FScaleY);
        const int px = roundToInt(x + offset[r] * cosA + down * sinA);
        const int py = roundToInt(y - offset[r] * sinA + down * cosA);
        // Most lines are one run with nothing left out: they go out as they are, uncopied.
        const bool whole = run.from == 0 && run.count == n && !(ansi && text.contains(kNoGlyph));
        QString &part = FPart;
        std::vector<int> &partDx = FPartDx;
        if (!whole) {
            part.clear();
            partDx.clear();
            part.reserve(run.count);
            partDx.reserve(size_t(run.count));
            for (qsizetype i = run.from; i < run.from + run.count; ++i) {
                // A unit that stands for nothing gives what it was spread to the character before.
                if (ansi && text[i] == kNoGlyph) {
                    if (!partDx.empty())
                        partDx.back() += dx[size_t(i)];
                    continue;
                }
                part += text[i];
                partDx.push_back(dx[size_t(i)]);
            }
        }
        const QString &out = whole ? text : part;
        const std::vector<int> &outDx = whole ? dx : partDx;
        // Laid-out text never paints a box of its own: the object's fill, frame and the
        // highlighted row stay visible around the glyphs.
        const BkMode savedMode = C.bkMode();
        C.setBkMode(BkMode::Transparent);
        C.extTextOut(px, py, FOptions, FScaledRect, out, outDx);
        C.setBkMode(savedMode);
        if (VC)
            VC->ExtTextOutW(px, py, FOptions, FScaledRect, reinterpret_cast<const char16_t *>(out.utf16()),
                            int(out.size()), outDx.data());
    }
}

} // namespace tarmin::report
