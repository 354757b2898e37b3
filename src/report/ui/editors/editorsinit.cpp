/*
 * Builds the records for the in-place editors and enters them in the global registry, each under a
 * report object's name with a mask of where it applies. A record pairs an editor's name with a
 * factory that makes one for a given owner, so registering creates no editor. The clipboard
 * editors are added and removed by the same two calls.
 */
#include "report/ui/editors/editorsinit.h"

#include "report/ui/clipboard/clipboardeditors.h"
#include "report/ui/editors/choiceeditors.h"
#include "report/ui/editors/memoeditor.h"
#include "report/ui/host/datalinkprotocols.h"
#include "report/model/band.h"
#include "report/model/memoview.h"
#include "report/model/pictureview.h"

namespace tarmin::report {

namespace {

constexpr TqnvComponentEditorVisibility kPreview = 1u << evPreview;
constexpr TqnvComponentEditorVisibility kDesigner = 1u << evDesigner;
constexpr TqnvComponentEditorVisibility kBoth = kPreview | kDesigner;

// The factory keeps the Served pointer itself, so what it points to must outlive the record.
template <class Editor>
TqnvInPlaceEditorClass EditorClass(const char *Name, const ClassInfo *Served)
{
    return {QLatin1String(Name),
            [Served](void *Owner) -> std::unique_ptr<TqnvInPlaceEditor> { return std::make_unique<Editor>(Served, Owner); }};
}

} // namespace

const TqnvInPlaceEditorClass kMemoEditorClass =
    EditorClass<TqnvInPlaceMemoEditor>("TqnvInPlaceMemoEditor", &TqnvMemoView::staticClassInfo());
// No single class is named as served, because this one record is registered for both memos and
// pictures.
const TqnvInPlaceEditorClass kDataFieldEditorClass =
    EditorClass<TqnvInPlaceDataFiledEditor>("TqnvInPlaceDataFiledEditor", nullptr);
const TqnvInPlaceEditorClass kBandEditorClass =
    EditorClass<TqnvInPlaceBandEditor>("TqnvInPlaceBandEditor", &TqnvMasterData::staticClassInfo());

void RegisterInPlaceEditors()
{
    TqnvComponentEditorsClasses &r = GlobalComponentEditors();
    const QString memo = QStringLiteral("TqnvMemoView"), picture = QStringLiteral("TqnvPictureView");
    r.RegisterOnce(memo, kDataFieldEditorClass, kDesigner);
    r.RegisterOnce(memo, kMemoEditorClass, kBoth);
    r.RegisterOnce(memo, kDataLinkEditorClass, kBoth);
    r.RegisterOnce(picture, kDataFieldEditorClass, kDesigner);
    r.RegisterOnce(picture, kDataLinkEditorClass, kBoth);
    r.RegisterOnce(QStringLiteral("TqnvMasterData"), kBandEditorClass, kDesigner);
    RegisterClipboardEditors();
}

void UnregisterInPlaceEditors()
{
    TqnvComponentEditorsClasses &r = GlobalComponentEditors();
    // The removal passes no object name, so the data-field and data-link records stand here once
    // although each was registered under two.
    for (const TqnvInPlaceEditorClass *e : {&kDataFieldEditorClass, &kMemoEditorClass, &kDataLinkEditorClass, &kBandEditorClass})
        r.UnRegisterEditor(*e);
    UnregisterClipboardEditors();
}

} // namespace tarmin::report
