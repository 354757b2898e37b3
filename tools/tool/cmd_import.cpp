// import: imports a design-system export as the configurator does, and writes what it builds.
#include "designfile.h"
#include "editor/configimage.h"
#include "editor/importsession.h"
#include "editor/logicimage.h"
#include "options.h"

#include <QStringList>
#include <QTextStream>

#include <memory>

using namespace tarmin;

extern const char cmd_import_help[] =
    "EXPORT.xml [--config IMAGE] [--logic IMAGE] [--listing TEXT]: import a design-system export";

int cmd_import(const QStringList &args, QTextStream &out, QTextStream &err)
{
    ToolOptions o;
    if (!parseToolOptions(args, {QStringLiteral("--config"), QStringLiteral("--logic"), QStringLiteral("--listing")}, o,
                          err))
        return 2;
    if (o.positional.size() != 1) {
        err << "usage: tarmin-tool import " << cmd_import_help << "\n";
        return 2;
    }
    auto session = std::make_unique<ImportSession>();
    if (!session->run(o.positional.first())) {
        err << session->errorText() << "\n";
        return 1;
    }
    // Warnings do not stop the import: the files are still written and the exit code can still be
    // 0.
    if (!session->warningText().isEmpty())
        err << session->warningText() << "\n";

    QByteArray listing;
    for (const QString &line : session->listing())
        listing += line.toUtf8() + '\n';
    std::vector<ToolOutput> outputs;
    // Queues an output only when its option was given; otherwise the path is empty and the bytes
    // are dropped.
    auto add = [&](const QString &option, const QByteArray &bytes) {
        const QString path = o.values.value(option);
        if (!path.isEmpty())
            outputs.push_back({path, bytes});
    };
    // Copies the whole image of kConfigImageSize bytes, not just the configLength() reported at
    // the end. The logic image is handled in the same way.
    add(QStringLiteral("--config"), QByteArray(reinterpret_cast<const char *>(session->configImage()), kConfigImageSize));
    add(QStringLiteral("--logic"), QByteArray(reinterpret_cast<const char *>(session->logicImage()), kLogicImageSize));
    add(QStringLiteral("--listing"), listing);
    QString error;
    // Saving comes before the summary, so a failed save prints nothing to out.
    if (!saveToolFiles(outputs, error)) {
        err << error << "\n";
        return 1;
    }
    // Order number, serial number, client, facility; one that the export lacks as its label shows it.
    static const int labelOf[kHeaderTextCount] = {3, 2, 0, 1};
    for (int i = 0; i < kHeaderTextCount; ++i) {
        const QString &text = session->headerTexts()[size_t(i)];
        // labelOf turns the index of a text into the index of its caption: an empty text 0 prints
        // caption 3, an empty text 2 prints caption 0. One line is printed per text either way, so
        // the line order stays fixed.
        out << (text.isEmpty() ? session->labelCaptions()[size_t(labelOf[i])] : text) << "\n";
    }
    out << "config length " << session->configLength() << ", logic length " << session->logicLength() << "\n";
    return 0;
}
