// The largest export the records allow, imported: both images, the listing and the grids are
// pinned by the expected files under tests/data/editor/largest, so that work on the import's
// speed cannot change a byte, and a change says where it starts.
#include "common/imagesizes.h"
#include "designgen/largestdesign.h"
#include "editor/importsession.h"
#include "support/golden.h"

#include <QString>
#include <QStringList>

#include <gtest/gtest.h>

using namespace tarmin;
using tarmin::test::matchesGoldenBytes;
using tarmin::test::matchesGoldenText;

namespace {

QByteArray bytesOf(const uint8_t *bytes, int size) { return QByteArray(reinterpret_cast<const char *>(bytes), size); }

QString gridText(const TextGrid &g)
{
    QString text;
    for (int r = 0; r < g.rowCount(); ++r)
        text += g.cells(r, 0, g.columnCount() - 1).join(u'\t') + u'\t' + QString::number(g.tag(r)) + u'\n';
    return text;
}

TEST(LargestExport, ImportIsUnchanged)
{
    const QByteArray bytes = designgen::makeLargestExport();
    ASSERT_FALSE(bytes.isEmpty());
    ImportSession s;
    ASSERT_TRUE(s.runBytes(bytes)) << s.errorText().toStdString();
    EXPECT_EQ(s.configLength(), 15786);
    EXPECT_EQ(s.logicLength(), 86262u);
    EXPECT_TRUE(matchesGoldenBytes(bytesOf(s.configImage(), kConfigImageSize), "editor/largest/import_config.bin"));
    EXPECT_TRUE(matchesGoldenBytes(bytesOf(s.logicImage(), kLogicImageSize), "editor/largest/import_logic.bin"));
    EXPECT_TRUE(matchesGoldenText(s.listing().join(u'\n'), "editor/largest/import_listing.txt"));
    EXPECT_TRUE(matchesGoldenText(s.logicOutputs().join(u'\n'), "editor/largest/import_outputs.txt"));
    const EditorGrids &g = s.grids();
    EXPECT_TRUE(matchesGoldenText(gridText(g.addresses) + gridText(g.modules) + gridText(g.vodInputs) +
                                      gridText(g.dinInputs) + gridText(g.outputs),
                                  "editor/largest/import_grids.txt"));
    EXPECT_TRUE(s.warnings().isEmpty());
}

} // namespace
