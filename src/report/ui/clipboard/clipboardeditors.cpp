#include "report/ui/clipboard/clipboardeditors.h"

#include "report/ui/clipboard/grouptext.h"
#include "common/exception.h"
#include "common/rasterdecode.h"
#include "report/pictures/graphic.h"
#include "report/ui/host/previewbase.h"
#include "report/model/memoview.h"
#include "report/model/pictureview.h"

#include <QBuffer>
#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>

#include <algorithm>
#include <cstring>

namespace tarmin::report {

namespace {

// The format under which Qt keeps an image as such.
const QString kImageMimeType = QStringLiteral("application/x-qt-image");

QClipboard *SystemClipboard() { return qobject_cast<QGuiApplication *>(QCoreApplication::instance()) ? QGuiApplication::clipboard() : nullptr; }

// Another program's picture comes as the bytes of a file format, which Qt would decode with its
// own readers (its JPEG reader knows no bound on the scans): the program's readers decode them,
// PNG first as Qt prefers it. A picture this program put there is an image already, which no
// reader decodes; it is taken only when no bytes offered were a picture the limits refused.
QImage ClipboardImage()
{
    QClipboard *clipboard = SystemClipboard();
    const QMimeData *data = clipboard ? clipboard->mimeData() : nullptr;
    if (!data)
        return QImage();
    QStringList offered;
    for (const QString &format : data->formats())
        if (format.startsWith(QLatin1String("image/")) || format == kImageMimeType)
            offered << format;
    std::stable_partition(offered.begin(), offered.end(), [](const QString &f) { return f == QLatin1String("image/png"); });
    for (const QString &format : offered) {
        try {
            if (QImage image = decodeRaster(data->data(format)); !image.isNull())
                return image;
        } catch (const Exception &) {
            return QImage();
        }
    }
    return data->hasImage() ? qvariant_cast<QImage>(data->imageData()) : QImage();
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

bool IsGroup(const TqnvInteractiveEventsParams &p) { return p.SelectionList && p.SelectionList->size() > 1 && p.EditorsList; }

// The selection in table order (top, then left; one object per position).
std::vector<TqnvComponent *> OrderedSelection(const TqnvSelectedObjectsList &Selection, std::vector<TqnvCellSpan> &Spans)
{
    std::vector<TqnvCellSpan> all;
    all.reserve(Selection.size());
    for (TqnvComponent *c : Selection)
        all.push_back({c->AbsLeft(), c->AbsTop(), c->Width(), c->Height()});
    if (InGroupOrder(all)) {
        Spans = std::move(all);
        return Selection.Items();
    }
    std::vector<TqnvComponent *> ordered;
    Spans.clear();
    ordered.reserve(all.size());
    Spans.reserve(all.size());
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

// A scratch buffer larger than this is given back after use rather than kept for the next
// object: one huge cell should not stay in memory with the editor.
constexpr qsizetype kKeptScratch = 64 * 1024;
// What is left of a device read after what is known to be available.
constexpr qint64 kReadChunk = 4096;

void ReleaseLargeScratch(QByteArray &Scratch)
{
    if (Scratch.capacity() > kKeptScratch)
        Scratch = QByteArray();
}

// A plain append: a cell is a few bytes, and the general one costs more than their copy.
void AppendBytes(QByteArray &Out, const QByteArray &Bytes)
{
    const qsizetype at = Out.size();
    Out.resize(at + Bytes.size());
    if (!Bytes.isEmpty())
        std::memcpy(Out.data() + at, Bytes.constData(), size_t(Bytes.size()));
}

// Everything from the device's position on, into Into (its old content goes, its capacity
// stays): readAll without a new array per object.
void ReadWhole(QIODevice &Device, QByteArray &Into)
{
    Into.resize(0);
    if (!Device.isSequential()) {
        Into.resize(qsizetype(std::max<qint64>(Device.bytesAvailable(), 0)));
        const qint64 got = Device.read(Into.data(), Into.size());
        Into.resize(qsizetype(std::max<qint64>(got, 0)));
        return;
    }
    for (;;) {
        const qsizetype at = Into.size();
        Into.resize(at + qsizetype(std::max(Device.bytesAvailable(), kReadChunk)));
        const qint64 got = Device.read(Into.data() + at, Into.size() - at);
        Into.resize(at + qsizetype(std::max<qint64>(got, 0)));
        if (got <= 0 || Device.atEnd())
            return;
    }
}

QImage ImageOfGraphic(const TGraphic &Graphic)
{
    if (const auto *bitmap = dynamic_cast<const TBitmap *>(&Graphic))
        return bitmap->ToARGB();
    TBitmap drawn(Graphic.Width(), Graphic.Height(), TPixelFormat::pf32bit);
    {
        TBitmapCanvas canvas(drawn);
        Graphic.Draw(canvas, Rect{0, 0, Graphic.Width(), Graphic.Height()});
    }
    return drawn.ToARGB();
}

void PastePicture(TqnvPictureView &View, const QImage &Image)
{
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
    if (!IsGroup(EventParams)) {
        CopyContent(CopyFrom, EventParams, Buffer, CopyAs);
        return;
    }
    std::vector<TqnvCellSpan> spans;
    const std::vector<TqnvComponent *> ordered = OrderedSelection(*EventParams.SelectionList, spans);
    QByteArray table;
    {
        SelectionSetAside aside(EventParams);
        ManagerCache managers(dynamic_cast<const TqnvComponentEditorsList *>(EventParams.EditorsList));
        // Each object writes into a buffer of its own, read from its start as if alone; the
        // buffer keeps its capacity from cell to cell.
        QByteArray bytes;
        QBuffer cell(&bytes);
        cell.open(QIODevice::WriteOnly);
        CopyCellsAsTable(spans, table, [&](size_t i, QByteArray &Out) {
            TqnvComponentEditorsManager *manager = managers.For(ordered[i]);
            if (!manager)
                return;
            manager->CopyContent(ordered[i], EventParams, &cell, cptText);
            AppendBytes(Out, bytes);
            bytes.resize(0);
            cell.seek(0);
        });
    }
    SetClipboardText(TextOfUtf16(table));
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
    SelectionSetAside aside(EventParams);
    ManagerCache managers(dynamic_cast<const TqnvComponentEditorsList *>(EventParams.EditorsList));
    // One buffer serves every cell: each object reads its own field from the start.
    QByteArray bytes;
    QBuffer cell(&bytes);
    cell.open(QIODevice::ReadOnly);
    PasteTableIntoCells(spans, ClipboardText(), [&](size_t i, QStringView Field) {
        TqnvComponentEditorsManager *manager = managers.For(ordered[i]);
        if (!manager)
            return;
        FillPasteBuffer(bytes, Field);
        cell.seek(0);
        manager->PasteContent(ordered[i], EventParams, &cell, cptText);
    });
}

// ---------------------------------------------------------------------------------------------
// Memo text

TqnvCustomMemoView *TqnvInPlaceMemoCopyPasteEditor::AsMemo(TqnvComponent *Object)
{
    if (!Object)
        return nullptr;
    const std::type_info &type = typeid(*Object);
    if (FMemoType && type == *FMemoType)
        return static_cast<TqnvCustomMemoView *>(Object); // the same class converted before
    auto *memo = dynamic_cast<TqnvCustomMemoView *>(Object);
    if (memo)
        FMemoType = &type;
    return memo;
}

void TqnvInPlaceMemoCopyPasteEditor::CopyContent(TqnvComponent *CopyFrom, TqnvInteractiveEventsParams &,
                                                 QIODevice *Buffer, TqnvCopyPasteType CopyAs)
{
    const TqnvCustomMemoView *memo = AsMemo(CopyFrom);
    if (CopyAs != cptText || !memo)
        return;
    if (!Buffer) {
        SetClipboardText(memo->Text());
        return;
    }
    FScratch.resize(0);
    AppendBlankJoinedLines(FScratch, memo->LinesText());
    Buffer->write(FScratch);
    ReleaseLargeScratch(FScratch);
}

void TqnvInPlaceMemoCopyPasteEditor::PasteContent(TqnvComponent *PasteTo, TqnvInteractiveEventsParams &EventParams,
                                                  QIODevice *Buffer, TqnvCopyPasteType)
{
    PasteMarks marks{EventParams};
    TqnvCustomMemoView *memo = AsMemo(PasteTo);
    if (!memo)
        return;
    if (!Buffer || EventParams.SelectionList) {
        memo->SetText(ClipboardText());
        return;
    }
    Buffer->seek(0);
    ReadWhole(*Buffer, FScratch);
    memo->SetLinesText(LoadedLinesOfBuffer(FScratch));
    ReleaseLargeScratch(FScratch);
}

bool TqnvInPlaceMemoCopyPasteEditor::IsPasteAvailable(TqnvComponent *, TqnvInteractiveEventsParams &, TqnvCopyPasteType)
{
    QClipboard *clipboard = SystemClipboard();
    const QMimeData *data = clipboard ? clipboard->mimeData() : nullptr;
    return data && data->hasText();
}

// ---------------------------------------------------------------------------------------------
// Pictures

void TqnvInPlacePictureCopyPasteEditor::CopyContent(TqnvComponent *CopyFrom, TqnvInteractiveEventsParams &, QIODevice *,
                                                    TqnvCopyPasteType)
{
    auto *view = dynamic_cast<TqnvPictureView *>(CopyFrom);
    QClipboard *clipboard = SystemClipboard();
    // A view on a prepared page may hold only the cache's shared graphic.
    const TGraphic *graphic = view ? view->GetGraphic() : nullptr;
    if (!graphic || !clipboard)
        return;
    auto data = std::make_unique<QMimeData>();
    data->setImageData(ImageOfGraphic(*graphic));
    // A vector picture also travels as a metafile, so that programs that take one keep its
    // lines and shapes sharp at any size.
    if (view->IsEMFExportable()) {
        QBuffer emf;
        emf.open(QIODevice::WriteOnly);
        view->GetVectorGraphic(false)->SaveToStream(emf);
        data->setData(kMetafileMimeType, emf.data());
    }
    clipboard->setMimeData(data.release());
}

void TqnvInPlacePictureCopyPasteEditor::PasteContent(TqnvComponent *PasteTo, TqnvInteractiveEventsParams &EventParams,
                                                     QIODevice *, TqnvCopyPasteType)
{
    PasteMarks marks{EventParams};
    auto *target = dynamic_cast<TqnvPictureView *>(PasteTo);
    if (!target)
        return;
    const QImage image = ClipboardImage();
    if (image.isNull())
        return;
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
        return std::make_unique<TqnvInPlaceMemoCopyPasteEditor>(&TqnvMemoView::staticClassInfo(), Owner);
    }};

const TqnvInPlaceEditorClass kPictureCopyPasteEditorClass{
    QStringLiteral("TqnvInPlacePictureCopyPasteEditor"), [](void *Owner) -> std::unique_ptr<TqnvInPlaceEditor> {
        return std::make_unique<TqnvInPlacePictureCopyPasteEditor>(&TqnvPictureView::staticClassInfo(), Owner);
    }};

void RegisterClipboardEditors()
{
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
    RegisterClipboardEditors();
    if (!Preview.InPlaceEditorsList())
        Preview.SetInPlaceEditorsList(GlobalComponentEditors().CreateEditorsInstances(evPreview, nullptr));
    Preview.InternalCopy();
}

} // namespace tarmin::report
