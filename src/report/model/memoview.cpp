/*
 * Fills, measures, splits, draws and stores a text component of a report. While printing,
 * BeforePrint saves the text, GetData replaces it by a field's value or by its expanded
 * expressions and applies the first highlight whose condition holds, and AfterPrint brings back
 * the saved text and look. FMemo is the text at whichever stage it has reached, so most methods
 * here read or replace it and their order matters. Measuring and drawing go through one shared
 * layout object, set up anew under a lock each time. A text too long for its place is put out by
 * InitPart and then repeated DrawPart calls, which keep the rest in output_.
 */
#include "report/model/memoview.h"

#include "common/exception.h"
#include "common/formatsettings.h"
#include "common/rounding.h"
#include "common/textformat.h"
#include "common/valuekinds.h"
#include "report/model/datasets.h"
#include "report/model/serializer.h"
#include "report/model/styles.h"
#include "report/model/valuetext.h"
#include "report/model/variables.h"
#include "report/model/diffattrs.h"
#include "report/model/postprocessor.h"
#include "report/model/reportcontext.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <iterator>

namespace tarmin::report {

namespace {

// FMemo parts its lines with exactly this pair. Text from outside goes through WithCrLfBreaks
// first, because Lines and the split in WrapText would take a lone line feed as part of a line.
const QString kLineBreak = QStringLiteral("\r\n");
// The start of the text still to put out that a part lays out first: a page of text.
constexpr qsizetype kFirstPartWindow = 4096;
// The value in use for the whole process; SetFirstPartWindow changes it.
qsizetype g_firstPartWindow = kFirstPartWindow;
constexpr int kMaxDelimiter = 255;
constexpr int kMaxFormatStr = 255;
// Values closer to 0 than this count as zero for HideZeros.
constexpr double kZeroPrecision = 1e-17;

// Appends a piece of an expanded text. Nothing before it yet, the piece is taken as it is
// rather than copied: a memo that is one expression, as a table's cell is, then holds its value's
// own text instead of a copy made and freed for every row.
void appendPiece(QString &Text, const QString &Piece)
{
    // An empty piece is taken only while Text is still null. So an empty text that is not null
    // stays that way and is not turned back into a null one by a later piece.
    if (!Text.isEmpty())
        Text += Piece;
    else if (!Piece.isEmpty() || Text.isNull())
        Text = Piece;
}

bool isZero(const QVariant &v) { return isNumber(v) && std::abs(v.toDouble()) <= kZeroPrecision; }

bool isTrue(const QVariant &v)
{
    // Decides whether a highlight condition holds: a boolean counts as it is, a number when it is
    // not 0, and a value of another kind never.
    if (v.typeId() == QMetaType::Bool)
        return v.toBool();
    return isNumber(v) && v.toDouble() != 0;
}

// A number by a numeric display format, with the format's own separators in place of the
// process's.
QString formatNumber(double d, const TqnvFormat &Format)
{
    const QString fs = Format.FormatStr();
    QString out;
    // The format string picks the way. A '#' anywhere or a leading '0' makes it a number picture;
    // otherwise a 'd' or 'u' asks for a whole number, cut towards zero, so 3.9 gives 3 and -3.9
    // gives -3; the rest, such as "%2.2f", gets the number as it is.
    if (fs.contains(QLatin1Char('#')) || fs.startsWith(QLatin1Char('0'))) {
        out = formatFloat(fs, d);
    } else if (fs.contains(QLatin1Char('d')) || fs.contains(QLatin1Char('u'))) {
        FormatArg a;
        a.kind = FormatArg::Int64;
        a.i = int64_t(std::trunc(d));
        out = formatText(fs, {a});
    } else {
        FormatArg a;
        a.kind = FormatArg::Float;
        a.d = d;
        out = formatText(fs, {a});
    }
    const FormatSettings &sys = formatSettings();
    const QString thousand = Format.ThousandSeparator();
    // Only a separator of exactly one character replaces the process's own; an empty or longer one
    // changes nothing.
    if (thousand.size() == 1 && thousand[0] != sys.thousandSeparator)
        out.replace(sys.thousandSeparator, thousand[0]);
    const QString decimal = Format.DecimalSeparator();
    if (decimal.size() == 1 && decimal[0] != sys.decimalSeparator) {
        const qsizetype at = out.lastIndexOf(sys.decimalSeparator);
        if (at >= 0)
            out[at] = decimal[0];
    }
    return out;
}

// "false text,true text". Any value that reads as true takes the true text, so that a 0/1 flag
// prints its true text for 1.
QString booleanText(bool Value, const QString &FormatStr)
{
    // "No,Yes" gives "Yes" for true and "No" for false. Without a comma the whole string is the
    // false text and true prints nothing. Only the first comma splits, so the true text may
    // contain commas itself.
    const qsizetype comma = FormatStr.indexOf(QLatin1Char(','));
    if (Value)
        return comma < 0 ? QString() : FormatStr.mid(comma + 1);
    return comma < 0 ? FormatStr : FormatStr.left(comma);
}

QString withoutFinalBreak(QString text)
{
    // Takes off one break at most: a text ending in two keeps the first, and with it an empty last
    // line.
    if (text.endsWith(kLineBreak))
        text.chop(kLineBreak.size());
    return text;
}

// The layout object of memos outside a report that brings its own.
TqnvDrawText &layoutObject()
{
    // One object serves many memos and keeps the font, rectangle and text of the last one. A
    // caller must therefore hold LayoutLock from its first setting to its last reading of a
    // result, and may rely on nothing from an earlier use.
    static TqnvDrawText layout(fontFileMetrics());
    return layout;
}

// Holds the layout objects' lock for a whole sequence of setting, measuring and drawing.
struct LayoutLock {
    LayoutLock() { TqnvDrawText::Lock(); }
    ~LayoutLock() { TqnvDrawText::Unlock(); }
    // A copy would unlock a second time when destroyed.
    LayoutLock(const LayoutLock &) = delete;
    LayoutLock &operator=(const LayoutLock &) = delete;
};

// Natural sizes are measured in a rectangle larger than any page.
const Rect kMeasureRect{0, 0, 10000, 10000};

} // namespace

TqnvCustomMemoView::TqnvCustomMemoView()
{
    SetComponentStyle((ComponentStyle() & ~csDefaultDiff) | csHandlesNestedProperties);
}

TqnvCustomMemoView::~TqnvCustomMemoView() = default;

const ClassInfo &TqnvCustomMemoView::staticClassInfo()
{
    using T = TqnvCustomMemoView;
    static const ClassInfo info = makeClassInfo<T, TqnvStretcheable>(
        "TqnvCustomMemoView",
        [](PropertyTable<T> &t) {
            PublishViewFrameFill(t);
            t.boolean("FirstParaBreak", &T::FirstParaBreak, &T::SetFirstParaBreak, false)
                .boolean("LastParaBreak", &T::LastParaBreak, &T::SetLastParaBreak, false);
        },
        true);
    return info;
}

const ClassInfo &TqnvCustomMemoView::classInfo() const { return staticClassInfo(); }

QStringList TqnvCustomMemoView::Lines() const
{
    // An empty text has no lines at all, where splitting it would give one empty line.
    if (FMemo.isEmpty())
        return {};
    // Most memos are one line: it is the text itself, uncopied.
    if (!FMemo.contains(kLineBreak))
        return {FMemo};
    // The final break ends the last line rather than opening another: "a", break, "b", break gives
    // two lines, not three.
    QStringList lines = withoutFinalBreak(FMemo).split(kLineBreak);
    return lines;
}

// The joined text has no final break, so passing Lines back through here drops one that FMemo had.
void TqnvCustomMemoView::SetLines(const QStringList &Lines) { FMemo = Lines.join(kLineBreak); }

void TqnvCustomMemoView::SetFlag(int Bit, bool Value)
{
    // The flags live in 16 bits; a bit number outside 0 to 15 is ignored, which also keeps the
    // shift below in range.
    if (Bit < 0 || Bit > 15)
        return;
    const int bit = 1 << Bit;
    FMemoBehaviourFlags = uint16_t(Value ? (FMemoBehaviourFlags | bit) : (FMemoBehaviourFlags & ~bit));
}

void TqnvCustomMemoView::setSpacing(double Spacing::*Field, double Value)
{
    // While the spacing part is not made, a value equal to the one already read is dropped, so
    // that setting a default does not make the part. Comparing the bits keeps -0.0 apart from 0.0
    // and lets a NaN equal itself. Once the part exists, every value is written.
    if (spacing_.made() || std::bit_cast<uint64_t>(Value) != std::bit_cast<uint64_t>(spacing_.read().*Field))
        spacing_.get()->*Field = Value;
}

void TqnvCustomMemoView::SetUnderlines(bool Value)
{
    // Switching on keeps an underline mode that was chosen before; only ulmNone turns into
    // ulmUnderlinesAll.
    if (!Value)
        SetUnderlinesTextMode(ulmNone);
    else if (UnderlinesTextMode() == ulmNone)
        SetUnderlinesTextMode(ulmUnderlinesAll);
}

void TqnvCustomMemoView::SetStyle(const QString &Value)
{
    // The name is kept even when there is no report context to look it up in. ApplyStyle accepts a
    // null style, so a name that finds nothing changes only the name.
    memoTexts()->FStyle = Value;
    if (IqnvReportContext *ctx = ReportContextOf(this))
        ApplyStyle(ctx->FindStyle(Value));
}

TqnvHighlight *TqnvCustomMemoView::Highlight() const
{
    // Reading adds a first highlight when there is none, although the method is const. Code that
    // only wants to know whether one exists has to ask the count, as GetData and Diff do for their
    // lists.
    if (highlightsPart().read().count() == 0)
        highlightsPart()->Add();
    return highlightsPart()->Items(0);
}

TqnvFormat *TqnvCustomMemoView::DisplayFormat() const
{
    // Like Highlight, this makes the first entry on demand. GetData calls it for that effect
    // alone, so that the expressions it expands find a format at index 0.
    if (formatsPart().read().count() == 0)
        formatsPart()->Add();
    return formatsPart()->Items(0);
}

TqnvDataLink *TqnvCustomMemoView::DataLink() const
{
    // Made at the first request and owned by the memo; ask HasDataLink first where a link should
    // not come into being.
    std::unique_ptr<TqnvDataLink> &link = memoSeldom_->dataLink;
    if (!link)
        link = std::make_unique<TqnvDataLink>();
    return link.get();
}

bool TqnvCustomMemoView::LoadLinkedData(QIODevice &Stream)
{
    // An unreadable stream leaves the text as it was, while an empty readable one clears it and
    // counts as loaded.
    if (!Stream.isReadable())
        return false;
    FMemo = WithCrLfBreaks(QString::fromUtf8(Stream.readAll()));
    return true;
}

QString TqnvCustomMemoView::GetComponentText()
{
    if (!AllowExpressions())
        return FMemo;
    QString text = FMemo;
    // Works on a copy, so FMemo keeps the macro. 12 is the length of "[TOTALPAGES]", and only its
    // first occurrence is replaced. The form with '#' is another macro, which ExtractMacros fills
    // in.
    const qsizetype at = text.indexOf(QLatin1String("[TOTALPAGES]"), 0, Qt::CaseInsensitive);
    if (at >= 0)
        text.replace(at, 12, QString::number(TotalPages));
    return text;
}

// ---- output

void TqnvCustomMemoView::BeforePrint()
{
    TqnvStretcheable::BeforePrint();
    // A data-field memo needs no saved text, as GetData takes it anew from the data set.
    if (!IsDataField())
        output_->FTempMemo = FMemo;
}

void TqnvCustomMemoView::AfterPrint()
{
    // The test must match the one in BeforePrint: without it a data-field memo would receive a
    // saved text that was never set for it.
    if (!IsDataField())
        FMemo = output_->FTempMemo;
    restoreHighlight();
    TqnvStretcheable::AfterPrint();
}

void TqnvCustomMemoView::GetData()
{
    TqnvStretcheable::GetData();
    // Outside a report there is nothing to evaluate, and the text stays as written.
    IqnvReportContext *ctx = ReportContextOf(this);
    if (!ctx)
        return;
    DisplayFormat();
    auto *ds = IsDataField() ? dynamic_cast<TqnvDataSet *>(DataSet()) : nullptr;
    if (ds && ds->IsBlobField(DataField())) {
        // A large-object field is no value to format: the data set writes it into the memo.
        FMemo.clear();
        ds->AssignBlobTo(DataField(), this);
    } else if (ds) {
        output_->FValue = ds->GetValue(DataField());
        // A format of kind fkText leaves the wording to the data set; any other kind formats the
        // raw value here. The raw value is kept in FValue either way, because
        // SaveContentToDictionary formats it again.
        QString text = DisplayFormat()->Kind() != fkText ? FormatData(output_->FValue) : ds->GetDisplayText(DataField());
        // A string value is left alone even if it reads "0": HideZeros is meant for numbers here.
        if (HideZeros() && !output_->FValue.isNull() && output_->FValue.typeId() != QMetaType::QString && isZero(output_->FValue))
            text.clear();
        FMemo = WithCrLfBreaks(text);
    } else if (AllowExpressions()) {
        // A value's line breaks (a data field's text) break the memo's lines.
        FMemo = WithCrLfBreaks(ExpandExpressions(FMemo));
    }
    // With several expressions FValue holds the last one calculated. The context gets it before
    // the highlight conditions below are evaluated.
    ctx->SetValue(output_->FValue);

    // The first condition that holds wins and ends the search, so the order of the highlights
    // matters. Empty conditions and those that fail to evaluate are passed over. The look has to
    // be saved before it is changed, or restoreHighlight would have nothing to go back to.
    for (int i = 0; i < highlightsPart().read().count(); ++i) {
        TqnvHighlight *h = highlightsPart()->Items(i);
        if (h->Condition().trimmed().isEmpty())
            continue;
        const std::optional<QVariant> v = ExpressionValue(*ctx, h->Condition());
        if (!v || !isTrue(*v))
            continue;
        saveAppearance();
        ApplyHighlight(h);
        break;
    }

    // The texts A, A, B print as A, nothing, B. FLastValue stays at A while repeats are blanked,
    // so a third A is still recognised. What is compared is the finished text, not the raw value.
    if (SuppressRepeated()) {
        if (output_->FLastValue.isValid() && FMemo == output_->FLastValue.toString())
            FMemo.clear();
        else
            output_->FLastValue = FMemo;
    }
    // The text that does not fit goes on in the flow target, expanded already.
    if (TqnvCustomMemoView *target = FlowTo(); target && target != this) {
        // DrawPart leaves in FMemo what fits here, and PartText is the remainder. Expressions are
        // switched off in the target because brackets in the remainder may come from values and
        // must not be evaluated.
        InitPart();
        DrawPart();
        target->SetText(PartText());
        target->SetAllowExpressions(false);
    }
    // Comes after the flow above, so only this memo's own share loses its empty lines. A line of
    // blanks is not empty and stays.
    if (ClearEmptyLines()) {
        QStringList lines = Lines();
        lines.removeAll(QString());
        SetLines(lines);
    }
}

std::shared_ptr<const TqnvCustomMemoView::ExpressionPieces> TqnvCustomMemoView::expressionPieces(const QString &Text)
{
    const QString &delimiters = memoTexts().read().FExpressionDelimiters;
    const std::shared_ptr<const ExpressionPieces> &last = output_->FExpressionPieces;
    // A memo usually expands the same template text for each row, so the last parse is kept. Text
    // and delimiters both have to match, since either one changes where the expressions lie.
    if (last && last->Text == Text && last->Delimiters == delimiters)
        return last;
    // "[,]" splits into "[" and "]". With no comma there is no closing delimiter, and the null
    // result tells the caller to use the text as it stands.
    const qsizetype comma = delimiters.indexOf(QLatin1Char(','));
    const QString open = comma < 0 ? delimiters : delimiters.left(comma);
    const QString close = comma < 0 ? QString() : delimiters.mid(comma + 1, kMaxDelimiter);
    if (open.isEmpty() || close.isEmpty() || !Text.contains(open))
        return nullptr;
    auto parsed = std::make_shared<ExpressionPieces>();
    parsed->Text = Text;
    parsed->Delimiters = delimiters;
    qsizetype pos = 0;
    for (;;) {
        const qsizetype at = Text.indexOf(open, pos);
        if (at < 0)
            break;
        QString inner;
        qsizetype start = at;
        qsizetype end = at;
        // Sets start and end to the first and last character of the bracketed stretch, delimiters
        // included. In "Sum: [Total] EUR" these are 5 and 11, a length of 7 that equals 1 + 5 + 1,
        // so the expression is complete; the next search starts at 12 and the tail becomes " EUR".
        ExtractBracketed(Text, open, close, inner, end, start);
        // Without its closing delimiter the rest stays as written: evaluating a cut-off text
        // would only give a wrong value or an error.
        if (end - start + 1 != open.size() + inner.size() + close.size())
            break;
        parsed->Pieces.emplace_back(Text.mid(pos, start - pos), parseExpression(inner));
        pos = end + 1;
    }
    parsed->Tail = Text.mid(pos);
    output_->FExpressionPieces = parsed;
    return parsed;
}

QString TqnvCustomMemoView::ExpandExpressions(const QString &Text)
{
    // Held for the whole expansion: an expression's script may expand the memo's text anew.
    const std::shared_ptr<const ExpressionPieces> parsed = expressionPieces(Text);
    if (!parsed || parsed->Pieces.empty())
        return Text;
    // Each value goes in as it is: a bracket in a value is never expanded again.
    QString text;
    // The first expression takes the first format, the second the next, and the last format serves
    // all that remain: two formats for three expressions are used as 0, 1, 1. An expression with
    // an inline format still uses up its turn.
    int formatIndex = 0;
    for (const auto &[literal, expression] : parsed->Pieces) {
        const TqnvFormat *format = formatIndex < formatsPart().read().count() ? formatsPart()->Items(formatIndex) : nullptr;
        appendPiece(text, literal);
        appendPiece(text, expressionText(expression, format));
        if (formatIndex < formatsPart().read().count() - 1)
            ++formatIndex;
    }
    appendPiece(text, parsed->Tail);
    return text;
}

TqnvCustomMemoView::ParsedExpression TqnvCustomMemoView::parseExpression(const QString &Written)
{
    ParsedExpression parsed;
    parsed.Written = Written;
    parsed.Expression = Written;
    // A format may follow the expression after " #", its first letter naming the kind. "Price
    // #n%2,2f" gives the expression "Price", the kind fkNumeric and the format string "%2.2f",
    // with ',' as the decimal separator.
    const qsizetype mark = Written.indexOf(QLatin1String(" #"));
    if (mark >= 0) {
        const QString spec = Written.mid(mark + 2);
        // A closing parenthesis after the mark suggests that " #" stands inside a call's
        // arguments, as in a quoted text. Then, and when nothing follows the mark, the whole text
        // remains the expression.
        if (!spec.contains(QLatin1Char(')')) && !spec.isEmpty()) {
            parsed.Expression = Written.left(mark);
            auto format = std::make_shared<TqnvFormat>();
            const QChar kind = spec[0].toUpper();
            format->SetKind(kind == QLatin1Char('N')                                  ? fkNumeric
                            : kind == QLatin1Char('D') || kind == QLatin1Char('T') ? fkDateTime
                            : kind == QLatin1Char('B')                             ? fkBoolean
                                                                                   : fkText);
            QString formatStr = spec.mid(1, kMaxFormatStr);
            if (format->Kind() == fkNumeric) {
                // The character found is remembered as the separator to print, while the format
                // string itself gets the '.' in its place.
                for (QChar &c : formatStr) {
                    if (c == QLatin1Char(',') || c == QLatin1Char('-') || c == QLatin1Char('.')) {
                        format->SetDecimalSeparator(QString(c));
                        c = QLatin1Char('.');
                    }
                }
            }
            format->SetFormatStr(formatStr);
            parsed.InlineFormat = std::move(format);
        }
    }
    // These two are marked while parsing and not evaluated, so expressionText can tell them apart
    // without comparing strings for each row.
    if (parsed.Expression.compare(QLatin1String("TOTALPAGES#"), Qt::CaseInsensitive) == 0)
        parsed.Later = ParsedExpression::TotalPages;
    else if (parsed.Expression.compare(QLatin1String("COPYNAME#"), Qt::CaseInsensitive) == 0)
        parsed.Later = ParsedExpression::CopyName;
    return parsed;
}

QString TqnvCustomMemoView::expressionText(const ParsedExpression &Expression, const TqnvFormat *Format)
{
    // The macro goes back into the text in brackets, and ExtractMacros replaces it when the memo
    // is drawn. The spelling differs in case from the one searched for there, which is why that
    // search ignores case.
    if (Expression.Later == ParsedExpression::TotalPages)
        return QStringLiteral("[TotalPages#]");
    if (Expression.Later == ParsedExpression::CopyName)
        return QStringLiteral("[CopyName#]");
    IqnvReportContext *ctx = ReportContextOf(this);
    if (!ctx)
        return Expression.Written;
    // The report keeps the message of a failed expression; the memo prints the rest of its text.
    const std::optional<QVariant> calculated = ExpressionValue(*ctx, Expression.Expression);
    if (!calculated)
        return QString();
    const QVariant &value = *calculated;
    // Recorded before the zero test, so that a hidden zero is still the value GetData hands to the
    // context.
    output_->FValue = value;
    if (HideZeros() && isZero(value))
        return QString();
    // An expression's own inline format goes before the one from the memo's list.
    return FormatData(value, Expression.InlineFormat ? Expression.InlineFormat.get() : Format);
}

QString TqnvCustomMemoView::FormatData(const QVariant &Value, const TqnvFormat *Format) const
{
    if (!Value.isValid() || Value.isNull())
        return QString();
    // Taken first because each way out below falls back on it.
    const QString plain = ValueToText(Value);
    // Reads the list without adding to it, unlike DisplayFormat: with no format given and none in
    // the list the plain text is the result.
    if (!Format)
        Format = formatsPart().read().count() ? formatsPart()->Items(0) : nullptr;
    if (!Format)
        return plain;
    // A value the kind cannot read (a name under a number format, a text that is no date)
    // prints as it is rather than as the 0 or 30.12.1899 a silent conversion would make of it.
    try {
        switch (Format->Kind()) {
        case fkNumeric:
            if (const std::optional<double> d = ValueAsNumber(Value))
                return formatNumber(*d, *Format);
            return plain;
        case fkDateTime:
            if (const std::optional<double> d = ValueAsDate(Value))
                return formatDateTime(Format->FormatStr(), *d);
            return plain;
        case fkBoolean:
            if (const std::optional<bool> b = ValueAsBoolean(Value))
                return booleanText(*b, Format->FormatStr());
            return plain;
        default:
            return plain;
        }
    } catch (const Exception &) {
        return plain;
    }
}

// ---- measuring, splitting and drawing

namespace {

// What a memo's text box is made of, read once for the two boxes a drawing computes: the
// reads walk the parents for the absolute place and the frame's owned values.
struct MemoTextBox {
    double frameWidth;
    int frameTyp;
    double shadow;
    double left;
    double top;
    double width;
    double height;
    double gapX;
    double gapY;
};

MemoTextBox memoTextBox(const TqnvCustomMemoView &Memo)
{
    // FrameValues gives read access to the frame. All numbers are in the report's own units, the
    // position absolute; scaling is left to textRectOf.
    const TqnvFrame &frame = Memo.FrameValues();
    return {frame.Width(), frame.Typ(),   Memo.ShadowSize(), Memo.AbsLeft(), Memo.AbsTop(),
            Memo.Width(),  Memo.Height(), Memo.GapX(),       Memo.GapY()};
}

// Sizes come from templates unchecked (a width of 1E20): the sums are taken in 64 bits and
// clamped once, so that no addition of two clamped ints can overflow.
Rect textRectOf(const MemoTextBox &Box, double ScaleX, double ScaleY, double OffsetX, double OffsetY)
{
    const double fw = Box.frameWidth;
    const int typ = Box.frameTyp;
    // The frame's line is shared out between opposite sides: width 3 at scale 1 takes 1 on the
    // left or top and 2 on the right or bottom. A box at 10 with width 100, gap 2, no shadow and
    // both side frames then has its text from 13 to 107.
    const int64_t e = roundToInt((ScaleX * fw - 1) / 2);
    const int64_t f = roundToInt(ScaleX * fw / 2);
    const int64_t g = roundToInt((ScaleY * fw - 1) / 2);
    const int64_t h = roundToInt(ScaleY * fw / 2);
    const int64_t l = roundToInt(OffsetX + ScaleX * Box.left);
    const int64_t t = roundToInt(OffsetY + ScaleY * Box.top);
    // The width is rounded by itself and added to the rounded left edge, so the text area is
    // equally wide wherever the memo stands on the page. The height works the same way.
    const int64_t r = l + roundToInt(ScaleX * (Box.width - Box.shadow));
    const int64_t b = t + roundToInt(ScaleY * (Box.height - Box.shadow));
    const int64_t gx = roundToInt(ScaleX * Box.gapX);
    const int64_t gy = roundToInt(ScaleY * Box.gapY);
    return {clampToInt(double(l + gx + ((typ & ftLeft) ? e : 0))), clampToInt(double(t + gy + ((typ & ftTop) ? g : 0))),
            clampToInt(double(((typ & ftRight) ? r - f : r) - gx + 1)),
            clampToInt(double(((typ & ftBottom) ? b - h : b) - gy + 1))};
}

} // namespace

Rect TqnvCustomMemoView::TextRectAt(double ScaleX, double ScaleY, double OffsetX, double OffsetY) const
{
    return textRectOf(memoTextBox(*this), ScaleX, ScaleY, OffsetX, OffsetY);
}

double TqnvCustomMemoView::verticalExtra() const
{
    // What a memo needs in height beyond its text: both gaps, the share of each frame side that is
    // switched on, and the shadow. Gap 1 with a frame of 3 at top and bottom and no shadow makes 2
    // + 1 + 1.5 = 4.5. The shares match those in textRectOf but stay unrounded.
    const double fw = FrameValues().Width();
    const int typ = FrameValues().Typ();
    return 2 * GapY() + ((typ & ftTop) ? (fw - 1) / 2 : 0) + ((typ & ftBottom) ? fw / 2 : 0) + ShadowSize();
}

double TqnvCustomMemoView::horizontalExtra() const
{
    // The counterpart of verticalExtra for the left and right sides.
    const double fw = FrameValues().Width();
    const int typ = FrameValues().Typ();
    return 2 * GapX() + ((typ & ftLeft) ? (fw - 1) / 2 : 0) + ((typ & ftRight) ? fw / 2 : 0) + ShadowSize();
}

void TqnvCustomMemoView::setupFont(TqnvDrawText &Layout) const
{
    // Every setting is written on each call, since the shared layout still carries those of the
    // memo before. The rectangles and the text are the caller's task, and the code here always
    // gives them in that order after the font.
    Layout.UseDefaultCharset = UseDefaultCharset();
    Layout.UseMonoFont = DrawAsMask();
    TextFont font;
    const TqnvFont &own = FontValues();
    font.Name = own.Name();
    font.Size = own.Size();
    font.Style = own.Style();
    font.Charset = own.Charset();
    font.Color = own.Color();
    Layout.SetFont(font);
    Layout.SetOptions(WordWrap(), AllowHTMLTags(), RTLReading(), WordBreak(), Clipped(), Wysiwyg(), FRotation);
    const Spacing &spacing = spacing_.read();
    Layout.SetGaps(spacing.FParagraphGap, spacing.FCharSpacing, spacing.FLineSpacing);
}

void TqnvCustomMemoView::setupLayout(TqnvDrawText &Layout, double ScaleX, double ScaleY, double OffsetX, double OffsetY,
                                     bool Continues)
{
    setupFont(Layout);
    // PrintScale is kept only while drawing on a printer; elsewhere a value left from an earlier
    // print would distort the layout.
    if (!(drawn_->FCanvas && drawn_->FCanvas->isPrinter()))
        PrintScale = 1;
    // FTextRect must be up to date before this call, and FScaledRect too once there is a scale or
    // an offset. In the plain case 1, 1, 0, 0 the text rectangle serves as both.
    const bool scaled = ScaleX != 1 || ScaleY != 1 || OffsetX != 0 || OffsetY != 0;
    Layout.SetDimensions(ScaleX, ScaleY, PrintScale, drawn_->FTextRect, scaled ? drawn_->FScaledRect : drawn_->FTextRect);
    // A memo of one line, as most are, is laid out as it is: Lines would make a list to hold it.
    if (!FMemo.isEmpty() && !FMemo.contains(kLineBreak))
        Layout.SetLine(FMemo, FirstParaBreak(), Continues);
    else
        Layout.SetText(Lines(), FirstParaBreak(), 0, Continues);
    Layout.SetParaBreaks(FirstParaBreak(), LastParaBreak());
}

void TqnvCustomMemoView::ApplyAutoWidth()
{
    // A memo being designed keeps the width it was given.
    if (!AutoWidth() || IsDesigning())
        return;
    double width = 0;
    {
        // The lock covers the measuring alone and is released before the setters run.
        LayoutLock lock;
        TqnvDrawText &layout = layoutObject();
        setupFont(layout);
        layout.SetDimensions(1, 1, 1, kMeasureRect, kMeasureRect);
        layout.SetText(Lines(), false, 0);
        // Text turned by a quarter runs along the height, so the height of its lines becomes the
        // width of the memo.
        const bool turned = ReducedAngle() == 90 || ReducedAngle() == 270;
        width = horizontalExtra() + (turned ? layout.CalcHeight() : layout.CalcWidth());
    }
    const double old = Width();
    // The aligned edge stays where it is. At Left 10, narrowing from 100 to 60 moves a
    // right-aligned memo to 50, its right edge still at 110, and a centred one to 30, its middle
    // still at 60.
    if (FHAlign == haRight)
        SetLeft(Left() + old - width);
    else if (FHAlign == haCenter)
        SetLeft(Left() + (old - width) / 2);
    SetWidth(width);
}

void TqnvCustomMemoView::ComputePixelBounds(Canvas &Canvas, double ScaleX, double ScaleY, double OffsetX, double OffsetY)
{
    // Has to come first, as the base class's bounds and both rectangles below depend on Left and
    // Width.
    ApplyAutoWidth();
    TqnvStretcheable::ComputePixelBounds(Canvas, ScaleX, ScaleY, OffsetX, OffsetY);
    const MemoTextBox box = memoTextBox(*this);
    // The scaled rectangle is the place on the canvas; the other is the same box at scale 1
    // without offset. Both come from one reading of the memo.
    drawn_->FScaledRect = textRectOf(box, ScaleX, ScaleY, OffsetX, OffsetY);
    drawn_->FTextRect = textRectOf(box, 1, 1, 0, 0);
}

double TqnvCustomMemoView::CalcHeight()
{
    LayoutLock lock;
    TqnvDrawText &layout = layoutObject();
    setupFont(layout);
    const bool turned = ReducedAngle() == 90 || ReducedAngle() == 270;
    // With turned text or an automatic width the memo's own width does not limit the lines, so
    // they are measured in the large rectangle. Otherwise the real text rectangle is used and
    // wrapped lines add to the height.
    if (turned || AutoWidth()) {
        layout.SetDimensions(1, 1, 1, kMeasureRect, kMeasureRect);
    } else {
        drawn_->FTextRect = TextRectAt(1, 1, 0, 0);
        layout.SetDimensions(1, 1, 1, drawn_->FTextRect, drawn_->FTextRect);
    }
    layout.SetText(Lines(), false, 0);
    // Rounded to a whole unit. The memo's Height is not changed here; the caller decides what to
    // do with the result.
    return roundToInt((turned ? layout.CalcWidth() : layout.CalcHeight()) + verticalExtra());
}

double TqnvCustomMemoView::CalcWidth()
{
    LayoutLock lock;
    TqnvDrawText &layout = layoutObject();
    setupFont(layout);
    const bool turned = ReducedAngle() == 90 || ReducedAngle() == 270;
    // The reverse of CalcHeight: only for turned text does the memo's own rectangle limit the
    // length of the lines, otherwise the width is measured without a limit.
    if (turned) {
        drawn_->FTextRect = TextRectAt(1, 1, 0, 0);
        layout.SetDimensions(1, 1, 1, drawn_->FTextRect, drawn_->FTextRect);
    } else {
        layout.SetDimensions(1, 1, 1, kMeasureRect, kMeasureRect);
    }
    layout.SetText(Lines(), false, 0);
    return roundToInt((turned ? layout.CalcHeight() : layout.CalcWidth()) + horizontalExtra());
}

bool TqnvCustomMemoView::HasOutboundContent()
{
    LayoutLock lock;
    TqnvDrawText &layout = layoutObject();
    drawn_->FTextRect = TextRectAt(1, 1, 0, 0);
    drawn_->FScaledRect = drawn_->FTextRect;
    setupLayout(layout, 1, 1, 0, 0);
    // The text counts as fitting only when it is strictly smaller than the memo both ways, so one
    // exactly as wide or as high already gives true.
    return !(layout.CalcWidth() < Width() && layout.CalcHeight() < Height());
}

QString TqnvCustomMemoView::WrapText(bool WrapWords, std::vector<TqnvWrappedLine> *ParaText)
{
    Drawing &drawn = Drawn();
    LayoutLock lock;
    TqnvDrawText &layout = layoutObject();
    drawn.FTextRect = TextRectAt(1, 1, 0, 0);
    drawn.FScaledRect = drawn.FTextRect;
    // Laid out as on a screen bitmap, whatever device the memo was drawn on last.
    Canvas *const lastCanvas = drawn.FCanvas;
    drawn.FCanvas = nullptr;
    setupLayout(layout, 1, 1, 0, 0);
    drawn.FCanvas = lastCanvas;
    // Without WrapWords the result is the memo's text with its tags removed and its own breaks
    // only.
    const QString result = WrapWords ? layout.WrappedText() : layout.DeleteTags(FMemo);
    if (ParaText) {
        ParaText->clear();
        if (!result.isEmpty())
            for (const QString &line : result.split(kLineBreak))
                ParaText->push_back(TqnvWrappedLine{line, 0, false});
        // Flags are matched to lines by position, which makes sense only with equal counts.
        // Otherwise the entries keep the values they were made with.
        const std::vector<TqnvWrappedLine> &laidOut = layout.Text();
        if (laidOut.size() == ParaText->size())
            for (size_t i = 0; i < laidOut.size(); ++i)
                (*ParaText)[i].Flags = laidOut[i].Flags;
    }
    return result;
}

void TqnvCustomMemoView::InitPart()
{
    // Must run once before the first DrawPart. The window of 0 lets that call start from the
    // default size, and cleared paragraph breaks mark the first part as starting and not
    // continuing a paragraph.
    output_->FPartMemo = FMemo;
    output_->FPartOffset = 0;
    output_->FPartWindow = 0;
    SetFirstParaBreak(false);
    SetLastParaBreak(false);
}

// Zero or a negative number brings back the standard 4096.
void TqnvCustomMemoView::SetFirstPartWindow(qsizetype Chars) { g_firstPartWindow = Chars > 0 ? Chars : kFirstPartWindow; }

double TqnvCustomMemoView::DrawPart()
{
    LayoutLock lock;
    TqnvDrawText &layout = layoutObject();
    drawn_->FTextRect = TextRectAt(1, 1, 0, 0);
    drawn_->FScaledRect = drawn_->FTextRect;
    // A part lays out only the start of the text still to put out, twice as much each time
    // until the rest can no longer move the cut: a long text split over many parts would
    // otherwise be laid out whole, and its tags read, for every one of them.
    const qsizetype left = output_->FPartMemo.size() - output_->FPartOffset;
    // With 20000 characters left the tries are 4096, 8192, 16384 and then the whole rest, unless
    // the cut is final sooner.
    qsizetype window = std::max(output_->FPartWindow, g_firstPartWindow);
    bool whole = false;
    for (;;) {
        whole = window >= left;
        FMemo = QStringView(output_->FPartMemo).mid(output_->FPartOffset, whole ? left : window).toString();
        setupLayout(layout, 1, 1, 0, 0, !whole);
        if (whole || layout.CutIsFinal())
            break;
        window *= 2;
    }
    // The next part starts with the size that was enough for this one and does not double its way
    // up again.
    output_->FPartWindow = window;
    bool paraBreak = false;
    QString rest = layout.GetOutBoundsText(paraBreak);
    if (whole) {
        SetPartText(rest);
    } else {
        // The layout ends its last line with a break; where the window cut that line short,
        // the break is not the text's and the line goes on after the window.
        if (!FMemo.endsWith(kLineBreak) && rest.endsWith(kLineBreak))
            rest.chop(kLineBreak.size());
        // FMemo still holds the laid-out window here, so the sum is the position of the first
        // character not yet looked at. The assignment of the in-bounds text below would spoil it
        // if it came earlier.
        placePartRest(rest, output_->FPartOffset + FMemo.size());
    }
    // From here on FMemo is just the text of this part, ready to be drawn; the rest lives in
    // output_.
    FMemo = layout.GetInBoundsText();
    SetLastParaBreak(paraBreak);
    // The result is the height left over, with both gaps added back. A zero from the layout is
    // answered with the memo's full height instead.
    const double unused = layout.UnusedSpace();
    return unused == 0 ? Height() : unused + 2 * GapY();
}

void TqnvCustomMemoView::placePartRest(const QString &Rest, qsizetype TailStart)
{
    // Over text already put out, right before the tail: the tail is never copied.
    if (Rest.size() <= TailStart) {
        // With TailStart 4096 and a rest of 1000 characters, the rest is written over 3096 to 4095
        // and the offset becomes 3096. Old and new stretch are equally long, so nothing behind
        // them moves.
        const qsizetype start = TailStart - Rest.size();
        output_->FPartMemo.replace(start, Rest.size(), Rest);
        output_->FPartOffset = start;
        return;
    }
    // Too little put out yet to hold it: copied once with room for the rests to come.
    const qsizetype room = Rest.size();
    // The leading blanks are never put out, as the offset points past them. They only give later
    // rests a place to be written over.
    QString part(room, u' ');
    part.reserve(room + Rest.size() + output_->FPartMemo.size() - TailStart);
    part += Rest;
    part += QStringView(output_->FPartMemo).mid(TailStart);
    output_->FPartMemo = std::move(part);
    output_->FPartOffset = room;
}

void TqnvCustomMemoView::Draw(Canvas &Canvas, double ScaleX, double ScaleY, double OffsetX, double OffsetY)
{
    // Must come before taking the layout lock below: through ApplyAutoWidth it locks, uses and
    // releases the same layout object itself.
    ComputePixelBounds(Canvas, ScaleX, ScaleY, OffsetX, OffsetY);
    // With a vector canvas attached, background, corners and frame are not painted here, only the
    // text.
    if (!drawn_->FVC) {
        PaintBackground();
        DrawDesignCorners();
        DrawFrameAndEditors();
    }
    // While designed, a data-field memo shows where its text comes from.
    const QString saved = FMemo;
    // Shown as [Customers."Name"] for a field Name of a data set Customers. At output the macros
    // are filled into FMemo itself and stay there; only the designer's text is put back at the
    // end.
    if (!IsDesigning())
        ExtractMacros(nullptr);
    else if (IsDataField())
        FMemo = QStringLiteral("[%1.\"%2\"]").arg(DataSetName(), DataField());
    {
        LayoutLock lock;
        TqnvDrawText &layout = layoutObject();
        setupLayout(layout, ScaleX, ScaleY, OffsetX, OffsetY);
        // Underlines are drawn with the current pen, which is why it is set up here. A frame
        // without a colour gives black lines, and rotated text gets no pen for them.
        if (UnderlinesTextMode() != ulmNone && FRotation == 0) {
            Pen pen;
            pen.color = FrameValues().Color() == clNone ? clBlack : FrameValues().Color();
            pen.width = drawn_->FFrameWidth;
            Canvas.setPen(pen);
        }
        // The shared layout must not keep this memo's vector canvas for the next user. The guard
        // clears it on every way out, and before the lock is released, since it is declared after
        // the lock.
        struct Attach {
            TVectorCanvas *&slot;
            ~Attach() { slot = nullptr; }
        } attach{layout.VC};
        layout.VC = drawn_->FVC;
        layout.DrawText(Canvas, TqnvHAlign(FHAlign), TqnvVAlign(FVAlign), TqnvUnderlinesTextMode(UnderlinesTextMode()), -1);
    }
    if (IsDesigning())
        FMemo = saved;
}

// ---- appearance

void TqnvCustomMemoView::ApplyHighlight(const TqnvHighlight *Highlight)
{
    if (!Highlight)
        return;
    // Font, fill and frame are taken only if the highlight says so, but its visibility always
    // applies.
    if (Highlight->ApplyFont())
        SetFont(Highlight->Font());
    if (Highlight->ApplyFill())
        SetFill(Highlight->Fill());
    if (Highlight->ApplyFrame())
        SetFrame(Highlight->Frame());
    SetVisible(Highlight->Visible());
}

void TqnvCustomMemoView::saveAppearance()
{
    // Copies are stored, not pointers, because the setters used by ApplyHighlight change the
    // memo's own objects. The fill copy is made for the memo's fill type before it takes the
    // values. The flag set last is what lets restoreHighlight act.
    output_->FTempFill = MakeFill(FillType());
    output_->FTempFill->assign(Fill());
    output_->FTempFont = std::make_unique<TqnvFont>();
    output_->FTempFont->assign(&FontValues());
    output_->FTempFrame = std::make_unique<TqnvFrame>();
    output_->FTempFrame->assign(&FrameValues());
    output_->FTempVisible = Visible();
    SetFlag(mbfHighlightActivated, true);
}

void TqnvCustomMemoView::restoreHighlight()
{
    // AfterPrint calls this for each memo, highlighted or not. The flag keeps one that never was
    // from receiving saved values that were not set for it, and clearing it at the end makes a
    // second call harmless.
    if (!Flag(mbfHighlightActivated))
        return;
    if (output_->FTempFill)
        SetFill(output_->FTempFill.get());
    if (output_->FTempFont)
        SetFont(output_->FTempFont.get());
    if (output_->FTempFrame)
        SetFrame(output_->FTempFrame.get());
    SetVisible(output_->FTempVisible);
    SetFlag(mbfHighlightActivated, false);
}

void TqnvCustomMemoView::ApplyPreviewHighlight()
{
    // Looks at the first highlight alone and does not evaluate its condition, only its Active
    // state.
    if (highlightsPart().read().count() == 0 || !highlightsPart()->Items(0)->Active())
        return;
    // Applied twice, the saved look would be the highlighted one.
    if (!Flag(mbfHighlightActivated))
        saveAppearance();
    ApplyHighlight(highlightsPart()->Items(0));
}

void TqnvCustomMemoView::TakeCollectionsFrom(const TqnvCustomMemoView &Source)
{
    // Only lists of two or more are copied, as a single format or highlight travels with the
    // memo's attributes. Source must be another memo, since the own list is emptied before the
    // copying starts.
    if (Source.formatsPart().read().count() > 1) {
        formatsPart()->clear();
        for (int i = 0; i < Source.formatsPart().read().count(); ++i)
            formatsPart()->Add()->assign(Source.formatsPart()->Items(i));
    }
    if (Source.highlightsPart().read().count() > 1) {
        highlightsPart()->clear();
        for (int i = 0; i < Source.highlightsPart().read().count(); ++i)
            highlightsPart()->Add()->assign(Source.highlightsPart()->Items(i));
    }
}

void TqnvCustomMemoView::ApplyStyle(const TqnvStyleItem *Style)
{
    if (!Style)
        return;
    if (Style->ApplyFill())
        SetFill(Style->Fill());
    if (Style->ApplyFont())
        SetFont(Style->Font());
    // A style's frame of another type is left out.
    if (Style->ApplyFrame())
        if (auto *frame = dynamic_cast<const TqnvFrame *>(Style->Frame()))
            SetFrame(frame);
}

void TqnvCustomMemoView::MirrorContent(int Modes)
{
    TqnvStretcheable::MirrorContent(Modes);
    // Centred and block alignment have no mirror image and stay. A second call swaps the sides
    // back, but right-to-left reading is only ever switched on here.
    if (Modes & mcmRTLContent) {
        if (FHAlign == haLeft)
            FHAlign = haRight;
        else if (FHAlign == haRight)
            FHAlign = haLeft;
    }
    if (Modes & mcmBTTContent) {
        if (FVAlign == vaTop)
            FVAlign = vaBottom;
        else if (FVAlign == vaBottom)
            FVAlign = vaTop;
    }
    if (Modes & mcmRTLSpecial)
        SetRTLReading(true);
}

// ---- page macros and post-processing

void TqnvCustomMemoView::ExtractMacros(TqnvPostProcessor *PostProcessor)
{
    // The dictionary text goes in first, so that macros inside it are filled in by the steps
    // below.
    if (PostProcessor)
        if (TqnvMacrosItem *item = PostProcessor->GetMacroList(name()))
            LoadContentFromDictionary(Report(), item);
    // Both macros open with a bracket; a page draws many memos without one.
    if (!AllowExpressions() || !FMemo.contains(QLatin1Char('[')))
        return;
    QString text = FMemo;
    text.replace(QLatin1String("[TOTALPAGES#]"), QString::number(TotalPages), Qt::CaseInsensitive);
    if (text.contains(QLatin1String("[COPYNAME#]"), Qt::CaseInsensitive)) {
        TqnvVariables *vars = GlobalVariables();
        QString copy;
        // The variable's text is followed by the copy number: "Copy " with number 2 gives "Copy
        // 2". Without the variable the macro disappears from the text.
        if (vars && vars->IndexOf(QStringLiteral("CopyName")) >= 0)
            copy = vars->Variables(QStringLiteral("CopyName")).toString() + QString::number(CopyNo);
        text.replace(QLatin1String("[COPYNAME#]"), copy, Qt::CaseInsensitive);
    }
    if (text != FMemo)
        FMemo = text;
}

void TqnvCustomMemoView::SaveContentToDictionary(TqnvComponent *, TqnvPostProcessor *PostProcessor)
{
    if (!PostProcessor)
        return;
    QString text = FMemo;
    if (IsDataField()) {
        auto *ds = dynamic_cast<TqnvDataSet *>(DataSet());
        // A data field is formatted anew from the value GetData stored, following the same choice
        // by format kind.
        text = DisplayFormat()->Kind() != fkText ? FormatData(output_->FValue) : (ds ? ds->GetDisplayText(DataField()) : FMemo);
    }
    text = withoutFinalBreak(text);
    const int mode = Parent() && TqnvStretcheable::IsPostProcessAllowed() ? ProcessingValues().ProcessAt() : paDefault;
    // When the text is taken, its index replaces it in the memo, and LoadContentFromDictionary
    // later reads that number back. An index of -1 means it was not taken, and the memo keeps its
    // text.
    const int index = PostProcessor->Add(Parent() ? Parent()->name() : QString(), name(), text, mode, this, FDuplicates != dmShow, false);
    if (index != -1)
        FMemo = QString::number(index);
}

bool TqnvCustomMemoView::LoadContentFromDictionary(TqnvComponent *, TqnvMacrosItem *Item)
{
    // Each memo is resolved once. Without the flag a second drawing could take a loaded text such
    // as "12" for an index.
    if (!Item || Flag(mbfMacroLoaded))
        return false;
    bool ok = false;
    const QStringList lines = Lines();
    const int index = lines.isEmpty() ? -1 : lines.first().trimmed().toInt(&ok);
    if (!ok)
        return false;
    SetFlag(mbfMacroLoaded, true);
    // A repeat is the same dictionary index as the last memo resolved for this item, so equality
    // is judged by index and not by text.
    const bool repeat = index == Item->LastIndex();
    FMemo = (FDuplicates == dmClear && repeat) ? QString() : Item->Items(index);
    if (repeat && (FDuplicates == dmHide || FDuplicates == dmClear || FDuplicates == dmMerge)) {
        // The first memo of the run grows down to this one's lower edge: at 100 and 140 with a
        // height of 20 it becomes 60 high. Repeats do not replace the stored component, so a
        // longer run keeps stretching the first.
        if (FDuplicates == dmMerge)
            if (TqnvComponent *first = Item->Component())
                first->SetHeight(AbsTop() - first->AbsTop() + Height());
        return FDuplicates != dmClear;
    }
    Item->SetLastIndex(index);
    Item->SetComponent(this);
    return false;
}

void TqnvCustomMemoView::ProcessDictionary(TqnvMacrosItem *Item, TqnvComponent *, TqnvPostProcessor *)
{
    if (!Item)
        return;
    IqnvReportContext *ctx = ReportContextOf(this);
    // The item's newest entry is worked out again from the memo's template text. Restore then
    // brings back the text and the context's current object, even when a script in GetData throws.
    const int count = Item->Count();
    struct Restore {
        TqnvCustomMemoView *memo;
        IqnvReportContext *ctx;
        QString text;
        TqnvComponent *current;
        ~Restore()
        {
            memo->FMemo = text;
            if (ctx)
                ctx->SetCurrentObject(current);
        }
    } restore{this, ctx, FMemo, ctx ? ctx->CurrentObject() : nullptr};
    if (ctx)
        ctx->SetCurrentObject(this);
    GetData();
    // As a memo taking its data at output: a script that sets the text after the data sees it.
    if (ctx)
        ctx->NotifyEvent(this, OnAfterData());
    Item->SetItems(count - 1, withoutFinalBreak(FMemo));
}

// ---- compact attributes

QString TqnvCustomMemoView::DiffText() const
{
    // Made at its length at once: the memo's text is nearly every prepared memo's one attribute.
    static constexpr char16_t kHead[] = u" u=\"";
    constexpr qsizetype kHeadLength = std::size(kHead) - 1;
    const QString text = EscapeXmlText(withoutFinalBreak(FMemo));
    // The string starts uninitialised, so the three writes below must cover it exactly: for
    // "Hello" that is 4 for the head, 5 for the text and 1 for the closing quote. The 1 taken from
    // the head's size is its terminating zero.
    QString out(kHeadLength + text.size() + 1, Qt::Uninitialized);
    QChar *d = out.data();
    std::copy_n(kHead, kHeadLength, d);
    std::copy_n(text.constData(), text.size(), d + kHeadLength);
    d[out.size() - 1] = QLatin1Char('"');
    return out;
}

QString TqnvCustomMemoView::Diff(const TqnvComponent *Reference) const
{
    static const TqnvMemoView defaults;
    // Without a memo to compare with, a new TqnvMemoView stands in. The base call still gets the
    // reference as passed.
    const auto *ref = ClassCast<const TqnvCustomMemoView>(Reference);
    if (!ref)
        ref = &defaults;
    QString out = TqnvStretcheable::Diff(Reference);
    const Spacing &spacing = spacing_.read(), &refSpacing = ref->spacing_.read();
    DiffBool(out, QStringLiteral("AutoWidth"), AutoWidth(), ref->AutoWidth());
    DiffFloat(out, QStringLiteral("CharSpacing"), spacing.FCharSpacing, refSpacing.FCharSpacing);
    DiffFloat(out, QStringLiteral("GapX"), spacing.FGapX, refSpacing.FGapX);
    DiffFloat(out, QStringLiteral("GapY"), spacing.FGapY, refSpacing.FGapY);
    DiffInt(out, QStringLiteral("HAlign"), FHAlign, ref->FHAlign);
    DiffFloat(out, QStringLiteral("LineSpacing"), spacing.FLineSpacing, refSpacing.FLineSpacing);
    DiffBool(out, QStringLiteral("UseDefaultCharset"), UseDefaultCharset(), ref->UseDefaultCharset());
    // Nearly every prepared memo differs from its design in its text alone: then the text is
    // the whole attribute text, taken over rather than shared.
    if (out.isEmpty())
        out = DiffText();
    else
        out += DiffText();
    // Written whenever there is a hint, without looking at the reference; the text above is
    // likewise always written.
    if (!Hint().isEmpty())
        AddDiffAttr(out, QStringLiteral("Hint"), EscapeXmlText(Hint()));
    DiffFloat(out, QStringLiteral("ParagraphGap"), spacing.FParagraphGap, refSpacing.FParagraphGap);
    DiffInt(out, QStringLiteral("Rotation"), FRotation, ref->FRotation);
    DiffBool(out, QStringLiteral("RTLReading"), RTLReading(), ref->RTLReading());
    DiffInt(out, QStringLiteral("UnderlinesTextMode"), UnderlinesTextMode(), ref->UnderlinesTextMode());
    DiffInt(out, QStringLiteral("VAlign"), FVAlign, ref->FVAlign);
    DiffBool(out, QStringLiteral("WordWrap"), WordWrap(), ref->WordWrap());
    // Two or more formats are left to WriteNestedProperties, which writes them as child elements.
    if (formatsPart().read().count() == 1) {
        const TqnvFormat *f = formatsPart()->Items(0);
        static const TqnvFormat none;
        const TqnvFormat *o = ref->formatsPart().read().count() ? ref->formatsPart().read().Items(0) : &none;
        DiffInt(out, QStringLiteral("DisplayFormat.Kind"), f->Kind(), o->Kind());
        // The qualifier is needed because the member DiffText hides the function of the same name
        // in the namespace.
        report::DiffText(out, QStringLiteral("DisplayFormat.DecimalSeparator"), f->DecimalSeparator(), o->DecimalSeparator());
        report::DiffText(out, QStringLiteral("DisplayFormat.ThousandSeparator"), f->ThousandSeparator(), o->ThousandSeparator());
        report::DiffText(out, QStringLiteral("DisplayFormat.FormatStr"), f->FormatStr(), o->FormatStr());
    }
    if (FirstParaBreak())
        AddDiffAttr(out, QStringLiteral("FirstParaBreak"), QStringLiteral("1"));
    if (LastParaBreak())
        AddDiffAttr(out, QStringLiteral("LastParaBreak"), QStringLiteral("1"));
    // The next part of a split memo starts as a continued paragraph.
    auto *self = const_cast<TqnvCustomMemoView *>(this);
    // Writing a part changes the memo: one that ended with a paragraph break makes the next call
    // write FirstParaBreak. Diff must therefore be called once for each part, in order, and not on
    // an object that is itself const.
    self->SetFirstParaBreak(LastParaBreak());
    self->SetLastParaBreak(false);
    return out;
}

// ---- TqnvMemoView and TqnvSysMemoView

namespace {

// The memo's published properties in template order; the system-text memo publishes the
// ones marked `all` only in the full memo.
template <class T>
void publishMemo(PropertyTable<T> &t, bool all)
{
    t.boolean("AutoWidth", held<&T::AutoWidth>, &T::SetAutoWidth, false);
    if (all)
        t.boolean("AllowExpressions", held<&T::AllowExpressions>, &T::SetAllowExpressions, true)
            .boolean("AllowHTMLTags", held<&T::AllowHTMLTags>, &T::SetAllowHTMLTags, false);
    t.number("CharSpacing", held<&T::CharSpacing>, &T::SetCharSpacing)
        .storedWhen([](const T *o) { return FloatDiffers(o->CharSpacing(), 0); });
    // Each HeldIn call stands directly behind the property whose value lives in that part, before
    // another property is added. Keep the two together when moving a line.
    HeldIn(t, &T::SpacingMade);
    if (all) {
        t.boolean("ClearEmptyLines", held<&T::ClearEmptyLines>, &T::SetClearEmptyLines, false)
            .boolean("Clipped", held<&T::Clipped>, &T::SetClipped, true);
        PublishViewData(t);
    }
    // Stored only with exactly one format, because a longer list is written as child elements and
    // would otherwise appear twice.
    t.template owned<TqnvFormat, T>("DisplayFormat", "TqnvFormat", &T::DisplayFormat)
        .storedWhen([](const T *o) { return o->FormatCount() == 1; });
    // HasDataLink is asked first, since DataLink itself would make a link for each memo being
    // tested.
    if (all)
        t.template owned<TqnvDataLink, T>("DataLink", "TqnvDataLink", &T::DataLink)
            .storedWhen([](const T *o) { return o->HasDataLink() && TqnvDataLink::IsDataLinkStored(o->DataLink(), o->ComponentState()); });
    t.enumeration("Duplicates", "TqnvDuplicateMode", {"dmShow", "dmHide", "dmClear", "dmMerge"}, held<&T::Duplicates>, &T::SetDuplicates,
                  dmShow);
    if (all) {
        t.string("ExpressionDelimiters", &T::ExpressionDelimiters, &T::SetExpressionDelimiters)
            .storedWhen([](const T *o) { return o->ExpressionDelimiters() != QLatin1String("[,]"); });
        HeldIn(t, &T::MemoTextsMade);
        t.template reference<TqnvCustomMemoView, T>("FlowTo", "TqnvCustomMemoView", &T::FlowTo, &T::SetFlowTo);
    }
    t.owned("Font", "TFont", &TqnvComponent::Font, &TqnvComponent::FontValues)
        .storedWhen([](const T *o) { return !o->ParentFont(); })
        .number("GapX", held<&T::GapX>, &T::SetGapX)
        .storedWhen([](const T *o) { return FloatDiffers(o->GapX(), 2); });
    HeldIn(t, &T::SpacingMade);
    t.number("GapY", held<&T::GapY>, &T::SetGapY)
        .storedWhen([](const T *o) { return FloatDiffers(o->GapY(), 1); });
    HeldIn(t, &T::SpacingMade);
    t.enumeration("HAlign", "TqnvHAlign", {"haLeft", "haRight", "haCenter", "haBlock"}, held<&T::HAlign>, &T::SetHAlign, haLeft)
        .boolean("HideZeros", held<&T::HideZeros>, &T::SetHideZeros, false)
        .template owned<TqnvHighlight, T>("Highlight", "TqnvHighlight", &T::Highlight)
        .storedWhen([](const T *o) { return o->HighlightCount() == 1 && o->Highlights()->Items(0)->DiffersFromNew(); });
    if (all) {
        t.number("LineSpacing", held<&T::LineSpacing>, &T::SetLineSpacing)
            .storedWhen([](const T *o) { return FloatDiffers(o->LineSpacing(), 2); });
        HeldIn(t, &T::SpacingMade);
        t.number("ParagraphGap", held<&T::ParagraphGap>, &T::SetParagraphGap)
            .storedWhen([](const T *o) { return FloatDiffers(o->ParagraphGap(), 0); });
        HeldIn(t, &T::SpacingMade);
    }
    t.boolean("ParentFont", held<&TqnvComponent::ParentFont>, &TqnvComponent::SetParentFont, true)
        .template owned<TqnvObjectProcessing, TqnvView>("Processing", "TqnvObjectProcessing", &TqnvView::Processing,
                                                         held<&TqnvView::ProcessingValues>)
        .integer("Rotation", held<&T::Rotation>, &T::SetRotation, 0)
        .boolean("RTLReading", held<&T::RTLReading>, &T::SetRTLReading, false)
        .string("Style", &T::Style, &T::SetStyle);
    HeldIn(t, &T::MemoTextsMade);
    t.boolean("SuppressRepeated", held<&T::SuppressRepeated>, &T::SetSuppressRepeated, false);
    if (all)
        t.boolean("Underlines", held<&T::Underlines>, &T::SetUnderlines, false)
            .enumeration("UnderlinesTextMode", "TqnvUnderlinesTextMode",
                         {"ulmNone", "ulmUnderlinesAll", "ulmUnderlinesText", "ulmUnderlinesTextAndEmptyLines"},
                         held<&T::UnderlinesTextMode>, &T::SetUnderlinesTextMode, ulmNone)
            .boolean("UseDefaultCharset", held<&T::UseDefaultCharset>, &T::SetUseDefaultCharset, false);
    t.enumeration("VAlign", "TqnvVAlign", {"vaTop", "vaBottom", "vaCenter"}, held<&T::VAlign>, &T::SetVAlign, vaTop);
    if (all)
        t.boolean("WordBreak", held<&T::WordBreak>, &T::SetWordBreak, false);
    t.boolean("WordWrap", held<&T::WordWrap>, &T::SetWordWrap, true);
    if (all)
        t.boolean("Wysiwyg", held<&T::Wysiwyg>, &T::SetWysiwyg, true);
}

} // namespace

const ClassInfo &TqnvMemoView::staticClassInfo()
{
    static const ClassInfo info =
        makeClassInfo<TqnvMemoView, TqnvCustomMemoView>("TqnvMemoView", [](PropertyTable<TqnvMemoView> &t) { publishMemo(t, true); });
    return info;
}

const ClassInfo &TqnvMemoView::classInfo() const { return staticClassInfo(); }

const ClassInfo &TqnvSysMemoView::staticClassInfo()
{
    // Publishes the shorter list; the properties left out still exist in the object but have no
    // entry of this class's own in the table.
    static const ClassInfo info = makeClassInfo<TqnvSysMemoView, TqnvCustomMemoView>(
        "TqnvSysMemoView", [](PropertyTable<TqnvSysMemoView> &t) { publishMemo(t, false); });
    return info;
}

const ClassInfo &TqnvSysMemoView::classInfo() const { return staticClassInfo(); }

// ---- formats and highlights as child elements

namespace {

// Two or more formats or highlights as child elements, the ancestor's highlights naming the
// inherited ones. Apart from WriteNestedProperties: the serializer this makes needs a frame that
// a memo with nothing nested, nearly every one, would otherwise set up and take down for nothing.
[[gnu::noinline]] void writeNestedLists(TqnvCustomMemoView &Memo, TqnvXMLItem *Item, TqnvComponent *Ancestor)
{
    TqnvXMLSerializer serializer;
    // The report owns what the serializer works on, or the memo itself when it stands outside a
    // report.
    serializer.SetOwner(Memo.Report() ? Memo.Report() : &Memo);
    // A list that is not written is not made either, nor the ancestor's highlights.
    if (Memo.FormatCount() > 1) {
        TqnvFormatCollection *formats = Memo.Formats();
        TqnvXMLItem *element = Item->Add(QStringLiteral("Formats"));
        for (int i = 0; i < formats->count(); ++i)
            element->Add(QStringLiteral("item"))->SetText(serializer.ObjToXML(formats->Items(i)).trimmed());
    }
    if (Memo.HighlightCount() > 1) {
        // An ancestor that is no memo counts as none, and the highlights are then written without
        // inherited names.
        auto *ancestor = dynamic_cast<TqnvCustomMemoView *>(Ancestor);
        WriteCollectionXML(serializer, Memo.Highlights(), QStringLiteral("Highlights"), Item, ancestor ? ancestor->Highlights() : nullptr);
    }
}

} // namespace

void TqnvCustomMemoView::WriteNestedProperties(TqnvXMLItem *Item, TqnvComponent *Ancestor)
{
    // One format or highlight is written as the memo's own attributes. A list not made is the
    // shared default, which is empty: asking it its count would pass its guard on every memo.
    if ((formatsPart().made() && formatsPart().read().count() > 1) || (highlightsPart().made() && highlightsPart().read().count() > 1))
        writeNestedLists(*this, Item, Ancestor);
}

bool TqnvCustomMemoView::TakesNestedElement(const QString &Name) const
{
    // ReadNestedProperty asks here before it does anything, so a new element name has to be added
    // in both places.
    return Name.compare(QLatin1String("Formats"), Qt::CaseInsensitive) == 0 || Name.compare(QLatin1String("Highlights"), Qt::CaseInsensitive) == 0;
}

bool TqnvCustomMemoView::ReadNestedProperty(TqnvXMLItem *Item)
{
    if (!TakesNestedElement(Item->Name()))
        return false;
    // Inside a template's read the items' failures join its list, with their lines.
    TqnvXMLSerializer own;
    own.SetOwner(Report() ? Report() : this);
    TqnvXMLSerializer *running = TqnvXMLSerializer::RunningRead();
    TqnvXMLSerializer &serializer = running ? *running : own;
    if (Item->Name().compare(QLatin1String("Formats"), Qt::CaseInsensitive) == 0) {
        // The list in the template replaces the present one as a whole, one format for each child
        // in their order.
        formatsPart()->clear();
        for (int i = 0; i < Item->Count(); ++i)
            serializer.ElementToObj(Item->Items(i), formatsPart()->Add());
        return true;
    }
    if (Item->Name().compare(QLatin1String("Highlights"), Qt::CaseInsensitive) == 0) {
        // A memo of a parent template keeps its highlights: the element names them by their
        // inherited names and changes them, and adds only the memo's own.
        const bool inherited = IsAncestor();
        if (!inherited)
            highlightsPart()->clear();
        ReadCollectionXML(serializer, highlightsPart().get(), Item, inherited);
        return true;
    }
    return false;
}

} // namespace tarmin::report
