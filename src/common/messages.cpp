/*
 * Sends every message to one service shared by the whole program: the installed one, or a fallback
 * that writes to stderr. The free functions look the service up at each call, so a replacement
 * takes effect at once. HeadlessMessages installs itself when created and puts the previous
 * service back when destroyed, so nested ones must end in reverse order.
 */
#include "common/messages.h"

#include "common/exception.h"

#include <QRegularExpression>

#include <algorithm>
#include <cstdio>

namespace tarmin {
namespace {

// Leaves requireAnswer as the base has it, so other dialogs are not refused while this service is
// in use.
class StderrMessages final : public MessageService {
public:
    MsgResult show(const Message &m) override
    {
        std::fprintf(stderr, "%s: %s\n", qUtf8Printable(m.caption), qUtf8Printable(m.text));
        return m.buttons == MsgButtons::YesNo || m.buttons == MsgButtons::YesNoCancel ? MsgResult::Yes : MsgResult::Ok;
    }
};

StderrMessages g_default;
// Not owned: a service must be replaced here before it is destroyed.
MessageService *g_service = nullptr;

} // namespace

MessageService &messageService() { return g_service ? *g_service : g_default; }

// Returns null when the default was in use; passing that null back later restores the default.
MessageService *setMessageService(MessageService *service)
{
    MessageService *old = g_service;
    g_service = service;
    return old;
}

MsgResult showMessage(const QString &caption, MsgIcon icon, const QString &text, MsgButtons buttons)
{
    return messageService().show(Message{caption, icon, text, buttons, false, QString()});
}

void showPlainMessage(const QString &text)
{
    messageService().show(Message{QString(), MsgIcon::None, text, MsgButtons::Ok, true, QString()});
}

void requireAnswer(const QString &dialog) { messageService().requireAnswer(dialog); }

namespace {

// A message named in an error by its first line, cut short where it is long.
QString quotedFirstLine(const QString &text)
{
    // A line of exactly 60 characters is shown whole; one of 61 is cut to 60 and gets the dots.
    constexpr qsizetype kShown = 60;
    QString line = text.section(QRegularExpression(QStringLiteral("[\\r\\n]")), 0, 0);
    if (line.size() > kShown)
        line = line.left(kShown) + QStringLiteral("...");
    return QLatin1Char('"') + line + QLatin1Char('"');
}

} // namespace

HeadlessMessages::HeadlessMessages(QList<MsgResult> answers) : answers_(std::move(answers)), previous_(setMessageService(this)) {}

HeadlessMessages::~HeadlessMessages() { setMessageService(previous_); }

MsgResult HeadlessMessages::show(const Message &m)
{
    const QString caption = m.plain || m.caption.isEmpty() ? QString() : m.caption + QStringLiteral(": ");
    std::fprintf(stderr, "message: %s%s\n", qUtf8Printable(caption), qUtf8Printable(m.text));
    // Returns before the answers are touched, so a message that only informs does not use one up.
    if (m.buttons == MsgButtons::Ok)
        return MsgResult::Ok;
    // refuse throws and does not return, so takeFirst below has an answer to take.
    if (answers_.isEmpty())
        refuse((m.source.isEmpty() ? QStringLiteral("the question") : m.source) + QLatin1Char(' ') + quotedFirstLine(m.text));
    return answers_.takeFirst();
}

void HeadlessMessages::requireAnswer(const QString &dialog) { refuse(dialog); }

void HeadlessMessages::refuse(const QString &dialog)
{
    const QString error = QStringLiteral("cannot ask the user: %1 needs a display to be answered (DISPLAY or WAYLAND_DISPLAY; run "
                                         "under one, e.g. xvfb-run -a)")
                              .arg(dialog);
    // Recorded and reported before the throw, so the refusal is still known if a caller catches
    // the exception.
    refusals_ << error;
    if (onRefused)
        onRefused(error);
    throw Exception(error, QStringLiteral("EInvalidOperation"));
}

bool parseMessageAnswers(const QString &text, QList<MsgResult> &answers, QString *bad)
{
    static const struct {
        const char *name;
        MsgResult result;
    } names[] = {{"Ok", MsgResult::Ok}, {"Cancel", MsgResult::Cancel}, {"Yes", MsgResult::Yes}, {"No", MsgResult::No}};
    // On failure the answers before the bad word stay in the list: "Yes,maybe,No" returns false
    // with "maybe" in bad and Yes in answers. Empty text is valid and gives no answers.
    answers.clear();
    for (const QString &word : text.split(QRegularExpression(QStringLiteral("[,;\\s]+")), Qt::SkipEmptyParts)) {
        const auto *found = std::find_if(std::begin(names), std::end(names), [&word](const auto &n) {
            return word.compare(QLatin1String(n.name), Qt::CaseInsensitive) == 0;
        });
        if (found == std::end(names)) {
            if (bad)
                *bad = word;
            return false;
        }
        answers << found->result;
    }
    return true;
}

} // namespace tarmin
