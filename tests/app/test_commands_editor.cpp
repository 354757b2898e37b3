// "Импорт конфигурации" and "Редактирование конфигурации": the editor is shown on the import or
// on the model, and only its OK changes the main window's model.
#include "app/core/mainmodel.h"
#include "app/forms/tform1.h"
#include "common/ui/dialogs.h"
#include "editor/forms/tqeltaimt.h"
#include "editor/importsession.h"
#include "support/fakes.h"
#include "support/files.h"
#include "support/testenv.h"

#include <QAction>
#include <QTimer>
#include <QTreeWidget>

#include <gtest/gtest.h>

#include <memory>

using namespace tarmin;
using namespace tarmin::test;

namespace {

// Copies the compared parts of the model, so that the state before a command can be set against
// the state after it. Both images are copied whole, beyond their used lengths; of the nodes only
// the names are kept, so a change in a node's other fields does not show here.
struct Fields {
    QByteArray config, logic;
    uint16_t configLength;
    int32_t logicLength, logicBlockCount;
    uint8_t importDataFlag;
    QStringList listing;
    std::array<QString, 4> headers;
    QStringList names;

    explicit Fields(const MainModel &m)
        : config(bytesOf(m.configImage)), logic(bytesOf(m.logicImage)), configLength(m.configLength),
          logicLength(m.logicLength), logicBlockCount(m.logicBlockCount), importDataFlag(m.importDataFlag),
          listing(m.listing), headers(m.headerTexts)
    {
        for (const sNode &n : m.nodes)
            names << n.name;
    }
    bool operator==(const Fields &) const = default;
};

// Drives the main window without a user: messages are recorded, file names come from
// files.answers, and the dialog hook answers the editor. A test sets acceptEditor before a command
// and reads editors after it.
class EditorCommands : public ::testing::Test {
protected:
    void SetUp() override
    {
        form = std::make_unique<TForm1>();
        form->Timer2->stop();
        // Button2Click is the editor's OK and Button3Click its cancel. Another kind of dialog is
        // rejected without being counted, so editors tells whether the editor itself was reached.
        setDialogHook([this](QDialog &d) {
            auto *editor = qobject_cast<TQELTAImt *>(&d);
            if (!editor)
                return int(QDialog::Rejected);
            ++editors;
            if (acceptEditor)
                editor->Button2Click();
            else
                editor->Button3Click();
            return editor->result();
        });
    }
    // The hook captures this fixture's pointer, so it must be gone before the fixture is.
    void TearDown() override { setDialogHook({}); }

    void importFile(const QString &fixture)
    {
        files.answers = {dataPath(fixture)};
        form->actImport->trigger();
    }

    RecordingMessages messages;
    ScriptedFiles files;
    // Declared after the two fakes, so it is destroyed before them.
    std::unique_ptr<TForm1> form;
    bool acceptEditor = true;
    int editors = 0;
};

} // namespace

TEST_F(EditorCommands, AcceptedImportBecomesTheModel)
{
    const QString path = QStringLiteral("import/worked_example.xml");
    // A second session run on the same file supplies the expected images, texts and block count.
    auto expected = std::make_unique<ImportSession>();
    ASSERT_TRUE(expected->run(dataPath(path)));
    // Cleared first, so that the 1 expected below has to come from the import.
    form->model().noDeviceData = 0;

    importFile(path);
    EXPECT_EQ(editors, 1);
    EXPECT_TRUE(messages.shown.isEmpty()) << messages.texts().join(u'|').toStdString();
    const MainModel &m = form->model();
    EXPECT_EQ(m.configLength, expected->configLength());
    EXPECT_EQ(bytesOf(m.configImage), QByteArray(reinterpret_cast<const char *>(expected->configImage()), kConfigImageSize));
    EXPECT_EQ(bytesOf(m.logicImage), QByteArray(reinterpret_cast<const char *>(expected->logicImage()), kLogicImageSize));
    EXPECT_EQ(m.importDataFlag, 1);
    EXPECT_EQ(m.logicBlockCount, expected->records().logicBlockCount);
    EXPECT_GT(m.logicBlockCount, 0);
    EXPECT_EQ(m.headerTexts, expected->headerTexts());
    EXPECT_EQ(m.listing, expected->listing());
    EXPECT_EQ(m.noDeviceData, 1);
    EXPECT_GT(form->TreeView1->topLevelItemCount(), 0);
}

TEST_F(EditorCommands, CancelledOrFailedImportChangesNothing)
{
    // acceptEditor is still true, so this import is taken and editors becomes 1. The cancelled one
    // below makes it 2, and the later cases must leave it there.
    importFile(QStringLiteral("commands/four_address.xml"));
    const Fields before(form->model());
    const int treeItems = form->TreeView1->topLevelItemCount();

    acceptEditor = false;
    importFile(QStringLiteral("import/worked_example.xml"));
    EXPECT_EQ(editors, 2);
    EXPECT_TRUE(Fields(form->model()) == before);
    EXPECT_EQ(form->TreeView1->topLevelItemCount(), treeItems);

    // The file dialog cancelled: nothing at all.
    files.answers = {QString()};
    form->ToolButton2Click();
    EXPECT_EQ(editors, 2);

    // An export the import refuses: its message, no editor, the model kept.
    acceptEditor = true;
    importFile(QStringLiteral("import/hostile/malformed.xml"));
    EXPECT_EQ(editors, 2);
    EXPECT_FALSE(messages.shown.isEmpty());
    EXPECT_TRUE(Fields(form->model()) == before);
}

TEST_F(EditorCommands, EditKeepsTheLogicImageOrRestoresOnCancel)
{
    importFile(QStringLiteral("commands/four_address.xml"));
    MainModel &m = form->model();
    // As after a load from the device: no logic blocks, no import data.
    m.importDataFlag = 0;
    m.logicBlockCount = 0;
    m.logicImage[100] ^= 0x5A; // the device's own logic, not rebuildable here
    m.configImage[kConfigImageSize - 1] = 0x77; // past the used length: the editor builds the image anew
    // Taken after the changes above, so a cancel has to bring back the altered bytes too.
    const Fields before(m);

    acceptEditor = false;
    form->Button2Click();
    EXPECT_EQ(editors, 2);
    EXPECT_TRUE(Fields(m) == before);

    acceptEditor = true;
    // Breaks the bindings, so the loop at the end passes only if the edit sets them again: the
    // inputs of block 0 must go from -1 back to 0.
    for (sNode &n : m.nodes)
        for (sSignal &s : n.inputs)
            s.node = -1;
    form->actEditConfig->trigger();
    EXPECT_EQ(editors, 3);
    // With logicBlockCount at 0 an accepted edit must keep the logic bytes, the altered one at 100
    // included. Of the configuration only the length is compared, because its last byte was
    // changed on purpose.
    EXPECT_EQ(bytesOf(m.logicImage), before.logic);
    EXPECT_EQ(m.logicLength, before.logicLength);
    EXPECT_EQ(m.configLength, before.configLength);
    // Every signal is bound to its block and slot again.
    for (int k = 0; k < kNodeCount; ++k)
        for (int i = 0; i < kInputSlots; ++i) {
            EXPECT_EQ(m.nodes[size_t(k)].inputs[size_t(i)].node, k);
            EXPECT_EQ(m.nodes[size_t(k)].inputs[size_t(i)].index, i);
        }
}
