/*
 * Keeps a single runner, made on the first call with empty slots.
 */
#include "report/model/reportrunner.h"

namespace tarmin::report {

ReportRunner &CurrentReportRunner()
{
    static ReportRunner runner;
    return runner;
}

} // namespace tarmin::report
