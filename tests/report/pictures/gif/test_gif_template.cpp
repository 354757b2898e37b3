// A GIF picture's "Data" through a picture view written and read by the report's serializer:
// the class name, the count and exactly the codec's bytes, and the same GIF back.
#include "report/pictures/gif/gifgraphic.h"

#include "report/model/serializer.h"
#include "report/pictures/gif/gif_builder.h"
#include "report/pictures/formats/pictureformats.h"
#include "report/model/pictureview.h"
#include "report/model/views/views_support.h"

#include <gtest/gtest.h>

#include <QBuffer>

using namespace tarmin::report;
namespace g = tarmin::test::gif;

TEST(GifTemplate, PictureViewStoresTheCodecBytes)
{
    tarmin::test::initViews();
    PictureFormatsScope formats;
    tarmin::test::TFakeReport report;
    auto *view = new TqnvPictureView;
    view->create(&report);
    view->SetName(QStringLiteral("Logo"));
    QByteArray file = g::screen(3, 2) + g::graphicControl(2, true, 9, 3) + g::pixelImage(0, 0, 3, 2, QByteArray("\x01\x02\x03\x00\x01\x02", 6)) +
                      g::netscape(QByteArray("\x01\x07\x00", 3)) + g::pixelImage(1, 1, 1, 1, QByteArray(1, 2));
    QBuffer in(&file);
    in.open(QIODevice::ReadOnly);
    ASSERT_EQ(view->LoadPictureFromStream(in, true), 0);
    const auto *gif = dynamic_cast<const TqnvGIFGraphic *>(view->Picture().Graphic());
    ASSERT_TRUE(gif);
    const QByteArray codecBytes = gif->GIFImage().Gif().SaveToBytes();

    TqnvXMLSerializer s;
    s.SetOwner(&report);
    const QString xml = s.ObjToXML(view);
    const qsizetype at = xml.indexOf("Picture.PropData=\"");
    ASSERT_GE(at, 0) << xml.toStdString();
    const QByteArray data = QByteArray::fromHex(xml.mid(at + 18, xml.indexOf('"', at + 18) - at - 18).toLatin1());
    // The class name, then the count field equal to the length of the codec's bytes that follow.
    QByteArray count(4, 0);
    count[0] = char(codecBytes.size());
    EXPECT_TRUE(data.contains("\x0ETqnvGIFGraphic" + count + codecBytes)) << data.toHex().toStdString();

    auto *copy = new TqnvPictureView;
    copy->create(&report);
    s.XMLToObj(xml, copy);
    EXPECT_TRUE(s.Errors().isEmpty()) << s.Errors().join('\n').toStdString();
    const auto *back = dynamic_cast<const TqnvGIFGraphic *>(copy->Picture().Graphic());
    ASSERT_TRUE(back);
    EXPECT_EQ(back->GIFImage().Gif().SaveToBytes(), codecBytes);
    EXPECT_EQ(back->GIFImage().Gif().LoopCount(), 7);
    EXPECT_EQ(back->Width(), 3);
    EXPECT_EQ(s.ObjToXML(copy), xml);
}
