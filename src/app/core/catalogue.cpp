/*
 * Looks up block types and fault texts in the XML catalogue and turns its parameter descriptions
 * into grid rows held in the model. The lookups go through load(), which keeps one parsed document
 * with a stamp of its file and parses again when the stamp differs. Both listing functions fill
 * the same paramRows, so a new listing takes the place of the former one. ListBlockParameters()
 * refreshes the document through its own type lookup, but ListSignalParameters() reads what is
 * already loaded, so a lookup has to come first. Both set paramRowCount to zero at the start and
 * store the real count last, so a refused call leaves an empty list.
 */
#include "app/core/catalogue.h"

#include "common/messages.h"
#include "common/paths.h"
#include "common/strtoint.h"

#include <QDateTime>
#include <QFileInfo>

namespace tarmin {
namespace {

const QString kDevice = QStringLiteral("device");
const QString kParameter = QStringLiteral("Parameter");

// The first "device" child of the root whose "code" equals the type code, compared as integers.
XmlNode findDevice(const XmlNode &root, uint8_t typeCode)
{
    // The name is tested before the code, so only "device" elements are asked for the attribute; a
    // comment between them has none to convert.
    for (int i = 0; i < root.childCount(); ++i) {
        const XmlNode n = root.child(i);
        if (n.name() == kDevice && n.attribute(QStringLiteral("code")).toInt32() == int32_t(typeCode))
            return n;
    }
    return XmlNode();
}

// "number" taken as a decimal integer, 0 when it is no number.
int slotNumber(const XmlNode &n)
{
    return strToIntDef(n.attribute(QStringLiteral("number")).toText(), 0);
}

// The attributes are taken over as text; limits and numbers are neither converted nor checked
// here.
void fillCatalogueRow(const XmlNode &p, sNodeSetting &row)
{
    auto text = [&p](const char *name) { return p.attribute(QLatin1String(name)).toText(); };
    row.accType = text("acc_type");
    row.access = text("rw_def");
    row.num = text("num");
    row.name = text("name_ru");
    row.valueType = text("type");
    row.minValue = text("min_val");
    row.maxValue = text("max_val");
    row.description = text("decription");
    row.objectIndex = text("Index");
    row.objectSubIndex = text("SubIndex");
    // The rows are reused from one listing to the next, so a mark left by the former one has to be
    // cleared.
    row.modified = 0;
}

// Appends a row per "Parameter" child of `holder` after the first `count` rows.
int appendParameterRows(const XmlNode &holder, std::array<sNodeSetting, kParamRows> &rows, int count)
{
    // Elements beyond kParamRows are dropped. Only direct children count, so parameters nested in
    // a device's "input" and "output" elements do not appear among those of the block.
    for (int i = 0; i < holder.childCount() && count < kParamRows; ++i) {
        const XmlNode p = holder.child(i);
        if (p.name() == kParameter)
            fillCatalogueRow(p, rows[size_t(count++)]);
    }
    return count;
}

sNodeSetting fixedRow(const QString &access, const QString &valueType, const QString &name, const QString &value,
                      const QString &description)
{
    // Starting from a new row means that assigning the result also removes texts a former listing
    // left in fields not set here, such as minValue.
    sNodeSetting r;
    r.accType = QStringLiteral("STATIC");
    r.access = access;
    r.valueType = valueType;
    r.name = name;
    r.value = value;
    r.description = description;
    return r;
}

// Takes an entry of statusTables[3]; values other than 1 and 2 count as not connected.
bool answersOnBus(uint8_t linkState) { return linkState == 1 || linkState == 2; }

// Pads to two digits, so 10 gives 0A. The caller adds the 0x prefix, which toUpper() would
// otherwise turn into 0X.
QString hex2(uint8_t v) { return QStringLiteral("%1").arg(v, 2, 16, QLatin1Char('0')).toUpper(); }

} // namespace

DeviceCatalogue::DeviceCatalogue() : path_(besideProgram(catalogueFileName())) {}

DeviceCatalogue::DeviceCatalogue(const QString &path) : path_(path) {}

void DeviceCatalogue::reportMissing()
{
    showMessage(QStringLiteral("Error"), MsgIcon::Error, QStringLiteral("Не найден файл описания аппаратуры"));
}

void DeviceCatalogue::reportUnreadable()
{
    showMessage(QStringLiteral("Error"), MsgIcon::Error, QStringLiteral("Ошибка чтения файла описания аппаратуры"));
}

// Runs at the start of each lookup, so a path given to setPath() takes effect at the next one: the
// stamp contains the path and no longer matches.
bool DeviceCatalogue::load()
{
    const QFileInfo info(path_);
    if (!info.isFile()) {
        reportMissing();
        // The old document goes too, so that a listing finds a null root instead of data from a
        // file that is gone.
        doc_.close();
        loadedStamp_.clear();
        return false;
    }
    // A decode looks up every address; the file is parsed again only when it has changed
    // since the document in hand was parsed.
    const QString stamp = QStringLiteral("%1|%2|%3")
                              .arg(info.absoluteFilePath())
                              .arg(info.size())
                              .arg(info.lastModified().toMSecsSinceEpoch());
    if (doc_.isLoaded() && stamp == loadedStamp_)
        return true;
    // Cleared before parsing, so that a failed load leaves no stamp behind that would describe a
    // document not in hand.
    loadedStamp_.clear();
    if (!doc_.load(path_)) {
        // The failed load has left the document empty; its account of why stays readable.
        reportUnreadable();
        return false;
    }
    loadedStamp_ = stamp;
    return true;
}

bool DeviceCatalogue::FindDeviceType(uint8_t typeCode, sDDFdevice &result)
{
    if (!load())
        return false;
    const XmlNode d = findDevice(doc_.documentElement(), typeCode);
    if (d.isNull())
        return false;
    // The result is written only after a match. An attribute that throws on the way leaves the
    // fields before it already filled.
    result.InCount = d.attribute(QStringLiteral("InCount")).toInt32();
    result.OutCount = d.attribute(QStringLiteral("OutCount")).toInt32();
    result.NIDsUsed = d.attribute(QStringLiteral("NIDsUsed")).toInt32();
    result.name_ru = d.attribute(QStringLiteral("name_ru")).toText();
    result.name_eng = d.attribute(QStringLiteral("name_eng")).toText();
    return true;
}

bool DeviceCatalogue::FindFaultText(const QString &code, sDDFError &result)
{
    if (!load())
        return false;
    const XmlNode root = doc_.documentElement();
    // The search goes on into later "errors" elements when one has no match, so entries may be
    // spread over several; the first match in document order is taken.
    for (int i = 0; i < root.childCount(); ++i) {
        const XmlNode errors = root.child(i);
        if (errors.name() != QLatin1String("errors"))
            continue;
        for (int j = 0; j < errors.childCount(); ++j) {
            const XmlNode e = errors.child(j);
            // Comments and text inside "errors" carry no code; only elements are entries.
            if (e.name().startsWith(QLatin1Char('#')))
                continue;
            // Compared as text, unlike the device codes, so 07 does not match 7.
            if (e.attribute(QStringLiteral("Ecode")).toText() != code)
                continue;
            result.num = e.attribute(QStringLiteral("num")).toInt32();
            result.type = e.attribute(QStringLiteral("type")).toText();
            result.Description_short_ru = e.attribute(QStringLiteral("Description_short_ru")).toText();
            result.Description_short_eng = e.attribute(QStringLiteral("Description_short_eng")).toText();
            result.Description_full_ru = e.attribute(QStringLiteral("Description_full_ru")).toText();
            result.Description_full_eng = e.attribute(QStringLiteral("Description_full_eng")).toText();
            return true;
        }
    }
    return false;
}

int ListBlockParameters(DeviceCatalogue &catalogue, MainModel &model, uint8_t typeCode, int canAddress,
                        bool byBusType)
{
    model.paramRowCount = 0;
    // Addresses start at 1 and the node tables at 0, so address 1 is nodes[0]; this test keeps the
    // indexes below in range.
    if (canAddress < 1 || canAddress > kNodeCount)
        return 0;
    const sNode &b = model.nodes[size_t(canAddress - 1)];
    auto &rows = model.paramRows;

    sDDFdevice type;
    // This call also loads the document read further down, so it has to stay ahead of
    // catalogue.document().
    const bool known = catalogue.FindDeviceType(typeCode, type);
    // The closing bracket is included, so for type code 10 both texts end in (0x0A).
    const QString undefinedCode = hex2(typeCode) + QLatin1Char(')');
    // The model's own block name is used for the configured type only; a listing by bus type shows
    // the catalogue's type name, or the code when the type is not listed.
    const QString name = !byBusType ? b.name
                         : known    ? type.name_ru
                                    : QStringLiteral("Неопределеный (0x") + undefinedCode;
    const QString typeText = known ? type.name_ru : QStringLiteral("Неопределенный (0x") + undefinedCode;
    // A type conflict makes a configured block show as disconnected even when its status is 1 or
    // 2; a listing by bus type disregards the conflict.
    const bool linked = answersOnBus(model.statusTables[3][size_t(canAddress - 1)]) && (b.typeConflict == 0 || byBusType);

    rows[0] = fixedRow(QStringLiteral("RW"), QStringLiteral("STRING"), QStringLiteral("Имя блока"), name,
                       QStringLiteral("Символьное имя блока устройства"));
    rows[1] = fixedRow(QStringLiteral("RW"), QStringLiteral("NIDLIST"), QStringLiteral("CAN адрес"),
                       QStringLiteral("%1").arg(canAddress, 3, 10, QLatin1Char('0')),
                       QStringLiteral("Адрес блока в локальной CAN сети"));
    rows[2] = fixedRow(QStringLiteral("R"), QString(), QStringLiteral("Тип блока"), typeText,
                       QStringLiteral("Тип блока УДЗ"));
    rows[3] = fixedRow(QStringLiteral("R"), QString(), QStringLiteral("CAN связь"),
                       linked ? QStringLiteral("Подключен") : QStringLiteral("Отключен"),
                       // The last letter of "Статус" is a Latin c in the program's own text.
                       QStringLiteral("Стату") + QLatin1Char('c') + QStringLiteral(" соединения по CAN шине"));

    const XmlNode root = catalogue.document().documentElement();
    // The root is null when the lookup above could not load the file. The fixed rows are already
    // written by then, but paramRowCount is still zero, so they do not count.
    if (root.isNull()) {
        DeviceCatalogue::reportUnreadable();
        catalogue.close();
        return 0;
    }
    // A type that is not in the catalogue keeps just these four rows.
    int count = 4;
    const XmlNode d = findDevice(root, typeCode);
    if (!d.isNull())
        count = appendParameterRows(d, rows, count);
    // The count is stored in eight bits, so kParamRows must not exceed 255.
    model.paramRowCount = uint8_t(count);
    return count;
}

int ListSignalParameters(DeviceCatalogue &catalogue, MainModel &model, int canAddress, bool byBusType, bool output,
                         int slot)
{
    model.paramRowCount = 0;
    // The limit for the slot depends on the side, because the same index goes into either
    // b.outputs or b.inputs below.
    if (canAddress < 1 || canAddress > kNodeCount || slot < 0 || slot >= (output ? kOutputSlots : kInputSlots))
        return 0;
    const sNode &b = model.nodes[size_t(canAddress - 1)];
    auto &rows = model.paramRows;
    const uint8_t typeCode = byBusType ? b.busType : b.typeCode;
    const QString &signalName = output ? b.outputs[size_t(slot)].name : b.inputs[size_t(slot)].name;

    const XmlNode root = catalogue.document().documentElement();
    if (root.isNull()) {
        DeviceCatalogue::reportUnreadable();
        // Closing also clears the stamp, so the next lookup parses the file afresh.
        catalogue.close();
        return 0;
    }
    rows[0] = fixedRow(QStringLiteral("RW"), QStringLiteral("STRING"), QStringLiteral("Имя сигнала"), signalName,
                       QStringLiteral("Символьное имя сигнала"));
    int count = 1;
    const XmlNode d = findDevice(root, typeCode);
    if (!d.isNull()) {
        const QString wanted = output ? QStringLiteral("output") : QStringLiteral("input");
        for (int i = 0; i < d.childCount(); ++i) {
            const XmlNode s = d.child(i);
            // Catalogue numbers start at 1, so slot 0 looks for number 1. A "number" that is no
            // integer reads as 0 and cannot match, since slot + 1 is at least 1.
            if (s.name() == wanted && slotNumber(s) == slot + 1) {
                count = appendParameterRows(s, rows, count);
                // Later elements with the same number are ignored; with no match at all the
                // listing is the name row alone.
                break;
            }
        }
    }
    model.paramRowCount = uint8_t(count);
    return count;
}

} // namespace tarmin
