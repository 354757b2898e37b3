// The largest export the records allow, imported: both images, the listing and the grids are
// pinned by digest, so that work on the import's speed cannot change a byte.
#include "common/imagesizes.h"
#include "editor/importsession.h"

#include <QCryptographicHash>
#include <QString>
#include <QStringList>

#include <gtest/gtest.h>

using namespace tarmin;

namespace {

constexpr int kBlocks = 125;
constexpr int kSourceBlocks = 100; // inputs of kind-1 blocks read in logic must stay below operand 222
constexpr int kColumns = 8;
constexpr int kTopLevel = 23;      // computed levels 1..23; the output blocks sit on level 24

QString columnBlock(int c, int level)
{
    if (level == 5 && c < 5)
        return QStringLiteral("U%1").arg(c);
    if (level == 9 && c >= 5)
        return QStringLiteral("D%1").arg(c);
    return QStringLiteral("%1C%2L%3").arg(QChar(level % 2 ? u'O' : u'A')).arg(c).arg(level);
}

QString source(int i) { return QStringLiteral("FOS_%1_%2").arg(i / 2).arg(i % 2); }

QString attr(const QString &text) { return text.toHtmlEscaped(); }

// Blocks of type 1 (changeable, two ВОД inputs and one output each), named and described so
// that the sorting and regrouping have work to do; the logic of the toolchain's largest design.
QByteArray largestExport()
{
    QString x = QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Project client=\"ООО Заказчик\" "
                               "facility=\"ПС 110 кВ Главная\" serial=\"000125\" ordernum=\"1000\">\n");
    for (int b = 0; b < kBlocks; ++b) {
        // Blocks 0..99 sort among themselves (group numbers 0 and 1), the rest after them.
        const int group = b < kSourceBlocks ? (b * 7) % 2 : 2;
        x += QStringLiteral("  <device type=\"1\" name=\"Блок ввода-вывода %1\" number=\"%2\">\n").arg(b + 1).arg(group);
        for (int s = 0; s < 2; ++s)
            x += QStringLiteral("    <signal type=\"FOS\" number=\"%1\" description=\"ВОД - %2.Яч. №%3 фаза %4\" ID=\"_%5_%6\"/>\n")
                     .arg(s + 1)
                     .arg((b * 13 + s) % 97 + 1)
                     .arg(b + 1)
                     .arg(s ? QStringLiteral("B") : QStringLiteral("A"))
                     .arg(b)
                     .arg(s);
        x += QStringLiteral("    <signal type=\"%1\" number=\"1\" description=\"Отключение - %2. Выключатель Q%3\" ID=\"%4\"/>\n")
                 .arg(b % 3 ? QStringLiteral("OUT_T") : QStringLiteral("OUT_P"))
                 .arg((b * 31) % 89 + 1)
                 .arg(b + 1)
                 .arg(b);
        x += QStringLiteral("  </device>\n");
    }
    x += QStringLiteral("  <Logic RANGE=\"25\">\n");
    int count = 0;
    QStringList level0;
    for (int i = 0; i < 2 * kSourceBlocks; ++i)
        level0 << source(i);
    count += int(level0.size());
    x += QStringLiteral("    <Range Number=\"0\" List=\"%1\"/>\n").arg(level0.join(u','));
    QString blocks;
    auto logicBlock = [&](const QString &id, const QString &inputs, int inversion) {
        blocks += QStringLiteral("    <Logicblock ID=\"%1\" InputList=\"%2\" Inversion=\"%3\"/>\n").arg(id, attr(inputs)).arg(inversion);
        ++count;
    };
    for (int level = 1; level <= kTopLevel; ++level) {
        QStringList ids;
        for (int c = 0; c < kColumns; ++c) {
            const QString id = columnBlock(c, level);
            ids << id;
            const QString src = source((level * kColumns + c) % (2 * kSourceBlocks));
            if (level == 1)
                logicBlock(id, src + u',' + source((c * 37 + 11) % (2 * kSourceBlocks)), 0);
            else if (id.startsWith(u'D'))
                logicBlock(id, columnBlock(c, level - 1), 0);
            else
                logicBlock(id, columnBlock(c, level - 1) + u' ' + src, (level + c) % 3 == 0);
        }
        if (level == 1) {
            // Functions that no output reads, up to 1000 logic blocks in all.
            const int spares = 1000 - 2 * kSourceBlocks - kColumns * kTopLevel - kBlocks;
            for (int i = 0; i < spares; ++i) {
                ids << QStringLiteral("ASPARE%1").arg(i);
                logicBlock(ids.last(), source(i % (2 * kSourceBlocks)), 0);
            }
        }
        x += QStringLiteral("    <Range Number=\"%1\" List=\"%2\"/>\n").arg(level).arg(ids.join(u','));
    }
    auto top = [](int c) { return columnBlock(c % kColumns, kTopLevel); };
    QStringList outputs;
    for (int b = 0; b < kBlocks; ++b) {
        const QString id = QStringLiteral("%1%2").arg(b % 3 ? QStringLiteral("OUT_T") : QStringLiteral("OUT_P")).arg(b);
        outputs << id;
        logicBlock(id, top(b) + u',' + top(b + 1) + u',' + top(b + 2), 0);
    }
    x += QStringLiteral("    <Range Number=\"24\" List=\"%1\"/>\n").arg(outputs.join(u','));
    x += blocks + QStringLiteral("  </Logic>\n</Project>\n");
    return count == 1000 ? x.toUtf8() : QByteArray();
}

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
    const QByteArray bytes = largestExport();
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
