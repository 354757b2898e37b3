// "Открыть проект" and "Сохраниь проект" on the main window: what a save takes from the model,
// that an open gives it back byte for byte, and that a file that is not a whole project (or whose
// configuration image does not decode) leaves the model as it was.
#include "support/files.h"
#include "app/core/configdecode.h"
#include "app/core/mainmodel.h"
#include "app/core/projectfile.h"
#include "app/forms/tform1.h"
#include "editor/importsession.h"
#include "support/fakes.h"
#include "support/testenv.h"

#include <QAction>
#include <QFile>
#include <QTemporaryDir>
#include <QTimer>
#include <QTreeWidget>

#include <gtest/gtest.h>

#include <memory>

using namespace tarmin;
using namespace tarmin::test;

namespace {

// True only when all the bytes were taken. An empty array succeeds too, 0 written against a size
// of 0, and leaves an empty file, which the "empty" case below needs.
bool writeFile(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

// Reads four bytes, lowest first: 04 03 02 01 gives 0x01020304. They go through uint8_t because a
// signed char of 0x80 or more would spread its sign over the higher bits. The caller must make
// sure that at + 3 lies inside the array.
uint32_t le32(const QByteArray &b, qsizetype at)
{
    const auto *p = reinterpret_cast<const uint8_t *>(b.constData() + at);
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

// A model as an accepted import leaves it, with the project-only fields filled as a project
// file would have filled them.
void importInto(TForm1 &form, const QString &exportPath)
{
    auto session = std::make_unique<ImportSession>();
    // A failed ASSERT leaves only this helper, not the test that called it, so the tests check the
    // flag or the size of the saved file for themselves where they depend on it.
    ASSERT_TRUE(session->run(exportPath)) << session->errorText().toStdString();
    MainModel &m = form.model();
    session->commit(ImportTarget::of(m));
    ASSERT_EQ(BuildDeviceModel(m, form.catalogue(), nullptr), 1);
    form.rebuildConfigTree();
    // Since 3 is odd, i * 3 + 1 modulo 256 gives 256 different values, so an entry stored in the
    // wrong place shows up. Entry 127 becomes 126 (382 - 256) and entry 255 becomes 254 (766 -
    // 512).
    for (int i = 0; i < 256; ++i)
        m.projectCanMap[size_t(i)] = uint8_t(i * 3 + 1);
    m.projectCounts = {1, 0x203, 0xFFFF, 7};
    m.projectWords = {-5, 0x12345678, 9};
    // The first and last logic blocks, the last range and the last reserved byte are set, so a
    // wrong record size or count in the file moves at least one of them.
    m.projectLogicBlocks[0].Number = 4;
    m.projectLogicBlocks[0].Inversion = 1;
    m.projectLogicBlocks[999].Number = 24;
    m.projectLogicBlocks[0].ID = QStringLiteral("not stored");
    m.projectRanges[24].Reserved = 0x01020304;
    m.projectReserved[99] = 0xAB;
}

// Copy of the model for comparing before and after a command. projectLogicBlocks and projectRanges
// are not in it, so a test that depends on them checks them apart. firstBlockName is the name of
// the first node with a non-zero typeCode, or empty if there is none.
struct Snapshot {
    QByteArray config, logic, canMap;
    int32_t logicLength;
    uint16_t configLength;
    uint8_t importDataFlag, nodeCount;
    QString firstBlockName;
    std::array<uint16_t, 4> counts;
    std::array<int32_t, 3> words;
    QByteArray reserved;

    explicit Snapshot(const MainModel &m)
        : config(bytesOf(m.configImage)), logic(bytesOf(m.logicImage)), canMap(bytesOf(m.projectCanMap)),
          logicLength(m.logicLength), configLength(m.configLength), importDataFlag(m.importDataFlag),
          nodeCount(m.projectNodeCount), counts(m.projectCounts), words(m.projectWords),
          reserved(bytesOf(m.projectReserved))
    {
        for (const sNode &n : m.nodes)
            if (n.typeCode != 0) {
                firstBlockName = n.name;
                break;
            }
    }
    bool operator==(const Snapshot &) const = default;
};

// Gives each test its own temporary folder and window. ToolButton7Click saves and ToolButton8Click
// opens, taking the file name from files.answers, where an empty name is a cancelled dialog.
class ProjectCommands : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        form = std::make_unique<TForm1>();
        form->Timer2->stop();
    }
    QString path(const QString &name) const { return dir.filePath(name); }

    QTemporaryDir dir;
    RecordingMessages messages;
    ScriptedFiles files;
    std::unique_ptr<TForm1> form;
};

} // namespace

TEST_F(ProjectCommands, SaveThenOpenGivesTheSameModel)
{
    importInto(*form, dataPath(QStringLiteral("import/worked_example.xml")));
    const MainModel &m = form->model();
    ASSERT_EQ(m.importDataFlag, 1);
    const Snapshot saved(m);

    files.answers = {path(QStringLiteral("p.kv5"))};
    form->actSaveProject->trigger();
    const QByteArray file = readFileBytes(path(QStringLiteral("p.kv5")));
    ASSERT_EQ(file.size(), kProjectFullSize);
    EXPECT_EQ(file.left(kConfigImageSize), saved.config);
    EXPECT_EQ(file.mid(kConfigImageSize, kLogicImageSize), saved.logic);
    // The map is not stored in index order: entries 0..126 come first, then 128..254, then 127 and
    // 255 as single bytes. So 163840 + 127 = 163967, and 127 more gives 164094.
    EXPECT_EQ(file.mid(163840, 127), saved.canMap.left(127));
    EXPECT_EQ(file.mid(163967, 127), saved.canMap.mid(128, 127));
    EXPECT_EQ(uint8_t(file[164094]), m.projectCanMap[127]);
    EXPECT_EQ(uint8_t(file[164095]), m.projectCanMap[255]);
    EXPECT_EQ(uint8_t(file[164096]), m.projectNodeCount);
    EXPECT_EQ(file.mid(164097, 8), QByteArray::fromHex("01000302ffff0700"));
    EXPECT_EQ(le32(file, 164105), uint32_t(m.logicLength));
    EXPECT_EQ(le32(file, 164109), uint32_t(-5));
    EXPECT_EQ(file.mid(164121, 16), QByteArray::fromHex("00000000000000000000000004010000")); // texts are zero slots
    // A record is 16 bytes with Number at 12, so the last one has it at 164121 + 15984 + 12 =
    // 180117. The 1000 records end at 180121, where the ranges of 2004 bytes begin.
    EXPECT_EQ(uint8_t(file[164121 + 16 * 999 + 12]), 24);
    EXPECT_EQ(le32(file, 180121 + 2004 * 24), 0x01020304u);
    // The last byte of the file: 25 ranges end at 180121 + 50100 = 230221, and 100 reserved bytes
    // bring the size to 230321.
    EXPECT_EQ(uint8_t(file[230320]), 0xAB);
    EXPECT_TRUE(messages.shown.isEmpty());

    // Into a fresh window: the same images and fields, the tree shown, no message.
    form = std::make_unique<TForm1>();
    // The new window has a timer of its own to stop. The reference m belonged to the window just
    // destroyed, so the checks from here on must go through form->model().
    form->Timer2->stop();
    files.answers = {path(QStringLiteral("p.kv5"))};
    form->actOpenProject->trigger();
    EXPECT_TRUE(messages.shown.isEmpty()) << messages.texts().join(u'|').toStdString();
    EXPECT_EQ(Snapshot(form->model()), saved);
    EXPECT_EQ(form->model().projectLogicBlocks[0].Number, 4);
    EXPECT_EQ(form->model().projectLogicBlocks[0].Inversion, 1);
    EXPECT_TRUE(form->model().projectLogicBlocks[0].ID.isEmpty());
    EXPECT_EQ(form->model().projectRanges[24].Reserved, 0x01020304);
    EXPECT_EQ(form->model().noDeviceData, 1);
    EXPECT_GT(form->TreeView1->topLevelItemCount(), 0);
}

TEST_F(ProjectCommands, WithoutImportDataOnlyTheImages)
{
    importInto(*form, dataPath(QStringLiteral("import/worked_example.xml")));
    MainModel &m = form->model();
    // With the flag cleared, the save writes the two images and nothing after them.
    m.importDataFlag = 0;
    const Snapshot saved(m);
    files.answers = {path(QStringLiteral("images.kv5"))};
    form->ToolButton7Click();
    ASSERT_EQ(readFileBytes(path(QStringLiteral("images.kv5"))).size(), kProjectImagesSize);

    form = std::make_unique<TForm1>();
    form->Timer2->stop();
    // Set to 1 so that the 0 expected below has to come from the open.
    form->model().importDataFlag = 1;
    files.answers = {path(QStringLiteral("images.kv5"))};
    form->ToolButton8Click();
    ASSERT_EQ(messages.shown.size(), 1);
    EXPECT_EQ(messages.shown[0].caption, QStringLiteral("Предупреждение"));
    EXPECT_EQ(messages.shown[0].text, QStringLiteral("Данные логики работы устройства не были загружены"));
    const MainModel &opened = form->model();
    EXPECT_EQ(opened.importDataFlag, 0);
    EXPECT_EQ(bytesOf(opened.configImage), saved.config);
    EXPECT_EQ(bytesOf(opened.logicImage), saved.logic);
    EXPECT_EQ(opened.logicLength, saved.logicLength); // from the logic image's own length word
    EXPECT_EQ(opened.configLength, saved.configLength);
}

// A project whose images do not match their own checksums still opens (files from the field
// may be so and still be worked with), with a word for each image that is off; the model then
// holds the file's images as they are.
TEST_F(ProjectCommands, ImagesOffTheirChecksumsOpenWithAWarning)
{
    importInto(*form, dataPath(QStringLiteral("import/worked_example.xml")));
    files.answers = {path(QStringLiteral("good.kv5"))};
    form->ToolButton7Click();
    const QByteArray good = readFileBytes(path(QStringLiteral("good.kv5")));
    ASSERT_EQ(good.size(), kProjectFullSize);
    const QString config = QStringLiteral("Данные конфигурации устройства повреждены: контрольная сумма образа конфигурации не совпадает");
    const QString logic = QStringLiteral("Данные логики работы устройства повреждены: контрольная сумма образа логики не совпадает");
    const uint32_t logicLength = le32(good, kConfigImageSize);
    // The logic image begins with its own length. Byte 30 of that image is changed below and must
    // lie within the used part.
    ASSERT_GT(logicLength, 30u);
    // The last byte before the configuration image's checksum: a name or an empty record's
    // order number, which decode either way.
    const qsizetype configUsed = qsizetype(le32(good, 0) & 0xFFFF);
    // The last two used bytes are the checksum. With a used length of 100 they are bytes 98 and
    // 99, and byte 97 is the last one before them. The mask above keeps the two bytes that hold
    // the length.
    const qsizetype lastConfigByte = configUsed - 3;
    struct Case {
        const char *name;
        QList<qsizetype> flipped; // bytes changed in the file
        QStringList warnings;
    };
    // The flips hit content alone, a checksum alone, and both images at once; in the last case the
    // configuration's warning is expected before the logic's.
    const Case cases[] = {
        {"configuration image", {lastConfigByte}, {config}},
        {"configuration checksum", {configUsed - 1}, {config}},
        {"logic image", {kConfigImageSize + 30}, {logic}},
        {"both", {lastConfigByte, kConfigImageSize + qsizetype(logicLength) - 2}, {config, logic}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        QByteArray bytes = good;
        // XOR with 0x10 turns over one bit, so the byte changes whatever it held. bytes is a copy,
        // so good serves the next case unchanged.
        for (qsizetype at : c.flipped)
            bytes[at] = char(bytes[at] ^ 0x10);
        const QString file = path(QString::fromLatin1(c.name) + QStringLiteral(".kv5"));
        ASSERT_TRUE(writeFile(file, bytes));
        form = std::make_unique<TForm1>();
        form->Timer2->stop();
        messages.shown.clear();
        files.answers = {file};
        form->ToolButton8Click();
        EXPECT_EQ(messages.texts(), c.warnings);
        for (const Message &m : messages.shown)
            EXPECT_EQ(m.caption, QStringLiteral("Предупреждение"));
        // The images are compared with the changed file, not with good: the open must mend neither
        // the content nor the checksum.
        EXPECT_EQ(bytesOf(form->model().configImage), bytes.left(kConfigImageSize));
        EXPECT_EQ(bytesOf(form->model().logicImage), bytes.mid(kConfigImageSize, kLogicImageSize));
        EXPECT_GT(form->TreeView1->topLevelItemCount(), 0);
    }
}

TEST_F(ProjectCommands, RefusedFilesLeaveTheModel)
{
    importInto(*form, dataPath(QStringLiteral("import/worked_example.xml")));
    files.answers = {path(QStringLiteral("good.kv5"))};
    form->ToolButton7Click();
    const QByteArray good = readFileBytes(path(QStringLiteral("good.kv5")));
    ASSERT_EQ(good.size(), kProjectFullSize);

    QByteArray garbled = good;
    garbled[0] = char(0xFF); // a used length past the image
    garbled[1] = char(0xFF);
    // Puts length over the four bytes at 164105, low byte first. The cast lets a negative value be
    // split like any other: -349060035 is 0xEB31C43D and goes in as 3D C4 31 EB.
    auto withLogicLength = [&](int32_t length) {
        QByteArray bytes = good;
        for (int i = 0; i < 4; ++i)
            bytes[164105 + i] = char(uint32_t(length) >> (8 * i));
        return bytes;
    };
    // A fixed seed gives the same bytes on each run. The state wraps at 32 bits and its top byte
    // is used: the first step from 20 gives 595480765, hence 0x23. The array has the size of a
    // whole project, so its size cannot be the reason for the refusal.
    QByteArray random(kProjectFullSize, '\0');
    uint32_t state = 20;
    for (char &c : random) {
        state = state * 1103515245u + 12345u;
        c = char(state >> 24);
    }
    struct Case {
        const char *name;
        QByteArray bytes;
        QString message;
    };
    // The sizes tried are none at all, one byte under the images, one between the two accepted
    // sizes and one byte over the full size. Only the garbled image is expected to fail on the
    // configuration itself, so it alone has another message.
    const Case cases[] = {
        {"empty", QByteArray(), QStringLiteral("Ошибка при чтении файла")},
        {"short", good.left(kProjectImagesSize - 1), QStringLiteral("Ошибка при чтении файла")},
        {"partial third part", good.left(200000), QStringLiteral("Ошибка при чтении файла")},
        {"long", good + 'x', QStringLiteral("Ошибка при чтении файла")},
        {"garbled image", garbled, badConfigMessage()},
        {"negative logic length", withLogicLength(-349060035), QStringLiteral("Ошибка при чтении файла")},
        {"logic length past the image", withLogicLength(kLogicImageSize + 1), QStringLiteral("Ошибка при чтении файла")},
        {"random bytes of a whole project", random, QStringLiteral("Ошибка при чтении файла")},
    };
    // Start from a model that differs from the good file.
    MainModel &m = form->model();
    // Snapshot covers all three of these fields, so a refused open that had already copied part of
    // the file would no longer compare equal to before.
    m.importDataFlag = 0;
    m.projectCanMap.fill(0);
    m.logicLength = 77;
    const Snapshot before(m);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        messages.shown.clear();
        const QString file = path(QString::fromLatin1(c.name) + QStringLiteral(".kv5"));
        ASSERT_TRUE(writeFile(file, c.bytes));
        files.answers = {file};
        form->ToolButton8Click();
        // last() needs a non-empty list, so the test stops here if no message came. Only the last
        // message is checked; others may precede it.
        ASSERT_FALSE(messages.shown.isEmpty());
        EXPECT_TRUE(messages.shown.last().text.startsWith(c.message)) << messages.shown.last().text.toStdString();
        EXPECT_EQ(messages.shown.last().icon, MsgIcon::Error);
        EXPECT_TRUE(Snapshot(m) == before);
    }
    // A missing file, a device without end and a huge file are refused the same way, having
    // read no more than a project holds.
    QFile huge(path(QStringLiteral("huge.kv5")));
    ASSERT_TRUE(huge.open(QIODevice::WriteOnly) && huge.resize(qint64(100) << 20));
    huge.close();
    for (const QString &file : {path(QStringLiteral("missing.kv5")), QStringLiteral("/dev/zero"), huge.fileName()}) {
        SCOPED_TRACE(file.toStdString());
        messages.shown.clear();
        files.answers = {file};
        const qint64 readBefore = test::bytesReadSoFar();
        form->ToolButton8Click();
        EXPECT_LT(test::bytesReadSoFar() - readBefore, test::kHostileReadLimitBytes);
        EXPECT_EQ(messages.texts(), QStringList{QStringLiteral("Ошибка при чтении файла")});
        EXPECT_TRUE(Snapshot(m) == before);
    }
    // The limits of the logic length itself are taken.
    for (int32_t length : {0, int32_t(kLogicImageSize)}) {
        // Decoded without the window: 0 and kLogicImageSize are both accepted, while
        // kLogicImageSize + 1 was refused above.
        auto data = std::make_unique<ProjectData>();
        EXPECT_EQ(decodeProject(withLogicLength(length), *data), ProjectRead::Ok) << length;
        EXPECT_EQ(data->logicLength, length);
    }
}

TEST_F(ProjectCommands, CancelledDialogsAndAFailedSave)
{
    importInto(*form, dataPath(QStringLiteral("import/worked_example.xml")));
    const Snapshot before(form->model());
    // One empty name for the save dialog and one for the open dialog; the cancelled save must not
    // create a file either.
    files.answers = {QString(), QString()};
    form->ToolButton7Click();
    form->ToolButton8Click();
    EXPECT_TRUE(messages.shown.isEmpty());
    EXPECT_TRUE(QDir(dir.path()).isEmpty());
    EXPECT_TRUE(Snapshot(form->model()) == before);

    // A folder that does not exist: the save fails with its message.
    files.answers = {path(QStringLiteral("no/such/folder/p.kv5"))};
    form->ToolButton7Click();
    ASSERT_EQ(messages.shown.size(), 1);
    EXPECT_EQ(messages.shown[0].caption, QStringLiteral("Ошибка"));
    EXPECT_EQ(messages.shown[0].text, QStringLiteral("Ошибка сохранения файла\nNo such file or directory"));
}
