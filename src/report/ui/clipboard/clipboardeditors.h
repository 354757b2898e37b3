#pragma once
// The clipboard editors: memo views exchange their text, picture views their picture, and a
// selection of several objects is copied and pasted as one table (see grouptext.h).
#include "report/ui/host/editors.h"

#include <QString>
#include <typeinfo>

namespace tarmin::report {

class TqnvCustomMemoView;
class TqnvCustomPreview;

// The group copy and paste shared by the clipboard editors.
class TqnvInPlaceBaseCopyPasteEditor : public TqnvInPlaceEditor {
public:
    using TqnvInPlaceEditor::TqnvInPlaceEditor;
    void CopyGoupContent(TqnvComponent *CopyFrom, TqnvInteractiveEventsParams &EventParams, QIODevice *Buffer,
                         TqnvCopyPasteType CopyAs) override;
    void PasteGoupContent(TqnvComponent *PasteTo, TqnvInteractiveEventsParams &EventParams, QIODevice *Buffer,
                          TqnvCopyPasteType PasteAs) override;
};

// A memo's text: copied as its lines joined by blanks into a buffer, or as its text to the
// clipboard; pasted from the clipboard, or from a buffer that starts with the UTF-16 mark.
class TqnvInPlaceMemoCopyPasteEditor : public TqnvInPlaceBaseCopyPasteEditor {
public:
    using TqnvInPlaceBaseCopyPasteEditor::TqnvInPlaceBaseCopyPasteEditor;
    void CopyContent(TqnvComponent *CopyFrom, TqnvInteractiveEventsParams &EventParams, QIODevice *Buffer,
                     TqnvCopyPasteType CopyAs) override;
    // Marks the record refreshed and modified also when the paste fails, so the host repaints
    // and stores whatever the object holds now.
    void PasteContent(TqnvComponent *PasteTo, TqnvInteractiveEventsParams &EventParams, QIODevice *Buffer,
                      TqnvCopyPasteType PasteAs) override;
    bool IsPasteAvailable(TqnvComponent *PasteTo, TqnvInteractiveEventsParams &EventParams,
                          TqnvCopyPasteType PasteAs) override;
    TqnvCopyPasteType DefaultContentType() const override { return cptText; }

private:
    // The object as a memo. A group hands over thousands of objects of one class, so the last
    // class found to be a memo is remembered and the full conversion check skipped for it.
    TqnvCustomMemoView *AsMemo(TqnvComponent *Object);

    // Serves one object after another in a group copy or paste without an allocation each.
    QByteArray FScratch;
    const std::type_info *FMemoType = nullptr;
};

// A picture view's picture through the clipboard; buffers are not used.
class TqnvInPlacePictureCopyPasteEditor : public TqnvInPlaceEditor {
public:
    using TqnvInPlaceEditor::TqnvInPlaceEditor;
    void CopyContent(TqnvComponent *CopyFrom, TqnvInteractiveEventsParams &EventParams, QIODevice *Buffer,
                     TqnvCopyPasteType CopyAs) override;
    void PasteContent(TqnvComponent *PasteTo, TqnvInteractiveEventsParams &EventParams, QIODevice *Buffer,
                      TqnvCopyPasteType PasteAs) override;
    bool IsPasteAvailable(TqnvComponent *PasteTo, TqnvInteractiveEventsParams &EventParams,
                          TqnvCopyPasteType PasteAs) override;
};

extern const TqnvInPlaceEditorClass kMemoCopyPasteEditorClass;
extern const TqnvInPlaceEditorClass kPictureCopyPasteEditorClass;
// The clipboard format under which a vector picture is also copied as a metafile.
inline const QString kMetafileMimeType = QStringLiteral("image/x-emf");

// Lists the two editors for memo and picture views (preview and designer); a second call adds
// nothing. Done when the program starts; UnregisterClipboardEditors undoes it.
void RegisterClipboardEditors();
void UnregisterClipboardEditors();

// What "Copy content" and Ctrl+C run in a preview: the selected objects' content goes to the
// clipboard, several objects as one table. Needs the report's Copy button (pbCopy) like the
// preview's own copy; makes the preview's editors list when it has none.
void CopySelectedContent(TqnvCustomPreview &Preview);

// The clipboard's text and picture, empty without a GUI application (a headless tool).
QString ClipboardText();
void SetClipboardText(const QString &Text);

} // namespace tarmin::report
