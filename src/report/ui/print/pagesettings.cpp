/*
 * Fills a window with a page's paper size, orientation and margins, lets the user change them and
 * writes them back when the window is accepted. The page holds millimetres while the edits hold
 * centimetres or inches, so values pass through ToUnits on the way in and FromUnits on the way
 * out. While the window is open, the current printer works out the size of the chosen paper, and
 * FUpdating keeps the handlers still while the code fills the controls. The page must be set
 * before FormShow runs; FormHide is the place where it is written.
 */
#include "report/ui/print/pagesettings.h"

#include "common/exception.h"
#include "common/ui/dialogs.h"
#include "common/ui/help.h"
#include "report/base/resources.h"
#include "report/base/utils.h"
#include "report/output/printers/printers.h"
#include "report/ui/print/pictures.h"
#include "report/model/report.h"
#include "report/model/reportini.h"
#include "report/model/pages.h"

#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpressionValidator>

#include <algorithm>

namespace tarmin::report {

namespace {

constexpr int kCustomPaper = 256;
constexpr double kMmPerInch = 25.4;
constexpr double kMmPerCm = 10;
const char kUnitsSection[] = "Form5.TqnvDesignerForm";
const char kUnitsKey[] = "Units";

QString res(int id) { return GlobalResources().ResourceById(id); }

} // namespace

// Text that is not a whole number also gives 0, since toInt returns 0 when it fails. The result is
// not checked against TqnvDesignerUnits, so the caller has to do that, as FormShow does.
int ReadDesignerUnits(const TqnvReport *Report)
{
    const std::unique_ptr<CustomIniFile> store =
        Report ? Report->GetIniFile() : MakeReportIniFile(QStringLiteral("\\Software\\Quillon"));
    return store->readString(QLatin1String(kUnitsSection), QLatin1String(kUnitsKey), QStringLiteral("0")).trimmed().toInt();
}

TqnvPageSettingsForm::TqnvPageSettingsForm(QWidget *Parent) : TqnvFixedForm(Parent)
{
    setObjectName(QStringLiteral("TqnvPageSettingsForm"));
    // Taller than designed by one row: the two choices of "Other" are one under the other,
    // since "Apply to the current page" does not fit beside its partner.
    setFixedSize(316, 381);
    SizeL = placed<QGroupBox>(this, "SizeL", 8, 4, 300, 110);
    SizeCB = placed<QComboBox>(SizeL, "SizeCB", 12, 22, 276, 24);
    WidthL = placed<QLabel>(SizeL, "WidthL", 12, 54, 80, 20);
    WidthE = placed<QLineEdit>(SizeL, "WidthE", 100, 52, 100, 24);
    UnitL1 = placed<QLabel>(SizeL, "UnitL1", 208, 54, 40, 20);
    HeightL = placed<QLabel>(SizeL, "HeightL", 12, 82, 80, 20);
    HeightE = placed<QLineEdit>(SizeL, "HeightE", 100, 80, 100, 24);
    UnitL2 = placed<QLabel>(SizeL, "UnitL2", 208, 82, 40, 20);

    OrientationL = placed<QGroupBox>(this, "OrientationL", 8, 118, 300, 70);
    PortraitRB = placed<QRadioButton>(OrientationL, "PortraitRB", 12, 22, 110, 20);
    LandscapeRB = placed<QRadioButton>(OrientationL, "LandscapeRB", 12, 44, 110, 20);
    PortraitImg = placed<QLabel>(OrientationL, "PortraitImg", 200, 16, 48, 48);
    LandscapeImg = placed<QLabel>(OrientationL, "LandscapeImg", 200, 16, 48, 48);
    PortraitImg->setPixmap(OrientationPicture(false));
    LandscapeImg->setPixmap(OrientationPicture(true));
    // Checked before the connection below is made, so SizeCBClick does not run on a window that is
    // still being built.
    PortraitRB->setChecked(true);

    MarginsL = placed<QGroupBox>(this, "MarginsL", 8, 192, 300, 84);
    LeftL = placed<QLabel>(MarginsL, "LeftL", 12, 24, 50, 20);
    MarginLeftE = placed<QLineEdit>(MarginsL, "MarginLeftE", 62, 22, 60, 24);
    UnitL3 = placed<QLabel>(MarginsL, "UnitL3", 126, 24, 22, 20);
    TopL = placed<QLabel>(MarginsL, "TopL", 12, 52, 50, 20);
    MarginTopE = placed<QLineEdit>(MarginsL, "MarginTopE", 62, 50, 60, 24);
    UnitL4 = placed<QLabel>(MarginsL, "UnitL4", 126, 52, 22, 20);
    RightL = placed<QLabel>(MarginsL, "RightL", 154, 24, 50, 20);
    MarginRightE = placed<QLineEdit>(MarginsL, "MarginRightE", 206, 22, 60, 24);
    UnitL5 = placed<QLabel>(MarginsL, "UnitL5", 270, 24, 22, 20);
    BottomL = placed<QLabel>(MarginsL, "BottomL", 154, 52, 50, 20);
    MarginBottomE = placed<QLineEdit>(MarginsL, "MarginBottomE", 206, 50, 60, 24);
    UnitL6 = placed<QLabel>(MarginsL, "UnitL6", 270, 52, 22, 20);

    OtherL = placed<QGroupBox>(this, "OtherL", 8, 280, 300, 64);
    ApplyToCurRB = placed<QRadioButton>(OtherL, "ApplyToCurRB", 12, 18, 276, 20);
    ApplyToAllRB = placed<QRadioButton>(OtherL, "ApplyToAllRB", 12, 40, 276, 20);
    ApplyToCurRB->setChecked(true);

    OKB = placed<QPushButton>(this, "OKB", 152, 350, 75, 25);
    CancelB = placed<QPushButton>(this, "CancelB", 233, 350, 75, 25);
    OKB->setDefault(true);
    connect(OKB, &QPushButton::clicked, this, &QDialog::accept);
    connect(CancelB, &QPushButton::clicked, this, &QDialog::reject);
    // The activated signal comes from the user's choice and not from setCurrentIndex, so
    // selectPaper can move the list without starting SizeCBClick.
    connect(SizeCB, &QComboBox::activated, this, [this] { SizeCBClick(); });
    // The two buttons share a parent and exclude each other, so this one signal tells of a change
    // to either of them.
    connect(PortraitRB, &QRadioButton::toggled, this, [this] { PortraitRBClick(); });
    connect(WidthE, &QLineEdit::textEdited, this, [this] { WidthEChange(); });
    connect(HeightE, &QLineEdit::textEdited, this, [this] { WidthEChange(); });
    installHelpKey(this, GlobalResources().HelpFile(), 0);
    AfterConstruction();
}

TqnvPageSettingsForm::~TqnvPageSettingsForm() = default;

// FormHide changes FPage alone whichever button is checked; the answer here is how the caller
// learns that the other pages are meant too.
bool TqnvPageSettingsForm::GetNeedRebuild() const { return ApplyToAllRB->isChecked(); }

void TqnvPageSettingsForm::UpdateResouces()
{
    setWindowTitle(res(400));
    WidthL->setText(res(401));
    HeightL->setText(res(402));
    SizeL->setTitle(res(403));
    OrientationL->setTitle(res(404));
    LeftL->setText(res(405));
    TopL->setText(res(406));
    RightL->setText(res(407));
    BottomL->setText(res(408));
    MarginsL->setTitle(res(409));
    PortraitRB->setText(res(410));
    LandscapeRB->setText(res(411));
    OKB->setText(res(1));
    CancelB->setText(res(2));
    OtherL->setTitle(res(412));
    ApplyToCurRB->setText(res(413));
    ApplyToAllRB->setText(res(414));
}

// A height of 297 mm gives 29.7 in centimetres and about 11.69 in inches, before
// FloatToDisplayText forms the text. Units other than inches are divided as centimetres.
QString TqnvPageSettingsForm::ToUnits(double Millimetres) const
{
    return FloatToDisplayText(Millimetres / (FUnits == duInch ? kMmPerInch : kMmPerCm));
}

// The inverse of ToUnits: 21 in centimetres becomes 210 mm. Text that cannot be read raises an
// Exception, which both callers catch.
double TqnvPageSettingsForm::FromUnits(const QString &Text) const
{
    return ParseFloatText(Text) * (FUnits == duInch ? kMmPerInch : kMmPerCm);
}

void TqnvPageSettingsForm::FormShow()
{
    // Set before the page is looked at, so that showEvent does not fill the controls a second time
    // after ExecPageSettings has done it.
    FShown = true;
    if (!FPage)
        return;
    FUpdating = true;
    // Units the window cannot show would turn every number into 0 on OK: they count as
    // centimetres.
    FUnits = ReadDesignerUnits(FReport);
    if (FUnits < duCm || FUnits > duChars)
        FUnits = duCm;
    const QString unit = GlobalResources().Get(FUnits == duInch ? QStringLiteral("uInch") : QStringLiteral("uCm"));
    for (QLabel *label : {UnitL1, UnitL2, UnitL3, UnitL4, UnitL5, UnitL6})
        label->setText(unit);
    // Each entry carries its paper's number: the window chooses papers by number, so that two
    // papers of one name (or of none) stay two choices.
    SizeCB->clear();
    if (TqnvCustomPrinter *printer = GlobalPrinters().ReadPrinter())
        for (const TqnvNumberedName &paper : printer->Papers())
            SizeCB->addItem(paper.Name, paper.Number);
    selectPaper(FPage->PaperSize());
    WidthE->setText(ToUnits(FPage->PaperWidth()));
    HeightE->setText(ToUnits(FPage->PaperHeight()));
    // Must agree with the sizes just written, or the first SizeCBClick on a custom paper would
    // exchange width and height with no turn made.
    FLandscapeShown = FPage->Orientation() == poLandscape;
    (FLandscapeShown ? LandscapeRB : PortraitRB)->setChecked(true);
    MarginLeftE->setText(ToUnits(FPage->LeftMargin()));
    MarginRightE->setText(ToUnits(FPage->RightMargin()));
    MarginTopE->setText(ToUnits(FPage->TopMargin()));
    MarginBottomE->setText(ToUnits(FPage->BottomMargin()));
    // Only digits, points and commas can be typed, which leaves out a minus sign; text such as
    // 1.2.3 still passes and is judged when FormHide reads it. Each validator belongs to its edit.
    for (QLineEdit *edit : {WidthE, HeightE, MarginLeftE, MarginTopE, MarginRightE, MarginBottomE})
        edit->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9.,]*")), edit));
    // Called by hand because a portrait page leaves PortraitRB checked as it was and sends no
    // signal. FUpdating is still set, so only the pictures change and the page's own size stays in
    // the edits.
    PortraitRBClick();
    FUpdating = false;
}

void TqnvPageSettingsForm::SizeCBClick()
{
    TqnvCustomPrinter *printer = GlobalPrinters().ReadPrinter();
    if (FUpdating || !printer)
        return;
    FUpdating = true;
    const int paper = chosenPaper();
    double width = printer->PaperWidth(), height = printer->PaperHeight();
    try {
        width = FromUnits(WidthE->text());
        height = FromUnits(HeightE->text());
    } catch (const Exception &) {
        // Half-typed numbers: the printer's current size stands in until they are complete.
    }
    const bool landscape = !PortraitRB->isChecked();
    // A custom size has no table entry to turn: its sides change places when the orientation
    // changes, and only then.
    if (paper == kCustomPaper && landscape != FLandscapeShown)
        std::swap(width, height);
    // A custom 100 x 200 mm turned to landscape arrives here as 200 x 100; a second call in the
    // same orientation leaves it alone, as FLandscapeShown is updated below.
    printer->SetViewParams(paper, width, height, landscape ? poLandscape : poPortrait);
    FLandscapeShown = landscape;
    WidthE->setText(ToUnits(printer->PaperWidth()));
    HeightE->setText(ToUnits(printer->PaperHeight()));
    FUpdating = false;
}

void TqnvPageSettingsForm::PortraitRBClick()
{
    PortraitImg->setVisible(PortraitRB->isChecked());
    LandscapeImg->setVisible(LandscapeRB->isChecked());
    SizeCBClick();
}

void TqnvPageSettingsForm::WidthEChange()
{
    if (FUpdating)
        return;
    // The sizes are left as typed; moving the list does not call SizeCBClick, which would rewrite
    // the edit under the cursor.
    selectPaper(kCustomPaper);
}

void TqnvPageSettingsForm::selectPaper(int Paper)
{
    // A paper the printer does not list shows as the custom size, which every printer lists.
    const int at = SizeCB->findData(Paper);
    const int custom = SizeCB->findData(kCustomPaper);
    SizeCB->setCurrentIndex(at >= 0 ? at : std::max(custom, 0));
}

int TqnvPageSettingsForm::chosenPaper() const
{
    // An empty list has no current data, so toInt reports failure and the custom size is taken.
    bool ok = false;
    const int paper = SizeCB->currentData().toInt(&ok);
    return ok ? paper : kCustomPaper;
}

bool TqnvPageSettingsForm::FormHide(int &Result)
{
    if (Result != QDialog::Accepted || !FPage)
        return true;
    // Every number is read before the page changes, so that a bad one leaves it untouched.
    const auto read = [this](QLineEdit *edit, double fallback, bool positive, double &value) {
        if (edit->text().trimmed().isEmpty()) {
            value = fallback;
            return true;
        }
        try {
            value = FromUnits(edit->text());
        } catch (const Exception &e) {
            ErrorMessageBox(e.message());
            edit->setFocus();
            return false;
        }
        // Written as a negated comparison so that a NaN is refused along with zero and negative
        // sizes. Margins skip this test and may be 0.
        if (positive && !(value > 0)) {
            ErrorMessageBox(QStringLiteral("'%1' is not a valid size").arg(edit->text()));
            edit->setFocus();
            return false;
        }
        return true;
    };
    double width = 0, height = 0, left = 0, top = 0, right = 0, bottom = 0;
    const bool landscape = LandscapeRB->isChecked();
    // A 210 x 297 page switched to landscape offers 297 as the width and 210 as the height for
    // edits left empty.
    const bool turned = landscape != (FPage->Orientation() == poLandscape);
    // An empty size is the page's own, as it stands after the turn.
    const double pageWidth = turned ? FPage->PaperHeight() : FPage->PaperWidth();
    const double pageHeight = turned ? FPage->PaperWidth() : FPage->PaperHeight();
    if (!read(WidthE, pageWidth, true, width) || !read(HeightE, pageHeight, true, height) || !read(MarginLeftE, 0, false, left) ||
        !read(MarginTopE, 0, false, top) || !read(MarginRightE, 0, false, right) || !read(MarginBottomE, 0, false, bottom))
        return false;
    // The orientation goes in before the two sides, so that the sizes read above are written over
    // whatever the turn makes of them.
    FPage->SetOrientation(landscape ? poLandscape : poPortrait);
    FPage->SetPaperWidth(width);
    FPage->SetPaperHeight(height);
    FPage->SetPaperSize(chosenPaper());
    FPage->SetLeftMargin(left);
    FPage->SetTopMargin(top);
    FPage->SetRightMargin(right);
    FPage->SetBottomMargin(bottom);
    FPage->AlignChildren(false, 0);
    return true;
}

// FormShow needs the page and report, so both are set before it. NeedRebuild keeps the caller's
// value when the window is cancelled.
bool ExecPageSettings(QWidget *Parent, TqnvReportPage *Page, TqnvReport *Report, bool &NeedRebuild)
{
    TqnvPageSettingsForm form(Parent);
    form.FPage = Page;
    form.FReport = Report;
    form.FormShow();
    if (execDialog(form) != QDialog::Accepted)
        return false;
    NeedRebuild = form.NeedRebuild();
    return true;
}

} // namespace tarmin::report
