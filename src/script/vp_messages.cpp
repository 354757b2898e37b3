/*
 * Picks the text of an interpreter message: the installed provider is asked first, and the English
 * table, indexed by the numeric value of Message, answers otherwise. Placeholders such as %s are
 * returned unfilled.
 */
#include "script/vp_messages.h"

#include <iterator>

namespace tarmin::script {

namespace {

// In the order of Message.
const char *const kEnglish[] = {
    "Language '%s' not found",
    "Invalid language definition",
    "Identifier redeclared: ",
    "Unknown type: ",
    "Incompatible types",
    "Undeclared identifier: ",
    "Class type required",
    "Index required",
    "Strings doesn't have properties or methods",
    "Class %s does not have a default property",
    "Array type required",
    "Variable required",
    "Not enough actual parameters",
    "Too many actual parameters",
    "Left side cannot be assigned to",
    "For loop variable must be numeric variable",
    "Event handler must be a procedure",
    "Component with name %s not found",
    "Can not assign value to component field %s",
};
// Checks the count only (last value 18, so 19 texts), not the order; an enumerator added after
// ComponentAssignError must take its place here.
static_assert(std::size(kEnglish) == size_t(Message::ComponentAssignError) + 1);

const MessageProvider *g_provider = nullptr;

} // namespace

void setMessageProvider(const MessageProvider *Provider) { g_provider = Provider; }

const MessageProvider *messageProvider() { return g_provider; }

QString defaultMessageText(Message Id)
{
    const auto index = size_t(Id);
    // A value cast from outside the enum, even a negative one, which wraps to a huge index, gives
    // a null string.
    return index < std::size(kEnglish) ? QString::fromUtf8(kEnglish[index]) : QString();
}

QString messageText(Message Id)
{
    // Only nullopt falls through to English; an empty string from the provider is returned as it
    // is.
    if (g_provider)
        if (std::optional<QString> text = g_provider->text(Id))
            return *text;
    return defaultMessageText(Id);
}

} // namespace tarmin::script
