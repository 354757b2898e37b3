/*
 * Opens a log file into a model of its own, without a window, and prints the rows the log book
 * builds from it. The catalogue serves twice: for decoding the configuration image and, for
 * faults, for looking up texts while rows are built.
 */
#include "app/core/logdump.h"

#include "app/core/catalogue.h"
#include "app/core/configdecode.h"
#include "common/exception.h"

#include <memory>

namespace tarmin {

int dumpLogFile(const QString &path, LogBook::Kind kind, const QString &cataloguePath, QTextStream &out,
                QTextStream &err)
{
    // The book refers to the model and its lookup to the catalogue, so both are declared before it
    // and outlive it.
    auto model = std::make_unique<MainModel>();
    DeviceCatalogue catalogue;
    if (!cataloguePath.isEmpty())
        catalogue.setPath(cataloguePath);
    std::unique_ptr<LogBook> book;
    if (kind == LogBook::Kind::Events)
        book = std::make_unique<EventLog>(*model);
    else
        book = std::make_unique<FaultLog>(*model, [&catalogue](const QString &code, sDDFError &e) {
            return catalogue.FindFaultText(code, e);
        });
    try {
        const LogOpenResult r = openLogBook(path, *book, [&catalogue](MainModel &m) {
            return BuildDeviceModel(m, catalogue, nullptr) == 1;
        });
        if (r == LogOpenResult::Unreadable) {
            err << "Ошибка чтения файла: " << path << "\n";
            return 1;
        }
        if (r == LogOpenResult::ImageRefused) {
            err << "the configuration image of " << path << " was refused\n";
            return 1;
        }
        // A default DayFilter has showAll set, so no entry is hidden.
        for (const LogRow &row : book->rows(book->texts().initialOrder, DayFilter{}))
            out << row.join(QStringLiteral(" | ")) << "\n";
    } catch (const Exception &e) {
        err << e.message() << "\n";
        return 1;
    }
    return 0;
}

} // namespace tarmin
