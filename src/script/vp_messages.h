#pragma once
#include <QString>

namespace tarmin::script {

// The interpreter's message texts, process-wide and writable: the report engine's string table
// replaces the first seventeen after every string pack it loads. Single-threaded, no lock.
extern QString SLangNotFound;
extern QString SInvalidLanguage;
extern QString SIdRedeclared;
extern QString SUnknownType;
extern QString SIncompatibleTypes;
extern QString SIdUndeclared;
extern QString SClassRequired;
extern QString SIndexRequired;
extern QString SStringError;
extern QString SClassError;
extern QString SArrayRequired;
extern QString SVarRequired;
extern QString SNotEnoughParams;
extern QString STooManyParams;
extern QString SLeftCantAssigned;
extern QString SForError;
extern QString SEventError;
extern QString SComponentError;
extern QString SComponentAssignError;

} // namespace tarmin::script
