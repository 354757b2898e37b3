#pragma once
// Report scripts reach the preparation as "Engine": its position, its pass and the operations
// a script that builds pages needs (show a band, a new page or column, free space, anchors,
// stop, the post-processor). The object stands for whichever engine is running; between runs
// it answers zeros and its operations do nothing. Next to it each report's script names the
// report's current prepared pages as "PreviewPages" and their outline as "Outline".
#include "common/classinfo.h"
#include "script/vp_binding.h"

#include <QString>
#include <map>
#include <memory>

namespace tarmin::report {

class TqnvComponent;
class TqnvEngine;
class TqnvPreviewPages;
class TqnvReport;
class TqnvScriptWideStrings;

// Binds the engine's classes to the scripts of reports made from now on and names the
// objects in each of them.
void InstallEngineScript();
void UninstallEngineScript();

// Points the report script's "PreviewPages" and "Outline" at the store a run fills, which a
// caller may hold apart from the report's own.
void NameScriptPages(TqnvReport &Report, TqnvPreviewPages &Pages);

// Marks Engine as the one scripts reach while it runs (runs may nest).
class TqnvRunningEngineScope {
public:
    explicit TqnvRunningEngineScope(TqnvEngine *Engine);
    ~TqnvRunningEngineScope();
    TqnvRunningEngineScope(const TqnvRunningEngineScope &) = delete;
    TqnvRunningEngineScope &operator=(const TqnvRunningEngineScope &) = delete;
};

// What scripts hold of one store of prepared pages. The store owns them, so a script that
// keeps one after the store is gone gets an error, not a freed object.
class TqnvPagesScriptPart : public Persistent {
public:
    explicit TqnvPagesScriptPart(TqnvPreviewPages &Pages) : FPages(Pages) {}
    TqnvPreviewPages &Pages() const { return FPages; }

private:
    TqnvPreviewPages &FPages;
};

class TqnvPreviewPagesScriptObject final : public TqnvPagesScriptPart {
public:
    using TqnvPagesScriptPart::TqnvPagesScriptPart;
    TVP_CLASS_INFO
    // The page a script asked for last stays built while the script works on it.
    std::shared_ptr<TqnvComponent> LastPage;
};

class TqnvOutlineScriptObject final : public TqnvPagesScriptPart {
public:
    using TqnvPagesScriptPart::TqnvPagesScriptPart;
    TVP_CLASS_INFO
};

class TqnvPostProcessorScriptObject final : public TqnvPagesScriptPart {
public:
    explicit TqnvPostProcessorScriptObject(TqnvPreviewPages &Pages);
    ~TqnvPostProcessorScriptObject() override;
    TVP_CLASS_INFO
    // The lines of a memo's values as the script's TWideStrings, one per name.
    TqnvScriptWideStrings *MacroList(const QString &MacroName);

private:
    std::map<QString, std::unique_ptr<TqnvScriptWideStrings>> FLists;
};

struct TqnvPagesScriptObjects {
    explicit TqnvPagesScriptObjects(TqnvPreviewPages &Store) : Pages(Store), Outline(Store), PostProcessor(Store) {}
    TqnvPreviewPagesScriptObject Pages;
    TqnvOutlineScriptObject Outline;
    TqnvPostProcessorScriptObject PostProcessor;
};

} // namespace tarmin::report
