#include "report/model/coreinit.h"

#include "report/base/environment.h"
#include "report/base/resources.h"
#include "report/model/component.h"
#include "report/model/registry.h"
#include "report/model/styles.h"
#include "report/model/variables.h"
#include "script/vp_messages.h"

#include <array>

namespace tarmin::report {

namespace {

constexpr const char *kStep = "core";

// The interpreter's texts that the string table translates; the others stay the interpreter's.
struct TranslatedMessage {
    script::Message id;
    const char *key;
};

const TranslatedMessage kTranslated[] = {
    {script::Message::LangNotFound, "SLangNotFound"},
    {script::Message::InvalidLanguage, "SInvalidLanguage"},
    {script::Message::IdRedeclared, "SIdRedeclared"},
    {script::Message::UnknownType, "SUnknownType"},
    {script::Message::IncompatibleTypes, "SIncompatibleTypes"},
    {script::Message::IdUndeclared, "SIdUndeclared"},
    {script::Message::ClassRequired, "SClassRequired"},
    {script::Message::IndexRequired, "SIndexRequired"},
    {script::Message::StringError, "SStringError"},
    {script::Message::ClassError, "SClassError"},
    {script::Message::ArrayRequired, "SArrayRequired"},
    {script::Message::VarRequired, "SVarRequired"},
    {script::Message::NotEnoughParams, "SNotEnoughParams"},
    {script::Message::TooManyParams, "STooManyParams"},
    {script::Message::LeftCantAssigned, "SLeftCantAssigned"},
    {script::Message::ForError, "SForError"},
    {script::Message::EventError, "SEventError"},
};

// Reads the environment's string table at the moment the interpreter asks, so a pack loaded
// later is seen without copying texts around.
class StringTableMessages : public script::MessageProvider {
public:
    explicit StringTableMessages(ReportEnvironment &Env) : env_(Env) {}
    std::optional<QString> text(script::Message Id) const override
    {
        for (const TranslatedMessage &m : kTranslated)
            if (m.id == Id)
                return env_.resources().Get(QLatin1String(m.key));
        return std::nullopt;
    }

private:
    ReportEnvironment &env_;
};

// Built when the core is first set up rather than when the library is loaded: a class's
// description builds its whole property table, which a command that never reads a report
// (a picture's decoding) would pay for at every start.
const std::array<const ClassInfo *, 3> &coreClasses()
{
    static const std::array<const ClassInfo *, 3> classes = {&TqnvComponent::staticClassInfo(), &TqnvPage::staticClassInfo(),
                                                             &TqnvStyleItem::staticClassInfo()};
    return classes;
}

} // namespace

void InitReportCore()
{
    ReportEnvironment &env = ReportEnvironment::current();
    auto messages = std::make_shared<StringTableMessages>(env);
    const script::MessageProvider *previous = script::messageProvider();
    const bool begun = env.beginStep(kStep, [&env, messages, previous] {
        if (script::messageProvider() == messages.get())
            script::setMessageProvider(previous);
        env.setVariables(nullptr);
        for (auto it = coreClasses().rbegin(); it != coreClasses().rend(); ++it)
            UnregisterClass(**it);
        env.remove<TqnvResources>();
    });
    if (!begun)
        return;
    InitStringResources();
    for (const ClassInfo *c : coreClasses())
        RegisterClass(*c);
    env.setVariables(std::make_unique<TqnvVariables>());
    script::setMessageProvider(messages.get());
}

void DoneReportCore() { ReportEnvironment::current().undoStep(kStep); }

} // namespace tarmin::report
