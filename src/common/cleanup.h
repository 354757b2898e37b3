#pragma once
// Runs an operation and then its clean-up, also when the operation raises. A guard object would
// run the clean-up in its destructor, where an exception ends the program; here the clean-up may
// raise like any other code. After a failed operation the operation's exception is the one that
// goes on and a failure of the clean-up is dropped: the first fault is the one worth reporting.
#include <type_traits>

namespace tarmin {

template <class Operation, class CleanUp>
auto runThenCleanUp(Operation &&operation, CleanUp &&cleanUp)
{
    const auto afterFailure = [&cleanUp] {
        try {
            cleanUp();
        } catch (...) {
        }
    };
    if constexpr (std::is_void_v<std::invoke_result_t<Operation &>>) {
        try {
            operation();
        } catch (...) {
            afterFailure();
            throw;
        }
        cleanUp();
    } else {
        auto result = [&] {
            try {
                return operation();
            } catch (...) {
                afterFailure();
                throw;
            }
        }();
        cleanUp();
        return result;
    }
}

} // namespace tarmin
