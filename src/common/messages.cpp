#include "common/messages.h"

#include <cstdio>

namespace tarmin {
namespace {

class StderrMessages final : public MessageService {
public:
    MsgResult show(const Message &m) override
    {
        std::fprintf(stderr, "%s: %s\n", qUtf8Printable(m.caption), qUtf8Printable(m.text));
        return m.buttons == MsgButtons::YesNo || m.buttons == MsgButtons::YesNoCancel ? MsgResult::Yes : MsgResult::Ok;
    }
};

StderrMessages g_default;
MessageService *g_service = nullptr;

} // namespace

MessageService &messageService() { return g_service ? *g_service : g_default; }

MessageService *setMessageService(MessageService *service)
{
    MessageService *old = g_service;
    g_service = service;
    return old;
}

MsgResult showMessage(const QString &caption, MsgIcon icon, const QString &text, MsgButtons buttons)
{
    return messageService().show(Message{caption, icon, text, buttons, false});
}

void showPlainMessage(const QString &text)
{
    messageService().show(Message{QString(), MsgIcon::None, text, MsgButtons::Ok, true});
}

} // namespace tarmin
