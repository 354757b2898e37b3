// "Загрузить конфигурацию" in the main window against the simulated control unit.
#include "app/core/mainmodel.h"
#include "app/forms/configtreeview.h"
#include "app/forms/tform1.h"
#include "editor/configimage.h"
#include "link/tsprintm.h"
#include "sim/device.h"
#include "sim/ptyserver.h"
#include "support/fakes.h"
#include "support/events.h"

#include <QAction>
#include <QCoreApplication>
#include <QEventLoop>
#include <QProgressBar>
#include <QTreeWidget>

#include <gtest/gtest.h>

#include <memory>

using namespace tarmin;
using tarmin::test::processEventsUntil;
using tarmin::test::RecordingMessages;

namespace {

QByteArray imageOf(const std::vector<std::tuple<int, uint8_t, QString>> &blocks)
{
    auto nodes = std::make_unique<NodeArray>();
    for (const auto &[address, type, name] : blocks) {
        sNode &n = (*nodes)[size_t(address - 1)];
        n.typeCode = type;
        n.canAddress = uint8_t(address);
        n.occupied = 1;
        n.name = name;
        n.inputs[0].recordKind = 2;
        n.inputs[0].name = name + QStringLiteral(": вход");
    }
    QByteArray image(kConfigImageSize, 0);
    uint16_t length = 0;
    EXPECT_TRUE(BuildNamesImage(*nodes, reinterpret_cast<uint8_t *>(image.data()), length));
    return image;
}

QStringList topTexts(QTreeWidget *tree)
{
    QStringList t;
    if (tree->topLevelItemCount() == 0)
        return t;
    QTreeWidgetItem *config = tree->topLevelItem(0);
    for (int i = 0; i < config->childCount(); ++i)
        t << config->child(i)->text(0);
    return t;
}

} // namespace

TEST(LoadCommand, FillsTheTreeFromTheSimulatorAndKeepsItWhenAReadFails)
{
    RecordingMessages messages;
    sim::Device device;
    sim::PtyServer server(device);
    QString error;
    ASSERT_TRUE(server.start(&error)) << error.toStdString();
    ASSERT_TRUE(device.setMemory(sim::Memory::Config,
                                 imageOf({{3, 1, QStringLiteral("Ввод 1")}, {9, 64, QStringLiteral("Шкаф ВОД")}})));
    QByteArray status(4 * 127, 0);
    for (int i = 0; i < 127; ++i) {
        status[127 + i] = char(0xFF);
        status[254 + i] = 2;
    }
    status[2] = 0x0D;   // the block at 3 and both its inputs are well
    status[8] = 0x05;   // the block at 9: its input 1 is not
    status[381 + 2] = 1;
    status[381 + 8] = 2;
    ASSERT_TRUE(device.setMemory(sim::Memory::Status, status));
    QByteArray logic(16, 0);
    logic[0] = 0x10;
    ASSERT_TRUE(device.setMemory(sim::Memory::Logic, logic));

    TForm1 form;
    form.link().portName = server.portName();
    form.link().connected = 1;
    form.link().timing.replyWaitMs = 300;
    form.model().importDataFlag = 1;

    int progressSteps = 0;
    QObject::connect(form.ProgressBar1, &QProgressBar::valueChanged, [&progressSteps] { ++progressSteps; });
    form.actLoadConfig->trigger();
    ASSERT_TRUE(processEventsUntil([&] { return form.TreeView1->topLevelItemCount() > 0; }));
    EXPECT_TRUE(messages.shown.isEmpty()) << messages.texts().join(QLatin1Char('|')).toStdString();
    const QStringList loaded{QStringLiteral("[127] Блок управления ТЛМ"), QStringLiteral("[003] Ввод 1"),
                             QStringLiteral("[009] Шкаф ВОД")};
    EXPECT_EQ(topTexts(form.TreeView1), loaded);
    QTreeWidgetItem *block9 = form.TreeView1->topLevelItem(0)->child(2);
    ASSERT_EQ(block9->childCount(), 8);
    EXPECT_EQ(block9->child(0)->text(0), QStringLiteral("[ВХОД01] Шкаф ВОД: вход"));
    EXPECT_EQ(block9->child(1)->text(0), QStringLiteral("[ВХОД02] Нет данных"));
    auto picture = [](QTreeWidgetItem *item) { return item->icon(0).cacheKey(); };
    EXPECT_EQ(picture(block9), treeStatePicture(StateWarning).cacheKey()); // input 1 is not well
    EXPECT_EQ(picture(block9->child(1)), treeStatePicture(StateFault).cacheKey());
    EXPECT_EQ(picture(block9->child(0)), treeStatePicture(StateNone).cacheKey());
    EXPECT_EQ(picture(form.TreeView1->topLevelItem(0)->child(1)), treeStatePicture(StateNone).cacheKey());
    EXPECT_EQ(form.model().noDeviceData, 0);
    EXPECT_EQ(form.model().importDataFlag, 0);
    EXPECT_EQ(form.model().logicLength, 0x10);
    EXPECT_GE(progressSteps, 1024 + 4096); // the bar moves with every block of both images
    EXPECT_EQ(form.link().busy, 0);

    // The device now holds another configuration, but block 500 of the image does not come.
    ASSERT_TRUE(device.setMemory(sim::Memory::Config, imageOf({{5, 3, QStringLiteral("Другой")}})));
    device.clearTranscript();
    device.addFault(*sim::Fault::parse(QStringLiteral("silence@500+")));
    form.actLoadConfig->trigger();
    ASSERT_TRUE(processEventsUntil([&] { return !messages.shown.isEmpty(); }));
    EXPECT_EQ(messages.texts(), QStringList{QStringLiteral("Ошибка при чтении данных из устройства")});
    EXPECT_EQ(messages.shown[0].caption, QStringLiteral("Ошибка"));
    EXPECT_EQ(topTexts(form.TreeView1), loaded);
    EXPECT_EQ(form.model().nodes[2].name, QStringLiteral("Ввод 1"));
    EXPECT_EQ(form.model().nodes[4].occupied, 0);
    EXPECT_EQ(device.transcript(sim::RequestKind::ReadStatus).size(), 0);
    EXPECT_TRUE(processEventsUntil([&] { return form.link().busy == 0; }));
}
