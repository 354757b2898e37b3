/*
 * Locates the fixtures and the built programs: an environment variable, read on each call,
 * overrides the path compiled in under the same name, and an empty one counts as unset.
 */
#include "support/testenv.h"

#include <QByteArray>

namespace tarmin::test {

QString dataDir()
{
    const QByteArray env = qgetenv("TARMIN_TEST_DATA");
    return env.isEmpty() ? QStringLiteral(TARMIN_TEST_DATA) : QString::fromLocal8Bit(env);
}

QString dataPath(const QString &relative) { return dataDir() + QLatin1Char('/') + relative; }

QString binDir()
{
    const QByteArray env = qgetenv("TARMIN_BIN_DIR");
    return env.isEmpty() ? QStringLiteral(TARMIN_BIN_DIR) : QString::fromLocal8Bit(env);
}

void initProcess() {}

} // namespace tarmin::test
