#pragma once
// The text object of reports: lines of text in which bracketed expressions are replaced by
// their values when the object takes its data (or one data-set field), display formats that
// turn values into text, conditional highlights, suppressed or merged repeats, and totals
// filled in later by the post-processor. The text is kept outside the published properties
// (the serializer writes it as the attribute Text), its lines separated by CR LF.
#include "report/base/widestrings.h"
#include "report/text/drawtext.h"
#include "report/model/highlight.h"
#include "report/model/view.h"

#include <memory>
#include <utility>
#include <vector>

namespace tarmin::report {

enum TqnvDuplicateMode { dmShow, dmHide, dmClear, dmMerge };

// Bits of the memo's boolean properties.
enum TqnvCustomMemoViewBehaviourFlag {
    mbfAllowExpressions,
    mbfAllowHTMLTags,
    mbfAutoWidth,
    mbfClipped,
    mbfFirstParaBreak,
    mbfLastParaBreak,
    mbfRTLReading,
    mbfSuppressRepeated,
    mbfWordBreak,
    mbfWordWrap,
    mbfWysiwyg,
    mbfUseDefaultCharset,
    mbfHighlightActivated,
    mbfMacroLoaded,
    mbfClearEmptyLines,
    mbfHideZeros
};

class TqnvCustomMemoView : public TqnvStretcheable, public IqnvDataLinkObject {
public:
    TqnvCustomMemoView();
    ~TqnvCustomMemoView() override;
    const ClassInfo &classInfo() const override;
    static const ClassInfo &staticClassInfo();

    bool HasMemoText() const override { return true; }
    QString GetMemoText() const override { return FMemo; }
    // A text set (from the template, data, a script) has its line breaks as the lines of a wide
    // string list end (LF and U+2028 as well as CR LF), kept as CR LF.
    void SetMemoText(const QString &Value) override { FMemo = WithCrLfBreaks(Value); }
    void SetPlainMemoText(QString Value) override { FMemo = std::move(Value); }
    virtual QString Text() const { return FMemo; }
    virtual void SetText(const QString &Value) { FMemo = WithCrLfBreaks(Value); }
    QStringList Lines() const;
    void SetLines(const QStringList &Lines);
    // The stored text that Lines takes apart and SetLines puts together (lines joined by
    // CR LF), for callers that handle many memos and can do without the list in between.
    const QString &LinesText() const { return FMemo; }
    void SetLinesText(QString Joined) { FMemo = WithCrLfBreaks(Joined); }
    virtual QVariant Value() const { return output_.read().FValue; }
    QString GetComponentText() override;
    bool IsAutoWidth() const override { return AutoWidth(); }

    void BeforePrint() override;
    void GetData() override;
    void AfterPrint() override;
    QString Diff(const TqnvComponent *Reference) const override;
    void MirrorContent(int Modes) override;
    // The text as the compact attribute " u" (the whole text, no final CR LF).
    virtual QString DiffText() const;

    // More than one format or highlight: the child elements "Formats" and "Highlights".
    void WriteNestedProperties(TqnvXMLItem *Item, TqnvComponent *Ancestor) override;
    bool ReadNestedProperty(TqnvXMLItem *Item) override;
    bool TakesNestedElement(const QString &Name) const override;

    // Measuring, splitting and drawing through the text layout.
    void ComputePixelBounds(Canvas &Canvas, double ScaleX, double ScaleY, double OffsetX, double OffsetY) override;
    void Draw(Canvas &Canvas, double ScaleX, double ScaleY, double OffsetX, double OffsetY) override;
    double CalcHeight() override;
    virtual double CalcWidth();
    void InitPart() override;
    // How much of the text still to put out a part lays out first (a page of text unless set);
    // tests make it small to cut the text anywhere, or huge to lay out the whole rest.
    static void SetFirstPartWindow(qsizetype Chars);
    // Keeps the text that fits and the rest for the next part; the height left empty.
    double DrawPart() override;
    bool HasOutboundContent();
    // The text as laid out at scale 1 for the preview's editor: the wrapped lines joined by CR
    // LF (WrapWords), else the text without its inline tags. ParaText, when given, gets those
    // lines, with the layout's paragraph flags when the line counts agree.
    QString WrapText(bool WrapWords, std::vector<TqnvWrappedLine> *ParaText = nullptr);
    // The text rectangle inside frame, gaps and shadow at a scale and offset.
    Rect TextRectAt(double ScaleX, double ScaleY, double OffsetX, double OffsetY) const;
    Rect TextRect() const { return drawn_.read().FTextRect; }
    QString PartText() const { return output_.read().FPartMemo.mid(output_.read().FPartOffset); }
    bool HasPartText() const { return output_.read().FPartMemo.size() > output_.read().FPartOffset; }
    virtual void SetPartText(const QString &Value)
    {
        output_->FPartMemo = Value;
        output_->FPartOffset = 0;
    }
    void ApplyAutoWidth();

    // Expands the expressions of Text with the display formats in turn.
    QString ExpandExpressions(const QString &Text);
    // A value as display text by a format (the first display format when none is given).
    QString FormatData(const QVariant &Value, const TqnvFormat *Format = nullptr) const;
    void ApplyHighlight(const TqnvHighlight *Highlight);
    // Applies the first highlight when the preview made it active (an interactive highlight),
    // keeping the look it replaces for UndoPreviewHighlight.
    void ApplyPreviewHighlight();
    void UndoPreviewHighlight() { restoreHighlight(); }
    // Formats and highlights of more than one item, which the compact attributes of prepared
    // pages do not carry, taken from another memo (the source copy a page object is read from).
    void TakeCollectionsFrom(const TqnvCustomMemoView &Source);
    void ApplyStyle(const TqnvStyleItem *Style);
    // The next value prints again even when it equals the last one.
    void ResetSuppress() { output_->FLastValue = QString(); }
    // Page and copy macros of the drawing time.
    void ExtractMacros(TqnvPostProcessor *PostProcessor = nullptr);

    void SaveContentToDictionary(TqnvComponent *Report, TqnvPostProcessor *PostProcessor) override;
    bool LoadContentFromDictionary(TqnvComponent *Report, TqnvMacrosItem *Item) override;
    void ProcessDictionary(TqnvMacrosItem *Item, TqnvComponent *Report, TqnvPostProcessor *PostProcessor) override;
    bool IsPostProcessAllowed() const override { return TqnvStretcheable::IsPostProcessAllowed() || FDuplicates != dmShow; }

    // Behaviour flags by bit; bits above 15 read false and ignore writes.
    bool Flag(int Bit) const { return Bit >= 0 && Bit <= 15 && (FMemoBehaviourFlags >> Bit) & 1; }
    void SetFlag(int Bit, bool Value);
    int Flags() const { return FMemoBehaviourFlags; }
#define TQNV_MEMO_FLAG(Name)                                                                                                  \
    bool Name() const { return Flag(mbf##Name); }                                                                             \
    void Set##Name(bool Value) { SetFlag(mbf##Name, Value); }
    TQNV_MEMO_FLAG(AllowExpressions)
    TQNV_MEMO_FLAG(AllowHTMLTags)
    TQNV_MEMO_FLAG(AutoWidth)
    TQNV_MEMO_FLAG(Clipped)
    TQNV_MEMO_FLAG(FirstParaBreak)
    TQNV_MEMO_FLAG(LastParaBreak)
    TQNV_MEMO_FLAG(RTLReading)
    TQNV_MEMO_FLAG(SuppressRepeated)
    TQNV_MEMO_FLAG(WordBreak)
    TQNV_MEMO_FLAG(WordWrap)
    TQNV_MEMO_FLAG(Wysiwyg)
    TQNV_MEMO_FLAG(UseDefaultCharset)
    TQNV_MEMO_FLAG(ClearEmptyLines)
    TQNV_MEMO_FLAG(HideZeros)
#undef TQNV_MEMO_FLAG

    double CharSpacing() const { return spacing_.read().FCharSpacing; }
    void SetCharSpacing(double Value) { setSpacing(&Spacing::FCharSpacing, Value); }
    double GapX() const { return spacing_.read().FGapX; }
    void SetGapX(double Value) { setSpacing(&Spacing::FGapX, Value); }
    double GapY() const { return spacing_.read().FGapY; }
    void SetGapY(double Value) { setSpacing(&Spacing::FGapY, Value); }
    double LineSpacing() const { return spacing_.read().FLineSpacing; }
    void SetLineSpacing(double Value) { setSpacing(&Spacing::FLineSpacing, Value); }
    double ParagraphGap() const { return spacing_.read().FParagraphGap; }
    void SetParagraphGap(double Value) { setSpacing(&Spacing::FParagraphGap, Value); }
    int HAlign() const { return FHAlign; }
    void SetHAlign(int Value) { FHAlign = Value; }
    int VAlign() const { return FVAlign; }
    void SetVAlign(int Value) { FVAlign = Value; }
    int Rotation() const { return FRotation; }
    // Modulo 360; a negative angle stays negative.
    void SetRotation(int Value) { FRotation = int16_t(Value % 360); }
    int ReducedAngle() const { return (FRotation % 360 + 360) % 360; }
    // Whether the memo's own texts, and its spacing, are made (see PropInfo::partMade).
    static bool MemoTextsMade(const Object *Memo) { return static_cast<const TqnvCustomMemoView *>(Memo)->memoTexts().made(); }
    static bool SpacingMade(const Object *Memo) { return static_cast<const TqnvCustomMemoView *>(Memo)->spacing_.made(); }
    QString Style() const { return memoTexts().read().FStyle; }
    void SetStyle(const QString &Value);
    int Duplicates() const { return FDuplicates; }
    void SetDuplicates(int Value) { FDuplicates = Value; }
    int UnderlinesTextMode() const { return memoSeldom_.made() ? memoSeldom_.read().underlinesTextMode : int(ulmNone); }
    void SetUnderlinesTextMode(int Value)
    {
        if (Value != ulmNone || memoSeldom_.made())
            memoSeldom_->underlinesTextMode = Value;
    }
    bool Underlines() const { return UnderlinesTextMode() != ulmNone; }
    void SetUnderlines(bool Value);
    QString ExpressionDelimiters() const { return memoTexts().read().FExpressionDelimiters; }
    void SetExpressionDelimiters(const QString &Value) { memoTexts()->FExpressionDelimiters = Value; }
    TqnvCustomMemoView *FlowTo() const { return memoSeldom_.made() ? memoSeldom_.read().flowTo.get() : nullptr; }
    void SetFlowTo(TqnvCustomMemoView *Value)
    {
        if (Value || memoSeldom_.made())
            memoSeldom_->flowTo = Value;
    }

    // Made on first use; the counts read them without making them.
    TqnvHighlightCollection *Highlights() const { return highlightsPart().get(); }
    TqnvFormatCollection *Formats() const { return formatsPart().get(); }
    int HighlightCount() const { return highlightsPart().read().count(); }
    int FormatCount() const { return formatsPart().read().count(); }
    // The first highlight and format, made when there is none.
    TqnvHighlight *Highlight() const;
    void SetHighlight(const TqnvHighlight *Value) { Highlight()->assign(Value); }
    TqnvFormat *DisplayFormat() const;
    void SetDisplayFormat(const TqnvFormat *Value) { DisplayFormat()->assign(Value); }
    // Made on first use.
    TqnvDataLink *DataLink() const;
    void SetDataLink(const TqnvDataLink *Value) { DataLink()->assign(Value); }
    bool HasDataLink() const { return dataLinkMade() != nullptr; }

    int TotalPages = 0;
    int CopyNo = 0;
    double PrintScale = 1;

    // The data-link protocol: a memo takes the linked bytes as its text.
    bool LoadLinkedData(QIODevice &Stream) override;
    QString LinkFor(TqnvDataLinkLoadMethod LoadMethod) const override { return TqnvDataLink::GetLink(dataLinkMade(), LoadMethod); }
    bool IsExpressionLinked() const override { return TqnvDataLink::IsExpressionLink(dataLinkMade()); }

protected:
    TqnvDataLink *DataLinkObject() const override { return dataLinkMade(); }
    IqnvDataLinkObject *DataLinkTarget() override { return HasDataLink() ? this : nullptr; }

private:
    // An expression as written between the delimiters, read once for every row that expands it:
    // the expression without its inline format (" #N0.00"), that format, and whether it names
    // the total of pages or the copy's name, which are filled in after the preparation.
    struct ParsedExpression {
        enum Placeholder { None, TotalPages, CopyName };
        QString Written, Expression;
        std::shared_ptr<const TqnvFormat> InlineFormat;
        Placeholder Later = None;
    };
    static ParsedExpression parseExpression(const QString &Written);
    // A text taken apart at its expressions: the literal run before each expression and the
    // expression, then the rest.
    struct ExpressionPieces {
        QString Text, Delimiters;
        std::vector<std::pair<QString, ParsedExpression>> Pieces;
        QString Tail;
    };
    // The pieces of Text under the memo's delimiters, or null when no expression starts in it;
    // the last text's are kept, since a data band's memo expands the same text row after row.
    std::shared_ptr<const ExpressionPieces> expressionPieces(const QString &Text);
    QString expressionText(const ParsedExpression &Expression, const TqnvFormat *Format);
    void setupFont(TqnvDrawText &Layout) const;
    // `Continues`: the memo's text is the start of a longer one (a part being split off).
    void setupLayout(TqnvDrawText &Layout, double ScaleX, double ScaleY, double OffsetX, double OffsetY, bool Continues = false);
    // Makes Rest the text still to put out, followed by FPartMemo from TailStart on.
    void placePartRest(const QString &Rest, qsizetype TailStart);
    double verticalExtra() const;
    double horizontalExtra() const;
    void saveAppearance();
    void restoreHighlight();
    // Gaps and spacings, which most memos of a large template leave as they are made.
    struct Spacing {
        double FCharSpacing = 0;
        double FGapX = 2;
        double FGapY = 1;
        double FLineSpacing = 2;
        double FParagraphGap = 0;
    };
    // Makes the memo's own spacing for a value the shared default does not hold bit for bit.
    void setSpacing(double Spacing::*Field, double Value);
    OnDemand<Spacing> spacing_;
    QString FMemo;
    // The numbers after the pointers and texts, the narrow ones last: a million memos pay no
    // padding between them.
    int FHAlign = haLeft;
    int FDuplicates = dmShow;
    int FVAlign = vaTop;
    // Within a turn either way (SetRotation), and sixteen flag bits (SetFlag).
    int16_t FRotation = 0;
    uint16_t FMemoBehaviourFlags = 1545;
    // Texts few memos change from their defaults.
    struct Texts {
        QString FExpressionDelimiters = QStringLiteral("[,]");
        QString FStyle;
    };
    // The memo's parts that few memos make, behind one pointer (see GroupedPart); the data link
    // is made by DataLink only.
    struct Seldom {
        OnDemand<TqnvFormatCollection> formats;
        OnDemand<TqnvHighlightCollection> highlights;
        OnDemand<Texts> texts;
        std::unique_ptr<TqnvDataLink> dataLink;
        TqnvGuard<TqnvCustomMemoView> flowTo;
        int underlinesTextMode = ulmNone;
    };
    OnDemand<Seldom> memoSeldom_;
    GroupedPart<Seldom, TqnvFormatCollection> formatsPart() const { return {memoSeldom_, &Seldom::formats}; }
    GroupedPart<Seldom, TqnvHighlightCollection> highlightsPart() const { return {memoSeldom_, &Seldom::highlights}; }
    GroupedPart<Seldom, Texts> memoTexts() const { return {memoSeldom_, &Seldom::texts}; }
    TqnvDataLink *dataLinkMade() const { return memoSeldom_.made() ? memoSeldom_.read().dataLink.get() : nullptr; }
    // What a memo keeps only while it is put out (its value, the text it splits, the look a
    // highlight replaced): a template's memos that are never put out pay a pointer for it.
    struct Output {
        QString FPartMemo;
        // Where the text still to put out starts in FPartMemo: parts move it on instead of
        // copying the rest of a long text each time.
        qsizetype FPartOffset = 0;
        // How much of the text still to put out the last part laid out (the next starts there).
        qsizetype FPartWindow = 0;
        QString FTempMemo;
        QVariant FValue;
        QVariant FLastValue;
        std::unique_ptr<TqnvCustomFill> FTempFill;
        std::unique_ptr<TqnvFont> FTempFont;
        std::unique_ptr<TqnvFrame> FTempFrame;
        bool FTempVisible = true;
        std::shared_ptr<const ExpressionPieces> FExpressionPieces;
    };
    OnDemand<Output> output_;
};

class TqnvMemoView : public TqnvCustomMemoView {
public:
    const ClassInfo &classInfo() const override;
    static const ClassInfo &staticClassInfo();
};

// A memo of system texts: fewer published properties, the same behaviour.
class TqnvSysMemoView : public TqnvCustomMemoView {
public:
    const ClassInfo &classInfo() const override;
    static const ClassInfo &staticClassInfo();
};

} // namespace tarmin::report
