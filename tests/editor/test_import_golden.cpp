// The largest export the records allow, imported: both images, the listing and the grids are
// pinned by digest, so that work on the import's speed cannot change a byte.
#include "common/imagesizes.h"
#include "designgen/largestdesign.h"
#include "editor/importsession.h"

#include <QCryptographicHash>
#include <QString>
#include <QStringList>

#include <gtest/gtest.h>

using namespace tarmin;

namespace {

std::string digest(const QByteArray &bytes)
{
    return QCryptographicHash::hash(bytes, QCryptographicHash::Md5).toHex().toStdString();
}

std::string digest(const uint8_t *bytes, int size) { return digest(QByteArray(reinterpret_cast<const char *>(bytes), size)); }

QByteArray gridText(const TextGrid &g)
{
    QString text;
    for (int r = 0; r < g.rowCount(); ++r)
        text += g.cells(r, 0, g.columnCount() - 1).join(u'\t') + u'\t' + QString::number(g.tag(r)) + u'\n';
    return text.toUtf8();
}

TEST(LargestExport, ImportIsUnchanged)
{
    const QByteArray bytes = designgen::makeLargestExport();
    ASSERT_FALSE(bytes.isEmpty());
    ImportSession s;
    ASSERT_TRUE(s.runBytes(bytes)) << s.errorText().toStdString();
    EXPECT_EQ(s.configLength(), 15786);
    EXPECT_EQ(s.logicLength(), 86262u);
    EXPECT_EQ(digest(s.configImage(), kConfigImageSize), "d70ff19cdfd12884b7b42b13b33e5bf6");
    EXPECT_EQ(digest(s.logicImage(), kLogicImageSize), "3c6c7f7845e8bcc0b5e451196d2bb483");
    EXPECT_EQ(digest(s.listing().join(u'\n').toUtf8()), "c4d611e77c36df3a07e5c63d9b51f411");
    EXPECT_EQ(digest(s.logicOutputs().join(u'\n').toUtf8()), "be6b73673967694af90bac2f00c7c566");
    const EditorGrids &g = s.grids();
    EXPECT_EQ(digest(gridText(g.addresses) + gridText(g.modules) + gridText(g.vodInputs) + gridText(g.dinInputs) +
                     gridText(g.outputs)),
              "f00d853d02180e37fc2e2abd0d654b89");
    EXPECT_TRUE(s.warnings().isEmpty());
}

} // namespace
