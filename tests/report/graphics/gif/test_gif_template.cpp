// A GIF picture's "Data" through a template written and read by the report's serializer: a
// component that keeps the graphic's data among its own bytes stands in for the picture view.
#include "report/graphics/gif/gifgraphic.h"

#include "report/core/component.h"
#include "report/core/propdata.h"
#include "report/core/reflect.h"
#include "report/core/registry.h"
#include "report/core/serializer.h"
#include "report/graphics/gif/gif_builder.h"

#include <gtest/gtest.h>

#include <QBuffer>

using namespace tarmin;
using namespace tarmin::report;
namespace g = tarmin::test::gif;

namespace {

// The two overrides mirror each other: the writer puts the whole graphic into one record named
// "Data", and the reader picks that record out by the same name. A change to the name on one side
// alone would leave the loaded graphic unset.
class TGifHolder : public TqnvComponent, public TqnvPropDataObject {
public:
    const ClassInfo &classInfo() const override { return staticClassInfo(); }
    static const ClassInfo &staticClassInfo()
    {
        // The property table stays empty, so the graphic can reach the template only through the
        // prop data methods.
        static const ClassInfo info = makeClassInfo<TGifHolder, TqnvComponent>("TGifHolder", [](PropertyTable<TGifHolder> &) {});
        return info;
    }
    void WritePropData(TqnvPropDataWriter &w) const override
    {
        QByteArray data;
        QBuffer buf(&data);
        buf.open(QIODevice::WriteOnly);
        Graphic.WriteData(buf);
        w.WriteBytes(QStringLiteral("Data"), data);
    }
    void ReadPropData(const std::vector<TqnvPropRecord> &records) override
    {
        for (const TqnvPropRecord &r : records) {
            if (r.Name != QLatin1String("Data"))
                continue;
            // QBuffer takes a pointer to a mutable array and the record is const, so the bytes are
            // copied first.
            QByteArray data = r.BytesValue;
            QBuffer buf(&data);
            buf.open(QIODevice::ReadOnly);
            Graphic.ReadData(buf);
        }
    }
    TqnvGIFGraphic Graphic;
};

QByteArray saveTemplate(TqnvComponent &root)
{
    QByteArray out;
    QBuffer buf(&out);
    buf.open(QIODevice::WriteOnly);
    root.SaveToStream(buf);
    return out;
}

} // namespace

TEST(GifTemplate, DataSurvivesSaveAndLoad)
{
    RegisterClass(TGifHolder::staticClassInfo());
    // Lengths are given because the data holds zero bytes: as a C string the six pixels would stop
    // after three. The loop block is an id of 1, then the count low byte first, 07 00, hence the 7
    // expected below.
    QByteArray file = g::screen(3, 2) + g::graphicControl(2, true, 9, 3) + g::pixelImage(0, 0, 3, 2, QByteArray("\x01\x02\x03\x00\x01\x02", 6)) +
                      g::netscape(QByteArray("\x01\x07\x00", 3)) + g::pixelImage(1, 1, 1, 1, QByteArray(1, 2));
    TGifHolder holder;
    holder.SetName(QStringLiteral("Picture1"));
    QBuffer in(&file);
    in.open(QIODevice::ReadOnly);
    holder.Graphic.LoadFromStream(in);
    ASSERT_FALSE(holder.Graphic.Empty());
    // The reference is the codec's own output after loading, not the input file, so the test
    // doesn't depend on both being written alike.
    const QByteArray codecBytes = holder.Graphic.GIFImage().Gif().SaveToBytes();

    const QByteArray first = saveTemplate(holder);
    QByteArray copy = first;
    QBuffer back(&copy);
    back.open(QIODevice::ReadOnly);
    QStringList errors;
    std::unique_ptr<TqnvComponent> loaded = LoadTemplate(back, errors);
    UnregisterClass(TGifHolder::staticClassInfo());
    EXPECT_TRUE(errors.isEmpty()) << errors.join('|').toStdString();
    auto *h = dynamic_cast<TGifHolder *>(loaded.get());
    ASSERT_TRUE(h);
    EXPECT_EQ(h->Graphic.GIFImage().Gif().SaveToBytes(), codecBytes);
    EXPECT_EQ(h->Graphic.GIFImage().Gif().LoopCount(), 7);
    EXPECT_EQ(h->Graphic.Width(), 3);
    // Saving the loaded copy again must give the same template, which also covers what the checks
    // above don't name.
    EXPECT_EQ(saveTemplate(*h), first);
    // The stored record: the count, then exactly the codec's bytes.
    QByteArray count(4, 0);
    // Only the lowest of the four count bytes is filled in, low byte first: 100 bytes would give
    // 64 00 00 00. The picture must therefore stay below 256 bytes.
    count[0] = char(codecBytes.size());
    EXPECT_TRUE(first.contains((count + codecBytes).toHex().toUpper())) << first.constData();
}
