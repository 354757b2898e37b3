/*
 * Edits a memo's text in a plain text box laid over it on the page. A mouse release first ends an
 * open edit, then may start a new one: the box is made if needed, placed, loaded and shown. Esc,
 * Ctrl+Enter, loss of focus, the next mouse release and FinalizeUI all lead to Finish, which
 * reports the end and hides the box. The document's modified flag decides whether Finish stores
 * the text, so it must be clear when an edit starts.
 */
#include "report/ui/editors/memoeditor.h"

#include "common/rounding.h"
#include "report/canvas/reportcolor.h"
#include "report/text/drawtext.h"
#include "report/model/memoview.h"

#include <QEvent>
#include <QKeyEvent>
#include <QPlainTextEdit>
#include <QTextOption>

namespace tarmin::report {

// Esc, Ctrl+Enter and leaving the box, seen before the box acts on them.
class TqnvMemoKeys : public QObject {
public:
    explicit TqnvMemoKeys(TqnvInPlaceMemoEditorBase *Editor) : FEditor(Editor) {}

protected:
    bool eventFilter(QObject *Watched, QEvent *Event) override
    {
        QPlainTextEdit *box = FEditor->FInPlaceMemo;
        if (Watched != box)
            return false;
        if (Event->type() == QEvent::FocusOut) {
            FEditor->Finish();
            return false;
        }
        if (Event->type() != QEvent::KeyPress)
            return false;
        const auto *key = static_cast<QKeyEvent *>(Event);
        if (key->key() == Qt::Key_Escape) {
            // With the flag cleared, Finish takes the text as unchanged and does not call
            // SaveText.
            box->document()->setModified(false);
            FEditor->Finish();
            return true;
        }
        // The main and the keypad Enter both end the edit, but only with Ctrl; a plain Enter goes
        // on to the box and breaks the line.
        if ((key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) && (key->modifiers() & Qt::ControlModifier)) {
            FEditor->Finish();
            return true;
        }
        return false;
    }

private:
    TqnvInPlaceMemoEditorBase *FEditor;
};

namespace {

constexpr char16_t kCR = u'\r';
constexpr char16_t kLF = u'\n';

} // namespace

// Only the last break goes, so of several trailing blank lines one is lost: a, CR LF, CR LF
// becomes a, LF.
QString TextForBox(const QString &MemoText)
{
    QString text = MemoText;
    // One line break goes, whatever its form: a lone LF is one character, not two.
    if (text.endsWith(QLatin1String("\r\n")))
        text.chop(2);
    else if (text.endsWith(QChar(kLF)))
        text.chop(1);
    text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    return text;
}

QString TextFromBox(const QString &BoxText)
{
    QString text = BoxText;
    text.replace(QChar(QChar::ParagraphSeparator), QChar(kLF));
    // CRs are removed before the LFs are expanded; the other way round, the CRs just added would
    // go too.
    text.replace(QChar(kCR), QString());
    text.replace(QChar(kLF), QLatin1String("\r\n"));
    return text;
}

TqnvInPlaceMemoEditorBase::TqnvInPlaceMemoEditorBase(const ClassInfo *aClassRef, void *aOwner)
    : TqnvInPlaceEditor(aClassRef, aOwner)
{
}

TqnvInPlaceMemoEditorBase::~TqnvInPlaceMemoEditorBase()
{
    // The box goes with the host; an edit still open when the editor goes is dropped, as it
    // would be with the box being destroyed.
    FFinishing = true;
    SetComponent(nullptr);
    if (FInPlaceMemo && !FInPlaceMemo->parent())
        delete FInPlaceMemo.data();
    delete FKeys;
}

QWidget *TqnvInPlaceMemoEditorBase::OwnerWidget() const { return static_cast<QWidget *>(FOwner); }

QPlainTextEdit *TqnvInPlaceMemoEditorBase::Memo()
{
    // A host that is destroyed takes its child box along and leaves this pointer null; the next
    // use makes a new box and reuses the key filter.
    if (!FInPlaceMemo) {
        FInPlaceMemo = CreateMemo();
        FInPlaceMemo->hide();
        if (!FKeys)
            FKeys = new TqnvMemoKeys(this);
        FInPlaceMemo->installEventFilter(FKeys);
    }
    return FInPlaceMemo;
}

QPlainTextEdit *TqnvInPlaceTextEditorBase::CreateMemo()
{
    auto *box = new QPlainTextEdit(OwnerWidget());
    box->setObjectName(QStringLiteral("TUnicodeMemo"));
    box->setLineWrapMode(QPlainTextEdit::NoWrap);
    return box;
}

// Each edge is scaled and rounded on its own, then shifted by the rounded offset. The plus 1 makes
// the box one pixel larger than the scaled object, and the minus 1 is there because QRect's second
// corner is inclusive: left 10 and width 100 at scale 1.5 with no offset give 15 and 166, so the
// box covers pixels 15 to 165 and is 151 wide.
QRect TqnvInPlaceMemoEditorBase::BoxRect() const
{
    const TqnvComponent *c = Component();
    if (!c)
        return {};
    const double s = FScale;
    const int dx = roundToInt(FOffsetX), dy = roundToInt(FOffsetY);
    const int left = roundToInt(c->AbsLeft() * s) + dx;
    const int top = roundToInt(c->AbsTop() * s) + dy;
    const int right = roundToInt((c->AbsLeft() + c->Width()) * s + 1) + dx;
    const int bottom = roundToInt((c->AbsTop() + c->Height()) * s + 1) + dy;
    return QRect(QPoint(left, top), QPoint(right - 1, bottom - 1));
}

void TqnvInPlaceMemoEditorBase::EditInPlace(void *, const TRect &)
{
    if (!Component())
        return;
    QPlainTextEdit *box = Memo();
    box->setGeometry(BoxRect());
    LoadText();
    box->setFrameShape(QFrame::NoFrame);
    // Cleared after loading, so that only what is typed from here on counts as a change.
    box->document()->setModified(false);
    box->show();
    box->raise();
    box->setFocus(Qt::OtherFocusReason);
    box->selectAll();
    FEdited = false;
}

void TqnvInPlaceMemoEditorBase::Finish()
{
    // Hiding the focused box sends it a FocusOut, which calls in here again; the flag stops that
    // second pass. isHidden is true only for a box hidden itself, so an edit can still be ended
    // while its host is not visible.
    if (FFinishing || !FInPlaceMemo || FInPlaceMemo->isHidden())
        return;
    FFinishing = true;
    const bool modified = FInPlaceMemo->document()->isModified();
    if (modified) {
        SaveText();
        FInPlaceMemo->document()->setModified(false);
        FEdited = true;
    }
    // The host hears of every edit that ends, once; only a changed text asks it to store and
    // repaint the object.
    DoFinishInPlace(Component(), modified, modified);
    FInPlaceMemo->hide();
    FFinishing = false;
}

bool TqnvInPlaceMemoEditorBase::EditInPlaceDone()
{
    // Reset first, so the answer covers this call alone: an edit that had already ended, say by
    // leaving the box, gives false.
    FEdited = false;
    Finish();
    return FEdited;
}

bool TqnvInPlaceMemoEditorBase::DoMouseUp(int, int, TqnvMouseButton, TqnvShiftState Shift,
                                          TqnvInteractiveEventsParams &EventParams)
{
    TakeFinishCallback(EventParams);
    // Ended before a new edit starts, since EditInPlace reloads the box and would overwrite text
    // not yet stored.
    EditInPlaceDone();
    const TqnvComponent *c = Component();
    if (!c)
        return false;
    // In a preview the box opens only with Alt held and on an object whose flags allow it; text
    // mode asks for neither.
    const bool previewEdit =
        EventParams.EventSender == esPreview && (Shift & ssAlt) && (c->Editable() & ferAllowInPreview);
    if (EventParams.EditMode == dtText || previewEdit) {
        TakeFinishCallback(EventParams);
        EditInPlace(EventParams.Sender, {});
    }
    return false;
}

bool TqnvInPlaceMemoEditorBase::DoMouseWheel(TqnvShiftState, int, QPoint, TqnvInteractiveEventsParams &)
{
    return FInPlaceMemo && !FInPlaceMemo->isHidden();
}

void TqnvInPlaceMemoEditorBase::FinalizeUI(TqnvInteractiveEventsParams &EventParams)
{
    TqnvInPlaceEditor::FinalizeUI(EventParams);
    const bool changed = EditInPlaceDone();
    EventParams.Refresh = EventParams.Refresh || changed;
}

void TqnvInPlaceMemoEditor::LoadText()
{
    const auto *memo = dynamic_cast<const TqnvCustomMemoView *>(Component());
    QPlainTextEdit *box = InPlaceMemo();
    if (!memo || !box)
        return;
    box->setLineWrapMode(memo->WordWrap() ? QPlainTextEdit::WidgetWidth : QPlainTextEdit::NoWrap);
    Qt::Alignment align = Qt::AlignLeft;
    if (memo->HAlign() == haRight)
        align = Qt::AlignRight;
    else if (memo->HAlign() == haCenter || memo->HAlign() == haBlock)
        align = Qt::AlignHCenter;
    QTextOption option = box->document()->defaultTextOption();
    option.setAlignment(align);
    box->document()->setDefaultTextOption(option);
    box->setPlainText(TextForBox(memo->Text()));

    QFont font;
    if (const TqnvFont *f = memo->Font()) {
        font.setFamily(f->Name());
        // The sign of Height is ignored: -12 at scale 1.5 gives 18 pixels. The minimum of 1 is
        // needed because QFont does not accept a pixel size of 0.
        font.setPixelSize(std::max(1, roundToInt(std::abs(f->Height()) * FScale)));
        font.setBold(f->Style() & fsBold);
        font.setItalic(f->Style() & fsItalic);
        font.setUnderline(f->Style() & fsUnderline);
        font.setStrikeOut(f->Style() & fsStrikeOut);
    }
    box->setFont(font);
    const Color back = Color(memo->Color());
    QPalette palette = box->palette();
    palette.setColor(QPalette::Base, back == clNone ? QColor(Qt::white) : toQColor(back));
    if (const TqnvFont *f = memo->Font())
        palette.setColor(QPalette::Text, toQColor(Color(f->Color())));
    box->setPalette(palette);
}

void TqnvInPlaceMemoEditor::SaveText()
{
    auto *memo = dynamic_cast<TqnvCustomMemoView *>(Component());
    if (memo && InPlaceMemo())
        memo->SetText(TextFromBox(InPlaceMemo()->toPlainText()));
}

} // namespace tarmin::report
