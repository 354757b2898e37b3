#pragma once
// Helpers of the import tests: reading fixtures, decoding the configuration image an import
// built, and small exports written inline.
#include "app/core/configdecode.h"
#include "editor/devicetypes.h"
#include "editor/importsession.h"
#include "support/files.h"
#include "support/testenv.h"

#include <QFile>
#include <QString>
#include <QStringList>

#include <gtest/gtest.h>

#include <memory>

namespace tarmin::test {

inline QByteArray readFixture(const QString &relative) { return readFileBytes(dataPath(relative)); }

// The block-type lookup of the device-type table: as many input and output records as the
// configuration image always carries for the type.
inline TypeLookup typeTableLookup()
{
    return [](uint8_t code, sDDFdevice &d) {
        if (typeAddressKind(code) == 0)
            return false;
        d.InCount = typeVodInputs(code) + typeDiscreteInputs(code);
        d.OutCount = typeOutputs(code);
        d.NIDsUsed = typeAddressCount(code);
        d.name_ru = QStringLiteral("Тип %1").arg(code);
        return true;
    };
}

// Decodes a configuration image as the main window does after an accepted import.
inline std::unique_ptr<NodeArray> decodeImage(const uint8_t *image)
{
    auto nodes = std::make_unique<NodeArray>();
    StatusTables tables{};
    presetStatusTables(tables);
    DecodedConfig out;
    QString error;
    EXPECT_TRUE(decodeConfigImage(image, tables, typeTableLookup(), *nodes, out, &error)) << error.toStdString();
    return nodes;
}

// Every block and signal of records 0..124 that the image carries reads back as imported.
inline void expectDecodesTo(const uint8_t *image, const NodeArray &imported)
{
    const auto decoded = decodeImage(image);
    for (int j = 0; j < 125; ++j) {
        const sNode &a = imported[size_t(j)];
        const sNode &b = (*decoded)[size_t(j)];
        SCOPED_TRACE(j);
        ASSERT_EQ(a.typeCode, b.typeCode);
        if (a.typeCode == 0)
            continue;
        EXPECT_EQ(a.canAddress, b.canAddress);
        EXPECT_EQ(a.orderNumber, b.orderNumber);
        EXPECT_EQ(a.name, b.name);
        for (int s = 0; s < kInputSlots; ++s) {
            EXPECT_EQ(a.inputs[size_t(s)].recordKind, b.inputs[size_t(s)].recordKind) << "input " << s;
            if (a.inputs[size_t(s)].recordKind == 0)
                continue;
            EXPECT_EQ(a.inputs[size_t(s)].orderNumber, b.inputs[size_t(s)].orderNumber) << "input " << s;
            EXPECT_EQ(a.inputs[size_t(s)].name, b.inputs[size_t(s)].name) << "input " << s;
        }
        for (int s = 0; s < kOutputSlots; ++s) {
            EXPECT_EQ(a.outputs[size_t(s)].recordKind, b.outputs[size_t(s)].recordKind) << "output " << s;
            if (a.outputs[size_t(s)].recordKind == 0)
                continue;
            EXPECT_EQ(a.outputs[size_t(s)].orderNumber, b.outputs[size_t(s)].orderNumber) << "output " << s;
            EXPECT_EQ(a.outputs[size_t(s)].name, b.outputs[size_t(s)].name) << "output " << s;
        }
    }
}

// The record of the block with this name; -1 when none.
inline int recordNamed(const NodeArray &nodes, const QString &name)
{
    for (int j = 0; j < kNodeCount; ++j)
        if (nodes[size_t(j)].typeCode != 0 && nodes[size_t(j)].name == name)
            return j;
    return -1;
}

// Column `column` of the data rows of a grid.
inline QStringList column(const TextGrid &g, int column)
{
    QStringList out;
    for (int r = 1; r < g.rowCount(); ++r)
        out << g.cell(r, column);
    return out;
}

// The listing lines of the worked example after its "NODE" line.
inline QStringList workedExampleProgram()
{
    return {"ST0,0x0600,1536",      "ORL DIN_A,0x0248,584", "ORL DIN_B,0x0249,585",
            "SAV FUNC1,0x0ADF,2783", "RED FUNC1,0x0CDF,3295", "SAV RT0,0x1BD9,7129",
            "NOP,0x0000,0",          "NOP,0x0000,0",          "END,0x0E00,3584"};
}

} // namespace tarmin::test
