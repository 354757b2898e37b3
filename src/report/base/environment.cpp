#include "report/base/environment.h"

#include "report/base/resources.h"

#include <algorithm>

namespace tarmin::report {

namespace {

ReportEnvironment *g_current = nullptr;

// A step is kept as an entry of this type, so that parts and steps share one teardown order.
struct StepMark {};

} // namespace

ReportEnvironment::ReportEnvironment() : previous_(g_current) { g_current = this; }

ReportEnvironment::~ReportEnvironment()
{
    // Parts made late (a list read on first use) go before the steps that made what they read.
    while (!entries_.empty()) {
        Entry entry = std::move(entries_.back());
        entries_.pop_back();
        if (entry.part)
            index_.erase(entry.type);
        if (entry.undo)
            entry.undo();
    }
    if (g_current == this)
        g_current = previous_;
}

ReportEnvironment &ReportEnvironment::current()
{
    if (g_current)
        return *g_current;
    // Never destroyed: what the process's own environment holds may be used by static
    // destructors that run after the end of main.
    static ReportEnvironment *process = new ReportEnvironment;
    return *process;
}

void ReportEnvironment::push(std::type_index Type, void *Part, std::function<void()> Undo)
{
    entries_.push_back({Type, Part, QString(), std::move(Undo)});
    index_[Type] = Part;
}

void ReportEnvironment::drop(std::type_index Type)
{
    if (!index_.count(Type))
        return;
    const auto it = std::find_if(entries_.begin(), entries_.end(), [&](const Entry &e) { return e.part && e.type == Type; });
    index_.erase(Type);
    if (it == entries_.end())
        return;
    std::function<void()> undo = std::move(it->undo);
    entries_.erase(it);
    if (undo)
        undo();
}

bool ReportEnvironment::beginStep(const char *Step, std::function<void()> Undo)
{
    if (hasStep(Step))
        return false;
    entries_.push_back({std::type_index(typeid(StepMark)), nullptr, QString::fromLatin1(Step), std::move(Undo)});
    return true;
}

bool ReportEnvironment::hasStep(const char *Step) const
{
    const QString name = QString::fromLatin1(Step);
    return std::any_of(entries_.begin(), entries_.end(), [&](const Entry &e) { return !e.part && e.step == name; });
}

void ReportEnvironment::undoStep(const char *Step)
{
    const QString name = QString::fromLatin1(Step);
    const auto it = std::find_if(entries_.begin(), entries_.end(), [&](const Entry &e) { return !e.part && e.step == name; });
    if (it == entries_.end())
        return;
    std::function<void()> undo = std::move(it->undo);
    entries_.erase(it);
    if (undo)
        undo();
}

} // namespace tarmin::report
