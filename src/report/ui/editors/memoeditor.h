#pragma once
// The memo's text edited in place: a frameless edit box laid over the memo on the page, closed
// by Esc (the text is dropped), Ctrl+Enter or leaving the box (the text is kept).
#include "report/ui/host/editors.h"

#include <QPointer>

#include <QPlainTextEdit>

namespace tarmin::report {

class TqnvCustomMemoView;

// An in-place editor with an edit box of its own. The owner given at construction is the host
// widget (a QWidget, or none); the box is its child, hidden until an edit starts.
class TqnvInPlaceMemoEditorBase : public TqnvInPlaceEditor {
public:
    TqnvInPlaceMemoEditorBase(const ClassInfo *aClassRef, void *aOwner);
    ~TqnvInPlaceMemoEditorBase() override;

    bool HasCustomEditor() const override { return true; }
    void EditInPlace(void *aParent, const TRect &aRect) override;
    bool EditInPlaceDone() override;
    bool DoMouseUp(int X, int Y, TqnvMouseButton Button, TqnvShiftState Shift,
                   TqnvInteractiveEventsParams &EventParams) override;
    // Eaten while the box is open, so the page does not scroll under it.
    bool DoMouseWheel(TqnvShiftState Shift, int WheelDelta, QPoint MousePos,
                      TqnvInteractiveEventsParams &EventParams) override;
    void FinalizeUI(TqnvInteractiveEventsParams &EventParams) override;

    virtual void LoadText() {}
    virtual void SaveText() {}
    virtual QPlainTextEdit *CreateMemo() = 0;

    QPlainTextEdit *InPlaceMemo() const { return FInPlaceMemo; }
    bool Edited() const { return FEdited; }
    // The box's place in the host for the attached object at the current offset and scale.
    QRect BoxRect() const;

protected:
    QWidget *OwnerWidget() const;
    // The box is made on first use, so that editors made for a list without a host never
    // create widgets.
    QPlainTextEdit *Memo();

private:
    friend class TqnvMemoKeys;
    // Ends the edit: a changed text is stored and reported.
    void Finish();

    QPointer<QPlainTextEdit> FInPlaceMemo;
    QObject *FKeys = nullptr;
    bool FEdited = false;
    bool FFinishing = false;
};

// The plain multi-line box without word wrap.
class TqnvInPlaceTextEditorBase : public TqnvInPlaceMemoEditorBase {
public:
    using TqnvInPlaceMemoEditorBase::TqnvInPlaceMemoEditorBase;
    QPlainTextEdit *CreateMemo() override;
};

class TqnvInPlaceMemoEditor : public TqnvInPlaceTextEditorBase {
public:
    using TqnvInPlaceTextEditorBase::TqnvInPlaceTextEditorBase;
    void LoadText() override;
    void SaveText() override;
};

// A memo's text as the box shows it: one final line break (CR LF, or a lone LF) dropped, CR LF
// as the box's line ends. And back: the box's line ends as CR LF.
QString TextForBox(const QString &MemoText);
QString TextFromBox(const QString &BoxText);

} // namespace tarmin::report
