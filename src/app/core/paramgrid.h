#pragma once
// The parameter grid's rows without the widget: listing the rows of a block, of the control
// unit or of a signal, reading their values from the device, deciding which rows can be edited
// and with which editor, checking edited values, writing the changed rows, and renaming a
// block or signal through the grid's name row.
#include "app/core/catalogue.h"
#include "app/core/mainmodel.h"
#include "common/messages.h"

#include <QString>
#include <QStringList>

#include <array>
#include <cstdint>
#include <optional>

namespace tarmin {

struct TSprintM;
class LinkProgress;

inline QString accessErrorText() { return QStringLiteral("Ошибка при доступе к данным"); }
inline QString noParameterListText() { return QStringLiteral("Список параметров отсутствует в файле описания аппаратуры"); }
inline QString badValueText() { return QStringLiteral("Введено некорректное значение"); }
// The refusal of a number typed into a row, with what the row takes: its type's range narrowed
// by the catalogue's limits ("Введено некорректное значение: допустимо целое число от 0 до 15").
QString refusedNumberText(const sNodeSetting &row);
// The refusal of a name that would not fit into the configuration image with the others.
QString refusedNameText();
inline QString onText() { return QStringLiteral("ВКЛ"); }
inline QString offText() { return QStringLiteral("ВЫКЛ"); }

// Every one of the 40 rows back to an empty read-only row ("ПУСТО").
void ResetParamRows(MainModel &model);

enum class ParamListing {
    NotShown,    // no block at the address: nothing to show
    NoCatalogue, // the catalogue gave no rows (its message has been shown)
    Shown,       // rows listed and their values read
};

// The rows of the block at `canAddress` (1..127), looked up by its bus type or by its configured
// type, with their values read from the device and their editor kinds set.
ParamListing ShowBlockParameters(DeviceCatalogue &catalogue, MainModel &model, TSprintM &link,
                                 LinkProgress *progress, int canAddress, bool byBusType);
// The rows of input or output `slot` (0-based) of the block at `canAddress`, by configured type.
ParamListing ShowSignalParameters(DeviceCatalogue &catalogue, MainModel &model, TSprintM &link,
                                  LinkProgress *progress, int canAddress, bool output, int slot);

// Fills the value of every row in use from the device: control-unit settings through the
// control unit, block objects through the block at `canAddress`.
void ReadParameterValues(MainModel &model, TSprintM &link, LinkProgress *progress, int canAddress);

// How a value read into the 32-byte data field is shown; nullopt for a type that is not read
// (the row keeps its value).
std::optional<QString> formatParameterValue(const sNodeSetting &row, const uint8_t *data);
// Writes a row's value into the data field; bytes the type does not set are left as they are.
void encodeParameterValue(const sNodeSetting &row, uint8_t *data);

// The control-unit setting a row reads and writes: its `num`, or 50 when that is no setting
// number.
uint8_t unitSettingNumber(const sNodeSetting &row);

// rowKinds and pickLists from the value types of the rows in use.
void SetRowKinds(MainModel &model);

// A row the user may edit: in use, with a value from the device and write access.
bool isEditableRow(const MainModel &model, int row);

enum class EditCheck { Unchanged, Changed, Refused };

// Checks the text of a row's value cell. A number must be an integer within the row's limits
// and within its type's range (0..255 for "UNSIGNED8", 0..65535 for "UNSIGNED16"); a limit
// that is no number does not bound. A changed number or on/off value becomes the row's value
// and marks the row.
EditCheck CheckRowEdit(sNodeSetting &row, const QString &cellText);

struct EditCheckResult {
    int refusedRow = -1;      // the first row refused; checking stopped there
    bool anyChanged = false;  // a row was marked
};
// Checks every editable row in order against `cells` (the value cell text of each row).
EditCheckResult CheckEdits(MainModel &model, const QStringList &cells);

// The block that "CAN_ACCESS" rows are written to: none for the control unit and for group
// headings.
std::optional<int> writeTargetAddress(const MainModel &model, const sTreeEntry &entry);

struct WriteResult {
    int written = 0;
    int failed = 0;  // rows the device did not take, or that had no block to go to
};
// Writes every marked row: control-unit settings and block objects (to `targetAddress`). A row
// that was written loses its mark; a row that was not keeps it.
WriteResult WriteParameterValues(MainModel &model, TSprintM &link, std::optional<int> targetAddress);

enum class RenameResult {
    Renamed,      // the model and the configuration image carry the new name
    TextOnly,     // the tree node shows the new text; the model is unchanged
    DoesNotFit,   // the configuration image would not hold the new name; nothing changed
};
// Renames what a tree entry shows and rebuilds the configuration image with the new name.
// `nodeText` receives the tree node's new text. The logic listing is cleared: its names are
// those of the last compile.
RenameResult RenameTreeEntry(MainModel &model, const sTreeEntry &entry, const QString &newText, QString &nodeText);

} // namespace tarmin
