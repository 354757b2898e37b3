#pragma once
// The report engine's one environment: everything the engine keeps for the whole program (the
// string table, the class registry, global variables and data sets, picture formats, printers,
// the runner's slots, the windows' hooks and the editors' registries) lives in the environment
// that is current, and goes with it. The program, a tool, a test makes one; each layer installs
// its part into it, lower layers first, and the destructor tears the parts down last first.
//
// This header sits in base so that every layer can reach the environment; base itself knows
// none of the parts above it: a part is any type, kept by its type, and the typed accessors
// below are defined in the layer that owns the part's type.
#include <QString>

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <typeindex>
#include <unordered_map>
#include <vector>

namespace tarmin::report {

class TqnvResources;
class TqnvVariables;
class TqnvGlobalDataSetList;
struct ClassRegistry;
class TqnvGraphicFormats;
class TqnvPrinters;
class TqnvPrinterBackend;
class PrinterChoice;
struct ReportRunner;
class ReportUi;

class ReportEnvironment {
public:
    // Becomes the current environment until it is destroyed (environments nest: a test may make
    // its own inside the program's, and the outer one is current again afterwards).
    ReportEnvironment();
    ~ReportEnvironment();
    ReportEnvironment(const ReportEnvironment &) = delete;
    ReportEnvironment &operator=(const ReportEnvironment &) = delete;

    // The innermost living environment. Code that runs before any was made (a test of a single
    // layer, a static helper) gets the process's own, made on first use and kept to the end.
    static ReportEnvironment &current();

    // The part of type T, or nullptr when none was installed. Asked for every value a report
    // looks up: each thread keeps the last answer for each type with the state it came from,
    // and asks the tables again only when that state has changed.
    template <class T>
    T *find() const
    {
        thread_local CachedPart cache;
        return static_cast<T *>(findCached(std::type_index(typeid(T)), cache));
    }
    // The part of type T, made with its default constructor on first use (once, also when
    // threads of a thread-safe report ask at the same time).
    template <class T>
    T &get()
    {
        return *static_cast<T *>(findOrMake(std::type_index(typeid(T)), [] { return makePart<T>(std::make_unique<T>()); }));
    }
    // Takes the part over, replacing one of the same type (the old one goes at once).
    template <class T>
    T &install(std::unique_ptr<T> Part)
    {
        T &ref = *Part;
        remove<T>();
        push(std::type_index(typeid(T)), makePart<T>(std::move(Part)));
        return ref;
    }
    // Destroys the part of type T now, if there is one.
    template <class T>
    void remove()
    {
        drop(std::type_index(typeid(T)));
    }

    // A layer's install step runs once per environment: Begin is false when Step already ran.
    // The undo runs at teardown in the reverse order of the steps, or when the step is undone.
    bool beginStep(const char *Step, std::function<void()> Undo);
    bool hasStep(const char *Step) const;
    // Runs the step's undo now (nothing when the step did not run).
    void undoStep(const char *Step);

    // The parts every layer knows by name; each is defined by the layer that owns its type.
    TqnvResources &resources();                 // base
    TqnvVariables *variables();                 // model: made by the core's install
    void setVariables(std::unique_ptr<TqnvVariables> Variables);
    TqnvGlobalDataSetList *dataSets();          // model: made by the report object's install
    void setDataSets(std::unique_ptr<TqnvGlobalDataSetList> DataSets);
    ClassRegistry &classes();                   // model
    ReportRunner &reportRunner();               // model: the slots the layers above fill
    PrinterChoice *printerChoice() const;       // model: how a report selects its printer
    void setPrinterChoice(std::unique_ptr<PrinterChoice> Choice);
    ReportUi &reportUi();                       // model: the windows' hooks, silent until set
    void setReportUi(ReportUi *Ui);             // not owned; nullptr for the silent one
    TqnvGraphicFormats &graphicFormats();       // pictures
    TqnvPrinters &printers();                   // output/printers: made on first use from the backend
    void freePrinters();
    TqnvPrinterBackend &printerBackend();       // output/printers: the machine's unless one is set
    // The backend Printers reads; nullptr for the machine's. Gives the one it replaces.
    TqnvPrinterBackend *setPrinterBackend(TqnvPrinterBackend *Backend);

private:
    // A part as one thread last found it, and the state of the tables it was found in.
    struct CachedPart {
        uint64_t state = 0;
        void *part = nullptr;
    };
    struct Made {
        void *part;
        std::function<void()> destroy;
    };
    template <class T>
    static Made makePart(std::unique_ptr<T> Part)
    {
        T *raw = Part.release();
        return {raw, [raw] { delete raw; }};
    }
    struct Entry {
        std::type_index type;
        void *part;          // nullptr for a step
        QString step;
        std::function<void()> undo;
    };
    void *findPart(std::type_index Type) const;
    void *findCached(std::type_index Type, CachedPart &Cache) const;
    // A state no other environment had or will have: set when the environment is made and
    // each time a part comes or goes, so that neither a part replaced in this environment nor
    // one of an environment made later at the same address is ever taken from a cache.
    void newState();
    void *findOrMake(std::type_index Type, const std::function<Made()> &Make);
    void push(std::type_index Type, Made Part);
    void drop(std::type_index Type);
    // Takes the last entry out (nothing when none is left).
    bool popLast(Entry &Out);

    // Guards the tables only: parts are made and undone outside it, since they reach the
    // environment themselves.
    mutable std::recursive_mutex lock_;
    std::vector<Entry> entries_;
    std::unordered_map<std::type_index, void *> index_;
    std::atomic<uint64_t> state_{0};
    ReportEnvironment *previous_ = nullptr;
};

} // namespace tarmin::report
