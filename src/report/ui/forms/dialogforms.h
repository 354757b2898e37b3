#pragma once
// The report's small windows: the window of a template's dialog page, the password question
// and the question about duplicate objects when a report inherits from a template.
#include "report/ui/forms/baseform.h"
#include "report/model/pages.h"

#include <functional>
#include <memory>

class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QStyle;

namespace tarmin::report {

// Texts by number from the string table; a number the packs lack keeps the window's designed
// text instead of showing the number.
QString FormText(int Id, const QString &Designed);
QString FormText(const QString &Key, const QString &Designed);
// A report font for the window's controls (point size at least 1).
QFont DialogFont(const TqnvFont &Font);

class TqnvDialogForm : public TqnvBaseForm, public IqnvDialogForm {
    Q_OBJECT
public:
    // ThreadSafe: the report runs outside the window thread; its windows are still made there.
    explicit TqnvDialogForm(TqnvDialogPage *Page, bool ThreadSafe = false);

    TqnvDialogPage *DialogPage() const { return FDialogPageControl; }
    bool ThreadSafe() const { return FThreadSafe; }
    // Fires when the user finished moving or sizing the window.
    std::function<void(TqnvDialogForm *)> OnModify;
    // A dialog page that shows the form decides whether it may close; without one it may not.
    std::function<bool()> OnCloseQuery;

    void UpdateFormPPI(int NewPPI) override;

    QRect Bounds() const override { return geometry(); }
    void SetBounds(const QRect &Pixels) override { setGeometry(Pixels); }
    QSize ClientSize() const override { return size(); }
    void SetClientSize(const QSize &Pixels) override { resize(Pixels); }
    void SetCaption(const QString &Value) override { setWindowTitle(Value); }
    void SetColor(Color Value) override;
    void SetFont(const TqnvFont &Font) override;
    void Initialize(int Position, int WindowState) override;
    void SetBorderStyle(int Style) override;
    int ShowModal() override;
    bool CloseModal(int Result) override;

    void reject() override;
    // The page hears of every key of its controls first (key preview) and may change or
    // swallow it; the window installs it on each control it is given.
    void PreviewKeysOf(QWidget *Control) { Control->installEventFilter(this); }

protected:
    bool event(QEvent *Event) override;
    bool eventFilter(QObject *Watched, QEvent *Event) override;
    void closeEvent(QCloseEvent *Event) override;
    void showEvent(QShowEvent *Event) override;
    void hideEvent(QHideEvent *Event) override;
    void mouseReleaseEvent(QMouseEvent *Event) override;
    void resizeEvent(QResizeEvent *Event) override;
    void keyPressEvent(QKeyEvent *Event) override;

private:
    bool FormCloseQuery() const { return OnCloseQuery ? OnCloseQuery() : false; }
    void modified();
    // True when the page swallowed the key.
    bool previewKey(QObject *Target, QKeyEvent *Event);
    bool FReplayingKey = false;

    TqnvDialogPage *FDialogPageControl;
    bool FThreadSafe;
};

class TqnvPasswordForm : public TqnvBaseForm {
    Q_OBJECT
public:
    explicit TqnvPasswordForm(QWidget *Parent = nullptr);
    ~TqnvPasswordForm() override;
    void UpdateResouces() override;

    QLabel *PasswordL = nullptr;
    QLabel *Image1 = nullptr;
    QLineEdit *PasswordE = nullptr;
    QPushButton *OkB = nullptr;
    QPushButton *CancelB = nullptr;

private:
    std::unique_ptr<QStyle> FStarStyle;
};

class TqnvInheritErrorForm : public TqnvBaseForm {
    Q_OBJECT
public:
    explicit TqnvInheritErrorForm(QWidget *Parent = nullptr);
    void UpdateResouces() override;

    QLabel *MessageL = nullptr;
    QWidget *PaintBox1 = nullptr;
    QRadioButton *DeleteRB = nullptr;
    QRadioButton *RenameRB = nullptr;
    QPushButton *OkB = nullptr;
    QPushButton *CancelB = nullptr;
};

} // namespace tarmin::report
