#pragma once
// Metafiles: enhanced (EMF) and placeable Windows (WMF) metafiles, kept as their file bytes,
// checked record by record when loaded, and played onto a report canvas as vectors (the
// players are emfplayer.cpp and wmfplayer.cpp over metafiledrawing.h). The metafile canvas,
// which records what is drawn on it as EMF records, is in metafilecanvas.h.
#include "report/pictures/graphic.h"
// Callers that record into a metafile find its canvas here too.
#include "report/pictures/metafilecanvas.h"

#include <QByteArray>
#include <QImage>

#include <vector>

namespace tarmin::report {

// Metafiles may hold at most this many records and object handles.
constexpr int kMaxMetafileRecords = 1 << 20;
constexpr int kMaxMetafileHandles = 1 << 16;

// EMF record types the player and the recorder use.
enum EmfRecord : uint32_t {
    EMR_HEADER = 1, EMR_POLYGON = 3, EMR_POLYLINE = 4, EMR_SETWINDOWEXTEX = 9, EMR_SETWINDOWORGEX = 10,
    EMR_SETVIEWPORTEXTEX = 11, EMR_SETVIEWPORTORGEX = 12, EMR_EOF = 14, EMR_SETPIXELV = 15, EMR_SETMAPMODE = 17, EMR_SETBKMODE = 18,
    EMR_SETROP2 = 20, EMR_SETSTRETCHBLTMODE = 21, EMR_SETTEXTALIGN = 22, EMR_SETTEXTCOLOR = 24, EMR_SETBKCOLOR = 25,
    EMR_MOVETOEX = 27, EMR_INTERSECTCLIPRECT = 30, EMR_SAVEDC = 33, EMR_RESTOREDC = 34, EMR_SELECTOBJECT = 37,
    EMR_CREATEPEN = 38, EMR_CREATEBRUSHINDIRECT = 39, EMR_DELETEOBJECT = 40, EMR_ELLIPSE = 42, EMR_RECTANGLE = 43,
    EMR_ROUNDRECT = 44, EMR_LINETO = 54, EMR_BITBLT = 76, EMR_STRETCHBLT = 77, EMR_STRETCHDIBITS = 81,
    EMR_EXTCREATEFONTINDIRECTW = 82, EMR_EXTTEXTOUTW = 84, EMR_POLYGON16 = 86, EMR_POLYLINE16 = 87,
    EMR_POLYPOLYGON16 = 91, EMR_EXTCREATEPEN = 95, EMR_ALPHABLEND = 114, EMR_GDICOMMENT = 70
};

// Documents a metafile carries whole inside a comment record (an SVG picture), so that they
// stay vectors: the player hands each to the painter registered for its four-byte kind, and
// skips it when there is none. Kinds
// are at most four bytes.
using EmbeddedDocumentPainter = void (*)(Canvas &canvas, const Rect &dest, const QByteArray &document);
void RegisterEmbeddedDocumentPainter(const QByteArray &kind, EmbeddedDocumentPainter painter);
void UnregisterEmbeddedDocumentPainter(const QByteArray &kind);
EmbeddedDocumentPainter FindEmbeddedDocumentPainter(const QByteArray &kind);
// The comment's own mark, ahead of the kind, the destination and the document.
inline constexpr char kEmbeddedDocumentMark[4] = {'T', 'R', 'M', 'D'};

// One record as the player saw it: its type and its bytes after the type and size.
struct MetafileRecord {
    uint32_t type = 0;
    QByteArray params;
};

class TMetafile : public TGraphic {
public:
    TMetafile();
    static const GraphicClass Class;
    const GraphicClass &graphicClass() const override { return Class; }

    int Width() const override { return width_; }
    int Height() const override { return height_; }
    void SetSize(int width, int height);
    bool Enhanced() const { return enhanced_; }
    void SetEnhanced(bool value) { enhanced_ = value; }
    bool Empty() const override { return data_.isEmpty() || width_ <= 0 || height_ <= 0; }

    // The file bytes: an EMF, or a WMF with its placeable header.
    const QByteArray &Bytes() const { return data_; }
    // The records in file order (the WMF's with their 16-bit function numbers as types).
    std::vector<MetafileRecord> Records() const;

    void LoadFromStream(QIODevice &stream) override;
    void SaveToStream(QIODevice &stream) const override;
    void ReadData(QIODevice &stream) override;
    void WriteData(QIODevice &stream) const override;
    void Assign(const TGraphic &source) override;
    // Plays the records, the picture's frame mapped onto `rect`. A record too short for its
    // fields ends the playing with "EInvalidGraphic" ("Metafile is not valid"), the canvas's
    // pen, brush, font and clipping given back first.
    void Draw(Canvas &canvas, const Rect &rect) const override;

    // Raises "EInvalidGraphic" ("Metafile is not valid") for bytes that are no metafile or
    // whose records run past the end.
    void LoadFromBytes(const QByteArray &bytes);
    // Takes what a metafile canvas recorded.
    void SetRecorded(const QByteArray &emf, int width, int height);

private:
    void loadEmf(const QByteArray &bytes);
    void loadWmf(const QByteArray &bytes);
    void setLoaded(const QByteArray &bytes, bool enhanced, int width, int height);

    QByteArray data_;
    int width_ = 0;
    int height_ = 0;
    bool enhanced_ = true;
};

// The library's own metafile class.
class TqnvMetafile : public TMetafile {
public:
    static const GraphicClass Class;
    const GraphicClass &graphicClass() const override { return Class; }
};

} // namespace tarmin::report
