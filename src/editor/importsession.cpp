/*
 * Turns an XML export into block records, editor grids and two binary images held by the session.
 * The nested Reader walks the document once to give devices CAN addresses and collect logic
 * blocks, then writes the placed devices into the grids. The records are refilled from those grids
 * and the images built from the records; with changeable blocks this happens a second time after
 * sorting. Reading errors travel as ImportFailure exceptions up to runBytes(), which turns them
 * into a stored error. Results leave the session through commit(), which does nothing until an
 * import has succeeded.
 */
#include "editor/importsession.h"

#include "common/boundedread.h"
#include "common/xmldom.h"
#include "editor/canallocation.h"
#include "editor/commatext.h"
#include "editor/configimage.h"
#include "editor/devicetypes.h"
#include "editor/importhelpers.h"
#include "editor/logicimage.h"

#include <QFile>
#include <QHash>
#include <QSet>

#include <algorithm>
#include <cstring>
#include <span>
#include <unordered_map>

namespace tarmin {
namespace {

const QString kProject = QStringLiteral("Project");
const QString kDevice = QStringLiteral("device");
const QString kSignal = QStringLiteral("signal");
const QString kLogic = QStringLiteral("Logic");
const QString kLogicBlock = QStringLiteral("Logicblock");
const QString kRange = QStringLiteral("Range");

// More children than this under one element is no export of a design: the walk over them would
// only burn time.
constexpr int kMaxChildren = 5000;

// The records hold 127 blocks of at most 28 signals and 1000 logic blocks on 25 levels: some
// 27000 nodes of a document, 115 KB of text. Past these limits a file is refused before it is
// parsed into a document (whose nodes take some kilobytes each), by the same message as a file
// without a project.
XmlLimits exportLimits()
{
    XmlLimits limits;
    limits.maxBytes = 4 * 1024 * 1024;
    limits.maxDepth = 64;
    limits.maxNodes = 40000;
    return limits;
}

const QString kUnreadableExport = QStringLiteral("Ошибка чтения файла");

// Ends the import with a message for the user.
struct ImportFailure {
    ImportErrorKind kind;
    QString text;
};

// Where an element stands: "Project/device#5/signal#2", positions among all children, from 1.
QString pathOf(const QString &parent, const QString &name, int index)
{
    return QStringLiteral("%1/%2#%3").arg(parent, cutForMessage(name)).arg(index + 1);
}

// With an empty attribute name the message names just the element. The exception is caught in
// runBytes(), so the functions that call this need no error path of their own.
[[noreturn]] void badExport(const QString &element, const QString &path, const QString &attribute, const QString &why)
{
    const QString where = attribute.isEmpty()
                              ? QStringLiteral("элемент \"%1\" (%2)").arg(cutForMessage(element), path)
                              : QStringLiteral("атрибут \"%1\" элемента \"%2\" (%3)")
                                    .arg(attribute, cutForMessage(element), path);
    throw ImportFailure{ImportErrorKind::BadExport, QStringLiteral("Ошибка в файле экспорта: %1: %2").arg(where, why)};
}

// One element being read, for reading its attributes with messages that say where.
struct Element {
    XmlNode node;
    // Where it stands: the parent's path and the position among the parent's children (-1 for
    // the root, whose path is `parent`). The path itself is made only when a message needs it.
    QString parent;
    int index = -1;
    mutable QString pathText;

    const QString &path() const
    {
        // A null string means not made yet. The text is cached, so reading thousands of children
        // builds their common parent's path once.
        if (pathText.isNull())
            pathText = index < 0 ? parent : pathOf(parent, name(), index);
        return pathText;
    }

    QString name() const { return node.name(); }
    XmlValue value(const QString &attribute) const { return node.attribute(attribute); }
    QString text(const QString &attribute) const
    {
        // A conversion error knows nothing of the document, so it is reworded here with the
        // element, its path and the attribute.
        try {
            return value(attribute).toText();
        } catch (const XmlConversionError &e) {
            badExport(name(), path(), attribute, e.message());
        }
    }
    int32_t integer(const QString &attribute) const
    {
        try {
            return value(attribute).toInt32();
        } catch (const XmlConversionError &e) {
            badExport(name(), path(), attribute, e.message());
        }
    }
    uint8_t byte(const QString &attribute) const
    {
        try {
            return value(attribute).toUInt8();
        } catch (const XmlConversionError &e) {
            badExport(name(), path(), attribute, e.message());
        }
    }
    int childCount() const
    {
        // Loops over children take their bound from here, so an overlong list is refused before
        // the first child is visited.
        const int n = node.childCount();
        if (n > kMaxChildren)
            badExport(name(), path(), QString(), QStringLiteral("больше %1 вложенных узлов").arg(kMaxChildren));
        return n;
    }
    Element child(int index) const
    {
        // Hands down this element's finished path as the child's parent; the child's own path
        // stays null until asked for.
        return {node.child(index), path(), index, QString()};
    }
};

// The Delphi-style trim: blanks and control characters at both ends.
QString trimControl(const QString &text)
{
    qsizetype b = 0, e = text.size();
    while (b < e && text[b].unicode() <= ' ')
        ++b;
    while (e > b && text[e - 1].unicode() <= ' ')
        --e;
    return text.mid(b, e - b);
}

} // namespace

// One device that may get a CAN address. The position is its index from 0 among the children of
// the project; it identifies the device in the CAN map, in the row tags and in lostTo_.
struct ImportSession::Device {
    Element element;
    int position = 0;
    int typeCode = 0;
    QString name;
    int kind = 0;
};

// The reading half of one import: the passes over the document and the grids they fill.
class ImportSession::Reader {
public:
    // The map is a reference into the session's records, so addresses allocated here are already
    // in place when the images are built.
    explicit Reader(ImportSession &s) : s_(s), map_(s.records_->canMap) {}

    // Attribute i belongs to label caption i, while headerIndex gives its place in the header
    // texts: "client" is caption 0 and header text 2. A missing attribute marks the caption and
    // leaves the header text empty.
    void readHeader(const Element &project)
    {
        static const char *const attributes[4] = {"client", "facility", "serial", "ordernum"};
        static const int headerIndex[4] = {2, 3, 1, 0};
        static const int cut[4] = {40, 50, 0, 0};
        for (int i = 0; i < 4; ++i) {
            const QString attribute = QString::fromLatin1(attributes[i]);
            QString &caption = s_.labelCaptions_[size_t(i)];
            if (!project.node.hasAttribute(attribute)) {
                caption += noDataText();
            } else {
                caption += u' ' + project.text(attribute);
                // Stored before the cut below, so the header text keeps the label and the full
                // value even when the caption is shortened.
                s_.headerTexts_[size_t(headerIndex[i])] = caption;
            }
            // The limit counts the label too: a client caption is 40 characters including
            // "Клиент:". A limit of 0 means no cut.
            if (cut[i] > 0 && caption.size() > cut[i])
                caption.truncate(cut[i]);
        }
    }

    // Allocates addresses in document order but fills no address rows yet, because a later device
    // can still replace an earlier one in the map. Devices without a "type" are passed over, as
    // are elements that are neither a device nor the logic.
    void firstPass(const Element &project)
    {
        const int n = project.childCount();
        for (int j = 0; j < n; ++j) {
            const Element c = project.child(j);
            const QString name = c.name();
            if (name == kDevice && c.node.hasAttribute(QStringLiteral("type"))) {
                Device d;
                d.element = c;
                d.position = j;
                d.typeCode = c.integer(QStringLiteral("type"));
                // Checked before the type is used for the lookups below, which are made by type
                // code.
                if (d.typeCode < 0 || d.typeCode >= kDeviceTypeCodes)
                    badExport(name, c.path(), QStringLiteral("type"),
                              QStringLiteral("тип блока %1 вне таблицы типов (0..%2)").arg(d.typeCode).arg(kDeviceTypeCodes - 1));
                d.name = c.text(QStringLiteral("name"));
                d.kind = typeAddressKind(d.typeCode);
                // Kinds other than 1 and 2 take no part in addressing, so they are neither kept
                // nor listed as unplaced.
                if (d.kind != 1 && d.kind != 2)
                    continue;
                // The map holds position + 1 in a byte, with 0 for a free entry, so a position too
                // far down the document could not be represented.
                if (j > kMaxMappedPosition)
                    badExport(name, c.path(), QString(),
                              QStringLiteral("блоку дальше %1-го узла \"Project\" нельзя назначить CAN адрес")
                                  .arg(kMaxMappedPosition + 1));
                // The allocation may push out a device that was given the address earlier. Its
                // position is remembered so that the warning can name the one that took over.
                const CanAllocation a = allocateCanAddress(map_, counters_, j, d.typeCode);
                if (a.replaced >= 0)
                    lostTo_[a.replaced] = j;
                devices_.emplace(j, std::move(d));
                order_.push_back(j);
            } else if (name == kLogic) {
                readLogic(c);
            }
        }
    }

    // Index i of the map's first region stands for address i + 1, and the entry holds position +
    // 1. An entry of 3 at index 4 puts the device at position 2 on address 5.
    void placeFixed()
    {
        if (map_[kCanMapFixedCount] == 0)
            return;
        for (int i = 0; i < kCanMapRegionSize; ++i)
            if (map_[size_t(i)] != 0)
                placeDevice(map_[size_t(i)] - 1, i + 1);
    }

    // Places the changeable devices after the fixed ones and orders them; true when there were any.
    bool placeChangeable()
    {
        if (map_[kCanMapChangeableCount] == 0)
            return false;
        // The base can be fixed only after the first pass, when the counters cover all devices.
        // Entry m goes to address base + m + 1, so with base 10 the first one lands on 11.
        base_ = changeableBase(map_, counters_);
        for (int m = 0; m < kCanMapRegionSize; ++m) {
            const uint8_t e = map_[size_t(kCanMapChangeableBase + m)];
            if (e != 0)
                placeDevice(e - 1, base_ + m + 1);
        }
        // Sorting moves the address rows, so the module grid, filled in the order of placing, has
        // to be rebuilt from them afterwards.
        SortAddressGrid(s_.grids_->addresses, AddressGridLayout::PerAddress, base_);
        rebuildModuleGrid(*s_.grids_);
        return true;
    }

    int changeableBaseUsed() const { return base_; }

    // Devices that got no address, or whose address another one took over.
    QStringList unplacedDevices() const
    {
        QSet<int> placed;
        const TextGrid &g = s_.grids_->addresses;
        for (int r = 1; r <= kListedAddresses && r < g.rowCount(); ++r) {
            const QString t = g.cell(r, 1);
            if (!t.isEmpty() && !t.startsWith(u'*') && g.tag(r) != TextGrid::kNoTag)
                placed.insert(g.tag(r));
        }
        QStringList out;
        for (int p : order_) {
            // Tested first, because a device noted as having lost an address may still stand in
            // the grid.
            if (placed.contains(p))
                continue;
            const Device &d = devices_.at(p);
            QString line = QStringLiteral("\"%1\" (тип %2, %3)").arg(cutForMessage(d.name)).arg(d.typeCode).arg(d.element.path());
            const auto lost = lostTo_.find(p);
            if (lost != lostTo_.end() && devices_.count(lost->second))
                line += QStringLiteral(": адрес занят блоком \"%1\"").arg(cutForMessage(devices_.at(lost->second).name));
            else
                line += QStringLiteral(": нет свободного адреса");
            out << line;
        }
        return out;
    }

private:
    // Indexes the logic blocks by identifier first, since a range may name blocks that stand after
    // it. Then each range's list is walked in document order and the blocks found are appended to
    // the records.
    void readLogic(const Element &logic)
    {
        // Set as soon as a logic element is met, even an empty one; buildLogic() uses logic blocks
        // only when this is set.
        s_.importDataFlag_ = 1;
        // The value itself is not used; reading it makes an attribute that is no integer stop the
        // import.
        if (logic.node.hasAttribute(QStringLiteral("RANGE")))
            (void)logic.integer(QStringLiteral("RANGE"));
        const int n = logic.childCount();
        // Every "Logicblock" by identifier, in document order; each must carry "ID".
        QHash<QString, QList<int>> blocksById;
        std::vector<Element> children;
        children.reserve(size_t(n));
        for (int i = 0; i < n; ++i) {
            children.push_back(logic.child(i));
            const Element &c = children.back();
            if (c.name() == kLogicBlock)
                blocksById[c.text(QStringLiteral("ID"))].append(i);
        }
        EditorRecords &rec = *s_.records_;
        for (const Element &c : children) {
            if (c.name() != kRange)
                continue;
            // Blanks inside the list go as well, so "A, B" becomes "A,B" and gives the items "A"
            // and "B". A list without a comma is taken as a single item, even when it is empty.
            QString list = trimControl(c.text(QStringLiteral("List")));
            list.remove(u' ');
            const QStringList items = list.contains(u',') ? splitCommaText(list) : QStringList{list};
            const uint8_t number = c.byte(QStringLiteral("Number"));
            for (const QString &item : items) {
                // An item that finds no block is written into the next free entry and left
                // uncounted, so the next item takes the same entry.
                sLogicBlock &entry = rec.logicBlockCount < kMaxLogicBlocks ? rec.logicBlocks[size_t(rec.logicBlockCount)] : spare_;
                entry.ID = item;
                entry.Number = number;
                // Range number 0 counts the item without looking for a block, so its inputs and
                // inversion are not set here.
                if (number == 0) {
                    countLogicBlock(c);
                    continue;
                }
                const auto it = blocksById.constFind(item);
                if (it == blocksById.constEnd())
                    continue;
                for (int i : *it) {
                    const Element &b = children[size_t(i)];
                    const QString inputs = b.text(QStringLiteral("InputList"));
                    const QString inversion = b.text(QStringLiteral("Inversion"));
                    // Checked for each block found, because one identifier may stand for several
                    // blocks and the table can fill up among them.
                    if (rec.logicBlockCount >= kMaxLogicBlocks)
                        tooManyLogicBlocks(c);
                    sLogicBlock &target = rec.logicBlocks[size_t(rec.logicBlockCount)];
                    target.InputList = inputs;
                    // Any text other than exactly "0" counts as inverted, an empty one included.
                    target.Inversion = inversion == QLatin1String("0") ? 0 : 1;
                    ++rec.logicBlockCount;
                }
            }
        }
    }

    void countLogicBlock(const Element &range)
    {
        EditorRecords &rec = *s_.records_;
        if (rec.logicBlockCount >= kMaxLogicBlocks)
            tooManyLogicBlocks(range);
        ++rec.logicBlockCount;
    }

    [[noreturn]] void tooManyLogicBlocks(const Element &range)
    {
        badExport(range.name(), range.path(), QStringLiteral("List"),
                  QStringLiteral("больше %1 логических блоков").arg(kMaxLogicBlocks));
    }

    // The device's rows in the address grid, its module row and its signal rows.
    void placeDevice(int position, int address)
    {
        // An unknown position or an address outside the listed ones places nothing. The device
        // then has no tagged row and turns up in unplacedDevices().
        const auto it = devices_.find(position);
        if (it == devices_.end() || address < 1 || address > kListedAddresses)
            return;
        const Device &d = it->second;
        const Element &e = d.element;
        const int number = e.integer(QStringLiteral("number"));
        const QString typeText = QString::number(d.typeCode);
        EditorGrids &g = *s_.grids_;
        // A block may take several addresses and so overwrite rows of devices placed before it;
        // those are recorded as having lost their place to this one.
        const QList<int> displaced =
            writeAddressRows(g.addresses, address, d.typeCode, typeText, d.name, QString::number(number), position);
        for (int other : displaced)
            lostTo_[other] = position;

        // Row 0 is the heading, so module n goes to row n. After the third module the grid has 5
        // rows: the heading, three modules and a blank one.
        g.modules.setCells(modulePosition_ + 1, 0, {QString::number(modulePosition_ + 1), typeText, d.name});
        ++modulePosition_;
        g.modules.setRowCount(modulePosition_ + 2);

        const int n = e.childCount();
        for (int i = 0; i < n; ++i) {
            const Element sig = e.child(i);
            if (sig.name() != kSignal)
                continue;
            const QString type = sig.text(QStringLiteral("type"));
            // The kind picks the signal grid and, less 2, its counter: "FOS" uses counter 0, "DIN"
            // 1 and both output types 2. Signals of another type are skipped before their number
            // is read, so a bad number there does not matter.
            int kind = 0;
            if (type == QLatin1String("FOS"))
                kind = 2;
            else if (type == QLatin1String("DIN"))
                kind = 3;
            else if (type == QLatin1String("OUT_T") || type == QLatin1String("OUT_P"))
                kind = 4;
            else
                continue;
            const int signalNumber = sig.integer(QStringLiteral("number"));
            // The two output types share one grid and one range of numbers, twice kOutputSlots;
            // inputs go up to kInputSlots.
            const int highest = kind == 4 ? 2 * kOutputSlots : kInputSlots;
            if (signalNumber < 1 || signalNumber > highest)
                badExport(sig.name(), sig.path(), QStringLiteral("number"),
                          QStringLiteral("номер сигнала %1 вне пределов 1..%2").arg(signalNumber).arg(highest));
            const QString description = sig.text(QStringLiteral("description"));
            const QString id = sig.text(QStringLiteral("ID"));
            TextGrid &grid = *g.signalGrid(kind);
            int &count = signalCounts_[size_t(kind - 2)];
            // Column 4 takes the description, which the sorting of the signal grids later searches
            // for group text and number. Rows are numbered on across devices, not from 1 for each.
            grid.setCells(count + 1, 0,
                          {QString::number(count + 1), QString::number(address), d.name, QString::number(signalNumber),
                           description, type + id});
            ++count;
            grid.setRowCount(count + 2);
        }
    }

    ImportSession &s_;
    CanMap &map_;
    // Filled by the allocations of the first pass and read again for the changeable base, so one
    // object has to serve both.
    CanCounters counters_;
    // Stays 0 when there are no changeable devices.
    int base_ = 0;
    std::unordered_map<int, Device> devices_;
    std::vector<int> order_;                 // positions of the devices of an address kind
    std::unordered_map<int, int> lostTo_;    // position -> position of the device that took its address
    int modulePosition_ = 0;
    std::array<int, 3> signalCounts_{};
    sLogicBlock spare_;
};

ImportSession::ImportSession()
{
    reset();
}

ImportSession::~ImportSession() = default;

// Brings back the state of a new session. Both image buffers get their full fixed size, filled
// with zeros, because later copies move whole images whatever length is in use.
void ImportSession::reset()
{
    nodes_ = std::make_unique<NodeArray>();
    records_ = std::make_unique<EditorRecords>();
    grids_ = std::make_unique<EditorGrids>();
    configImage_.assign(size_t(kConfigImageSize), 0);
    configLength_ = 0;
    logicImage_.assign(size_t(kLogicImageSize), 0);
    logicLength_ = 0;
    importDataFlag_ = 0;
    listing_.clear();
    outputs_.clear();
    headerTexts_ = {};
    // The order must match the attribute list in readHeader(), which appends each value to the
    // caption of the same index.
    labelCaptions_ = {QStringLiteral("Клиент:"), QStringLiteral("Объект:"), QStringLiteral("Зав.№:"),
                      QStringLiteral("№ заказа:")};
    importFileName_.clear();
    imageBuilt_ = false;
    errorKind_ = ImportErrorKind::None;
    errorCaption_.clear();
    errorText_.clear();
    warnings_.clear();
}

bool ImportSession::fail(ImportErrorKind kind, const QString &caption, const QString &text)
{
    // A failed import leaves nothing half-built behind for a caller that commits anyway.
    const QString file = importFileName_;
    // The kind is passed by value, so a caller may hand in errorKind_ itself although this call
    // clears it.
    reset();
    importFileName_ = file;
    errorKind_ = kind;
    errorCaption_ = caption;
    errorText_ = text;
    return false;
}

bool ImportSession::run(const QString &path)
{
    QByteArray bytes;
    const BoundedRead read = readBoundedFile(path, exportLimits().maxBytes, bytes);
    if (read != BoundedRead::Ok) {
        // Clears the results of an earlier import, which runBytes() would otherwise have done;
        // fail() then carries the file name over its own reset.
        reset();
        importFileName_ = path;
        if (read == BoundedRead::TooLarge)
            return fail(ImportErrorKind::Oversized, QStringLiteral("Ошибка"), kUnreadableExport);
        QFile f(path);
        (void)f.open(QIODevice::ReadOnly); // only for the system's reason
        return fail(ImportErrorKind::Unreadable, QStringLiteral("Ошибка"),
                    QStringLiteral("Не удалось открыть файл %1: %2").arg(path, f.errorString()));
    }
    const bool ok = runBytes(bytes);
    // Set after the call, because runBytes() begins by resetting the session and with it the name.
    importFileName_ = path;
    // runBytes() sees bytes and no file, so the path is added to its parse error here.
    if (!ok && errorKind_ == ImportErrorKind::Unreadable)
        errorText_ = QStringLiteral("%1: %2").arg(path, errorText_);
    return ok;
}

bool ImportSession::runBytes(const QByteArray &bytes)
{
    // From here on each way out either completes the import or goes through fail(), which resets
    // again.
    reset();
    XmlDocument doc;
    if (!doc.loadBytes(bytes, exportLimits())) {
        if (doc.error() == XmlLoadError::TooLarge)
            return fail(ImportErrorKind::Oversized, QStringLiteral("Ошибка"), kUnreadableExport);
        return fail(ImportErrorKind::Unreadable, QStringLiteral("Ошибка"), doc.errorText());
    }
    const XmlNode projectNode = doc.findTopLevel(kProject);
    if (projectNode.isNull())
        return fail(ImportErrorKind::NoProject, QStringLiteral("Ошибка"), kUnreadableExport);
    const Element project{projectNode, kProject, -1, QString()};

    int base = 0;
    bool changeable = false;
    try {
        // The order of calls matters: the header and allocation come first, fixed devices are
        // placed before changeable ones, and the unplaced ones can be told only at the end.
        Reader reader(*this);
        reader.readHeader(project);
        reader.firstPass(project);
        reader.placeFixed();
        changeable = reader.placeChangeable();
        base = reader.changeableBaseUsed();
        // Devices left without an address do not fail the import; they are kept as warnings beside
        // the result.
        warnings_ = reader.unplacedDevices();
    } catch (const ImportFailure &f) {
        return fail(f.kind, QStringLiteral("Ошибка"), f.text);
    }
    // The reader's devices hold nodes of this document, so it is closed after the reader has gone
    // out of scope.
    doc.close();

    QString error;
    if (!buildImages(true, &error, false))
        return fail(errorKind_, QStringLiteral("Ошибка"), error);
    // Shows the records just built, replacing the rows the reader wrote.
    fillGrids(true);
    // With changeable blocks the records are built once more from the sorted grids, and only
    // that build's logic image stays; compiling the logic of the first build as well would only
    // double the import's longest step.
    if (!(changeable && records_->canMap[kCanMapChangeableCount] != 0)) {
        if (!buildLogic(&error))
            return fail(errorKind_, QStringLiteral("Ошибка"), error);
    } else {
        // The refilled grid has one row per block, unlike the one the reader sorted, hence the
        // other layout with the same base.
        SortAddressGrid(grids_->addresses, AddressGridLayout::PerBlock, base);
        rebuildModuleGrid(*grids_);
        SortFosGrid(grids_->vodInputs);
        SortDinGrid(grids_->dinInputs);
        SortOutGrid(grids_->outputs);
        // The sorted grids now differ from the records, so records and both images are made again
        // from them, this time with the logic.
        if (!buildImages(true, &error))
            return fail(errorKind_, QStringLiteral("Ошибка"), error);
        fillGrids(true);
    }
    // Set as the last step; commit() relies on it to hand out finished results.
    imageBuilt_ = true;
    return true;
}

QString ImportSession::warningText() const
{
    if (warnings_.isEmpty())
        return QString();
    return QStringLiteral("Не всем блокам назначен CAN адрес:\n") + warnings_.join(u'\n');
}

void ImportSession::fillGrids(bool hideFree)
{
    // Qualified because the member of the same name hides the free function.
    tarmin::fillGrids(*grids_, *nodes_, records_->canMap, hideFree);
}

bool ImportSession::buildImages(bool fromGrids, QString *error)
{
    return buildImages(fromGrids, error, true);
}

// Compiles the logic from the current records and stores image, listing, outputs and levels
// together. On failure these keep their former contents and just the error is set.
bool ImportSession::buildLogic(QString *error)
{
    // Without logic blocks the image is still built, from an empty list.
    const bool withLogic = records_->logicBlockCount > 0 && importDataFlag_ != 0;
    const std::span<const sLogicBlock> blocks = withLogic ? records_->usedLogicBlocks() : std::span<const sLogicBlock>();
    auto levels = std::make_unique<LevelLists>();
    LogicImageBuild logic = buildLogicImage(*nodes_, blocks, levels.get());
    if (!logic.ok()) {
        errorKind_ = ImportErrorKind::Logic;
        if (error)
            *error = logic.faultSubject.isEmpty() ? logic.error
                                                  : QStringLiteral("%1 (%2)").arg(logic.error, cutForMessage(logic.faultSubject));
        return false;
    }
    // Copies the full image size rather than the used length, so nothing of an earlier logic
    // remains behind the new end.
    std::memcpy(logicImage_.data(), logic.image.constData(), size_t(kLogicImageSize));
    logicLength_ = logic.length;
    listing_ = std::move(logic.listing);
    outputs_ = std::move(logic.outputs);
    records_->levels = *levels;
    return true;
}

// Works on a copy of the records, refilled from the grids if asked, and builds the configuration
// image in a local buffer. The session's own records and image change when nothing can fail any
// more. Without the logic image, the previous one stays as it is.
bool ImportSession::buildImages(bool fromGrids, QString *error, bool withLogicImage)
{
    auto nodes = std::make_unique<NodeArray>(*nodes_);
    int reserved = 0;
    QString message;
    if (fromGrids) {
        if (!refillFromGrids(*grids_, *nodes, reserved, &message)) {
            errorKind_ = ImportErrorKind::BadExport;
            if (error)
                *error = message;
            return false;
        }
    } else {
        // The refill yields the reserved space as a by-product; without it the figure is taken
        // from the records.
        reserved = reservedDirectorySpace(*nodes);
    }
    std::vector<uint8_t> config(size_t(kConfigImageSize), 0);
    uint16_t configLength = 0;
    if (!BuildNamesImage(*nodes, reserved, config.data(), configLength)) {
        errorKind_ = ImportErrorKind::TooLarge;
        if (error)
            *error = QStringLiteral("Конфигурация не помещается в память устройства (%1 байт)").arg(kConfigImageSize);
        return false;
    }
    // All or nothing: the records and the configuration image are taken over only when the
    // logic image of the same records builds too.
    std::swap(nodes_, nodes);
    if (withLogicImage && !buildLogic(error)) {
        std::swap(nodes_, nodes);
        return false;
    }
    configImage_ = std::move(config);
    configLength_ = configLength;
    return true;
}

// Copies the results into whichever targets are given; a null pointer leaves that item out.
void ImportSession::commit(const ImportTarget &target) const
{
    if (!imageBuilt_)
        return;
    if (target.nodes)
        *target.nodes = *nodes_;
    // The whole buffer is copied, not just configLength_ bytes, so the target needs room for
    // kConfigImageSize bytes. The logic image below likewise needs kLogicImageSize.
    if (target.configImage)
        std::memcpy(target.configImage, configImage_.data(), configImage_.size());
    if (target.configLength)
        *target.configLength = configLength_;
    if (target.logicImage)
        std::memcpy(target.logicImage, logicImage_.data(), logicImage_.size());
    if (target.logicLength)
        *target.logicLength = int32_t(logicLength_);
    if (target.importDataFlag)
        *target.importDataFlag = importDataFlag_;
    if (target.listing)
        *target.listing = listing_;
    // The complete table is copied, entries past the count included, so the target must be as
    // large as the records' table.
    if (target.logicBlocks)
        std::copy(records_->logicBlocks.begin(), records_->logicBlocks.end(), target.logicBlocks);
    if (target.logicBlockCount)
        *target.logicBlockCount = records_->logicBlockCount;
    if (target.headerTexts)
        *target.headerTexts = headerTexts_;
}

} // namespace tarmin
