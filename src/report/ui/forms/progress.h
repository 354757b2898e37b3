#pragma once
// The window of long work (preparing, printing, exporting, loading, saving): a message, an
// optional bar and an optional Cancel button. The window that was active when it was made is
// disabled while it shows.
#include "report/ui/forms/baseform.h"

class QFrame;
class QLabel;
class QProgressBar;
class QPushButton;

namespace tarmin::report {

class TqnvProgress : public TqnvBaseForm {
    Q_OBJECT
public:
    explicit TqnvProgress(QWidget *Parent = nullptr);
    ~TqnvProgress() override;

    void Execute(int MaxValue, const QString &Msg, bool Canceled, bool Progress);
    bool Terminated() const { return FTerminated; }
    void SetTerminated(bool Value);
    int Position() const { return FPosition; }
    void SetPosition(int Value);
    void Reset() { SetPosition(0); }
    void Tick();
    const QString &Message() const { return FMessage; }
    void SetMessage(const QString &Value);
    bool ShowProgress() const { return FProgress; }
    void SetShowProgress(bool Value);
    void UpdateResouces() override;

    QLabel *LMessage = nullptr;
    QProgressBar *Bar = nullptr;
    QPushButton *CancelB = nullptr;

protected:
    void hideEvent(QHideEvent *Event) override;
    void mousePressEvent(QMouseEvent *Event) override;

private:
    void place();
    void enableActiveForm();

    QPointer<QWidget> FActiveForm;
    bool FTerminated = false;
    int FPosition = 0;
    QString FMessage;
    bool FProgress = true;
};

} // namespace tarmin::report
