/*
 * Turns a JSON design into a node array and a list of logic blocks, and writes command outputs as
 * a group that can be rolled back. Loading checks the size, parses the text, fills the nodes,
 * binds their signals and then reads the logic list; the first bad field stops it, and each level
 * puts its own position in front of the message. Saving prepares the new files first, then keeps
 * the old contents, and only then commits, so a failed commit can be undone from memory.
 */
#include "designfile.h"

#include "common/boundedread.h"

#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include "common/savefile.h"

#include <functional>
#include <memory>
#include <optional>

using namespace tarmin;

namespace {

// Checked against the size of the opened file before its content is read into memory.
constexpr qint64 kMaxDesignFile = 16 * 1024 * 1024;
// The outputs (images, listings) are far smaller; a larger file in their place is kept as it is.
constexpr qint64 kMaxPreviousOutput = 16 * 1024 * 1024;

// An integer field within [lo, hi]; `fallback` when absent (or required when fallback < lo).
bool intField(const QJsonObject &o, const char *key, int lo, int hi, int fallback, int &value,
              const QString &where, QString &error)
{
    const QJsonValue v = o.value(QLatin1String(key));
    if (v.isUndefined()) {
        // A fallback below lo marks the field as required: "record" passes -1 with a range from 0,
        // while "inversion" passes 0 and may be absent.
        if (fallback < lo) {
            error = where + QStringLiteral(": \"%1\" is missing").arg(QLatin1String(key));
            return false;
        }
        value = fallback;
        return true;
    }
    const double d = v.toDouble(-1e300);
    // The type is tested first, so the -1e300 placeholder of a non-number never reaches the
    // integer conversion. 22.0 passes, 22.5 fails because it converts to 22, and 300 fails a range
    // of 0 to 255.
    if (!v.isDouble() || d != double(qint64(d)) || d < lo || d > hi) {
        error = where + QStringLiteral(": \"%1\" must be a whole number from %2 to %3").arg(QLatin1String(key)).arg(lo).arg(hi);
        return false;
    }
    value = int(d);
    return true;
}

// An absent optional field leaves value untouched, so the caller's initial text stays. A JSON null
// counts as present and is refused.
bool textField(const QJsonObject &o, const char *key, bool required, QString &value, const QString &where, QString &error)
{
    const QJsonValue v = o.value(QLatin1String(key));
    if (v.isUndefined() && !required)
        return true;
    if (!v.isString()) {
        error = where + QStringLiteral(": \"%1\" must be a text").arg(QLatin1String(key));
        return false;
    }
    value = v.toString();
    return true;
}


// Each entry is stored as soon as it passes its checks, so entries before a bad one have already
// reached the node. A slot given twice keeps the later entry.
bool readSignalList(const QJsonObject &block, const char *key, int slotCount, const QString &where, QString &error,
                    const std::function<void(int slot, int kind, const QString &id)> &store, int defaultKind)
{
    const QJsonValue list = block.value(QLatin1String(key));
    if (list.isUndefined())
        return true;
    if (!list.isArray()) {
        error = where + QStringLiteral(": \"%1\" must be a list").arg(QLatin1String(key));
        return false;
    }
    const QJsonArray a = list.toArray();
    for (qsizetype i = 0; i < a.size(); ++i) {
        // Positions in messages count from 1, as in "block 2, inputs 3", whereas the slot and
        // record values count from 0.
        const QString at = where + QStringLiteral(", %1 %2").arg(QLatin1String(key)).arg(i + 1);
        if (!a[i].isObject()) {
            error = at + QStringLiteral(": not an object");
            return false;
        }
        const QJsonObject s = a[i].toObject();
        int slot = 0, kind = 0;
        QString id;
        if (!intField(s, "slot", 0, slotCount - 1, -1, slot, at, error) || !intField(s, "kind", 0, 255, defaultKind, kind, at, error)
            || !textField(s, "id", true, id, at, error))
            return false;
        store(slot, kind, id);
    }
    return true;
}

} // namespace

// Text that is not a JSON object leaves design alone. After that point the old content is gone,
// and a later error leaves design partly filled, so callers must use it only when the result is
// true.
bool parseDesignFile(const QByteArray &json, DesignFile &design, QString &error)
{
    QJsonParseError pe;
    const QJsonDocument doc = QJsonDocument::fromJson(json, &pe);
    if (doc.isNull() || !doc.isObject()) {
        error = doc.isNull() ? QStringLiteral("not JSON: ") + pe.errorString() : QStringLiteral("not a JSON object");
        return false;
    }
    const QJsonObject root = doc.object();
    // A new array rather than a reused one: the test for repeated records relies on no node being
    // occupied at the start.
    design.nodes = std::make_unique<NodeArray>();
    design.logic.clear();
    NodeArray &nodes = *design.nodes;

    const QJsonValue blocks = root.value(QLatin1String("blocks"));
    if (!blocks.isUndefined() && !blocks.isArray()) {
        error = QStringLiteral("\"blocks\" must be a list");
        return false;
    }
    // An absent list converts to an empty array, so a design without blocks is accepted.
    const QJsonArray blockList = blocks.toArray();
    for (qsizetype i = 0; i < blockList.size(); ++i) {
        const QString where = QStringLiteral("block %1").arg(i + 1);
        if (!blockList[i].isObject()) {
            error = where + QStringLiteral(": not an object");
            return false;
        }
        const QJsonObject b = blockList[i].toObject();
        int record = 0, type = 0;
        if (!intField(b, "record", 0, kNodeCount - 1, -1, record, where, error) || !intField(b, "type", 0, 255, -1, type, where, error))
            return false;
        sNode &node = nodes[size_t(record)];
        // The occupied mark doubles as the record of what this file has already defined. It is set
        // below, before the signals are read.
        if (node.occupied) {
            error = where + QStringLiteral(": record %1 is given twice").arg(record);
            return false;
        }
        node.typeCode = uint8_t(type);
        // Addresses start at 1 where records start at 0: record 36 gets address 37.
        node.canAddress = uint8_t(record + 1);
        node.occupied = 1;
        node.recordKind = 1;
        if (!textField(b, "name", false, node.name, where, error))
            return false;
        const bool ok = readSignalList(b, "inputs", kInputSlots, where, error,
                                       [&](int slot, int kind, const QString &id) {
                                           node.inputs[size_t(slot)].recordKind = uint8_t(kind);
                                           node.inputs[size_t(slot)].identifier = id;
                                       }, 3)
                        && readSignalList(b, "outputs", kOutputSlots, where, error,
                                          [&](int slot, int kind, const QString &id) {
                                              node.outputs[size_t(slot)].recordKind = uint8_t(kind);
                                              node.outputs[size_t(slot)].identifier = id;
                                          }, 4);
        if (!ok)
            return false;
    }
    // Called after the loop so that it sees every listed block, whatever their order in the file.
    bindSignals(nodes);

    const QJsonValue logic = root.value(QLatin1String("logic"));
    if (!logic.isUndefined() && !logic.isArray()) {
        error = QStringLiteral("\"logic\" must be a list");
        return false;
    }
    const QJsonArray logicList = logic.toArray();
    if (logicList.size() > kMaxLogicBlocks) {
        error = QStringLiteral("more than %1 logic blocks").arg(kMaxLogicBlocks);
        return false;
    }
    for (qsizetype i = 0; i < logicList.size(); ++i) {
        const QString where = QStringLiteral("logic block %1").arg(i + 1);
        if (!logicList[i].isObject()) {
            error = where + QStringLiteral(": not an object");
            return false;
        }
        const QJsonObject o = logicList[i].toObject();
        sLogicBlock lb;
        int number = 0, inversion = 0;
        if (!textField(o, "id", true, lb.ID, where, error) || !textField(o, "inputs", false, lb.InputList, where, error)
            || !intField(o, "number", 0, 255, -1, number, where, error)
            || !intField(o, "inversion", 0, 255, 0, inversion, where, error))
            return false;
        lb.Number = uint8_t(number);
        // Any nonzero value up to 255 is stored as 1.
        lb.Inversion = inversion != 0 ? 1 : 0;
        design.logic.push_back(lb);
    }
    return true;
}

bool loadDesignFile(const QString &path, DesignFile &design, QString &error)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) {
        error = path + QStringLiteral(": ") + f.errorString();
        return false;
    }
    if (f.size() > kMaxDesignFile) {
        error = path + QStringLiteral(": file too large");
        return false;
    }
    if (!parseDesignFile(f.readAll(), design, error)) {
        error = path + QStringLiteral(": ") + error;
        return false;
    }
    return true;
}

bool saveToolFile(const QString &path, const QByteArray &bytes, QString &error)
{
    return saveToolFiles({ToolOutput{path, bytes}}, error);
}

namespace {

// What a target held before the outputs replaced it: its bytes, or nothing when it was absent.
using Previous = std::optional<QByteArray>;

// An absent file and an empty one are kept apart: the first leaves previous without a value, the
// second gives it an empty array.
bool readPrevious(const QString &path, Previous &previous, QString &error)
{
    previous.reset();
    if (!QFileInfo::exists(path))
        return true;
    QByteArray bytes;
    if (readBoundedFile(path, kMaxPreviousOutput, bytes) != BoundedRead::Ok) {
        error = path + QStringLiteral(": cannot keep the existing file to restore it");
        return false;
    }
    previous = std::move(bytes);
    return true;
}

void restorePrevious(const QString &path, const Previous &previous)
{
    // No earlier file existed, so undoing the commit means removing the new one.
    if (!previous) {
        QFile::remove(path);
        return;
    }
    tarmin::SaveFile f(path);
    // Committed only after a full write, so a short write does not replace the target.
    if (f.open(QIODevice::WriteOnly) && f.write(*previous) == previous->size())
        f.commit();
}

} // namespace

bool saveToolFiles(const std::vector<ToolOutput> &outputs, QString &error)
{
    // Until commit a save file only writes a temporary file beside its target; one that is
    // destroyed uncommitted removes it.
    std::vector<std::unique_ptr<tarmin::SaveFile>> pending;
    for (const ToolOutput &o : outputs) {
        auto f = std::make_unique<tarmin::SaveFile>(o.path);
        if (!f->open(QIODevice::WriteOnly) || f->write(o.bytes) != o.bytes.size()) {
            error = o.path + QStringLiteral(": ") + f->errorString();
            return false;
        }
        pending.push_back(std::move(f));
    }
    std::vector<Previous> previous(outputs.size());
    // The old contents must be read before the first commit replaces anything. A single output
    // skips this, since no earlier commit could need undoing, and so may replace a file above the
    // size limit.
    for (size_t i = 0; i < outputs.size(); ++i)
        if (outputs.size() > 1 && !readPrevious(outputs[i].path, previous[i], error))
            return false;
    for (size_t i = 0; i < pending.size(); ++i) {
        if (pending[i]->commit())
            continue;
        error = outputs[i].path + QStringLiteral(": ") + pending[i]->errorString();
        // Only targets committed before the failure are put back: if the third of four fails, the
        // first two are restored, and the fourth is dropped uncommitted on return.
        for (size_t j = 0; j < i; ++j)
            restorePrevious(outputs[j].path, previous[j]);
        return false;
    }
    return true;
}
