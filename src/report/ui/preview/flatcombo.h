#pragma once
// The flat combo box of the preview's tool bar (the zoom box): it draws its own one-pixel
// frame and drop-down button, "hot" while the mouse is over it, its edit part has the focus or
// its list is open, "pressed" while the list is open. The list may be wider than the box and
// opens upwards when it would leave the screen below.
#include "report/canvas/reportcolor.h"
#include "report/ui/forms/baseform.h"

#include <QComboBox>

namespace tarmin::report {

// Where the drop-down list of a combo box goes: below the box, or above it when its bottom
// would lie below the screen's.
struct TqnvListPlacement {
    QRect Rect;
    bool Up = false;
};
// Control: the box in screen coordinates; ListWidth 0 takes the box's width; a DropDownCount
// of 0 or an empty list shows one row.
TqnvListPlacement PlaceDropDownList(const QRect &Control, const QRect &Screen, int ListWidth, int ItemHeight, int ItemCount,
                                    int DropDownCount, int FontHeight);

class TqnvComboBox : public QComboBox, public IqnvDPIAwareControl {
    Q_OBJECT
public:
    enum class Look { Normal, Hot, Pressed, Disabled };

    explicit TqnvComboBox(QWidget *Parent = nullptr);

    // In pixels at 96 per inch, as a template gives it; 0 is the box's own width.
    int ListWidth() const;
    void SetListWidth(int Value);
    bool ReadOnly() const { return FReadOnly; }
    void SetReadOnly(bool Value);
    int DropDownCount() const { return FDropDownCount; }
    void SetDropDownCount(int Value);
    int EditOffset() const { return FEditOffset; }
    void SetEditOffset(int Value);
    int ButtonWidth() const { return FButtonWidth; }
    int CurrentPPI() const { return FCurrentPPI; }
    bool UpDropdown() const { return FUpDropdown; }
    bool ListOpen() const { return FListOpen; }
    Look CurrentLook() const;
    // The drop-down button, in the box's coordinates.
    QRect ButtonRect() const;
    // The list's rectangle on the screen while it is open.
    QRect ListRect() const { return FListRect; }

    void showPopup() override;
    void hidePopup() override;
    // The window's pixels per inch changed: the button and the list width follow.
    void DPIChanged(int NewPPI) override;

protected:
    void paintEvent(QPaintEvent *Event) override;
    void resizeEvent(QResizeEvent *Event) override;
    void showEvent(QShowEvent *Event) override;
    void changeEvent(QEvent *Event) override;
    void enterEvent(QEnterEvent *Event) override;
    void leaveEvent(QEvent *Event) override;
    bool eventFilter(QObject *Watched, QEvent *Event) override;

private:
    void placeEdit();
    // Of the engine's window the box is on, else of its screen.
    int windowPPI() const;

    int FButtonWidth;
    bool FMouseInControl = false;
    bool FReadOnly = false;
    bool FListOpen = false;
    int FEditOffset = 0;
    int FListWidth = 0;
    int FDropDownCount = 8;
    int FCurrentPPI;
    bool FUpDropdown = false;
    QRect FListRect;
};

} // namespace tarmin::report
