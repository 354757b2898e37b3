/*
 * Moves memo text and pictures between report objects and the system clipboard, one object at a
 * time or as a whole selection. A group copy puts the selected objects in table order, lets each
 * one's manager write its text into a buffer and places the joined table on the clipboard; a group
 * paste splits the clipboard text and hands each object its own field through a buffer. The
 * record's selection list is set to null meanwhile, because the memo editor uses it to choose
 * between buffer and clipboard. Registration ties the two editors to their view classes and must
 * come before a preview's editor instances are created.
 */
#include "report/clipboard/clipboardeditors.h"

#include "report/clipboard/grouptext.h"
#include "report/graphics/graphic.h"
#include "report/io/previewbase.h"
#include "report/views/memoview.h"
#include "report/views/pictureview.h"

#include <QBuffer>
#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>

namespace tarmin::report {

namespace {

// The cast gives null when there is no application object or only a non-GUI one, where
// QGuiApplication::clipboard() cannot be used. Callers therefore test the result and treat null as
// an empty clipboard.
QClipboard *SystemClipboard() { return qobject_cast<QGuiApplication *>(QCoreApplication::instance()) ? QGuiApplication::clipboard() : nullptr; }

QImage ClipboardImage()
{
    QClipboard *clipboard = SystemClipboard();
    return clipboard ? clipboard->image() : QImage();
}

// Marks the record refreshed and modified when it leaves scope, also by an exception.
struct PasteMarks {
    TqnvInteractiveEventsParams &Params;
    ~PasteMarks()
    {
        Params.Refresh = true;
        Params.Modified = true;
    }
};

// Takes the record's selection away for a group operation and gives it back afterwards, also
// when an object's copy or paste raises: each object is then handled as if alone.
class SelectionSetAside {
public:
    // FSaved is filled in the initialiser list, before the body clears the pointer. The record
    // must outlive this object, which holds a reference to it.
    explicit SelectionSetAside(TqnvInteractiveEventsParams &Params) : FParams(Params), FSaved(Params.SelectionList)
    {
        Params.SelectionList = nullptr;
    }
    ~SelectionSetAside() { FParams.SelectionList = FSaved; }
    SelectionSetAside(const SelectionSetAside &) = delete;
    SelectionSetAside &operator=(const SelectionSetAside &) = delete;

private:
    TqnvInteractiveEventsParams &FParams;
    TqnvSelectedObjectsList *FSaved;
};

// A selection of one object is not a group: it takes the ordinary single-object path, as does a
// larger one when there is no editors list to find managers in.
bool IsGroup(const TqnvInteractiveEventsParams &p) { return p.SelectionList && p.SelectionList->size() > 1 && p.EditorsList; }

// The selection in table order (top, then left; one object per position).
std::vector<TqnvComponent *> OrderedSelection(const TqnvSelectedObjectsList &Selection, std::vector<TqnvCellSpan> &Spans)
{
    // `all` is indexed like Selection, and GroupOrder returns indexes into it. The result and
    // Spans are filled side by side, so one index means the same object in both; the copy and
    // paste callbacks rely on that. Objects at (left, top) (50, 0), (0, 0) and (0, 20) come out as
    // 1, 0, 2.
    std::vector<TqnvCellSpan> all;
    all.reserve(Selection.size());
    for (TqnvComponent *c : Selection)
        all.push_back({c->AbsLeft(), c->AbsTop(), c->Width(), c->Height()});
    std::vector<TqnvComponent *> ordered;
    Spans.clear();
    for (size_t i : GroupOrder(all)) {
        ordered.push_back(Selection[i]);
        Spans.push_back(all[i]);
    }
    return ordered;
}

// The manager of each object's class, looked up again only when the class changes.
class ManagerCache {
public:
    explicit ManagerCache(const TqnvComponentEditorsList *List) : FList(List) {}
    TqnvComponentEditorsManager *For(const TqnvComponent *Object)
    {
        const ClassInfo *cls = &Object->classInfo();
        // Classes are compared by the address of their class info. A null manager is remembered as
        // well, so a run of objects without one costs a single lookup. Two memos followed by a
        // picture need two lookups.
        if (cls != FClass) {
            FClass = cls;
            FManager = FindComponentEditors(FList, Object);
        }
        return FManager;
    }

private:
    const TqnvComponentEditorsList *FList;
    const ClassInfo *FClass = nullptr;
    TqnvComponentEditorsManager *FManager = nullptr;
};

QImage ImageOfGraphic(const TGraphic &Graphic)
{
    // A bitmap gives its pixels directly; another kind of graphic is first drawn at its own size
    // onto a 32-bit bitmap.
    if (const auto *bitmap = dynamic_cast<const TBitmap *>(&Graphic))
        return bitmap->ToARGB();
    TBitmap drawn(Graphic.Width(), Graphic.Height(), TPixelFormat::pf32bit);
    {
        // The inner block ends the canvas before the pixels are read from the bitmap.
        TBitmapCanvas canvas(drawn);
        Graphic.Draw(canvas, Rect{0, 0, Graphic.Width(), Graphic.Height()});
    }
    return drawn.ToARGB();
}

void PastePicture(TqnvPictureView &View, const QImage &Image)
{
    // Each view gets a bitmap of its own, since TakeGraphic is handed the ownership.
    auto bitmap = std::make_unique<TBitmap>();
    bitmap->SetImage(Image);
    View.Picture().TakeGraphic(std::move(bitmap));
}

} // namespace

QString ClipboardText()
{
    QClipboard *clipboard = SystemClipboard();
    return clipboard ? clipboard->text() : QString();
}

void SetClipboardText(const QString &Text)
{
    if (QClipboard *clipboard = SystemClipboard())
        clipboard->setText(Text);
}

// ---------------------------------------------------------------------------------------------
// Group copy and paste

void TqnvInPlaceBaseCopyPasteEditor::CopyGoupContent(TqnvComponent *CopyFrom, TqnvInteractiveEventsParams &EventParams,
                                                     QIODevice *Buffer, TqnvCopyPasteType CopyAs)
{
    // Outside a group the caller's Buffer and CopyAs are passed on; a group ignores both and
    // always copies as text to the clipboard.
    if (!IsGroup(EventParams)) {
        CopyContent(CopyFrom, EventParams, Buffer, CopyAs);
        return;
    }
    std::vector<TqnvCellSpan> spans;
    // Must run before the selection is set aside, which makes SelectionList null.
    const std::vector<TqnvComponent *> ordered = OrderedSelection(*EventParams.SelectionList, spans);
    QByteArray table;
    {
        SelectionSetAside aside(EventParams);
        ManagerCache managers(EventParams.EditorsList);
        QByteArray bytes;
        QBuffer cell(&bytes);
        cell.open(QIODevice::WriteOnly);
        table = CopyCellsAsTable(spans, [&](size_t i, QByteArray &Out) {
            TqnvComponentEditorsManager *manager = managers.For(ordered[i]);
            if (!manager)
                return;
            // Passing a buffer makes the memo editor write its text there instead of replacing the
            // clipboard for each cell.
            manager->CopyContent(ordered[i], EventParams, &cell, cptText);
            Out += bytes;
            bytes.resize(0); // keeps the capacity for the next cell
            // The rewind belongs with the emptying above: after a cell of 10 bytes the next write
            // would otherwise start at offset 10.
            cell.seek(0);
        });
    }
    // The clipboard gets the finished table in one step, after the selection has been given back.
    SetClipboardText(TextOfPasteBuffer(table));
}

void TqnvInPlaceBaseCopyPasteEditor::PasteGoupContent(TqnvComponent *PasteTo, TqnvInteractiveEventsParams &EventParams,
                                                      QIODevice *Buffer, TqnvCopyPasteType PasteAs)
{
    if (!IsGroup(EventParams)) {
        PasteContent(PasteTo, EventParams, Buffer, PasteAs);
        return;
    }
    std::vector<TqnvCellSpan> spans;
    const std::vector<TqnvComponent *> ordered = OrderedSelection(*EventParams.SelectionList, spans);
    // Needed for the result, not just for tidiness: with a selection list present the memo editor
    // reads the whole clipboard, so each memo would receive the entire table instead of its field.
    SelectionSetAside aside(EventParams);
    ManagerCache managers(EventParams.EditorsList);
    // One buffer serves every cell: each object reads its own field from the start.
    QByteArray bytes;
    QBuffer cell(&bytes);
    PasteTableIntoCells(spans, ClipboardText(), [&](size_t i, const QString &Field) {
        TqnvComponentEditorsManager *manager = managers.For(ordered[i]);
        if (!manager)
            return;
        // An open QBuffer cannot be opened again, so it is closed before its bytes are replaced.
        // Reopening puts the position back at 0 for the next object's field.
        cell.close();
        bytes = PasteBufferOf(Field);
        cell.open(QIODevice::ReadOnly);
        manager->PasteContent(ordered[i], EventParams, &cell, cptText);
    });
}

// ---------------------------------------------------------------------------------------------
// Memo text

void TqnvInPlaceMemoCopyPasteEditor::CopyContent(TqnvComponent *CopyFrom, TqnvInteractiveEventsParams &,
                                                 QIODevice *Buffer, TqnvCopyPasteType CopyAs)
{
    const auto *memo = dynamic_cast<const TqnvCustomMemoView *>(CopyFrom);
    if (CopyAs != cptText || !memo)
        return;
    // Without a buffer the memo's full text goes to the clipboard, line breaks included. With one,
    // the lines are joined by spaces so that the memo stays on one line of the table: "Net" and
    // "total" become "Net total".
    if (!Buffer) {
        SetClipboardText(memo->Text());
        return;
    }
    QByteArray units;
    AppendUtf16(units, memo->Lines().join(QLatin1Char(' ')));
    Buffer->write(units);
}

void TqnvInPlaceMemoCopyPasteEditor::PasteContent(TqnvComponent *PasteTo, TqnvInteractiveEventsParams &EventParams,
                                                  QIODevice *Buffer, TqnvCopyPasteType)
{
    // Declared before the checks, so the early returns set the flags too.
    PasteMarks marks{EventParams};
    auto *memo = dynamic_cast<TqnvCustomMemoView *>(PasteTo);
    if (!memo)
        return;
    // The buffer counts only when there is no selection list; even a list with one object means
    // the text comes from the clipboard.
    if (!Buffer || EventParams.SelectionList) {
        memo->SetText(ClipboardText());
        return;
    }
    // The field is read from its start, wherever the position was left, and then split into memo
    // lines.
    Buffer->seek(0);
    memo->SetLines(SplitLoadedLines(TextOfPasteBuffer(Buffer->readAll())));
}

bool TqnvInPlaceMemoCopyPasteEditor::IsPasteAvailable(TqnvComponent *, TqnvInteractiveEventsParams &, TqnvCopyPasteType)
{
    // The answer depends on the clipboard alone, not on the object or the paste type; no clipboard
    // or no data means false.
    QClipboard *clipboard = SystemClipboard();
    const QMimeData *data = clipboard ? clipboard->mimeData() : nullptr;
    return data && data->hasText();
}

// ---------------------------------------------------------------------------------------------
// Pictures

void TqnvInPlacePictureCopyPasteEditor::CopyContent(TqnvComponent *CopyFrom, TqnvInteractiveEventsParams &, QIODevice *,
                                                    TqnvCopyPasteType)
{
    const auto *view = dynamic_cast<const TqnvPictureView *>(CopyFrom);
    QClipboard *clipboard = SystemClipboard();
    // Empty() is tested before Graphic() is dereferenced below. An empty picture leaves the
    // clipboard as it was.
    if (!view || !clipboard || view->Picture().Empty())
        return;
    clipboard->setImage(ImageOfGraphic(*view->Picture().Graphic()));
}

void TqnvInPlacePictureCopyPasteEditor::PasteContent(TqnvComponent *PasteTo, TqnvInteractiveEventsParams &EventParams,
                                                     QIODevice *, TqnvCopyPasteType)
{
    PasteMarks marks{EventParams};
    auto *target = dynamic_cast<TqnvPictureView *>(PasteTo);
    if (!target)
        return;
    // Fetched once, so all the selected views get the same image.
    const QImage image = ClipboardImage();
    if (image.isNull())
        return;
    // With several objects selected, the image goes to each picture view in the list and other
    // objects are passed over. PasteTo gets it here only as a member of that list. During a group
    // paste the list is null, so just the one target is filled.
    if (EventParams.SelectionList && EventParams.SelectionList->size() > 1) {
        for (TqnvComponent *c : *EventParams.SelectionList)
            if (auto *view = dynamic_cast<TqnvPictureView *>(c))
                PastePicture(*view, image);
        return;
    }
    PastePicture(*target, image);
}

bool TqnvInPlacePictureCopyPasteEditor::IsPasteAvailable(TqnvComponent *, TqnvInteractiveEventsParams &,
                                                         TqnvCopyPasteType)
{
    QClipboard *clipboard = SystemClipboard();
    const QMimeData *data = clipboard ? clipboard->mimeData() : nullptr;
    return data && data->hasImage();
}

// ---------------------------------------------------------------------------------------------
// Registration

const TqnvInPlaceEditorClass kMemoCopyPasteEditorClass{
    QStringLiteral("TqnvInPlaceMemoCopyPasteEditor"), [](void *Owner) -> std::unique_ptr<TqnvInPlaceEditor> {
        // The editor is bound to the memo view's class info; Owner is handed through unchanged.
        return std::make_unique<TqnvInPlaceMemoCopyPasteEditor>(&TqnvMemoView::staticClassInfo(), Owner);
    }};

const TqnvInPlaceEditorClass kPictureCopyPasteEditorClass{
    QStringLiteral("TqnvInPlacePictureCopyPasteEditor"), [](void *Owner) -> std::unique_ptr<TqnvInPlaceEditor> {
        return std::make_unique<TqnvInPlacePictureCopyPasteEditor>(&TqnvPictureView::staticClassInfo(), Owner);
    }};

void RegisterClipboardEditors()
{
    // CopySelectedContent comes through here on each copy, so registering has to bear repetition.
    GlobalComponentEditors().RegisterOnce(QStringLiteral("TqnvMemoView"), kMemoCopyPasteEditorClass, kEditorVisibleEverywhere);
    GlobalComponentEditors().RegisterOnce(QStringLiteral("TqnvPictureView"), kPictureCopyPasteEditorClass, kEditorVisibleEverywhere);
}

void UnregisterClipboardEditors()
{
    GlobalComponentEditors().UnRegisterEditor(kMemoCopyPasteEditorClass);
    GlobalComponentEditors().UnRegisterEditor(kPictureCopyPasteEditorClass);
}

void CopySelectedContent(TqnvCustomPreview &Preview)
{
    // Registered first, because the instances below are created from the global list. A preview
    // that already has an editors list keeps it.
    RegisterClipboardEditors();
    if (!Preview.InPlaceEditorsList())
        Preview.SetInPlaceEditorsList(GlobalComponentEditors().CreateEditorsInstances(evPreview, nullptr));
    Preview.InternalCopy();
}

} // namespace tarmin::report
