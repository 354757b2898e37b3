// The configuration write against the simulated control unit: node settings of the
// four-address blocks, then the configuration image, then the logic image; the first refused
// request stops the write with a message and no completion notice.
#include "app/core/mainmodel.h"
#include "commands_fixture.h"

#include <QAction>
#include <QProgressBar>

using namespace tarmin;
using namespace tarmin::test;
using sim::Memory;
using sim::RequestKind;

namespace {

class ConfigWrite : public CommandsOnDevice {
protected:
    // Two four-address blocks of type 0x41 at addresses 20 and 40, images with a pattern in
    // their used part and zeros beyond, as an import leaves them.
    void fillModel()
    {
        MainModel &m = form->model();
        for (int address : {20, 40}) {
            sNode &n = m.nodes[size_t(address - 1)];
            n.typeCode = 0x41;
            n.canAddress = uint8_t(address);
            for (int i = 0; i < 8; ++i)
                n.inputs[size_t(i)].orderNumber = 0;
        }
        m.nodes[19].inputs[0].orderNumber = 3; // used
        m.nodes[19].inputs[5].orderNumber = 7;
        m.configLength = 100;
        m.logicLength = 300;
        for (int i = 0; i < m.configLength; ++i)
            m.configImage[size_t(i)] = uint8_t(i * 7 + 1);
        for (int i = 0; i < m.logicLength; ++i)
            m.logicImage[size_t(i)] = uint8_t(i * 13 + 5);
    }

    QByteArray configImage() const
    {
        return QByteArray(reinterpret_cast<const char *>(form->model().configImage.data()), kConfigImageSize);
    }
    QByteArray logicImage() const
    {
        return QByteArray(reinterpret_cast<const char *>(form->model().logicImage.data()), kLogicImageSize);
    }
};

} // namespace

TEST_F(ConfigWrite, NodeSettingsThenConfigurationThenLogic)
{
    fillModel();
    form->actWriteConfig->trigger();
    ASSERT_EQ(form->link().connected, 1); // connected on demand
    EXPECT_EQ(connectionDialogs, 1);

    ASSERT_EQ(messages.shown.size(), 2);
    EXPECT_EQ(messages.shown[0].caption, QStringLiteral("Подтверждение начала загрузки"));
    EXPECT_EQ(messages.shown[0].text, QStringLiteral("Записать данные конфигурации в устройство?"));
    EXPECT_EQ(messages.shown[0].buttons, MsgButtons::OkCancel);
    EXPECT_EQ(messages.shown[0].icon, MsgIcon::Question);
    EXPECT_EQ(messages.shown[1].caption, QStringLiteral("Конфигуратор TARMIN"));
    EXPECT_EQ(messages.shown[1].text, QStringLiteral("Запись завершена"));

    const QList<sim::Request> w = writes();
    // Nine node requests per block, the block at 40 first; then the start of the configuration
    // write and its 100 / 32 + 1 blocks; then the start of the logic write, its 300 / 32 + 1
    // blocks and its end.
    ASSERT_EQ(w.size(), 18 + 1 + 4 + 1 + 10 + 1);
    const uint8_t subindex[8] = {1, 2, 3, 4, 9, 10, 11, 12};
    for (int b = 0; b < 2; ++b) {
        const int node = b == 0 ? 40 : 20;
        const sim::Request &type = w[9 * b];
        EXPECT_EQ(type.kind, RequestKind::WriteNodeObject);
        EXPECT_EQ(type.node, node);
        EXPECT_EQ(type.index, 0x1018);
        EXPECT_EQ(type.subindex, 2);
        EXPECT_EQ(type.length, 4);
        EXPECT_EQ(type.data.left(4), QByteArray::fromHex("21010101"));
        for (int i = 0; i < 8; ++i) {
            const sim::Request &in = w[9 * b + 1 + i];
            EXPECT_EQ(in.node, node);
            EXPECT_EQ(in.index, 0x2012);
            EXPECT_EQ(in.subindex, subindex[i]);
            EXPECT_EQ(in.length, 1);
            const bool unused = !(node == 20 && (i == 0 || i == 5));
            EXPECT_EQ(in.data.left(4), QByteArray::fromHex(unused ? "01010101" : "00010101")) << node << " input " << i;
        }
    }
    EXPECT_EQ(w[18].kind, RequestKind::WriteConfigStart);
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(w[19 + i].kind, RequestKind::WriteConfigBlock);
        EXPECT_EQ(w[19 + i].address, uint32_t(32 * i));
    }
    EXPECT_EQ(w[23].kind, RequestKind::WriteLogicStart);
    for (int i = 0; i < 10; ++i)
        EXPECT_EQ(w[24 + i].kind, RequestKind::WriteLogicBlock);
    EXPECT_EQ(w[34].kind, RequestKind::WriteLogicEnd);

    EXPECT_EQ(device.memory(Memory::Config), configImage());
    EXPECT_EQ(device.memory(Memory::Logic), logicImage());
    EXPECT_EQ(form->ProgressBar1->value(), 0);
    EXPECT_FALSE(form->programEnded());
}

TEST_F(ConfigWrite, FirstRefusalStopsTheWrite)
{
    struct Case {
        const char *fault;
        RequestKind lastKind; // the refused request
        int requests;         // requests the device received, the refused one included
    };
    const Case cases[] = {
        {"refuse@=2812200301", RequestKind::WriteNodeObject, 4},             // input 2 of the block at 40
        {"refuse@=7F2000..20", RequestKind::WriteConfigBlock, 18 + 1 + 2},   // second configuration block
        {"refuse@=7F02....C0", RequestKind::WriteLogicStart, 18 + 1 + 4 + 1}, // start of the logic write
        {"refuse@=7F03....C0", RequestKind::WriteLogicEnd, 18 + 1 + 4 + 1 + 10 + 1},
    };
    fillModel();
    for (const Case &c : cases) {
        SCOPED_TRACE(c.fault);
        device.clearFaults();
        device.clearTranscript();
        messages.shown.clear();
        QString error;
        const auto fault = sim::Fault::parse(QString::fromLatin1(c.fault), &error);
        ASSERT_TRUE(fault) << error.toStdString();
        device.addFault(*fault);

        form->ToolButton3Click();
        const QList<sim::Request> w = writes();
        ASSERT_EQ(w.size(), c.requests);
        EXPECT_EQ(w.last().kind, c.lastKind);
        EXPECT_TRUE(w.last().refused);
        ASSERT_EQ(messages.shown.size(), 2);
        EXPECT_EQ(messages.shown[1].caption, QStringLiteral("Ошибка"));
        EXPECT_EQ(messages.shown[1].icon, MsgIcon::Error);
        EXPECT_EQ(messages.shown[1].text, QStringLiteral("Ошибка при записи"));
        EXPECT_FALSE(messages.texts().contains(QStringLiteral("Запись завершена")));
        EXPECT_EQ(form->link().busy, 0);
        EXPECT_EQ(form->link().transferBuffer, nullptr);
    }
    EXPECT_FALSE(form->programEnded()); // only the command-line mode ends the program
}

TEST_F(ConfigWrite, NothingToWriteOrCancelled)
{
    // No configuration: no dialog, no question, no request.
    form->ToolButton3Click();
    EXPECT_EQ(connectionDialogs, 0);
    EXPECT_TRUE(messages.shown.isEmpty());
    EXPECT_TRUE(device.transcript().isEmpty());

    // The connection dialog cancelled: nothing more.
    fillModel();
    chooseSimulator = false;
    form->ToolButton3Click();
    EXPECT_EQ(connectionDialogs, 1);
    EXPECT_TRUE(messages.shown.isEmpty());
    EXPECT_TRUE(device.transcript().isEmpty());

    // The question answered Cancel: connected, but nothing written.
    chooseSimulator = true;
    messages.answers = {MsgResult::Cancel};
    form->ToolButton3Click();
    EXPECT_EQ(form->link().connected, 1);
    EXPECT_EQ(messages.shown.size(), 1);
    EXPECT_TRUE(writes().isEmpty());
}
