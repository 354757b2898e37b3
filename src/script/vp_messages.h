#pragma once
#include <QString>

#include <optional>

namespace tarmin::script {

// The interpreter's message texts. A host that translates its messages installs a provider;
// a text the provider does not give (or every text, without one) is the interpreter's English.
enum class Message {
    LangNotFound,
    InvalidLanguage,
    IdRedeclared,
    UnknownType,
    IncompatibleTypes,
    IdUndeclared,
    ClassRequired,
    IndexRequired,
    StringError,
    ClassError,
    ArrayRequired,
    VarRequired,
    NotEnoughParams,
    TooManyParams,
    LeftCantAssigned,
    ForError,
    EventError,
    ComponentError,
    ComponentAssignError,
};

class MessageProvider {
public:
    virtual ~MessageProvider() = default;
    // The text for the message, or nothing to keep the interpreter's own.
    virtual std::optional<QString> text(Message Id) const = 0;
};

// The host owns the provider and removes it (nullptr) before it goes. Single-threaded, no lock.
void setMessageProvider(const MessageProvider *Provider);
const MessageProvider *messageProvider();
// The text a message shows now: the provider's, else the English default.
QString messageText(Message Id);
QString defaultMessageText(Message Id);

inline QString SLangNotFound() { return messageText(Message::LangNotFound); }
inline QString SInvalidLanguage() { return messageText(Message::InvalidLanguage); }
inline QString SIdRedeclared() { return messageText(Message::IdRedeclared); }
inline QString SUnknownType() { return messageText(Message::UnknownType); }
inline QString SIncompatibleTypes() { return messageText(Message::IncompatibleTypes); }
inline QString SIdUndeclared() { return messageText(Message::IdUndeclared); }
inline QString SClassRequired() { return messageText(Message::ClassRequired); }
inline QString SIndexRequired() { return messageText(Message::IndexRequired); }
inline QString SStringError() { return messageText(Message::StringError); }
inline QString SClassError() { return messageText(Message::ClassError); }
inline QString SArrayRequired() { return messageText(Message::ArrayRequired); }
inline QString SVarRequired() { return messageText(Message::VarRequired); }
inline QString SNotEnoughParams() { return messageText(Message::NotEnoughParams); }
inline QString STooManyParams() { return messageText(Message::TooManyParams); }
inline QString SLeftCantAssigned() { return messageText(Message::LeftCantAssigned); }
inline QString SForError() { return messageText(Message::ForError); }
inline QString SEventError() { return messageText(Message::EventError); }
inline QString SComponentError() { return messageText(Message::ComponentError); }
inline QString SComponentAssignError() { return messageText(Message::ComponentAssignError); }

} // namespace tarmin::script
