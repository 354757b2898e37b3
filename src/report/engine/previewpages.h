#pragma once
// The store of prepared pages. It holds one document whose root is "preparedreport": each
// object the engine outputs is one element that holds only what differs from a source copy of
// its design object, named by a short alias that the dictionary maps back to that copy. Page
// objects are rebuilt from the elements on demand; the page cache keeps where each page lives
// (the elements in memory or in the page file, the page objects rebuilt last).
#include "report/base/xml.h"
#include "report/engine/outline.h"
#include "report/engine/pagecache.h"
#include "report/engine/pagemouse.h"
#include "report/engine/picturecache.h"
#include "report/model/component.h"
#include "report/model/postprocessor.h"

#include <QImage>
#include <QPoint>
#include <functional>
#include <QString>
#include <QSet>
#include <QStringList>
#include <map>
#include <memory>
#include <vector>

namespace tarmin::report {

class Canvas;
class TqnvComponent;
class TqnvPictureView;
class IqnvCachedView;
struct TqnvPagesScriptObjects;
class TqnvHyperlink;
class TqnvElementPlan;

// Aliases to source copies. Names sort without regard to case; the two sentinels that
// CreateUniqueName adds stay and resolve to the first source entry.
class TqnvDictionary {
public:
    void Add(const QString &Name, const QString &SourceName, TqnvComponent *Obj);
    QString AddUnique(const QString &Base, const QString &SourceName, TqnvComponent *Obj);
    QString CreateUniqueName(const QString &Base);
    TqnvComponent *GetObject(const QString &Name) const;
    QString GetSourceName(const QString &Name) const;
    bool Contains(const QString &Name) const { return FNames.count(Name) > 0; }
    void Clear();
    // Alias and source name pairs in the sorted order.
    std::vector<std::pair<QString, QString>> Entries() const;

private:
    struct CiLess {
        bool operator()(const QString &a, const QString &b) const { return QString::compare(a, b, Qt::CaseInsensitive) < 0; }
    };
    const std::pair<QString, TqnvComponent *> *source(const QString &Name) const;
    std::map<QString, int, CiLess> FNames;
    std::vector<std::pair<QString, TqnvComponent *>> FSourceNames;
};

enum TqnvAddPageAction { apWriteOver, apAdd };

// What the "report" element of a prepared report records about its report.
struct TqnvPreparedReportInfo {
    bool DotMatrixReport = false;
    bool OutlineVisible = false;
    int OutlineWidth = 120;
    QString Name;
};

// Turns the bytes of a saved document into what is written (compression, encryption) and
// back; an empty result of Decode means the bytes are not in its format and are read as
// they are.
struct TqnvStreamCodec {
    std::function<QByteArray(const QByteArray &)> Encode;
    std::function<QByteArray(const QByteArray &)> Decode;
};

class TqnvPreviewPages {
public:
    TqnvPreviewPages();
    ~TqnvPreviewPages();
    TqnvPreviewPages(const TqnvPreviewPages &) = delete;
    TqnvPreviewPages &operator=(const TqnvPreviewPages &) = delete;

    // Settings the report gives its store.
    bool DoublePass = false;
    bool FinalPass = true;
    bool EngineRunning = false;
    TqnvPreparedReportInfo ReportInfo;
    // Whether the last file loaded carried the report's element (older files do not).
    bool ReportInfoRead = false;
    TqnvStreamCodec Codec;

    TqnvXMLItem *Root() const { return FXMLDoc.Root(); }
    TqnvDictionary &Dictionary() { return FDictionary; }
    TqnvOutline &Outline() { return FOutline; }
    TqnvPictureCache &PictureCache() { return FPictureCache; }
    // Where the pages live, and the settings of the page file and of the pages kept built.
    TqnvPageCache &PageCache() { return FPageCache; }
    // Asks the preview showing these pages to paint its thumbnails again: the picture cache
    // changed the pictures they were drawn from.
    std::function<void()> RepaintThumbnails;
    // Values evaluated after their objects were output (at the end of a page, a group, the
    // report) and the duplicate merging of memos; pages take them when rebuilt.
    TqnvPostProcessor &PostProcessor() { return FPostProcessor; }
    // What scripts hold of this store ("PreviewPages", "Outline", the post-processor), made on
    // first use and freed with the store.
    TqnvPagesScriptObjects &ScriptObjects();
    // Problems met while loading and rebuilding pages (nothing is thrown for bad content).
    const QStringList &Errors() const { return errors_; }

    // Building.
    void Clear();
    void BeginPass();
    void AddSourcePage(TqnvComponent *Page);
    void AddToSourcePage(TqnvComponent *Obj);
    void AddPage(TqnvComponent *Page);
    void AddObject(TqnvComponent *Obj);
    // Stores a picture in the cache; its 1-based index (0 for none).
    int AddPicture(const QImage &Image) { return FPictureCache.AddImage(Image); }
    void Finish();
    int CurPage() const { return FCurPage; }
    void SetCurPage(int Value) { FCurPage = Value; }
    int FirstPage() const { return FFirstPage; }
    void SetFirstPage(int Value) { FFirstPage = Value; }
    TqnvAddPageAction AddPageAction() const { return FAddPageAction; }
    void SetAddPageAction(TqnvAddPageAction Value) { FAddPageAction = Value; }
    void UpdatePageDimensions(TqnvComponent *Page, double Width, double Height);
    // The one prepared page at Index takes its own paper size (millimetres); the source copy
    // that other pages are built from keeps the template's.
    void UpdatePageDimension(int Index, double Width, double Height);
    void UpdatePageLastColumn(int Column, bool Reset, double ColumnPos);
    void GetLastColumnPos(int &Column, double &ColumnPos);
    // Before the final pass of a two-pass report: drops what the first pass wrote.
    void ClearFirstPassPages();

    // Object elements of the current page.
    int GetCurPosition();
    void DeleteObjects(int Position);
    void CutObjects(int Position);
    void PasteObjects(double X, double Y);
    // The bottom of the lowest band of the current page (page footers and overlays aside).
    double GetLastY(double ColumnPosition = 0);
    bool BandExists(TqnvComponent *Band);

    // Anchors: a text, a page index and the engine's Y when it was added.
    void AddAnchor(const QString &Text, double CurY);
    TqnvXMLItem *FindAnchor(const QString &Text);
    int GetAnchorPage(const QString &Text);
    int GetAnchorCurPosition();
    void DeleteAnchors(int From);
    void ShiftAnchors(int From, int NewTop);

    // Logical page numbers.
    void IncLogicalPageNumber();
    void ResetLogicalPageNumber();
    int GetLogicalPageNo() const;
    int GetLogicalTotalPages(int EngineTotalPages) const;

    // Reading and editing.
    int Count() const;
    // The page object of a page index, rebuilt when not in the cache; null for a bad index or
    // a page that cannot be rebuilt (the reason is in Errors).
    std::shared_ptr<TqnvComponent> GetPage(int Index);
    QPoint GetPageSize(int Index);
    void ClearPageCache();
    // Pins the page built or used last: it stays at the front and survives ClearPageCache.
    void LockPage() { FPageCache.Lock(); }
    void UnlockPage() { FPageCache.Unlock(); }
    void AddEmptyPage(int Index);
    void DeletePage(int Index);
    void ModifyPage(int Index, TqnvComponent *Page);
    void ModifyObject(TqnvComponent *Component);
    void AddFrom(TqnvPreviewPages &Pages);

    // What text objects show while pages are drawn: the copy being printed (0 outside a
    // print job) and the scale of a page fitted onto a sheet.
    int CopyNo = 0;
    double PrintScale = 1;
    // The page a preview shows (from 1): "Current page" prints and exports it.
    int CurPreviewPage = 1;

    // Paints a page with its top-left paper corner at (OffsetX, OffsetY) in canvas pixels,
    // page units multiplied by the scales. With HighlightEditable the objects the user may
    // edit in the preview are marked (the preview's "Highlight editable").
    void DrawPage(int Index, Canvas &Canvas, double ScaleX, double ScaleY, double OffsetX, double OffsetY,
                  bool HighlightEditable = false);

    // The mouse over page Index drawn with its paper corner at (OffsetX, OffsetY) in view pixels
    // at Scale: the object under (X, Y) is hovered (entered and left), gives the event's
    // cursor and the hint, and gets the event; a click follows its link, and a click on a
    // drill-down group header opens or closes the group.
    void ObjectOver(IqnvPagesMouseHost &Host, int Index, int X, int Y, TqnvMouseButton Button, TqnvShiftState Shift,
                    double Scale, double OffsetX, double OffsetY, TqnvPreviewIntEventParams &EventParams);
    // Ends the hover over the current object (the view goes, the pages change).
    void FireMouseLeave(IqnvPagesMouseHost *Host = nullptr);
    TqnvComponent *LastObjectOver() const { return FLastObjectOver.get(); }
    TqnvComponent *LastDrill() const { return FLastDrill.get(); }

    // Files. Loading never throws for bad content; a document that is no XML raises the
    // XML layer's "Invalid file format".
    void SaveToStream(QIODevice &Stream);
    void LoadFromStream(QIODevice &Stream, bool AllowPartialLoading = false);
    void SaveToFile(const QString &FileName);
    bool LoadFromFile(const QString &FileName, bool ExceptionIfNotFound = false);

private:
    TqnvXMLItem *child(const QString &Name);
    TqnvXMLItem *pagesItem() { return child(QStringLiteral("previewpages")); }
    TqnvXMLItem *pageItem(int Index);
    TqnvXMLItem *curPageItem() { return pageItem(FCurPage); }
    // Picture views keep only an image index on the pages; the picture is in the cache, and a
    // view rebuilt or drawn takes the cache's shared graphic of the kind being drawn.
    void fetchPicture(IqnvCachedView *View, TqnvComponent *Object);
    TqnvComponent *sourceCopyOf(TqnvComponent *designPage) const;
    void writeObject(TqnvComponent *obj, TqnvXMLItem *parent, bool full);
    struct DesignText;
    // The source copy an element's name stands for and the copy's text; both null for none.
    struct ElementDesign {
        TqnvComponent *copy = nullptr;
        DesignText *text = nullptr;
    };
    // A page's elements use a handful of names each many times: each is looked up once a page.
    using KnownDesigns = std::vector<std::pair<QString, ElementDesign>>;
    ElementDesign designOf(const QString &Name, KnownDesigns &Known);
    void readObjects(TqnvXMLItem *parentItem, TqnvComponent *parent, TqnvComponent *owner, KnownDesigns &Known);
    const TqnvElementPlan *planOf(DesignText &Design);
    std::shared_ptr<TqnvComponent> buildPage(TqnvXMLItem *item, int index);
    // A page built from its source copy takes the copy's properties as assign would give them.
    void assignSourcePage(TqnvComponent &Page, TqnvComponent &Copy);
    void prepareForSave();
    void readSourcePages();
    void readDictionary();
    void readReportInfo();
    void checkOutline();

    TqnvAddPageAction FAddPageAction = apWriteOver;
    int FCurPage = -1;
    int FFirstPage = 0;
    int FFirstPageIndex = -1;
    int FFirstObjectIndex = 0;
    int FFirstOutlineIndex = 0;
    int FLogicalPageN = 0;
    double FLastY = 0;
    TqnvXMLDocument FXMLDoc;
    // After the document, so that the pages go first.
    TqnvPageCache FPageCache{FXMLDoc};
    TqnvDictionary FDictionary;
    TqnvOutline FOutline;
    TqnvPictureCache FPictureCache;
    // The kind of cached picture views draw: the originals except while the screen draws a page.
    TqnvCachedGraphicType FCachedGraphicState = cgOriginal;
    TqnvPostProcessor FPostProcessor;
    std::vector<std::unique_ptr<TqnvComponent>> FSourcePages;
    // Each source copy's class name and stored attributes: an element's own attributes are
    // read after them, so they override the copy's.
    struct DesignText {
        DesignText(QString Text = QString()) : text(std::move(Text)) {}
        QString text;
        // The text read once, made when a page is first rebuilt: a design's objects repeat on every page.
        std::shared_ptr<const TqnvElementPlan> plan;
        bool planned = false;
    };
    std::map<const TqnvComponent *, DesignText> copyText_;
    // Each source page copy as assign writes it, with the design it knew then; dropped when
    // the copy changes.
    struct SourcePageText {
        QByteArray bytes;
        const TqnvComponent *original = nullptr;
        bool written = false;
    };
    std::map<const TqnvComponent *, SourcePageText> sourcePageText_;
    QStringList errors_;
    // The pages were read from a file (a prepared report of any origin), not prepared here.
    bool loadedFromFile_ = false;
    // Problems met each time a page is built or sized are listed once.
    QSet<QString> listedOnce_;
    void addErrorOnce(const QString &Message);
    std::unique_ptr<TqnvPagesScriptObjects> FScriptObjects;

    // The object the mouse is over and the drill-down group header it is on; guarded, as the
    // pages they live on may leave the cache.
    TqnvGuard<TqnvComponent> FLastObjectOver;
    TqnvGuard<TqnvComponent> FLastDrill;
    // The mouse came onto Object at X, Y (host pixels from the printable origin) or left the
    // hovered object there for Next; the objects, the report's handlers and scripts hear of it.
    void hoverObject(IqnvPagesMouseHost &Host, TqnvComponent *Object, int X, int Y, TqnvInteractiveEventsParams &Params);
    void leaveObject(IqnvPagesMouseHost *Host, int X, int Y, TqnvComponent *Next, TqnvInteractiveEventsParams &Params);
    void followHyperlink(IqnvPagesMouseHost &Host, const TqnvHyperlink &Link);
    void openDetailReport(IqnvPagesMouseHost &Host, const TqnvHyperlink &Link);
    void openDetailPage(IqnvPagesMouseHost &Host, const TqnvHyperlink &Link);
};

// A white image of a page's paper at Scale device pixels per unit with the page drawn on it
// as the screen shows it; a null image for a page index that is none.
QImage RenderPreparedPage(TqnvPreviewPages &Pages, int Index, double Scale);

} // namespace tarmin::report
