#pragma once
// What the configuration editor works on. Two kinds:
//  - ImportEditorDocument: a design-system import just run (its working records, grids and
//    images in an ImportSession); the caller commits the session into its model once the
//    editor was accepted;
//  - ModelEditorDocument: the main window's own model (edit mode); the editor writes the
//    records, the images, the listing and the logic blocks straight into it.
// The editor form only shows the grids and passes the user's actions on to this interface.
//
//   Import:  ImportSession s; if (!s.run(path)) ...;
//            ImportEditorDocument doc(s); TQELTAImt editor(doc, owner);
//            if (execDialog(editor) == QDialog::Accepted) s.commit(ImportTarget::of(model));
//   Edit:    ModelEditorDocument doc(ImportTarget::of(model)); TQELTAImt editor(doc, owner);
//            const bool ok = execDialog(editor) == QDialog::Accepted;
//            if (ok || doc.blocksMoved()) { bindSignals(model.nodes); rebuild the tree; }
#include "blocks/nodes.h"
#include "editor/editorgrids.h"
#include "editor/editorrecords.h"
#include "editor/importsession.h"
#include "editor/nodemove.h"
#include "editor/orderdrag.h"

#include <QString>
#include <QStringList>

#include <array>
#include <memory>

namespace tarmin {

class EditorDocument {
public:
    virtual ~EditorDocument();

    virtual NodeArray &nodes() = 0;
    virtual EditorGrids &grids() = 0;
    // The labels "Клиент:", "Объект:", "Зав.№:", "№ заказа:" with what the export gave.
    virtual std::array<QString, 4> labelCaptions() const = 0;
    // The listing of the last logic build and the output identifiers of each block.
    virtual QStringList listingMemo() const = 0;
    virtual QStringList outputsMemo() const = 0;

    // Refills all grids from the records; `hideFree`: one row per block, else one per address.
    virtual void fillGrids(bool hideFree) = 0;
    // The editor's OK: the grids are the whole truth. Rebuilds the records from them and both
    // images. All or nothing: false, with the message in `error`, leaves everything as it was.
    virtual bool accept(QString *error) = 0;

    // After the CAN address dialog moved a block in nodes() (moveNodeAddress): refills the grids in the given mode and rebuilds both images from
    // the records as they stand. False, with the message in `error`, when an image cannot be
    // built from them (the move stays).
    bool afterMove(bool hideFree, QString *error);
    bool blocksMoved() const { return moved_; }

    // A row dragged in an order grid (2 modules, 3 ВОД, 4 discrete inputs, 5 outputs).
    TextGrid *orderGrid(int gridNumber);
    bool dropRow(int gridNumber, int source, int target);

protected:
    // Both images from the records as they stand.
    virtual bool rebuildImagesKeepingModel(QString *error) = 0;

private:
    bool moved_ = false;
};

class ImportEditorDocument final : public EditorDocument {
public:
    explicit ImportEditorDocument(ImportSession &session) : s_(session) {}

    NodeArray &nodes() override { return s_.nodes(); }
    EditorGrids &grids() override { return s_.grids(); }
    std::array<QString, 4> labelCaptions() const override { return s_.labelCaptions(); }
    QStringList listingMemo() const override { return s_.listing(); }
    QStringList outputsMemo() const override { return s_.logicOutputs(); }
    void fillGrids(bool hideFree) override { s_.fillGrids(hideFree); }
    bool accept(QString *error) override { return s_.accept(error); }

protected:
    bool rebuildImagesKeepingModel(QString *error) override { return s_.buildImages(false, error); }

private:
    ImportSession &s_;
};

class ModelEditorDocument final : public EditorDocument {
public:
    // Opens the model for editing: takes a copy of its logic blocks, fills the grids with one row
    // per block and rebuilds the configuration image and its length from the records. `target`
    // names the main window's fields; nodes, both images with their lengths, the import-data
    // flag, the listing and the logic blocks with their count must all be set.
    explicit ModelEditorDocument(const ImportTarget &target);
    ~ModelEditorDocument() override;

    NodeArray &nodes() override { return *t_.nodes; }
    EditorGrids &grids() override { return *grids_; }
    std::array<QString, 4> labelCaptions() const override;
    QStringList listingMemo() const override { return memo1_; }
    QStringList outputsMemo() const override { return memo2_; }
    void fillGrids(bool hideFree) override;
    bool accept(QString *error) override;

protected:
    bool rebuildImagesKeepingModel(QString *error) override;

private:
    // Builds both images of `nodes` with directory space `reserved`; writes them into the model
    // only when both could be built.
    bool buildInto(const NodeArray &nodes, int reserved, QString *error);

    ImportTarget t_;
    std::unique_ptr<EditorGrids> grids_;
    std::unique_ptr<EditorRecords> records_;
    QStringList memo1_, memo2_;
};

} // namespace tarmin
