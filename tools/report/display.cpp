#include "display.h"

#include "common/displayenv.h"

#include <QGuiApplication>
#include <QtGlobal>

#include <algorithm>
#include <cstring>

namespace {
bool headless = false;
constexpr char kTestAnswersVariable[] = "TARMIN_TEST_ANSWERS";
}

void chooseOffscreenWithoutDisplay()
{
    // An explicit platform (tests choose offscreen) is the caller's to keep.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") && !tarmin::windowSystemAvailable()) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
        headless = true;
    }
}

bool windowsCanShow(int argc, char **argv)
{
    // The application takes a platform named on the command line over the environment's.
    QByteArray platform = qgetenv("QT_QPA_PLATFORM");
    for (int i = 1; i + 1 < argc; ++i)
        if (std::strcmp(argv[i], "-platform") == 0)
            platform = argv[i + 1];
    // Windows on the offscreen platform (which tests choose) could never be answered.
    return !headless && !platform.startsWith("offscreen") && !platform.startsWith("minimal");
}

bool displayAvailable()
{
    // Windows need the application with widgets, which a command that may show none lacks;
    // on the offscreen platform (which tests choose) they could never be answered.
    const QCoreApplication *app = QCoreApplication::instance();
    const QString platform = QGuiApplication::platformName();
    return app && app->inherits("QApplication") && !headless && platform != QLatin1String("offscreen") &&
           platform != QLatin1String("minimal");
}

bool displayAvailableFor(const char *what, QTextStream &err)
{
    if (!headless)
        return true;
    err << tarmin::noDisplayMessage(QString::fromUtf8(what)) << "\n";
    return false;
}

bool testAnswersGiven() { return qEnvironmentVariableIsSet(kTestAnswersVariable); }

bool readTestAnswers(QList<tarmin::MsgResult> &answers, QTextStream &err)
{
    QString bad;
    if (tarmin::parseMessageAnswers(qEnvironmentVariable(kTestAnswersVariable), answers, &bad))
        return true;
    err << kTestAnswersVariable << ": \"" << bad << "\" is no answer; give Ok, Cancel, Yes or No\n";
    return false;
}

void writeRefusals(const QStringList &refusals, QStringList &written, QTextStream &err)
{
    for (const QString &r : refusals)
        if (std::none_of(written.begin(), written.end(), [&r](const QString &e) { return e.contains(r); })) {
            err << "error: " << r << "\n";
            written << r;
        }
}
