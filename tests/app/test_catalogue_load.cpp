// "Загрузить конфигурацию" in the main window against the simulated control unit.
#include "app/core/mainmodel.h"
#include "app/forms/configtreeview.h"
#include "app/forms/tform1.h"
#include "editor/configimage.h"
#include "link/tsprintm.h"
#include "sim/device.h"
#include "sim/ptyserver.h"
#include "link/fakeport.h"
#include "support/deviceimages.h"
#include "support/fakes.h"
#include "support/events.h"

#include <QAction>
#include <QCoreApplication>
#include <QEventLoop>
#include <QProgressBar>
#include <QTreeWidget>

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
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
    constexpr uint32_t kLogicLength = 0x40;
    ASSERT_TRUE(device.setMemory(sim::Memory::Logic, test::sealedLogicImage(QByteArray(), kLogicLength)));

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
    EXPECT_EQ(form.model().logicLength, int32_t(kLogicLength));
    EXPECT_GE(progressSteps, 1024 + 4096); // the bar moves with every block of both images
    EXPECT_EQ(form.link().busy, 0);

    // The device now holds another configuration, but what comes of it is no good: a block that
    // does not come, a reply garbled on the line, an image whose own checksum is off. Each stops
    // the load with a message that names the block or the image, and the model, its images and
    // the tree stay as they were.
    const QByteArray other = imageOf({{5, 3, QStringLiteral("Другой")}});
    QByteArray badConfig = other;
    badConfig[40] = char(badConfig[40] ^ 0x01);
    const std::array<uint8_t, kConfigImageSize> configBefore = form.model().configImage;
    struct Case {
        int line;
        const char *fault;
        QByteArray config;
        QString message;
    };
    const Case cases[] = {
        {__LINE__, "silence@500+", other, QStringLiteral("Ошибка при чтении данных из устройства (блок 499 образа конфигурации)")},
        {__LINE__, "garble@700", other, QStringLiteral("Ошибка при чтении данных из устройства (блок 699 образа конфигурации)")},
        {__LINE__, "garble@1042", other, QStringLiteral("Ошибка при чтении данных из устройства (блок 1 образа логики)")},
        {__LINE__, "", badConfig, QStringLiteral("Данные конфигурации устройства повреждены: контрольная сумма образа конфигурации не совпадает")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.line);
        ASSERT_TRUE(device.setMemory(sim::Memory::Config, c.config));
        device.clearFaults();
        if (*c.fault)
            device.addFault(*sim::Fault::parse(QLatin1String(c.fault)));
        messages.shown.clear();
        form.actLoadConfig->trigger();
        ASSERT_TRUE(processEventsUntil([&] { return !messages.shown.isEmpty(); }));
        EXPECT_EQ(messages.texts(), QStringList{c.message});
        EXPECT_EQ(messages.shown[0].caption, QStringLiteral("Ошибка"));
        EXPECT_EQ(topTexts(form.TreeView1), loaded);
        EXPECT_EQ(form.model().nodes[2].name, QStringLiteral("Ввод 1"));
        EXPECT_EQ(form.model().nodes[4].occupied, 0);
        EXPECT_EQ(form.model().configImage, configBefore);
        EXPECT_EQ(form.model().logicLength, int32_t(kLogicLength));
        EXPECT_TRUE(processEventsUntil([&] { return form.link().busy == 0; }));
    }
    device.clearTranscript();
    device.clearFaults();
    device.addFault(*sim::Fault::parse(QStringLiteral("silence@500+")));
    messages.shown.clear();
    form.actLoadConfig->trigger();
    ASSERT_TRUE(processEventsUntil([&] { return !messages.shown.isEmpty(); }));
    EXPECT_EQ(device.transcript(sim::RequestKind::ReadStatus).size(), 0);
    EXPECT_TRUE(processEventsUntil([&] { return form.link().busy == 0; }));
}

// A logic store whose checksums fail does not hide the configuration read beside it: the tree
// shows that configuration and one warning says the logic was not taken. The model then holds
// no logic, neither the damaged one nor the one loaded before, so a write that follows sends an
// empty logic store and nothing of either.
TEST(LoadCommand, ADamagedLogicStoreIsLeftOutAndTheConfigurationShown)
{
    RecordingMessages messages;
    sim::Device device;
    sim::PtyServer server(device);
    QString error;
    ASSERT_TRUE(server.start(&error)) << error.toStdString();
    constexpr uint32_t kLogicLength = 0x60;
    QByteArray earlierLogic(64, '\x5A');
    ASSERT_TRUE(device.setMemory(sim::Memory::Config, imageOf({{3, 1, QStringLiteral("Ввод 1")}})));
    ASSERT_TRUE(device.setMemory(sim::Memory::Logic, test::sealedLogicImage(earlierLogic, kLogicLength)));

    TForm1 form;
    form.link().portName = server.portName();
    form.link().connected = 1;
    form.link().timing.replyWaitMs = 300;
    form.actLoadConfig->trigger();
    ASSERT_TRUE(processEventsUntil([&] { return form.TreeView1->topLevelItemCount() > 0 && form.link().busy == 0; }));
    ASSERT_TRUE(messages.shown.isEmpty()) << messages.texts().join(QLatin1Char('|')).toStdString();
    ASSERT_EQ(form.model().logicLength, int32_t(kLogicLength));

    // The unit now holds another configuration and a logic store with one byte flipped.
    const QByteArray other = imageOf({{5, 1, QStringLiteral("Другой")}});
    QByteArray damaged = test::sealedLogicImage(QByteArray(64, '\x3C'), kLogicLength);
    damaged[40] = char(damaged[40] ^ 0x01);
    ASSERT_TRUE(device.setMemory(sim::Memory::Config, other));
    ASSERT_TRUE(device.setMemory(sim::Memory::Logic, damaged));
    form.actLoadConfig->trigger();
    ASSERT_TRUE(processEventsUntil([&] { return !messages.shown.isEmpty() && form.link().busy == 0; }));
    EXPECT_EQ(messages.texts(), QStringList{QStringLiteral("Данные логики работы устройства повреждены и не были загружены: "
                                                           "контрольная сумма образа логики не совпадает")});
    EXPECT_EQ(messages.shown.value(0).caption, QStringLiteral("Предупреждение"));
    EXPECT_EQ(topTexts(form.TreeView1), (QStringList{QStringLiteral("[127] Блок управления ТЛМ"), QStringLiteral("[005] Другой")}));
    const auto &model = form.model();
    EXPECT_EQ(QByteArray(reinterpret_cast<const char *>(model.configImage.data()), kConfigImageSize), other);
    EXPECT_EQ(model.logicLength, 0);
    EXPECT_TRUE(std::ranges::all_of(model.logicImage, [](uint8_t b) { return b == 0; }));
    EXPECT_EQ(model.noDeviceData, 0);

    messages.shown.clear();
    device.clearTranscript();
    form.actWriteConfig->trigger();
    ASSERT_TRUE(processEventsUntil([&] { return messages.shown.size() >= 2 && form.link().busy == 0; }));
    EXPECT_EQ(messages.texts().value(1), QStringLiteral("Запись завершена"));
    const QList<sim::Request> logicBlocks = device.transcript(sim::RequestKind::WriteLogicBlock);
    ASSERT_EQ(logicBlocks.size(), 1);
    EXPECT_EQ(logicBlocks[0].address, 0u);
    EXPECT_EQ(logicBlocks[0].data, QByteArray(32, '\0'));
}

// A cable that sends every request straight back, as a loopback plug does, answers each frame
// with the frame itself: over either line that is no reply, and the load stops at its first
// block with the model kept.
TEST(LoadCommand, ALineThatEchoesTheRequestsLoadsNothing)
{
    RecordingMessages messages;
    for (int32_t linkType : {kLinkUsb, kLinkRs485}) {
        SCOPED_TRACE(linkType);
        messages.shown.clear();
        TForm1 form;
        auto line = std::make_shared<test::FakeLine>();
        line->respond = [](const QByteArray &written) { return written; };
        test::attachFake(form.link(), line);
        form.link().portName = QStringLiteral("(ttyLOOP)Loopback");
        form.link().linkType = linkType;
        form.link().connected = 1;
        form.link().timing.rs485PauseMs = 0;
        form.model().nodes[4].name = QStringLiteral("Прежний");
        form.actLoadConfig->trigger();
        ASSERT_TRUE(processEventsUntil([&] { return !messages.shown.isEmpty(); }));
        EXPECT_EQ(messages.texts(), QStringList{QStringLiteral("Ошибка при чтении данных из устройства (блок 0 образа конфигурации)")});
        EXPECT_EQ(form.model().nodes[4].name, QStringLiteral("Прежний"));
        EXPECT_EQ(form.model().noDeviceData, 1);
    }
}

// A new control unit: the simulator without a configuration or logic holds blank stores. The
// load takes it: the tree shows the control unit and, apart, the block that answers on the
// bus, and the user hears only that the unit holds no logic.
TEST(LoadCommand, ABlankControlUnitShowsItselfAndTheBlocksOnTheBus)
{
    RecordingMessages messages;
    sim::Device device;
    sim::PtyServer server(device);
    QString error;
    ASSERT_TRUE(server.start(&error)) << error.toStdString();
    QByteArray status(4 * 127, 0);
    for (int i = 0; i < 127; ++i)
        status[127 + i] = char(0xFF);
    status[127 + 4] = 1; // a two-input ВОД block answers at address 5
    status[381 + 4] = 2;
    ASSERT_TRUE(device.setMemory(sim::Memory::Status, status));

    TForm1 form;
    form.link().portName = server.portName();
    form.link().connected = 1;
    form.link().timing.replyWaitMs = 300;
    form.actLoadConfig->trigger();
    ASSERT_TRUE(processEventsUntil([&] { return form.TreeView1->topLevelItemCount() > 0; }));
    EXPECT_EQ(messages.texts(), QStringList{QStringLiteral("Данные логики работы устройства не были загружены")});
    EXPECT_EQ(messages.shown.value(0).caption, QStringLiteral("Предупреждение"));
    EXPECT_EQ(topTexts(form.TreeView1), QStringList{QStringLiteral("[127] Блок управления ТЛМ")});
    ASSERT_EQ(form.TreeView1->topLevelItemCount(), 2);
    QTreeWidgetItem *onBus = form.TreeView1->topLevelItem(1);
    EXPECT_EQ(onBus->text(0), QStringLiteral("Не содержащиеся в конфигурации блоки"));
    ASSERT_EQ(onBus->childCount(), 1);
    EXPECT_EQ(onBus->child(0)->text(0), QStringLiteral("[005] Блок ВОД 2 входа / 1 выход"));
    EXPECT_EQ(form.model().configLength, 0);
    EXPECT_EQ(form.model().logicLength, 0);
    EXPECT_EQ(form.model().noDeviceData, 0);
    EXPECT_TRUE(processEventsUntil([&] { return form.link().busy == 0; }));
}
