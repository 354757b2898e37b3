#pragma once
// Objects of reports for character printers: a page, a text, a line drawn with characters and
// a raw printer command. Their positions and sizes snap to a grid of character cells (ten
// characters per inch, 17-unit lines), so what the preview shows is what the printer's own
// character grid can hold. They are prepared, previewed and printed like graphic objects.
#include "report/model/memoview.h"
#include "report/model/pages.h"
#include "report/model/pictureview.h"

namespace tarmin::report {

// The character cell, in units.
constexpr double kDMPCharWidth = 9.6;
constexpr double kDMPCharHeight = 17;

// Bits of TqnvDMPFontStyles.
enum TqnvDMPFontStyle {
    fsxBold = 1,
    fsxItalic = 2,
    fsxUnderline = 4,
    fsxSuperScript = 8,
    fsxSubScript = 16,
    fsxCondensed = 32,
    fsxWide = 64,
    fsx12cpi = 128,
    fsx15cpi = 256
};

class TqnvDMPPage;

class TqnvDMPMemoView : public TqnvCustomMemoView {
public:
    TqnvDMPMemoView();
    const ClassInfo &classInfo() const override;
    static const ClassInfo &staticClassInfo();

    void SetLeft(double Value) override;
    void SetTop(double Value) override;
    void SetWidth(double Value) override;
    void SetHeight(double Value) override;
    void SetParentFont(bool Value) override;
    void DrawFrameAndEditors() override;
    bool IsEMFExportable() const override { return AllowVectorExport(); }
    double CalcHeight() override;
    double CalcWidth() override;

    // Courier New 12 points with the style's bold, italic and underline; no spacing or gaps.
    void ResetFontOptions();
    // Places the object exactly where it is told, off the grid.
    void SetBoundsDirect(double ALeft, double ATop, double AWidth, double AHeight);
    // The text as the cells can hold it: whole lines and whole characters, each line ending CR LF.
    QString GetoutBoundText() const;

    int FontStyle() const { return FFontStyle; }
    void SetFontStyle(int Value);
    bool TruncOutboundText() const { return FTruncOutboundText; }
    void SetTruncOutboundText(bool Value) { FTruncOutboundText = Value; }

private:
    int FFontStyle = 0;
    bool FTruncOutboundText = false;
};

class TqnvDMPLineView : public TqnvCustomLineView {
public:
    const ClassInfo &classInfo() const override;
    static const ClassInfo &staticClassInfo();

    void SetLeft(double Value) override;
    void SetTop(double Value) override;
    void SetWidth(double Value) override;
    void SetParentFont(bool Value) override;

    int FontStyle() const { return FFontStyle; }
    void SetFontStyle(int Value);

private:
    int FFontStyle = 0;
};

class TqnvDMPCommand : public TqnvView {
public:
    const ClassInfo &classInfo() const override;
    static const ClassInfo &staticClassInfo();

    void SetLeft(double Value) override;
    void SetTop(double Value) override;

    QString Command() const { return FCommand; }
    void SetCommand(const QString &Value) { FCommand = Value; }
    // The characters to send: "#27#64" lists decimal codes, "1B40" hexadecimal pairs (a last
    // single digit is dropped). A code that is no number raises the conversion error.
    QString ToChr() const;

private:
    QString FCommand;
};

class TqnvDMPPage : public TqnvReportPage {
public:
    TqnvDMPPage();
    const ClassInfo &classInfo() const override;
    static const ClassInfo &staticClassInfo();

    // The paper rounded to whole characters and whole lines.
    void SetPaperWidth(double Value) override;
    void SetPaperHeight(double Value) override;
    void SetPaperSize(int Value) override;
    // One cell of margin on every side and the paper cut down to whole cells.
    void SetDefaults() override;

    void ResetFontOptions();
    int FontStyle() const { return FFontStyle; }
    // Every object on the page that follows its parent's font takes the new one.
    void SetFontStyle(int Value);

private:
    void snapPaper();
    int FFontStyle = 0;
    bool FSettingDefaults = false;
};

} // namespace tarmin::report
