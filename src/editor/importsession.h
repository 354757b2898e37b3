#pragma once
// The design-system import and the editor state it leaves: one session per import, working on
// copies of everything it builds (block records, both images and their lengths, the import-data
// flag, the listing, the logic blocks, the grids, the CAN map and the header texts). Nothing of
// the caller's model changes until the caller commits the session, which it does when the user
// accepts the editor (or at once in the command-line mode). A failed import leaves the session
// without an image and the caller's model untouched.
//
//   ImportSession s;
//   if (!s.run(path)) { show s.errorCaption(), s.errorText(); return; }
//   if (!s.warningText().isEmpty()) show it;
//   ... the editor shows s.grids(), s.labelCaptions(), s.listing() ...
//   on OK: if (!s.accept(&error)) { show error; stay } else s.commit(ImportTarget::of(model));
#include "blocks/nodes.h"
#include "editor/editorgrids.h"
#include "editor/editorrecords.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

namespace tarmin {

constexpr int kHeaderTextCount = 4; // [0] order number, [1] serial number, [2] client, [3] facility

// Where a commit writes: the caller's model. A null pointer is left alone (the command-line
// mode, for one, does not take the logic blocks).
struct ImportTarget {
    NodeArray *nodes = nullptr;
    uint8_t *configImage = nullptr;   // 32768 bytes
    uint16_t *configLength = nullptr;
    uint8_t *logicImage = nullptr;    // 131072 bytes
    int32_t *logicLength = nullptr;
    uint8_t *importDataFlag = nullptr;
    QStringList *listing = nullptr;
    sLogicBlock *logicBlocks = nullptr; // kMaxLogicBlocks records
    int32_t *logicBlockCount = nullptr;
    std::array<QString, kHeaderTextCount> *headerTexts = nullptr;

    // Every field of a model that names them as the main window's model does.
    template <class Model>
    static ImportTarget of(Model &m)
    {
        ImportTarget t;
        t.nodes = &m.nodes;
        t.configImage = m.configImage.data();
        t.configLength = &m.configLength;
        t.logicImage = m.logicImage.data();
        t.logicLength = &m.logicLength;
        t.importDataFlag = &m.importDataFlag;
        t.listing = &m.listing;
        t.logicBlocks = m.logicBlocks.data();
        t.logicBlockCount = &m.logicBlockCount;
        t.headerTexts = &m.headerTexts;
        return t;
    }
};

enum class ImportErrorKind {
    None,
    Unreadable, // the file cannot be read or is not well-formed XML
    Oversized,  // larger, deeper or with more nodes than any export the records can take
    NoProject,  // no top-level "Project"
    BadExport,  // an attribute absent, not a number or out of range; a limit of the records
    TooLarge,   // the configuration does not fit into the configuration image
    Logic,      // the logic compiler refused the design
};

class ImportSession {
public:
    ImportSession();
    ~ImportSession();
    ImportSession(const ImportSession &) = delete;
    ImportSession &operator=(const ImportSession &) = delete;

    // Imports the export in the file. True when the import ran to its end and both images were
    // built (imageBuilt); false with errorKind(), errorCaption() and errorText() set.
    bool run(const QString &path);
    // The same from the bytes of an export.
    bool runBytes(const QByteArray &bytes);

    bool imageBuilt() const { return imageBuilt_; }
    ImportErrorKind errorKind() const { return errorKind_; }
    const QString &errorCaption() const { return errorCaption_; }
    const QString &errorText() const { return errorText_; }

    // One line per device that got no CAN address or lost it to another; empty when all have
    // one. warningText() is the whole message to show, empty when there is nothing to say.
    const QStringList &warnings() const { return warnings_; }
    QString warningText() const;

    // The editor state.
    EditorGrids &grids() { return *grids_; }
    const EditorGrids &grids() const { return *grids_; }
    NodeArray &nodes() { return *nodes_; }
    const NodeArray &nodes() const { return *nodes_; }
    EditorRecords &records() { return *records_; }
    const EditorRecords &records() const { return *records_; }
    const std::array<QString, kHeaderTextCount> &headerTexts() const { return headerTexts_; }
    // Captions of the labels "Клиент:", "Объект:", "Зав.№:", "№ заказа:" as the import left them.
    const std::array<QString, 4> &labelCaptions() const { return labelCaptions_; }
    const QString &importFileName() const { return importFileName_; }

    const uint8_t *configImage() const { return configImage_.data(); }
    uint16_t configLength() const { return configLength_; }
    const uint8_t *logicImage() const { return logicImage_.data(); }
    uint32_t logicLength() const { return logicLength_; }
    uint8_t importDataFlag() const { return importDataFlag_; }
    const QStringList &listing() const { return listing_; }      // the listing memo
    const QStringList &logicOutputs() const { return outputs_; } // the output identifiers memo

    // Refills the grids from the working records (hideFree: one row per block).
    void fillGrids(bool hideFree);
    // Builds the configuration image (from the grids when `fromGrids`, which first rebuilds the
    // working records from them; from the records as they stand otherwise) and then the logic
    // image. All or nothing: on failure the session keeps its records and images and `error`
    // receives the message.
    bool buildImages(bool fromGrids, QString *error);
    // The editor's OK: the grids are the whole truth; rebuilds records and images from them.
    bool accept(QString *error) { return buildImages(true, error); }
    // Copies the session's records, images, lengths, import-data flag, listing, logic blocks and
    // header texts into the caller's model. Only after a successful import.
    void commit(const ImportTarget &target) const;

private:
    struct Device;
    class Reader;
    void reset();
    bool buildImages(bool fromGrids, QString *error, bool withLogicImage);
    // Builds the logic image of the working records. Without logic blocks it is still built, from
    // no design: every block's program is then what it runs without logic, and no image of an
    // earlier configuration stays behind.
    bool buildLogic(QString *error);
    bool fail(ImportErrorKind kind, const QString &caption, const QString &text);

    std::unique_ptr<NodeArray> nodes_;
    std::unique_ptr<EditorRecords> records_;
    std::unique_ptr<EditorGrids> grids_;
    std::vector<uint8_t> configImage_;
    uint16_t configLength_ = 0;
    std::vector<uint8_t> logicImage_;
    uint32_t logicLength_ = 0;
    uint8_t importDataFlag_ = 0;
    QStringList listing_;
    QStringList outputs_;
    std::array<QString, kHeaderTextCount> headerTexts_;
    std::array<QString, 4> labelCaptions_;
    QString importFileName_;
    bool imageBuilt_ = false;
    ImportErrorKind errorKind_ = ImportErrorKind::None;
    QString errorCaption_;
    QString errorText_;
    QStringList warnings_;
};

} // namespace tarmin
