#pragma once
// The borderless window the choice editors drop down: it stays on top, closes when it loses the
// focus (remembering when, so the click that took the focus does not open it again at once),
// and frees itself when it closes without a modal result. A resizable one is resized by its
// right and bottom edges.
#include "report/ui/forms/baseform.h"

#include <functional>

namespace tarmin::report {

class TqnvPopupForm : public TqnvBaseForm {
    Q_OBJECT
public:
    explicit TqnvPopupForm(QWidget *Parent = nullptr);
    ~TqnvPopupForm() override;

    enum HitArea { htClient, htRight, htBottom, htBottomRight };
    // Where a point of the window lies for resizing: the right and bottom 4 pixels are edges
    // while the window is resizable.
    HitArea HitTest(QPoint Pos) const;
    bool Resizable() const { return FResizable; }
    void SetResizable(bool Value);

    // Milliseconds on the monotonic clock when a pop-up last closed by losing the focus; 0
    // before any did.
    static qint64 LastCloseTick();
    // Called from the destructor: the editors end their choice there.
    std::function<void()> OnDestroy;

protected:
    void changeEvent(QEvent *Event) override;
    void mousePressEvent(QMouseEvent *Event) override;
    void mouseMoveEvent(QMouseEvent *Event) override;
    void mouseReleaseEvent(QMouseEvent *Event) override;
    void closeEvent(QCloseEvent *Event) override;

private:
    bool FResizable = false;
    HitArea FDragging = htClient;
    QPoint FDragFrom;
    QSize FSizeFrom;
};

} // namespace tarmin::report
