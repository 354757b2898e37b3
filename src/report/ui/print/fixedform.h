#pragma once
// The base of this library's windows: controls at fixed places, filled when the window first
// shows (or earlier, by the caller), and a close that waits for the window's end handler to
// agree (a number it cannot read keeps it open).
#include "report/ui/forms/baseform.h"

namespace tarmin::report {

class TqnvFixedForm : public TqnvBaseForm {
    Q_OBJECT
public:
    using TqnvBaseForm::TqnvBaseForm;

    // Fills the controls; sets FShown.
    virtual void FormShow() = 0;
    // The end with a result it may change; false keeps the window open.
    virtual bool FormHide(int &Result) = 0;

public slots:
    void done(int Result) override;

protected:
    void showEvent(QShowEvent *Event) override;
    // A control of type T named Name at (X, Y) with a size, on Parent.
    template <class T>
    static T *placed(QWidget *Parent, const char *Name, int X, int Y, int W, int H)
    {
        auto *widget = new T(Parent);
        widget->setObjectName(QLatin1String(Name));
        widget->setGeometry(X, Y, W, H);
        return widget;
    }
    bool FShown = false;
};

} // namespace tarmin::report
