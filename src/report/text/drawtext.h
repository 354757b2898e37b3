#pragma once
// Text layout of memo views: wraps source lines into lines that fit a rectangle, measures and
// cuts them (for text that goes on on the next page), and draws them on any canvas so that
// lines break at the same places and fill the same width whatever the device. Layout happens
// at 600 pixels per inch with integer advances per UTF-16 unit.
#include "report/canvas/canvas.h"
#include "report/canvas/vectorcanvas.h"
#include "report/text/htmltags.h"

#include <QStringList>
#include <memory>
#include <mutex>
#include <vector>

namespace tarmin::report {

enum TqnvHAlign : int { haLeft = 0, haRight = 1, haCenter = 2, haBlock = 3 };
enum TqnvVAlign : int { vaTop = 0, vaBottom = 1, vaCenter = 2 };
enum TqnvUnderlinesTextMode : int {
    ulmNone = 0,
    ulmUnderlinesAll = 1,
    ulmUnderlinesText = 2,
    ulmUnderlinesTextAndEmptyLines = 3
};

// The font of a memo: name, size in points, style bits, character set and colour.
struct TextFont {
    QString Name = QStringLiteral("Arial");
    int Size = 10;
    int Style = 0;
    int Charset = 1;
    report::Color Color = clBlack;
};

// Where advances come from: the font files (the program), or a fixed table (tests).
class LayoutMetrics {
public:
    virtual ~LayoutMetrics();
    // Advance of every UTF-16 unit of `text` in the face of `family` with the style bits at an
    // em height of `pixelSize`.
    virtual void advances(const QString &family, int pixelSize, int style, QStringView text, int *out) const = 0;
    // Height of the character cell (ascent and descent).
    virtual int cellHeight(const QString &family, int pixelSize, int style) const = 0;
};

// Advances from the installed font files (with the report's substitutions).
std::shared_ptr<const LayoutMetrics> fontFileMetrics();

// One wrapped line: its text and flags (1 first line of a paragraph, 2 last line).
struct TqnvWrappedLine {
    QString Text;
    int Flags = 0;
    bool Hyphenated = false; // ends with a hyphen of our own (the word goes on below)
};

class TqnvDrawText {
public:
    explicit TqnvDrawText(std::shared_ptr<const LayoutMetrics> metrics = nullptr);
    TqnvDrawText(const TqnvDrawText &) = delete;
    TqnvDrawText &operator=(const TqnvDrawText &) = delete;

    // The one lock of every layout object; users hold it for a whole sequence of setting,
    // measuring and drawing.
    static void Lock();
    static void Unlock();
    void LockCanvas() { canvasLock_.lock(); }
    void UnlockCanvas() { canvasLock_.unlock(); }

    int DefPPI() const { return FDefPPI; }
    int ScrPPI() const { return FScrPPI; }
    bool UseDefaultCharset = false;
    bool UseMonoFont = false;
    bool UseOldLineHeight = true;
    // When set, every text output is also recorded there.
    TVectorCanvas *VC = nullptr;

    void SetFont(const TextFont &Font);
    void SetOptions(bool WordWrap, bool HTMLTags, bool RTLReading, bool WordBreak, bool Clipped, bool Wysiwyg,
                    int Rotation);
    void SetGaps(double ParagraphGap, double CharSpacing, double LineSpacing);
    void SetDimensions(double ScaleX, double ScaleY, double PrintScale, const Rect &OriginalRect, const Rect &ScaledRect);
    // With `Continues`, Text is the start of a longer text (cut anywhere, even inside a line):
    // CutIsFinal then tells whether the rest could still move the cut that GetOutBoundsText
    // makes.
    void SetText(const QStringList &Text, bool FirstParaBreak = false, int TopLineIndex = 0, bool Continues = false);
    // SetText of a text of one line, without a list made to hold it.
    void SetLine(const QString &Line, bool FirstParaBreak = false, bool Continues = false);
    void SetParaBreaks(bool FirstParaBreak, bool LastParaBreak);

    QString DeleteTags(const QString &Txt) const;
    void DrawText(Canvas &C, TqnvHAlign HAlign, TqnvVAlign VAlign, TqnvUnderlinesTextMode UnderlinesTextMode,
                  int SelectedLine = -1);

    double CalcHeight() const;
    double CalcWidth() const;
    double LineHeight() const;
    double TextHeight() const;
    double UnusedSpace() const;
    // The line pitch of the layout font in layout units.
    int GetFontHeight() const;
    std::vector<int> GetLineY() const;
    QString GetInBoundsText() const { return plainText(); }
    QString GetOutBoundsText(bool &ParaBreak);
    // The lines that fit the rectangle, of those laid out.
    int LinesInBounds() const;
    // Whether GetOutBoundsText cuts the text as it would cut the whole of it: the lines that fit
    // and the start of the next one lie where the text given decides them alone.
    bool CutIsFinal() const;

    const std::vector<TqnvWrappedLine> &Text() const { return FText; }
    QString WrappedText() const;
    const TqnvHTMLTagsList &Tags() const { return FHTMLTags; }

    // Layout advances of one wrapped line (its tag records applied) with `spacing` added to
    // each character; returns their sum.
    int MeasureLine(int lineIndex, int spacing, std::vector<int> &out) const;

private:
    void setLines(const QString *Text, qsizetype Count, bool FirstParaBreak, int TopLineIndex, bool Continues);
    struct Run {
        qsizetype from = 0;
        qsizetype count = 0;
        TqnvHTMLTag look;
    };
    int layoutEm() const { return FFontEm; }
    double k() const { return double(FDefPPI) / FScrPPI; }
    // With `Open`, s is the start of a longer source line: its lines count as final only as far
    // as the text given decides their ends.
    void WrapLine(QString s, int Width, int FirstWidth, int CharSpacing, bool Open = false);
    // Remembers the layout width of the line just added whole, measured with `spacing`.
    void rememberWidth(int spacing, int width);
    // MeasureLine's sum, from what the wrap measured where it can.
    int layoutWidth(int line, int spacing);
    int measure(QStringView text, const TqnvHTMLTags *tags, qsizetype tagOffset, int spacing, int *out) const;
    int linesThatFit(double height) const;
    TqnvHTMLTag recordAt(int line, qsizetype index) const;
    void runsOf(int line, std::vector<Run> &runs) const;
    int deviceEm(const Canvas &C, int size) const;
    void DrawLine(Canvas &C, int line, TqnvHAlign HAlign, int a, double x, double y, double cosA, double sinA,
                  bool highlighted);
    void drawUnderlines(Canvas &C, TqnvUnderlinesTextMode mode, TqnvVAlign VAlign, int fhC, int x0, int width);

    std::shared_ptr<const LayoutMetrics> metrics_;
    std::recursive_mutex canvasLock_;

    const int FDefPPI = 600;
    const int FScrPPI = 96;
    int FFontSize = 10;
    QString FFontName = QStringLiteral("Arial");
    int FFontEm = 83;
    int FFontStyle = 0;
    int FFontCharset = 1;
    Color FFontColor = clBlack;
    TqnvHTMLTagsList FHTMLTags;
    double FCharSpacing = 0;
    double FLineSpacing = 0;
    int FOptions = 0;
    Rect FOriginalRect;
    double FParagraphGap = 0;
    // The source lines joined, each ended by a line break: made when first asked for, since
    // only a text cut at a page end needs it; until then the lines given are held.
    const QString &plainText() const;
    mutable QString FPlainText;
    mutable std::vector<QString> sourceLines_;
    mutable bool plainMade_ = true;
    double FPrintScale = 1;
    int FRotation = 0;
    bool FRTLReading = false;
    Rect FScaledRect;
    double FScaleX = 1;
    double FScaleY = 1;
    std::vector<TqnvWrappedLine> FText;
    // The leading lines of FText that the text given decides, ends included (all of them unless
    // the text continues).
    int finalLines_ = 0;
    bool FWordBreak = false;
    bool FWordWrap = true;
    bool FWysiwyg = true;
    std::vector<int> FLineY;
    // The layout width of each line added whole, with FWidthSpacing on every character, as
    // the wrap measured it (kUnmeasured for a line it cut): drawing it needs the same sum.
    // Gone whenever the font, the gaps or the text change.
    static constexpr int kUnmeasured = -1;
    std::vector<int> FLineWidth;
    int FWidthSpacing = 0;
    bool FWidthAnsi = false;
    // Scratch of wrapping and drawing, kept across texts.
    std::vector<int> FSums;
    std::vector<Run> FRuns;
    std::vector<int> FDx;
    std::vector<int> FOffsets;
    std::vector<qsizetype> FBlanks;
    QString FPart;
    std::vector<int> FPartDx;
};

// Distributes n steps of `step` over a[first..last], evenly and from the middle out.
void Spreading(int *a, int first, int last, int step, int n);
// A line wider on the screen than laid out gives the pixels back from its letters only: at
// small zooms a blank is a pixel or two, and taking one from it runs the words together.
void ShrinkLetters(std::vector<int> &Dx, QStringView Text, int Pixels);

// The font turned by `Rotation` degrees counter-clockwise.
CanvasFont RotatedFontHandle(const CanvasFont &Font, int Rotation);

// The layout object of everything that has no report of its own.
TqnvDrawText &globalDrawText();

} // namespace tarmin::report
