// Metafiles written by hand from the record layouts play to the expected drawing calls; what
// the metafile canvas records plays back to the calls that were made on it; damaged files are
// refused.
#include "report/pictures/calllog.h"

#include "report/pictures/formatclasses.h"
#include "report/pictures/formats/pictureformats.h"

#include <gtest/gtest.h>

#include <QBuffer>

using namespace tarmin::report;
using tarmin::test::CallLogCanvas;

namespace {

// Writes the low 16 bits, low byte first. Negative values come out in two's complement, so -1
// becomes FF FF.
void put16(QByteArray &b, int v)
{
    b.append(char(v & 0xFF));
    b.append(char((v >> 8) & 0xFF));
}
// Writes the low 32 bits, low byte first. The 64-bit parameter takes negative numbers and unsigned
// ones such as 0x80000005 alike; -120 is written as 88 FF FF FF.
void put32(QByteArray &b, int64_t v)
{
    for (int k = 0; k < 4; ++k)
        b.append(char((uint64_t(v) >> (8 * k)) & 0xFF));
}

// Collects EMF records in body and counts them; bytes() then closes the list and puts the file
// header in front, since the header needs the final size and count.
class EmfWriter {
public:
    // The parameters are the words followed by the tail, padded with zeros to a multiple of four.
    // The size field also counts the eight bytes of type and size, so a rectangle of four words
    // gives 24.
    void record(uint32_t type, std::initializer_list<int64_t> words, const QByteArray &tail = QByteArray())
    {
        QByteArray params;
        for (int64_t w : words)
            put32(params, w);
        params += tail;
        while (params.size() % 4)
            params.append('\0');
        put32(body, type);
        put32(body, 8 + params.size());
        body += params;
        ++count;
    }
    // A 96 x 48 pixel picture (2540 x 1270 hundredths of a millimetre at 96 pixels per inch).
    QByteArray bytes()
    {
        // This adds the closing record to body itself, so bytes() is meant to be called once per
        // writer: a second call would append another end record. The last word repeats the
        // record's size, 8 + 3 * 4 = 20.
        record(EMR_EOF, {0, 16, 20});
        QByteArray head;
        for (int64_t w : {1, 108, 0, 0, 95, 47, 0, 0, 2540, 1270, 0x464D4520, 0x10000}) // type .. version
            put32(head, w);
        // The file size is the 108-byte header plus all records. The end record is already in
        // count by now, so the 1 added on the next line stands for the header, which is a record
        // too.
        put32(head, 108 + body.size());
        put32(head, count + 1);
        // The first word is the size of the handle table, slot 0 included, so handles 1 to 3 are
        // free for use. A device of 960 pixels over 254 millimetres gives the 96 pixels per inch.
        for (int64_t w : {4, 0, 0, 0, 960, 960, 254, 254, 0, 0, 0, 254000, 254000})
            put32(head, w);
        return head + body;
    }
    QByteArray body;
    int count = 0;
};

// A placeable WMF of 1000 x 500 units at 1000 units an inch: 96 x 48 pixels.
class WmfWriter {
public:
    // WMF sizes count 16-bit words: two for the size itself, one for the function number and one
    // per parameter, so a rectangle with four parameters has size 7.
    void record(int function, std::initializer_list<int> params)
    {
        put32(records, 3 + int(params.size()));
        put16(records, function);
        for (int p : params)
            put16(records, p);
    }
    QByteArray bytes()
    {
        QByteArray b;
        put32(b, int64_t(0x9AC6CDD7));
        put16(b, 0);
        for (int v : {0, 0, 1000, 500})
            put16(b, v);
        put16(b, 1000);
        put32(b, 0);
        // The checksum is the exclusive or of the ten 16-bit words before it, each read low byte
        // first. It has to be taken after all of them are written and before it is appended
        // itself.
        uint16_t sum = 0;
        for (int k = 0; k < 10; ++k)
            sum ^= uint16_t(uint8_t(b[2 * k]) | uint8_t(b[2 * k + 1]) << 8);
        put16(b, sum);
        // The end record goes into a copy and records stays unchanged, so bytes() may be called
        // again. The file size below is in words as well: the 18 header bytes and the records,
        // halved.
        const QByteArray all = records + eof();
        QByteArray header;
        put16(header, 1);
        put16(header, 9);
        put16(header, 0x300);
        put32(header, (18 + all.size()) / 2);
        put16(header, 2);
        put32(header, 7);
        put16(header, 0);
        return b + header + all;
    }
    QByteArray records;

private:
    static QByteArray eof()
    {
        QByteArray b;
        put32(b, 3);
        put16(b, 0);
        return b;
    }
};

// The UTF-16 units of the string, low byte first and without a closing zero; whoever needs a fixed
// length pads the result.
QByteArray wideText(const QString &s)
{
    QByteArray b;
    for (QChar c : s)
        put16(b, c.unicode());
    return b;
}

// Plays the metafile on a logging canvas and returns the calls as text. Each saved clip must have
// been restored by the end. The check is an EXPECT because ASSERT cannot be used in a function
// that returns a value.
QStringList play(const TMetafile &m, const Rect &r)
{
    CallLogCanvas canvas;
    m.Draw(canvas, r);
    EXPECT_EQ(canvas.clipDepth, 0);
    return canvas.calls;
}

} // namespace

TEST(Metafile, HandWrittenEmfPlaysItsRecords)
{
    EmfWriter w;
    // Mapping mode 8 lets the two extents set the scale: 960 x 480 units onto 96 x 48 pixels makes
    // ten units a pixel. The rectangle from 100,100 to 500,300 is thus logged as 10,10 to 50,30,
    // and the pen of 20 as 2.
    w.record(EMR_SETMAPMODE, {8});
    w.record(EMR_SETWINDOWEXTEX, {960, 480});
    w.record(EMR_SETVIEWPORTEXTEX, {96, 48});
    w.record(EMR_CREATEPEN, {1, 1, 20, 0, 0x0000FF});
    w.record(EMR_CREATEBRUSHINDIRECT, {2, 0, 0x00FF00, 0});
    w.record(EMR_SELECTOBJECT, {1});
    w.record(EMR_SELECTOBJECT, {2});
    w.record(EMR_RECTANGLE, {100, 100, 500, 300});
    w.record(EMR_ELLIPSE, {0, 0, 200, 100});
    // The high bit selects a stock object instead of a handle made by the file. Number 5 is the
    // empty brush, so the polygon after it is logged with brush style 1 while the pen stays
    // selected.
    w.record(EMR_SELECTOBJECT, {int64_t(0x80000005)});
    QByteArray points;
    for (int v : {0, 0, 100, 0, 0, 100})
        put16(points, v);
    w.record(EMR_POLYGON16, {0, 0, 100, 100, 3}, points);
    // Moving leaves no entry in the log; the position shows up as the start of the next line,
    // 0,47.
    w.record(EMR_MOVETOEX, {0, 470});
    w.record(EMR_LINETO, {950, 470});
    w.record(EMR_SAVEDC, {});
    w.record(EMR_INTERSECTCLIPRECT, {0, 0, 480, 240});
    // The -1 goes back to the latest saved state, which lifts the clip again before the text is
    // drawn.
    w.record(EMR_RESTOREDC, {-1});
    w.record(EMR_SETTEXTCOLOR, {0x123456});
    w.record(EMR_SETBKMODE, {1});
    QByteArray font;
    // The font block by hand: height, three zeros for width and angles, weight 700, eight
    // single-byte settings and the face name in 64 bytes. The height of -120 is logged as 12, by
    // the same ten units a pixel.
    put32(font, -120);
    for (int k = 0; k < 3; ++k)
        put32(font, 0);
    put32(font, 700);
    put32(font, 0);
    put32(font, 0);
    font += wideText("Arial").leftJustified(64, '\0');
    w.record(EMR_EXTCREATEFONTINDIRECTW, {3}, font);
    w.record(EMR_SELECTOBJECT, {3});
    // Text record: bounds, mode, scales, then the text block; the string at 76 and the advances
    // after it, both counted from the record's start.
    QByteArray text = wideText("Hi");
    put32(text, 60);
    put32(text, 70);
    // The offsets follow from the layout: 8 bytes of type and size plus 17 words put the string at
    // 76, and its two characters take 4 bytes, so the advances start at 80. The 60 and 70 there
    // are logged as 6 and 7.
    w.record(EMR_EXTTEXTOUTW, {0, 0, 0, 0, 1, 0, 0, 100, 200, 2, 76, 0, 0, 0, 0, 0, 80}, text);

    TMetafile m;
    m.LoadFromBytes(w.bytes());
    EXPECT_EQ(m.Width(), 96);
    EXPECT_EQ(m.Height(), 48);
    EXPECT_TRUE(m.Enhanced());
    EXPECT_EQ(play(m, Rect{0, 0, 96, 48}).join('\n'),
              "saveClip\n"
              "rectangle (10,10,50,30) pen 0000ff/1/2 brush 00ff00/0\n"
              "ellipse (0,0,20,10) pen 0000ff/1/2 brush 00ff00/0\n"
              "polygon 0,0 10,0 0,10 pen 0000ff/1/2 brush ffffff/1\n"
              "line 0,47-95,47 pen 0000ff/1/2\n"
              "saveClip\nclip (0,0,48,24)\nrestoreClip\n"
              "text 10,20 0 \"Hi\" font Arial 12 colour 123456 dx [6 7]\n"
              "restoreClip");
    // Twice the size, moved: every coordinate follows.
    EXPECT_EQ(play(m, Rect{10, 20, 202, 116}).at(1), "rectangle (30,40,110,80) pen 0000ff/1/4 brush 00ff00/0");
}

TEST(Metafile, HandWrittenPlaceableWmfPlaysItsRecords)
{
    WmfWriter w;
    w.record(0x020B, {0, 0});          // SetWindowOrg (y, x)
    w.record(0x020C, {500, 1000});     // SetWindowExt (height, width)
    w.record(0x02FC, {0, 0, 0xFF, 0}); // CreateBrushIndirect: solid, blue (0x00FF0000), no hatch
    w.record(0x02FA, {0, 10, 0, 0, 0}); // CreatePenIndirect: solid, 10 wide, black
    // WMF objects carry no handle of their own: they are numbered from 0 in the order they are
    // created, so 0 is the brush and 1 the pen. Swapping the two create records would swap these
    // numbers.
    w.record(0x012D, {0});
    w.record(0x012D, {1});
    w.record(0x041B, {400, 600, 100, 100}); // Rectangle (bottom, right, top, left)
    TMetafile m;
    m.LoadFromBytes(w.bytes());
    EXPECT_FALSE(m.Enhanced());
    EXPECT_EQ(m.Width(), 96);
    EXPECT_EQ(m.Height(), 48);
    // 1000 units cover 96 pixels and 500 cover 48, with rounding: 100 becomes 9.6 and then 10, 600
    // becomes 57.6 and then 58, 400 becomes 38.4 and then 38. The pen of 10 units rounds to 1.
    EXPECT_EQ(play(m, Rect{0, 0, 96, 48}).join('\n'), "saveClip\nrectangle (10,10,58,38) pen 000000/0/1 brush ff0000/0\nrestoreClip");
}

TEST(Metafile, ARecordTooShortForItsFieldsEndsThePicture)
{
    // Each file draws a rectangle, then holds one record cut inside its fields. The picture
    // loads (the record sizes add up), and playing it stops at the short record with the
    // metafile's error: what came before stays drawn and the canvas gets its state back.
    auto emf = [](uint32_t type, std::initializer_list<int64_t> words, const QByteArray &tail = QByteArray()) {
        EmfWriter w;
        w.record(EMR_RECTANGLE, {0, 0, 100, 100});
        w.record(type, words, tail);
        return w.bytes();
    };
    auto wmf = [](int function, std::initializer_list<int> params) {
        WmfWriter w;
        w.record(0x041B, {100, 100, 0, 0});
        w.record(function, params);
        return w.bytes();
    };
    QByteArray threePointsTwoGiven;
    for (int v : {0, 0, 10, 0})
        put16(threePointsTwoGiven, v);
    const struct {
        const char *name;
        QByteArray bytes;
    } cases[] = {
        {"EMF rectangle of three fields", emf(EMR_RECTANGLE, {0, 0, 10})},
        {"EMF line to x alone", emf(EMR_LINETO, {10})},
        {"EMF pen without its colour", emf(EMR_CREATEPEN, {1, 0, 1})},
        {"EMF polygon of 3 points with 2", emf(EMR_POLYGON16, {0, 0, 10, 10, 3}, threePointsTwoGiven)},
        {"EMF text whose string lies past the record", emf(EMR_EXTTEXTOUTW, {0, 0, 0, 0, 1, 0, 0, 0, 0, 4, 400, 0, 0, 0, 0, 0, 0})},
        {"EMF bitmap whose header lies past the record",
         emf(EMR_STRETCHDIBITS, {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 400, 40, 440, 4, 0, 0x00CC0020, 10, 10})},
        {"WMF line to y alone", wmf(0x0213, {10})},
        {"WMF rectangle of three fields", wmf(0x041B, {10, 10, 0})},
        {"WMF text longer than its record", wmf(0x0521, {20, 0x4142})},
        {"WMF polyline of 4 points with 1", wmf(0x0325, {4, 0, 0})},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        TMetafile m;
        // Loading must succeed, because the test is about playing. An exception already thrown
        // here would hide whether the player checks the fields of a record.
        ASSERT_NO_THROW(m.LoadFromBytes(c.bytes));
        CallLogCanvas canvas;
        try {
            m.Draw(canvas, Rect{0, 0, 96, 48});
            ADD_FAILURE() << "played to the end";
        } catch (const tarmin::Exception &e) {
            EXPECT_EQ(e.message(), "Metafile is not valid");
        }
        // An exception that left a clip saved would show here as a depth other than 0. The size is
        // asserted next because the checks after it index into the list.
        EXPECT_EQ(canvas.clipDepth, 0);
        ASSERT_GE(canvas.calls.size(), 3);
        EXPECT_TRUE(canvas.calls[1].startsWith("rectangle ")) << canvas.calls[1].toStdString();
        EXPECT_EQ(canvas.calls.last(), "restoreClip");
    }
}

TEST(Metafile, TheCanvasRecordsWhatPlaysBack)
{
    // The same scene is drawn on the logging canvas directly and on the metafile's canvas, so the
    // two logs can be compared without writing the expected calls out.
    auto drawScene = [](Canvas &c) {
        Pen pen;
        pen.color = 0x112233;
        pen.style = PenStyle::Dot;
        c.setPen(pen);
        c.setBrush(Brush{0x445566, BrushStyle::Solid});
        c.rectangle(Rect{1, 2, 30, 20});
        c.ellipse(Rect{5, 5, 15, 25});
        c.setBrush(Brush{0x778899, BrushStyle::Cross});
        c.polygon(QPolygon({QPoint(0, 0), QPoint(10, 3), QPoint(4, 9)}));
        c.polyline(QPolygon({QPoint(2, 2), QPoint(12, 3)}));
        c.moveTo(3, 40);
        c.lineTo(60, 41);
        c.saveClip();
        c.intersectClipRect(Rect{0, 0, 50, 30});
        c.fillRect(Rect{2, 2, 8, 8});
        c.restoreClip();
        CanvasFont f;
        f.name = QStringLiteral("Liberation Sans");
        f.height = 11;
        f.color = 0x0000AA;
        c.setFont(f);
        c.extTextOut(7, 9, etoClipped, Rect{7, 9, 60, 20}, QStringLiteral("Привет"), {5, 5, 5, 5, 5, 5});
        QImage picture(4, 3, QImage::Format_ARGB32);
        picture.fill(qRgba(10, 20, 30, 128));
        c.stretchDraw(Rect{20, 20, 28, 26}, picture);
        c.setPixel(70, 45, 0x00FF00);
    };
    CallLogCanvas direct;
    drawScene(direct);

    PictureFormatsScope formats;
    std::unique_ptr<TGraphic> g = TqnvEMFGraphicFormat::Instance().CreateNew(80, 50, TPixelFormat::pf24bit, false, 100);
    {
        // The helper lives only in this block, so it and its canvas are gone before the metafile's
        // bytes are read.
        std::unique_ptr<TqnvGraphicCanvasHelper> helper = TqnvEMFGraphicFormat::Instance().CreateCanvasHelper(*g);
        drawScene(*helper->GetCanvas());
    }
    auto &m = dynamic_cast<TMetafile &>(*g);
    // The recording is a metafile any reader of ours takes again.
    TMetafile again;
    again.LoadFromBytes(m.Bytes());
    EXPECT_EQ(again.Width(), 80);
    QStringList played = play(again, Rect{0, 0, 80, 50});
    // Playing wraps the calls in a saveClip and a restoreClip that the direct drawing does not
    // have. Both are taken off before comparing, and the size check keeps that from running on an
    // empty list.
    ASSERT_GE(played.size(), 2);
    EXPECT_EQ(played.takeFirst(), "saveClip");
    EXPECT_EQ(played.takeLast(), "restoreClip");
    EXPECT_EQ(played.join('\n'), direct.calls.join('\n'));
}

TEST(Metafile, DamagedRecordsAreRefused)
{
    EmfWriter base;
    base.record(EMR_RECTANGLE, {0, 0, 10, 10});
    const QByteArray good = base.bytes();
    TMetafile ok;
    ASSERT_NO_THROW(ok.LoadFromBytes(good));
    // Overwrites the size field of the first record after the 108-byte header, which lies four
    // bytes in, behind the type.
    auto withSize = [&](uint32_t size) {
        QByteArray b = good;
        for (int k = 0; k < 4; ++k)
            b[108 + 4 + k] = char(size >> (8 * k));
        return b;
    };
    // In turn: a size of 0, which would not move a reader forward; one that is no multiple of
    // four; one far past the end of the file; a file without its 20-byte end record; and one a
    // byte shorter than the header.
    const QByteArray cases[] = {withSize(0), withSize(26), withSize(0x7FFFFFF0), good.left(good.size() - 20), good.left(107)};
    for (const QByteArray &bytes : cases) {
        TMetafile m;
        EXPECT_THROW(m.LoadFromBytes(bytes), tarmin::Exception);
        EXPECT_TRUE(m.Empty());
    }
}

TEST(Metafile, FormatsMakeTheirOwnClasses)
{
    PictureFormatsScope formats;
    EXPECT_EQ(TqnvQVEMFGraphicFormat::Instance().CreateNew(5, 5, TPixelFormat::pf24bit, false, 100)->ClassName(), "TqnvMetafile");
    EXPECT_EQ(TqnvWMFGraphicFormat::Instance().CreateNew(5, 5, TPixelFormat::pf24bit, false, 100)->ClassName(), "TMetafile");
    // The new metafile belongs to a temporary pointer that lives until the end of this statement,
    // so the reference must not be kept beyond it.
    EXPECT_TRUE(static_cast<TMetafile &>(*TqnvEMFGraphicFormat::Instance().CreateNew(5, 5, TPixelFormat::pf24bit, false, 100)).Enhanced());
    // A metafile is drawn straight onto the canvas whatever the quality: the vector calls
    // arrive, not a picture of them.
    EmfWriter w;
    w.record(EMR_RECTANGLE, {0, 0, 10, 10});
    TMetafile m;
    m.LoadFromBytes(w.bytes());
    for (TqnvGraphicQuality q : {gqDefault, gqHiQuality, gqPrint}) {
        CallLogCanvas canvas;
        GlobalGraphicFormats().Draw(canvas, m, Rect{0, 0, 96, 48}, q);
        EXPECT_TRUE(canvas.calls.join(' ').contains("rectangle (0,0,10,10)")) << int(q);
    }
}
