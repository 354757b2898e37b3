// The command-line mode driven in-process: import without the editor, the print question, the
// bridge's port taken without the dialog, the writes without a question, and the end of the
// program with its status.
#include "app/core/mainmodel.h"
#include "app/core/reportservice.h"
#include "commands_fixture.h"
#include "editor/importsession.h"
#include "support/testenv.h"
#include "support/events.h"

#include <QTemporaryDir>
#include <QTimer>
#include <QTreeWidget>

using namespace tarmin;
using namespace tarmin::test;
using sim::Memory;
using sim::RequestKind;

namespace {

const QString kPrintQuestion = QStringLiteral("Вывести данные об устройстве на печать?");

class FakeReport : public ConfigurationReportService {
public:
    FakeReport() { previous_ = setConfigurationReportService(this); }
    ~FakeReport() override { setConfigurationReportService(previous_); }
    void showReport(const NodeArray &nodes, const std::array<QString, 4> &headerTexts) override
    {
        ++shown;
        firstName = nodes[0].name;
        headers = headerTexts;
    }
    void showWindow(const NodeArray &, const std::array<QString, 4> &) override { ++windows; }
    int shown = 0;
    int windows = 0;
    QString firstName;
    std::array<QString, 4> headers;

private:
    ConfigurationReportService *previous_ = nullptr;
};

class CommandLine : public CommandsOnDevice {
protected:
    // Runs the command line until the program ends or, for a run that must leave the program
    // open, until `settled` says its last message is out; then gives a program that wrongly
    // ends after it a moment to do so.
    void run(const QString &exportPath, const std::function<bool()> &settled = {})
    {
        form->setProgramArgument(exportPath);
        form->Timer2Timer();
        processEventsUntil([&] { return form->programEnded() || (settled && settled()); });
        if (settled)
            processEventsFor(kSettleMs);
    }
    static constexpr int kSettleMs = 300;
    int count(RequestKind kind) const { return int(device.transcript(kind).size()); }
};

} // namespace

TEST_F(CommandLine, ImportsWritesTwiceTheNodeSettingsAndEnds)
{
    const QString exportPath = dataPath(QStringLiteral("commands/four_address.xml"));
    auto expected = std::make_unique<ImportSession>();
    ASSERT_TRUE(expected->run(exportPath));

    messages.answers = {MsgResult::Cancel}; // the print question
    run(exportPath);
    ASSERT_TRUE(form->programEnded());
    EXPECT_EQ(form->exitStatus(), 0);
    EXPECT_EQ(connectionDialogs, 0); // the bridge's port is taken without the dialog
    ASSERT_EQ(messages.shown.size(), 1) << messages.texts().join(u'|').toStdString();
    EXPECT_EQ(messages.shown[0].caption, QStringLiteral("Подтверждение печати"));
    EXPECT_EQ(messages.shown[0].text, kPrintQuestion);
    EXPECT_EQ(messages.shown[0].buttons, MsgButtons::OkCancel);

    // The four-address block's nine node settings, once before the write command and once in it.
    EXPECT_EQ(count(RequestKind::WriteNodeObject), 18);
    EXPECT_EQ(count(RequestKind::WriteConfigStart), 1);
    EXPECT_EQ(count(RequestKind::WriteLogicEnd), 1);
    const QList<sim::Request> w = writes();
    ASSERT_GE(w.size(), 19);
    EXPECT_EQ(w[9].kind, RequestKind::WriteNodeObject);
    EXPECT_EQ(w[17].kind, RequestKind::WriteNodeObject);
    EXPECT_EQ(w[18].kind, RequestKind::WriteConfigStart);
    EXPECT_EQ(w[0].data.left(1), QByteArray::fromHex("21")); // type 0x41 - 0x20
    // Inputs 1 and 3 are used, the others are not.
    QByteArray unused;
    for (int i = 1; i <= 8; ++i)
        unused += w[i].data.at(0);
    EXPECT_EQ(unused, QByteArray::fromHex("0001000101010101"));

    EXPECT_EQ(device.memory(Memory::Config),
              QByteArray(reinterpret_cast<const char *>(expected->configImage()), kConfigImageSize));
    EXPECT_EQ(device.memory(Memory::Logic),
              QByteArray(reinterpret_cast<const char *>(expected->logicImage()), kLogicImageSize));

    // The model is the export's; the logic blocks stay the editor's.
    const MainModel &m = form->model();
    EXPECT_EQ(m.headerTexts, expected->headerTexts());
    EXPECT_EQ(m.noDeviceData, 1);
    EXPECT_EQ(m.importDataFlag, 1);
    EXPECT_EQ(m.logicBlockCount, 0);
    EXPECT_GT(form->TreeView1->topLevelItemCount(), 0);
}

TEST_F(CommandLine, PrintQuestionAnsweredOk)
{
    const QString exportPath = dataPath(QStringLiteral("import/worked_example.xml"));
    {
        // No report in the program: the user is told so, and the write goes on.
        messages.answers = {MsgResult::Ok};
        run(exportPath);
        ASSERT_TRUE(form->programEnded());
        EXPECT_EQ(form->exitStatus(), 0);
        ASSERT_EQ(messages.shown.size(), 2);
        EXPECT_EQ(messages.shown[1].text, QStringLiteral("Отчет о конфигурации недоступен: в программе нет модуля отчетов"));
        EXPECT_EQ(count(RequestKind::WriteLogicEnd), 1);
    }
    {
        form = std::make_unique<TForm1>();
        form->Timer2->stop();
        FakeReport report;
        messages.shown.clear();
        messages.answers = {MsgResult::Ok};
        run(exportPath);
        EXPECT_EQ(report.shown, 1);
        EXPECT_EQ(report.headers, form->model().headerTexts);
        EXPECT_EQ(report.headers[0], QStringLiteral("№ заказа: 7"));
        EXPECT_EQ(messages.texts(), QStringList{kPrintQuestion});
        EXPECT_EQ(form->exitStatus(), 0);
    }
}

TEST_F(CommandLine, FailedImportKeepsTheProgramOpen)
{
    QTemporaryDir dir;
    const QString bad = dir.filePath(QStringLiteral("no_project.xml"));
    {
        QFile f(bad);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("<?xml version=\"1.0\"?><Other/>");
    }
    run(bad, [this] { return messages.shown.size() >= 2; });
    EXPECT_FALSE(form->programEnded());
    EXPECT_EQ(messages.texts(),
              (QStringList{QStringLiteral("Ошибка чтения файла"), QStringLiteral("Ошибка преобразования файла логики")}));
    EXPECT_EQ(form->model().configLength, 0);
    EXPECT_TRUE(device.transcript().isEmpty());
}

TEST_F(CommandLine, RefusedWriteEndsWithFailureStatus)
{
    struct Case {
        const char *exportFile;
        const char *fault;
        RequestKind notReached;
    };
    const Case cases[] = {
        {"import/worked_example.xml", "refuse@=7F2000..20", RequestKind::WriteLogicStart}, // a configuration block
        {"commands/four_address.xml", "refuse@=0118100204", RequestKind::WriteConfigStart}, // the node settings
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.fault);
        form = std::make_unique<TForm1>();
        form->Timer2->stop();
        device.clearFaults();
        device.clearTranscript();
        messages.shown.clear();
        QString error;
        const auto fault = sim::Fault::parse(QString::fromLatin1(c.fault), &error);
        ASSERT_TRUE(fault) << error.toStdString();
        device.addFault(*fault);
        messages.answers = {MsgResult::Cancel};
        run(dataPath(QString::fromLatin1(c.exportFile)));
        ASSERT_TRUE(form->programEnded());
        EXPECT_EQ(form->exitStatus(), 1);
        EXPECT_EQ(messages.texts(), (QStringList{kPrintQuestion, QStringLiteral("Ошибка при записи")}));
        EXPECT_EQ(count(c.notReached), 0);
    }
}

TEST_F(CommandLine, NoDeviceOnTheBridgeOffersTheConnectionDialog)
{
    device.addFault(*sim::Fault::parse(QStringLiteral("silence@1+")));
    chooseSimulator = false; // the user cancels the dialog the write command shows
    messages.answers = {MsgResult::Cancel};
    run(dataPath(QStringLiteral("import/worked_example.xml")), [this] { return connectionDialogs >= 1 && messages.shown.size() >= 2; });
    EXPECT_FALSE(form->programEnded());
    EXPECT_EQ(connectionDialogs, 1);
    EXPECT_EQ(messages.texts(), (QStringList{kPrintQuestion, QStringLiteral("Нет ответа от устройства")}));
    EXPECT_EQ(count(RequestKind::WriteConfigStart), 0);
    EXPECT_GT(form->model().configLength, 0); // the import stays the model
}
