#pragma once
// The page settings window: paper size, orientation and margins of a report page, in
// centimetres or inches as the designer's units say, applied to the page on OK.
#include "report/ui/print/fixedform.h"

class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;

namespace tarmin::report {

class TqnvReport;
class TqnvReportPage;

enum TqnvDesignerUnits { duCm, duInch, duPixels, duChars };

// The designer's unit: "Units" of section "Form5.TqnvDesignerForm" in the report's settings
// store (the user's settings without a report); 0 (centimetres) when absent.
int ReadDesignerUnits(const TqnvReport *Report);

class TqnvPageSettingsForm : public TqnvFixedForm {
    Q_OBJECT
public:
    explicit TqnvPageSettingsForm(QWidget *Parent = nullptr);
    ~TqnvPageSettingsForm() override;

    // Set by the caller before the window shows.
    TqnvReportPage *FPage = nullptr;
    TqnvReport *FReport = nullptr;

    bool NeedRebuild() const { return GetNeedRebuild(); }
    bool GetNeedRebuild() const;
    int Units() const { return FUnits; }

    void UpdateResouces() override;
    void FormShow() override;
    // False when the window must stay open (a number it cannot read).
    bool FormHide(int &Result) override;
    void SizeCBClick();
    void PortraitRBClick();
    void WidthEChange();

    // Millimetres as the edits show them, and back.
    QString ToUnits(double Millimetres) const;
    double FromUnits(const QString &Text) const;

    QGroupBox *SizeL = nullptr;
    QComboBox *SizeCB = nullptr;
    QLabel *WidthL = nullptr;
    QLineEdit *WidthE = nullptr;
    QLabel *HeightL = nullptr;
    QLineEdit *HeightE = nullptr;
    QLabel *UnitL1 = nullptr;
    QLabel *UnitL2 = nullptr;
    QGroupBox *OrientationL = nullptr;
    QRadioButton *PortraitRB = nullptr;
    QRadioButton *LandscapeRB = nullptr;
    QLabel *PortraitImg = nullptr;
    QLabel *LandscapeImg = nullptr;
    QGroupBox *MarginsL = nullptr;
    QLabel *LeftL = nullptr;
    QLineEdit *MarginLeftE = nullptr;
    QLabel *TopL = nullptr;
    QLineEdit *MarginTopE = nullptr;
    QLabel *RightL = nullptr;
    QLineEdit *MarginRightE = nullptr;
    QLabel *BottomL = nullptr;
    QLineEdit *MarginBottomE = nullptr;
    QLabel *UnitL3 = nullptr;
    QLabel *UnitL4 = nullptr;
    QLabel *UnitL5 = nullptr;
    QLabel *UnitL6 = nullptr;
    QGroupBox *OtherL = nullptr;
    QRadioButton *ApplyToCurRB = nullptr;
    QRadioButton *ApplyToAllRB = nullptr;
    QPushButton *OKB = nullptr;
    QPushButton *CancelB = nullptr;

protected:
    unsigned KeptPreferenceTypes() const override { return 64; }

private:
    // Shows Paper in the size list, the custom entry when the printer lacks it.
    void selectPaper(int Paper);
    // The number of the paper the size list shows, the custom size when it shows none.
    int chosenPaper() const;

    int FUnits = duCm;
    bool FUpdating = false;
    // The orientation the size edits show, so that a custom size turns only when it changes.
    bool FLandscapeShown = false;
};

// Shows the window for a page; true on OK (the page then holds the new settings), with
// NeedRebuild telling whether they apply to all pages.
bool ExecPageSettings(QWidget *Parent, TqnvReportPage *Page, TqnvReport *Report, bool &NeedRebuild);

} // namespace tarmin::report
