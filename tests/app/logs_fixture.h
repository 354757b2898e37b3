#pragma once
// A small installation shared by the window and tool tests of the logs: one two-input block
// ("Блок 5", inputs "Датчик А" and "Датчик Б", output "Реле") at address 5, and a catalogue
// that knows its type and one fault text naming an input.
#include "app/core/timestamp.h"
#include "editor/configimage.h"

#include <QByteArray>
#include <QFile>
#include <QString>

#include <gtest/gtest.h>

#include <memory>
#include <vector>

inline QByteArray stampBytes(int day)
{
    uint8_t b[8];
    tarmin::DeviceTimeStamp t;
    t.hour = 12;
    t.day = uint8_t(day);
    t.month = 5;
    t.year = 24;
    t.encode(b);
    return QByteArray(reinterpret_cast<const char *>(b), 8);
}

inline void writeLogsCatalogue(const QString &path)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(R"(<?xml version="1.0" encoding="UTF-8"?>
<devices>
  <device code="1" InCount="2" OutCount="1" NIDsUsed="1" name_ru="Блок ВОД" name_eng="VOD block"/>
  <device code="12" InCount="0" OutCount="0" NIDsUsed="1" name_ru="Блок управления ТЛМ" name_eng="Control unit"/>
  <errors>
    <e Ecode="0x001A" num="2" type="InSignal" Description_short_ru="Обрыв" Description_short_eng="Line break"
       Description_full_ru="" Description_full_eng=""/>
  </errors>
</devices>
)");
}

inline std::vector<uint8_t> logsFixtureImage()
{
    using namespace tarmin;
    auto nodes = std::make_unique<NodeArray>();
    sNode &b = (*nodes)[4];
    b.typeCode = 1;
    b.canAddress = 5;
    b.occupied = 1;
    b.recordKind = 1;
    b.orderNumber = 1;
    b.inputCount = 2;
    b.outputCount = 1;
    b.name = QStringLiteral("Блок 5");
    const QString names[] = {QStringLiteral("Датчик А"), QStringLiteral("Датчик Б")};
    for (int i = 0; i < 2; ++i) {
        b.inputs[size_t(i)].recordKind = 2;
        b.inputs[size_t(i)].orderNumber = uint8_t(i + 1);
        b.inputs[size_t(i)].name = names[i];
    }
    b.outputs[0].recordKind = 4;
    b.outputs[0].orderNumber = 1;
    b.outputs[0].name = QStringLiteral("Реле");
    std::vector<uint8_t> image(kConfigImageSize, 0);
    uint16_t length = 0;
    EXPECT_TRUE(BuildNamesImage(*nodes, image.data(), length));
    return image;
}

inline uint16_t logsFixtureLength(const std::vector<uint8_t> &image) { return uint16_t(image[0] | image[1] << 8); }
