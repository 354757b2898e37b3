/*
 * Keeps a view's picture and decides which graphic is drawn: the view's own FPicture or the shared
 * decoded one in FCached. GetData fills FPicture from a linked file or a data field, and a change
 * normally runs pictureChanged, which drops the cached graphic and its index. StoreInCache puts
 * the picture into a page cache; FetchFromCache takes it back by FImageIndex, which must be set
 * before. Draw hands the current graphic to the format GraphicFormat finds and lists a failure
 * instead of passing it on. The signature field at the end only limits when it is drawn.
 */
#include "report/model/pictureview.h"

#include "common/bytereader.h"
#include "report/base/resources.h"
#include "report/model/diffattrs.h"
#include "report/model/reportcontext.h"

#include <QBuffer>
#include <QDir>
#include <QFileInfo>

namespace tarmin::report {

// --- picture view ----------------------------------------------------------------------------

namespace {

// The program's own Exception gives its text as a QString; the what() of another exception is
// bytes, read here in the local encoding.
QString messageOf(const std::exception &Error)
{
    if (const auto *own = dynamic_cast<const Exception *>(&Error))
        return own->message();
    return QString::fromLocal8Bit(Error.what());
}

} // namespace

// FPictureData holds the addresses of two members and both callbacks capture this, so the view
// must stay at one address for its whole life.
TqnvPictureView::TqnvPictureView() : FPictureData(std::make_unique<TqnvPictureData>(&FPicture, &FUnreadPicture))
{
    SetComponentStyle(ComponentStyle() | csKeepsSourceLine);
    FPicture.OnChange = [this](TPicture &) { pictureChanged(); };
    // Writing or copying the picture of a view rebuilt from a prepared page takes the cached one.
    FPictureData->BeforeRead = [this] { takeCachedIntoPicture(); };
}

// FPicture is destroyed after the members declared below it, FCached among them. Without the
// handler, a change fired during its teardown cannot reach pictureChanged on a half-destroyed
// view.
TqnvPictureView::~TqnvPictureView() { FPicture.OnChange = nullptr; }

const ClassInfo &TqnvPictureView::staticClassInfo()
{
    using T = TqnvPictureView;
    // A storedWhen applies to the property named just before it, so the order within a chain
    // matters. The defaults given here must agree with the initial FGraphicProps, where
    // KeepAspectRatio and Stretched are on and AutoSize and Center are off.
    static const ClassInfo info = makeClassInfo<T, TqnvView>("TqnvPictureView", [](PropertyTable<T> &t) {
        PublishViewCore(t);
        t.boolean("AutoSize", &T::AutoSize, &T::SetAutoSize, false)
            .boolean("Center", &T::Center, &T::SetCenter, false);
        PublishViewData(t);
        // The stored test reads FDataLink directly, since the DataLink getter would create a link
        // merely by being asked.
        t.template owned<TqnvDataLink, T>("DataLink", "TqnvDataLink", &T::DataLink)
            .storedWhen([](const T *o) { return TqnvDataLink::IsDataLinkStored(o->FDataLink.get(), o->ComponentState()); });
        PublishViewFrameFill(t);
        t.string("FileLink", &T::FileLink, &T::SetFileLink)
            .integer("ImageIndex", &T::ImageIndex, &T::SetImageIndex)
            .storedWhen([](const T *o) { return o->FIsImageIndexStored; })
            .boolean("KeepAspectRatio", &T::KeepAspectRatio, &T::SetKeepAspectRatio, true)
            .template owned<TqnvPictureData, T>("Picture", "TPicture", &T::PictureData)
            .storedWhen([](const T *o) { return o->FIsPictureStored; })
            .boolean("Stretched", &T::Stretched, &T::SetStretched, true)
            .boolean("HightQuality", &T::HightQuality, &T::SetHightQuality)
            .boolean("Transparent", &T::Transparent, &T::SetTransparent)
            .integer("TransparentColor", &T::TransparentColor, &T::SetTransparentColor).ofType("TColor");
    });
    return info;
}

const ClassInfo &TqnvPictureView::classInfo() const { return staticClassInfo(); }

// Creates the link on first use, even through a const view. From then on HasDataLink is true and
// DataLinkTarget returns the view, so test with HasDataLink where no link should appear.
TqnvDataLink *TqnvPictureView::DataLink() const
{
    if (!FDataLink)
        FDataLink = std::make_unique<TqnvDataLink>();
    return FDataLink.get();
}

void TqnvPictureView::SetGraphicProp(int Index, bool Value)
{
    if (Index < 0 || Index > 7)
        return;
    // Index 3 gives the mask 8: setting it turns 3 into 11, clearing it turns 11 back into 3, and
    // the other bits stay.
    const auto bit = TqnvGraphicDrawProps(1u << Index);
    FGraphicProps = Value ? TqnvGraphicDrawProps(FGraphicProps | bit) : TqnvGraphicDrawProps(FGraphicProps & ~bit);
    // Switching AutoSize on fits the view to the picture it already holds, without waiting for the
    // next change.
    if (Index == fgdAutoSize && Value)
        applyAutoSize();
}

void TqnvPictureView::applyAutoSize()
{
    if (AutoSize() && FPicture.Graphic() && !FPicture.Graphic()->Empty()) {
        SetWidth(FPicture.Width());
        SetHeight(FPicture.Height());
    }
}

void TqnvPictureView::pictureChanged()
{
    FUnreadPicture.clear();
    applyAutoSize();
    FPictureChanged = true;
    // Dropped before GraphicFormat runs, so that the format cannot be taken from the previous
    // cached graphic.
    FCached.reset();
    // The index named the old picture. It stays 0 until the next StoreInCache, which
    // FPictureChanged forces to add the new one.
    FImageIndex = 0;
    GraphicFormat();
}

void TqnvPictureView::takeCachedIntoPicture()
{
    // A picture of the view's own is never overwritten by the cached one.
    if (!FCached || !FPicture.Empty())
        return;
    const TGraphic *cached = FCached->GetGraphic(cgOriginal);
    if (!cached)
        return;
    // The copy is the same picture: the index and the cached graphic stay.
    auto onChange = std::move(FPicture.OnChange);
    // With the handler in place, pictureChanged would reset FCached, possibly the last owner of
    // the graphic being copied, and set the index to 0.
    FPicture.OnChange = nullptr;
    FPicture.SetGraphic(cached);
    FPicture.OnChange = std::move(onChange);
}

TPicture &TqnvPictureView::Picture()
{
    takeCachedIntoPicture();
    return FPicture;
}

// Adds the picture when it has changed or when its index comes from another generation. An
// unchanged view stored as index 7 in generation 4 returns at once for generation 4, but gets a
// new index for generation 5. An empty view gets index 0 and counts as stored too.
void TqnvPictureView::StoreInCache(IqnvPictureCache &Cache)
{
    // An index into another cache, or into this one before it was cleared, means nothing here.
    if (!FPictureChanged && FStoredIn == Cache.Generation())
        return;
    const TGraphic *g = GetGraphic();
    FImageIndex = g ? Cache.AddPicture(g) : 0;
    FStoredIn = Cache.Generation();
    FPictureChanged = false;
}

void TqnvPictureView::FetchFromCache(TqnvCachedGraphicType Kind, IqnvPictureCache *Cache)
{
    if (!Cache)
        return;
    // Every view of one index draws one shared decoded graphic, the full-size one or the
    // thumbnail, so a page built again does not decode its pictures again.
    FCached = Cache->GetCachedBitmap(Kind, FImageIndex);
    // Lets a later StoreInCache into the same generation keep the index, unless the picture has
    // changed since.
    FStoredIn = Cache->Generation();
    GraphicFormat();
}

// True in two cases: the held graphic is of another kind than the one asked for, or the view has
// an index but nothing to draw yet. An empty view with index 0 has nothing to fetch.
bool TqnvPictureView::NeedsCacheUpdate(TqnvCachedGraphicType Kind) const
{
    return (FCached && FCached->CacheType() != Kind) || (FImageIndex > 0 && IsEmpty());
}

const TqnvCustomGraphicFormat *TqnvPictureView::GraphicFormat() const
{
    // The view's own picture decides the format; the cached graphic is asked only when that one is
    // missing or empty.
    const TGraphic *g = FPicture.Graphic();
    if ((!g || g->Empty()) && FCached)
        g = FCached->GetGraphic(cgThumbnail);
    if (!g) {
        FGFormat = nullptr;
        FGFormatClass = nullptr;
        return nullptr;
    }
    // The registry is searched only when the graphic's class differs from the last one. A failed
    // search is not remembered, so a format registered later is still found.
    if (&g->graphicClass() != FGFormatClass || !FGFormat) {
        FGFormatClass = &g->graphicClass();
        FGFormat = GraphicFormatsExist() ? GlobalGraphicFormats().FindByGraphic(g->graphicClass()) : nullptr;
    }
    return FGFormat;
}

bool TqnvPictureView::IsEmpty() const { return !FCached && (!FPicture.Graphic() || FPicture.Graphic()->Empty()); }

// The cached graphic wins over FPicture. The result can be null even when IsEmpty is false, if the
// cached object yields no graphic, so callers test it.
const TGraphic *TqnvPictureView::GetGraphic() const
{
    if (IsEmpty())
        return nullptr;
    return FCached ? FCached->GetGraphic(cgThumbnail) : FPicture.Graphic();
}

int TqnvPictureView::GraphicWidth() const { return GetGraphic() ? GetGraphic()->Width() : 0; }

int TqnvPictureView::GraphicHeight() const { return GetGraphic() ? GetGraphic()->Height() : 0; }

// An alpha channel counts only if Transparent is on or HightQuality is off; with HightQuality on
// and Transparent off the answer is false.
bool TqnvPictureView::GraphicHasAlpha() const
{
    const TGraphic *g = GetGraphic();
    const TqnvCustomGraphicFormat *f = GraphicFormat();
    return g && f && f->HasAlphaChanel(*g) && (Transparent() || !HightQuality());
}

bool TqnvPictureView::GraphicHasMaskColor() const
{
    const TGraphic *g = GetGraphic();
    const TqnvCustomGraphicFormat *f = GraphicFormat();
    return g && f && f->HasMaskColor(*g);
}

bool TqnvPictureView::GraphicIsTranslucent() const
{
    const TqnvCustomGraphicFormat *f = GraphicFormat();
    return GetGraphic() && f && f->IsTranslucent();
}

bool TqnvPictureView::GraphicIsVector() const
{
    const TqnvCustomGraphicFormat *f = GraphicFormat();
    return GetGraphic() && f && f->IsVector();
}

// One of three is enough: the view's option, the graphic's own flag, or an alpha channel its
// format reports. Unlike GraphicHasAlpha, HightQuality plays no part.
bool TqnvPictureView::GraphicTransparency() const
{
    const TGraphic *g = GetGraphic();
    const TqnvCustomGraphicFormat *f = GraphicFormat();
    return Transparent() || (g && g->Transparent()) || (g && f && f->HasAlphaChanel(*g));
}

int TqnvPictureView::GraphicTransparentColor() const
{
    const TGraphic *g = GetGraphic();
    const TqnvCustomGraphicFormat *f = GraphicFormat();
    // Only clNone asks the format for the graphic's mask colour. Another value, such as the
    // initial clWhite, is returned as set.
    if (FTransparentColor == clNone && g && f && f->HasMaskColor(*g))
        return f->GetTransparentColor(*g);
    return FTransparentColor;
}

bool TqnvPictureView::IsEMFExportable() const { return AllowVectorExport() && GraphicIsVector(); }

namespace {
thread_local std::function<void(const QString &)> t_pictureDrawErrors;
} // namespace

// Sets aside the list in force on this thread and installs the new one. Nested objects must end in
// reverse order and on the thread that made them, or the wrong list is restored.
PictureDrawErrors::PictureDrawErrors(std::function<void(const QString &)> List) : previous_(std::move(t_pictureDrawErrors))
{
    t_pictureDrawErrors = std::move(List);
}

PictureDrawErrors::~PictureDrawErrors() { t_pictureDrawErrors = std::move(previous_); }

void PictureDrawErrors::List(const QString &Line)
{
    if (t_pictureDrawErrors)
        t_pictureDrawErrors(Line);
}

void TqnvPictureView::Draw(Canvas &Canvas, double ScaleX, double ScaleY, double OffsetX, double OffsetY)
{
    Drawing &drawn = Drawn();
    ComputePixelBounds(Canvas, ScaleX, ScaleY, OffsetX, OffsetY);
    if (!DrawAsMask())
        PaintBackground();
    if (const TGraphic *g = GetGraphic()) {
        const TqnvCustomGraphicFormat *f = GraphicFormat();
        // A graphic without a registered format is still drawn, through the default one.
        if (!f)
            f = &TqnvDefaultGraphicFormat::Instance();
        TqnvDrawGraphicExt ext;
        ext.DrawProps = FGraphicProps;
        ext.TransparentColor = FTransparentColor;
        // A printer takes precedence over the HightQuality option.
        ext.Quality = Canvas.isPrinter() ? gqPrint : HightQuality() ? gqHiQuality : gqDefault;
        try {
            f->DrawExt(ext, Canvas, *g, Rect{drawn.FX, drawn.FY, drawn.FX1, drawn.FY1}, ScaleX, ScaleY);
        } catch (const std::exception &e) {
            // A picture that fails to draw never takes the page's paint down with it; the
            // report lists its error (once: the list keeps each line once).
            listError(messageOf(e));
        }
    } else if (IsDesigning()) {
        const QList<QImage> &images = GlobalResources().ObjectImages();
        // The placeholder is the fourth image, so the list must hold at least four. It is drawn at
        // its own size, offset by 1 and 2 pixels from the corner.
        if (images.size() > 3)
            Canvas.stretchDraw(Rect{drawn.FX + 1, drawn.FY + 2, drawn.FX + 1 + images[3].width(), drawn.FY + 2 + images[3].height()}, images[3]);
    }
    DrawFrameAndEditors();
    DrawDesignCorners();
}

// Reference serves only the base class. The index is passed on unconditionally, Transparent only
// when on, and the colour is compared with clWhite, the value a new view starts with.
QString TqnvPictureView::Diff(const TqnvComponent *Reference) const
{
    QString out = TqnvView::Diff(Reference);
    AddDiffAttr(out, QStringLiteral("ImageIndex"), QString::number(FImageIndex));
    if (Transparent())
        AddDiffAttr(out, QStringLiteral("Transparent"), QStringLiteral("1"));
    DiffInt(out, QStringLiteral("TransparentColor"), FTransparentColor, clWhite);
    return out;
}

int32_t TqnvPictureView::LoadPictureFromStream(QIODevice &Stream, bool ResetStreamPos)
{
    const qint64 start = ResetStreamPos ? 0 : Stream.pos();
    // Every failure goes through here, so an earlier picture does not remain after a load that did
    // not succeed.
    auto fail = [&] {
        FPicture.Clear();
        return kLoadPictureFailed;
    };
    if (!Stream.seek(start) || Stream.size() - start <= 0)
        return fail();
    // Pictures saved by database tools may carry an 8-byte header: the words 1 and 256 and
    // the length of what follows.
    const QByteArray head = Stream.peek(8);
    if (Stream.size() - start >= 8 && head.size() == 8) {
        ByteReader h(head);
        const uint16_t first = h.u16le();
        const uint16_t second = h.u16le();
        // Read from 0, a stream of 1008 bytes that begins 01 00 00 01 E8 03 00 00 gives 1, 256 and
        // 1000. As 1000 is 1008 - 8, decoding starts at byte 8. Checking the length as well keeps
        // ordinary picture data from being cut by chance.
        if (first == 1 && second == 256 && int64_t(h.u32le()) == Stream.size() - 8)
            Stream.seek(start + 8);
    }
    if (!GraphicFormatsExist())
        return fail();
    // Only the program's own Exception is swallowed here; another kind passes to the caller
    // without the picture being cleared.
    try {
        if (GlobalGraphicFormats().LoadFromStream(FPicture, Stream))
            return 0;
    } catch (const Exception &) {
        // A damaged picture in a data field or link leaves the view empty; the report goes on.
    }
    return fail();
}

// The name is tried as it stands first, so a relative one in the current folder wins over one
// beside the template. A missing absolute name, or no template file name, gives an empty result.
// Context may be null.
QString PictureFileOf(const QString &FileLink, const IqnvReportContext *Context)
{
    if (FileLink.isEmpty())
        return QString();
    if (QFileInfo::exists(FileLink))
        return FileLink;
    // A template's pictures travel with it: a relative name that the folder the program runs
    // in lacks is looked for beside the template.
    const QString templateFile = Context ? Context->TemplateFileName() : QString();
    if (QDir::isAbsolutePath(FileLink) || templateFile.isEmpty())
        return QString();
    // For a template /reports/a/list.x, the link img/logo.png becomes /reports/a/img/logo.png.
    const QString beside = QFileInfo(templateFile).absoluteDir().filePath(FileLink);
    return QFileInfo::exists(beside) ? beside : QString();
}

void TqnvPictureView::GetData()
{
    TqnvView::GetData();
    // A file link takes precedence over a data field: even when its file is not found, the picture
    // is cleared and the field is not read.
    if (!FFileLink.isEmpty()) {
        QString name = FFileLink;
        if (name.contains(QLatin1Char('[')))
            name = ExpandBrackets(name);
        name = PictureFileOf(name, ReportContextOf(this));
        if (!name.isEmpty())
            loadLinkedFile(name);
        else
            FPicture.Clear();
        return;
    }
    if (!IsDataField())
        return;
    IqnvReportContext *ctx = ReportContextOf(this);
    if (!ctx)
        return;
    // For a data set Orders and a field Photo the expression is Orders."Photo".
    const std::optional<QVariant> value = ExpressionValue(*ctx, QStringLiteral("%1.\"%2\"").arg(ctx->DataSetUserName(DataSet()), DataField()));
    // A value that is not a byte array leaves the picture as it was, while an empty byte array
    // reaches the loader, fails there and clears it.
    if (!value || value->typeId() != QMetaType::QByteArray)
        return;
    QByteArray bytes = value->toByteArray();
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    LoadPictureFromStream(buffer, true);
}

void TqnvPictureView::loadLinkedFile(const QString &FileName)
{
    try {
        FPicture.LoadFromFile(FileName);
    } catch (const std::exception &e) {
        // As a damaged picture of a data field: this view stays empty, the report goes on.
        FPicture.Clear();
        listError(QStringLiteral("the picture \"%1\" cannot be read: %2").arg(FileName, messageOf(e)));
    }
}

// Inside a report the message is given the view's place in it. Outside one it carries only the
// view's name and is dropped if no PictureDrawErrors is in force on this thread.
void TqnvPictureView::listError(const QString &Message) const
{
    if (IqnvReportContext *ctx = ReportContextOf(this))
        ctx->AddError(ObjectErrorText(ctx->PlaceOf(this), Message));
    else
        PictureDrawErrors::List(ObjectErrorText(name(), Message));
}

// --- signature field -------------------------------------------------------------------------

const ClassInfo &TqnvDigitalSignatureView::staticClassInfo()
{
    using T = TqnvDigitalSignatureView;
    static const ClassInfo info = makeClassInfo<T, TqnvPictureView>("TqnvDigitalSignatureView", [](PropertyTable<T> &t) {
        // The names stand in the order of the enum's values, 0 to 2, and must be kept in step with
        // it.
        t.enumeration("Kind", "TPDFSignatureKind", {"skInvisible", "skVisible", "skEmpty"}, &T::Kind, &T::SetKind)
            .string("Description", &T::Description, &T::SetDescription);
    });
    return info;
}

const ClassInfo &TqnvDigitalSignatureView::classInfo() const { return staticClassInfo(); }

void TqnvDigitalSignatureView::Draw(Canvas &Canvas, double ScaleX, double ScaleY, double OffsetX, double OffsetY)
{
    // An invisible signature shows only in the designer; the other two kinds are drawn as an
    // ordinary picture.
    if (IsDesigning() || FKind != skInvisible)
        TqnvPictureView::Draw(Canvas, ScaleX, ScaleY, OffsetX, OffsetY);
}

} // namespace tarmin::report
