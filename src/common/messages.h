#pragma once
#include <QString>
#include <QStringList>

namespace tarmin {

enum class MsgIcon { None, Error, Warning, Information, Question };
enum class MsgButtons { Ok, OkCancel, YesNo, YesNoCancel };
enum class MsgResult { Ok, Cancel, Yes, No };

struct Message {
    QString caption;
    MsgIcon icon = MsgIcon::None;
    QString text;
    MsgButtons buttons = MsgButtons::Ok;
    // The plain message dialog (the application's title as caption, no icon).
    bool plain = false;
};

// Every message box of the program goes through this service, so that tests can answer them
// and record what was shown. The desktop implementation (common/ui) shows it on top of all
// windows; the default one, for headless use, writes the text to stderr and answers Ok/Yes.
class MessageService {
public:
    virtual ~MessageService() = default;
    virtual MsgResult show(const Message &message) = 0;
};

MessageService &messageService();
// Installs a service (not owned); nullptr restores the default. Returns the previous one.
MessageService *setMessageService(MessageService *service);

MsgResult showMessage(const QString &caption, MsgIcon icon, const QString &text,
                      MsgButtons buttons = MsgButtons::Ok);
// The plain message dialog.
void showPlainMessage(const QString &text);

// Shorthands for the captions the configurator uses.
inline void showError(const QString &text) { showMessage(QStringLiteral("Ошибка"), MsgIcon::Error, text); }
// The program's one message for a write to the device that failed.
inline QString writeErrorText() { return QStringLiteral("Ошибка при записи"); }
inline void showWarning(const QString &text) { showMessage(QStringLiteral("Предупреждение"), MsgIcon::Information, text); }

} // namespace tarmin
