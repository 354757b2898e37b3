/*
 * Fills, reads, edits and writes the parameter rows kept in the model. Showing a block or signal
 * resets the rows, lists them from the catalogue, reads their values over the link and sets their
 * editor kinds. CheckEdits later moves the grid's cell texts into the rows and marks the changed
 * ones, and WriteParameterValues sends the marked rows. A row's access type picks the route,
 * control unit setting or CAN object, while its value type picks the byte format. Renaming a tree
 * entry is a separate path that rebuilds the names image.
 */
#include "app/core/paramgrid.h"

#include "app/core/configtree.h"
#include "common/cp1251.h"
#include "common/strtoint.h"
#include "editor/configimage.h"
#include "link/requests.h"
#include "link/tsprintm.h"

#include <algorithm>
#include <cstring>
#include <memory>

namespace tarmin {
namespace {

const QString kStatic = QStringLiteral("STATIC");
const QString kUnitSetting = QStringLiteral("CU_INT_SET");
const QString kCanAccess = QStringLiteral("CAN_ACCESS");
const QString kList = QStringLiteral("LIST");
const QString kUnsigned8 = QStringLiteral("UNSIGNED8");
const QString kUnsigned16 = QStringLiteral("UNSIGNED16");
const QString kOnOff = QStringLiteral("ONOFF");
const QString kOnOffInv = QStringLiteral("ONOFFINV");
const QString kString = QStringLiteral("STRING");
const QString kNidList = QStringLiteral("NIDLIST");

constexpr uint8_t kFallbackSetting = 50;

// Any other link state makes ReadParameterValues show the no-data text in CAN rows without sending
// a request.
bool answersOnBus(uint8_t linkState) { return linkState == 1 || linkState == 2; }

bool isNumberType(const QString &t) { return t == kUnsigned8 || t == kUnsigned16; }
bool isOnOffType(const QString &t) { return t == kOnOff || t == kOnOffInv; }

// A decimal field of a row (index, subindex, length): 0 when it is no number.
int32_t numberOr0(const QString &text) { return strToIntDef(text, 0); }

// The object length a row asks for, at most the data field.
uint8_t objectLength(const sNodeSetting &row) { return uint8_t(std::clamp(numberOr0(row.num), 0, kFrameDataSize)); }

ParamListing finishListing(MainModel &model, TSprintM &link, LinkProgress *progress, int canAddress, int count)
{
    // With no rows listed the function returns before the link is touched, so the device is not
    // asked for anything.
    if (count == 0)
        return ParamListing::NoCatalogue;
    ReadParameterValues(model, link, progress, canAddress);
    SetRowKinds(model);
    return ParamListing::Shown;
}

} // namespace

void ResetParamRows(MainModel &model)
{
    // The whole array is reset, not just the rows in use, because WriteParameterValues walks all
    // of it: a mark left from the previous block would be sent to the wrong place. STATIC with
    // access "R" also keeps the row out of reading and editing.
    for (sNodeSetting &r : model.paramRows) {
        r = sNodeSetting();
        r.accType = kStatic;
        r.access = QStringLiteral("R");
        r.name = QStringLiteral("ПУСТО");
        r.modified = 0;
    }
}

ParamListing ShowBlockParameters(DeviceCatalogue &catalogue, MainModel &model, TSprintM &link,
                                 LinkProgress *progress, int canAddress, bool byBusType)
{
    // The rows are emptied before the address is checked, so a refused call leaves an empty grid
    // instead of the previous block's values. Addresses start at 1 and records at 0: address 5 is
    // record 4.
    ResetParamRows(model);
    model.paramRowCount = 0;
    if (canAddress < 1 || canAddress > kNodeCount || !model.nodes[size_t(canAddress - 1)].occupied)
        return ParamListing::NotShown;
    const sNode &b = model.nodes[size_t(canAddress - 1)];
    const int count = ListBlockParameters(catalogue, model, byBusType ? b.busType : b.typeCode, canAddress, byBusType);
    return finishListing(model, link, progress, canAddress, count);
}

ParamListing ShowSignalParameters(DeviceCatalogue &catalogue, MainModel &model, TSprintM &link,
                                  LinkProgress *progress, int canAddress, bool output, int slot)
{
    ResetParamRows(model);
    model.paramRowCount = 0;
    if (canAddress < 1 || canAddress > kNodeCount || !model.nodes[size_t(canAddress - 1)].occupied)
        return ParamListing::NotShown;
    // The signal rows come from the document the last lookup loaded: look the block's type up
    // first, so that they come from the catalogue as it stands now.
    sDDFdevice type;
    // Neither the return value nor `type` is looked at; whether a document is loaded decides if
    // the listing goes on.
    catalogue.FindDeviceType(model.nodes[size_t(canAddress - 1)].typeCode, type);
    if (!catalogue.document().isLoaded())
        return ParamListing::NoCatalogue;
    const int count = ListSignalParameters(catalogue, model, canAddress, false, output, slot);
    return finishListing(model, link, progress, canAddress, count);
}

uint8_t unitSettingNumber(const sNodeSetting &row)
{
    // Reading and writing share this rule, so both reach the same setting: "255" gives 255, while
    // "256" or text that is no number gives the fallback 50.
    const std::optional<int32_t> n = strToInt(row.num);
    return n && *n >= 0 && *n <= 255 ? uint8_t(*n) : kFallbackSetting;
}

std::optional<QString> formatParameterValue(const sNodeSetting &row, const uint8_t *data)
{
    // The number widths are minimums: an UNSIGNED8 byte 7 becomes "07" and 255 stays "255".
    // UNSIGNED16 takes the low byte first, so bytes 0x2C 0x01 are 0x012C and give "0300".
    const QString &t = row.valueType;
    if (t == kUnsigned16)
        return QStringLiteral("%1").arg(unsigned(data[0]) | unsigned(data[1]) << 8, 4, 10, QLatin1Char('0'));
    if (t == kUnsigned8)
        return QStringLiteral("%1").arg(unsigned(data[0]), 2, 10, QLatin1Char('0'));
    if (t == kOnOff)
        return data[0] != 0 ? onText() : offText();
    if (t == kOnOffInv)
        return data[0] != 0 ? offText() : onText();
    if (t == kString && row.accType == kCanAccess) {
        // The device pads short texts with zeros; the text ends at the first one.
        const int length = objectLength(row);
        // The search covers at most the row's length, which objectLength keeps within the data
        // field. With length 5 and a zero at offset 3 the text has 3 characters; with no zero all
        // 5 are taken.
        const auto *end = static_cast<const uint8_t *>(std::memchr(data, 0, size_t(length)));
        return fromCp1251(reinterpret_cast<const char *>(data), end ? end - data : length);
    }
    // No format for this row: the caller leaves the value it already has.
    return std::nullopt;
}

void encodeParameterValue(const sNodeSetting &row, uint8_t *data)
{
    // The reverse of formatParameterValue for numbers and switches: 300 in an UNSIGNED16 row
    // becomes 0x2C, 0x01. A switch is written as 1 or 0, with ONOFFINV storing 0 for on. Bytes
    // that the type does not use are left as they were.
    const QString &t = row.valueType;
    if (isNumberType(t)) {
        const uint32_t v = uint32_t(numberOr0(row.value));
        data[0] = uint8_t(v);
        if (t == kUnsigned16)
            data[1] = uint8_t(v >> 8);
    } else if (isOnOffType(t) && (row.value == onText() || row.value == offText())) {
        const bool on = row.value == onText();
        data[0] = uint8_t(t == kOnOff ? on : !on);
    }
}

void ReadParameterValues(MainModel &model, TSprintM &link, LinkProgress *progress, int canAddress)
{
    link.progress = progress;
    // The range test must come first: address 0 would otherwise index the status table with -1
    // turned into a huge unsigned number.
    const bool answers =
        canAddress >= 1 && canAddress <= kNodeCount && answersOnBus(model.statusTables[3][size_t(canAddress - 1)]);
    for (int i = 0; i < model.paramRowCount && i < kParamRows; ++i) {
        sNodeSetting &row = model.paramRows[size_t(i)];
        // Writing the no-data text here also locks the row, since isEditableRow refuses a row that
        // shows it. LIST and STATIC rows keep the text they were listed with.
        if (model.noDeviceData == 1) {
            if (row.accType != kList && row.accType != kStatic)
                row.value = noDataText();
            continue;
        }
        // Zeroed anew for each row, so bytes that a read does not fill cannot come from the row
        // before.
        uint8_t data[kFrameDataSize] = {};
        bool read = false;
        if (row.accType == kUnitSetting) {
            read = ReadUnitSetting(link, unitSettingNumber(row), data) == 1;
        } else if (row.accType == kCanAccess) {
            if (!answers) {
                row.value = noDataText();
                continue;
            }
            read = ReadNodeObject(link, uint8_t(canAddress), uint16_t(numberOr0(row.objectIndex)),
                                  uint8_t(numberOr0(row.objectSubIndex)), objectLength(row), data) == 1;
        } else {
            continue;
        }
        // A failed read marks just this row with the error text; the remaining rows are still
        // asked.
        if (!read) {
            row.value = accessErrorText();
            continue;
        }
        if (const std::optional<QString> shown = formatParameterValue(row, data))
            row.value = *shown;
    }
}

void SetRowKinds(MainModel &model)
{
    // Both arrays are written for each listed row, so a pick list from an earlier listing does not
    // survive. The pick list joins the same on and off texts that CheckRowEdit compares with, so a
    // picked item matches exactly.
    for (int i = 0; i < model.paramRowCount && i < kParamRows; ++i) {
        const QString &t = model.paramRows[size_t(i)].valueType;
        int32_t kind = RowTypedValue;
        QString pick;
        if (t == kString || t == kNidList) {
            kind = RowEllipsis;
        } else if (isOnOffType(t)) {
            kind = RowPickList;
            pick = onText() + QLatin1Char(',') + offText();
        }
        model.rowKinds[size_t(i)] = kind;
        model.pickLists[size_t(i)] = pick;
    }
}

bool isEditableRow(const MainModel &model, int row)
{
    if (row < 0 || row >= model.paramRowCount || row >= kParamRows)
        return false;
    const sNodeSetting &r = model.paramRows[size_t(row)];
    return r.value != noDataText() && (r.access == QLatin1String("RW") || r.access == QLatin1String("W"));
}

namespace {

// The values a number row takes: its type's range, narrowed by the catalogue's limits where they
// are numbers.
std::pair<int64_t, int64_t> numberRange(const sNodeSetting &row)
{
    // Catalogue limits can only narrow the type's range: UNSIGNED8 with limits 10 and 300 gives 10
    // to 255. A minimum of 300 there gives 300 to 255, an empty range in which every changed value
    // is refused.
    int64_t lo = 0;
    int64_t hi = row.valueType == kUnsigned8 ? 0xFF : 0xFFFF;
    if (const std::optional<int32_t> min = strToInt(row.minValue))
        lo = std::max<int64_t>(lo, *min);
    if (const std::optional<int32_t> max = strToInt(row.maxValue))
        hi = std::min<int64_t>(hi, *max);
    return {lo, hi};
}

} // namespace

QString refusedNumberText(const sNodeSetting &row)
{
    const auto [lo, hi] = numberRange(row);
    if (lo > hi)
        return badValueText() + QStringLiteral(": пределы значения в описании аппаратуры не допускают ни одного числа");
    return badValueText() + QStringLiteral(": допустимо целое число от %1 до %2").arg(lo).arg(hi);
}

QString refusedNameText()
{
    return badValueText() + QStringLiteral(": с этим именем имена блоков и сигналов не помещаются в конфигурацию устройства (%1 байт); "
                                           "введите более короткое имя")
                                .arg(MainModel::kConfigImageSize);
}

EditCheck CheckRowEdit(sNodeSetting &row, const QString &cellText)
{
    const QString &t = row.valueType;
    if (isNumberType(t)) {
        // A value as the device reported it is not the user's input: one outside the
        // catalogue's limits must not block every click in the grid.
        if (cellText == row.value)
            return EditCheck::Unchanged;
        // The comparison above is by text, so typing "7" over "07" gets this far and counts as a
        // change. The typed text is stored as it is and turned into bytes only when the row is
        // written.
        const std::optional<int32_t> v = strToInt(cellText);
        const auto [lo, hi] = numberRange(row);
        if (!v || *v < lo || *v > hi)
            return EditCheck::Refused;
        row.modified = 1;
        row.value = cellText;
        return EditCheck::Changed;
    }
    if (isOnOffType(t)) {
        // A switch changes only from one known text to the other. A row showing anything else,
        // such as the access error text, stays unchanged whatever the cell holds.
        if ((cellText == onText() && row.value == offText()) || (cellText == offText() && row.value == onText())) {
            row.value = cellText;
            row.modified = 1;
            return EditCheck::Changed;
        }
    }
    return EditCheck::Unchanged;
}

EditCheckResult CheckEdits(MainModel &model, const QStringList &cells)
{
    EditCheckResult result;
    // Cell i belongs to row i. The pass stops at the first refused row, but rows accepted before
    // it keep their new values and marks, so `anyChanged` can be true together with a
    // `refusedRow`.
    for (int i = 0; i < model.paramRowCount && i < cells.size(); ++i) {
        if (!isEditableRow(model, i))
            continue;
        switch (CheckRowEdit(model.paramRows[size_t(i)], cells[i])) {
        case EditCheck::Refused: result.refusedRow = i; return result;
        case EditCheck::Changed: result.anyChanged = true; break;
        case EditCheck::Unchanged: break;
        }
    }
    return result;
}

std::optional<int> writeTargetAddress(const MainModel &model, const sTreeEntry &entry)
{
    // Blocks and signals lead to their block's CAN address. Other entries have no target;
    // WriteParameterValues then still sends control unit settings but counts marked CAN rows as
    // failed.
    if (entry.kind < TreeConfigured || entry.kind > TreeOutput || entry.node < 0 || entry.node >= kNodeCount)
        return std::nullopt;
    return model.nodes[size_t(entry.node)].canAddress;
}

WriteResult WriteParameterValues(MainModel &model, TSprintM &link, std::optional<int> targetAddress)
{
    WriteResult result;
    // One data field for the whole pass: a row sets only its own bytes.
    uint8_t data[kFrameDataSize] = {};
    // The mark alone selects a row, with no look at paramRowCount. It is cleared only after a
    // successful write, so a failed row is tried again in the next pass.
    for (sNodeSetting &row : model.paramRows) {
        if (row.modified != 1)
            continue;
        bool written = false;
        if (row.accType == kUnitSetting) {
            encodeParameterValue(row, data);
            written = WriteUnitSetting(link, unitSettingNumber(row), data) == 1;
        } else if (row.accType == kCanAccess) {
            if (targetAddress && *targetAddress >= 1 && *targetAddress <= kNodeCount) {
                encodeParameterValue(row, data);
                written = WriteNodeObject(link, uint8_t(*targetAddress), uint16_t(numberOr0(row.objectIndex)),
                                          uint8_t(numberOr0(row.objectSubIndex)), objectLength(row), data) == 1;
            }
        } else {
            continue; // rows of other kinds have nowhere to go and keep their mark
        }
        if (written) {
            row.modified = 0;
            ++result.written;
        } else {
            ++result.failed;
        }
    }
    return result;
}

RenameResult RenameTreeEntry(MainModel &model, const sTreeEntry &entry, const QString &newText, QString &nodeText)
{
    // `nodeText` is the text the tree should show afterwards: the plain new text when no name in
    // the model is affected, the prefixed text after a rename, and empty when the name does not
    // fit.
    nodeText = newText;
    const bool inModel = entry.node >= 0 && entry.node < kNodeCount;
    sNode *block = inModel ? &model.nodes[size_t(entry.node)] : nullptr;
    QString *name = nullptr;
    QString text;
    if (block && (entry.kind == TreeConfigured || entry.kind == TreeUnknownType)) {
        name = &block->name;
        // Address 7 gives the prefix "[007] ". Signal prefixes count from 1, so an input with
        // index 0 gets "[ВХОД01] ". The prefix belongs to the tree text only and is not stored in
        // the name.
        text = QStringLiteral("[%1] ").arg(block->canAddress, 3, 10, QLatin1Char('0')) + newText;
    } else if (block && entry.kind == TreeInput && entry.slot >= 0 && entry.slot < kInputSlots) {
        const sSignal &s = block->inputs[size_t(entry.slot)];
        name = &block->inputs[size_t(entry.slot)].name;
        text = QStringLiteral("[ВХОД%1] ").arg(s.index + 1, 2, 10, QLatin1Char('0')) + newText;
    } else if (block && entry.kind == TreeOutput && entry.slot >= 0 && entry.slot < kOutputSlots) {
        const sOutSignal &s = block->outputs[size_t(entry.slot)];
        name = &block->outputs[size_t(entry.slot)].name;
        text = QStringLiteral("[ВЫХОД%1] ").arg(s.index + 1, 2, 10, QLatin1Char('0')) + newText;
    }
    if (!name) {
        model.listing.clear();
        return RenameResult::TextOnly;
    }

    // The image is built aside: a name that does not fit leaves the model and the image whole.
    const QString old = *name;
    *name = newText;
    // The new name has to be in the model already, because the image is built from the nodes. The
    // buffer is on the heap because of its size.
    auto image = std::make_unique<std::array<uint8_t, MainModel::kConfigImageSize>>();
    uint16_t length = 0;
    if (!BuildNamesImage(model.nodes, image->data(), length)) {
        *name = old;
        nodeText.clear();
        return RenameResult::DoesNotFit;
    }
    model.listing.clear();
    // Image and length are replaced together, and only after the build succeeded, so they keep
    // describing the same data.
    model.configImage = *image;
    model.configLength = length;
    nodeText = text;
    return RenameResult::Renamed;
}

} // namespace tarmin
