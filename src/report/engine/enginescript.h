#pragma once
// Report scripts reach the preparation as "Engine": its position, its pass and the operations
// a script that builds pages needs (show a band, a new page or column, free space, anchors,
// stop). The object stands for whichever engine is running; between runs it answers zeros and
// its operations do nothing.
namespace tarmin::report {

class TqnvEngine;

// Binds the engine's class to the scripts of reports made from now on and names the object
// in each of them.
void InstallEngineScript();
void UninstallEngineScript();

// Marks Engine as the one scripts reach while it runs (runs may nest).
class TqnvRunningEngineScope {
public:
    explicit TqnvRunningEngineScope(TqnvEngine *Engine);
    ~TqnvRunningEngineScope();
    TqnvRunningEngineScope(const TqnvRunningEngineScope &) = delete;
    TqnvRunningEngineScope &operator=(const TqnvRunningEngineScope &) = delete;
};

} // namespace tarmin::report
