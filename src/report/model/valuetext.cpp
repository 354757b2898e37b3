#include "report/model/valuetext.h"

#include "common/exception.h"
#include "script/vp_host.h"

namespace tarmin::report {

QString ValueToText(const QVariant &Value)
{
    try {
        return script::vpFromVariant(Value).toString();
    } catch (const Exception &) {
        // Arrays and objects have no text of their own in the interpreter.
        return Value.toString();
    }
}

} // namespace tarmin::report
