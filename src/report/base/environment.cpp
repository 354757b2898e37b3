#include "report/base/environment.h"

#include <algorithm>

namespace tarmin::report {

namespace {

ReportEnvironment *g_current = nullptr;
// The last state given to any environment; 0 is never given, so an empty cache matches none.
std::atomic<uint64_t> g_lastState{0};

// A step is kept as an entry of this type, so that parts and steps share one teardown order.
struct StepMark {};

// Takes the first entry that Pick chooses out of the tables and gives its undo, which the
// caller runs once it let go of the lock.
template <class Entries, class Index, class Chooser>
std::function<void()> takeEntry(Entries &entries, Index &index, const Chooser &Pick)
{
    const auto it = std::find_if(entries.begin(), entries.end(), Pick);
    if (it == entries.end())
        return nullptr;
    if (it->part)
        index.erase(it->type);
    std::function<void()> undo = std::move(it->undo);
    entries.erase(it);
    return undo;
}

} // namespace

ReportEnvironment::ReportEnvironment() : previous_(g_current)
{
    newState();
    g_current = this;
}

void ReportEnvironment::newState() { state_.store(g_lastState.fetch_add(1, std::memory_order_relaxed) + 1, std::memory_order_release); }

ReportEnvironment::~ReportEnvironment()
{
    // Parts made late (a list read on first use) go before the steps that made what they read.
    // An undo may reach the environment again, even make a part anew: that one goes next.
    Entry entry{std::type_index(typeid(StepMark)), nullptr, QString(), nullptr};
    while (popLast(entry))
        if (entry.undo)
            entry.undo();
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

bool ReportEnvironment::popLast(Entry &Out)
{
    std::lock_guard guard(lock_);
    if (entries_.empty())
        return false;
    Out = std::move(entries_.back());
    entries_.pop_back();
    if (Out.part) {
        index_.erase(Out.type);
        newState();
    }
    return true;
}

void *ReportEnvironment::findPart(std::type_index Type) const
{
    std::lock_guard guard(lock_);
    const auto it = index_.find(Type);
    return it == index_.end() ? nullptr : it->second;
}

void *ReportEnvironment::findCached(std::type_index Type, CachedPart &Cache) const
{
    if (Cache.state == state_.load(std::memory_order_acquire))
        return Cache.part;
    // The state changes only under the lock: read inside it, it is the state of the answer.
    std::lock_guard guard(lock_);
    const auto it = index_.find(Type);
    Cache.part = it == index_.end() ? nullptr : it->second;
    Cache.state = state_.load(std::memory_order_relaxed);
    return Cache.part;
}

void *ReportEnvironment::findOrMake(std::type_index Type, const std::function<Made()> &Make)
{
    std::lock_guard guard(lock_);
    if (void *part = findPart(Type))
        return part;
    Made made = Make();
    push(Type, std::move(made));
    return index_.at(Type);
}

void ReportEnvironment::push(std::type_index Type, Made Part)
{
    std::lock_guard guard(lock_);
    entries_.push_back({Type, Part.part, QString(), std::move(Part.destroy)});
    index_[Type] = Part.part;
    newState();
}

void ReportEnvironment::drop(std::type_index Type)
{
    std::unique_lock guard(lock_);
    std::function<void()> undo = takeEntry(entries_, index_, [&](const auto &e) { return e.part && e.type == Type; });
    newState();
    guard.unlock();
    if (undo)
        undo();
}

bool ReportEnvironment::beginStep(const char *Step, std::function<void()> Undo)
{
    std::lock_guard guard(lock_);
    if (hasStep(Step))
        return false;
    entries_.push_back({std::type_index(typeid(StepMark)), nullptr, QString::fromLatin1(Step), std::move(Undo)});
    return true;
}

bool ReportEnvironment::hasStep(const char *Step) const
{
    std::lock_guard guard(lock_);
    const QString name = QString::fromLatin1(Step);
    return std::any_of(entries_.begin(), entries_.end(), [&](const Entry &e) { return !e.part && e.step == name; });
}

void ReportEnvironment::undoStep(const char *Step)
{
    const QString name = QString::fromLatin1(Step);
    std::unique_lock guard(lock_);
    std::function<void()> undo = takeEntry(entries_, index_, [&](const auto &e) { return !e.part && e.step == name; });
    guard.unlock();
    if (undo)
        undo();
}

} // namespace tarmin::report
