#pragma once
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>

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
    // What shows it when that is not the program itself (a script's "MessageDlg"), for the
    // error that says it could not be asked.
    QString source;
};

// Every message box of the program goes through this service, so that tests can answer them
// and record what was shown. The desktop implementation (common/ui) shows it on top of all
// windows; the default one, for headless use, writes the text to stderr and answers Ok/Yes.
class MessageService {
public:
    virtual ~MessageService() = default;
    virtual MsgResult show(const Message &message) = 0;
    // Called before any other dialog waits for the user's answer (an input box, a chooser, a
    // form shown modally; `dialog` names it): a service with no one to ask raises an error.
    virtual void requireAnswer(const QString &dialog) { Q_UNUSED(dialog); }
};

MessageService &messageService();
// Installs a service (not owned); nullptr restores the default. Returns the previous one.
MessageService *setMessageService(MessageService *service);

MsgResult showMessage(const QString &caption, MsgIcon icon, const QString &text,
                      MsgButtons buttons = MsgButtons::Ok);
// The plain message dialog.
void showPlainMessage(const QString &text);
// Before a dialog that waits for the user's answer (see MessageService::requireAnswer).
void requireAnswer(const QString &dialog);

// The messages of a program without a display to show them on, installed for its lifetime. A
// message that only informs is written to stderr ("message: CAPTION: TEXT"); a question takes
// the next of the answers given beforehand, and without one, like any other dialog, it raises
// an error that names it and says that asking needs a display: nothing is answered for the
// user.
class HeadlessMessages final : public MessageService {
public:
    explicit HeadlessMessages(QList<MsgResult> answers = {});
    ~HeadlessMessages() override;
    HeadlessMessages(const HeadlessMessages &) = delete;
    HeadlessMessages &operator=(const HeadlessMessages &) = delete;
    MsgResult show(const Message &message) override;
    void requireAnswer(const QString &dialog) override;
    // The error of each dialog refused so far.
    const QStringList &refusals() const { return refusals_; }
    // Called with the error before it is raised.
    std::function<void(const QString &error)> onRefused;

private:
    [[noreturn]] void refuse(const QString &dialog);
    QList<MsgResult> answers_;
    QStringList refusals_;
    MessageService *previous_ = nullptr;
};

// Answers given beforehand as text, "Yes,No,Ok,Cancel" (any case; commas, semicolons or
// spaces between them); false, with the word it cannot read in `bad`, for anything else.
bool parseMessageAnswers(const QString &text, QList<MsgResult> &answers, QString *bad = nullptr);

// Shorthands for the captions the configurator uses.
inline void showError(const QString &text) { showMessage(QStringLiteral("Ошибка"), MsgIcon::Error, text); }
// The program's one message for a write to the device that failed.
inline QString writeErrorText() { return QStringLiteral("Ошибка при записи"); }
inline void showWarning(const QString &text) { showMessage(QStringLiteral("Предупреждение"), MsgIcon::Information, text); }

} // namespace tarmin
