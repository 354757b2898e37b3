/*
 * Turns JSON text into a ReportModel and back. Reading descends from the root through nodes and
 * signal lists to single slots, and the first failure fills in the error and ends the whole read.
 * Numbers are range-checked before they index an array or are narrowed to bytes. Nothing is
 * cleared first: entries go over what the caller's model holds, and those stored before a failure
 * stay. Writing leaves out unused slots and records, so positions travel as explicit numbers.
 */
#include "app/report/reportmodel.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace tarmin {

namespace {

constexpr int kByteMax = 255;

// A whole number in [low, high] under `key`, or `fallback` when the key is absent.
bool readInt(const QJsonObject &o, const char *key, int low, int high, int fallback, int &value, QString &error)
{
    const QJsonValue v = o.value(QLatin1String(key));
    if (v.isUndefined()) {
        value = fallback;
        // The fallback must fit the range too, so a caller makes a key required by passing one
        // outside it: "slot" has -1 against a low of 0.
        if (fallback >= low && fallback <= high)
            return true;
        error = QStringLiteral("\"%1\" is missing").arg(QLatin1String(key));
        return false;
    }
    const double d = v.toDouble(-1);
    // 2.5 cut to int gives 2, which differs, so it is refused; 2.0 passes as 2.
    if (!v.isDouble() || d != double(int(d)) || d < low || d > high) {
        error = QStringLiteral("\"%1\" must be a whole number from %2 to %3").arg(QLatin1String(key)).arg(low).arg(high);
        return false;
    }
    value = int(d);
    return true;
}

bool readString(const QJsonObject &o, const char *key, QString &value, QString &error)
{
    const QJsonValue v = o.value(QLatin1String(key));
    // An absent key leaves the value as the caller had it; an explicit null is not undefined and
    // is refused below.
    if (v.isUndefined())
        return true;
    if (!v.isString()) {
        error = QStringLiteral("\"%1\" must be a text").arg(QLatin1String(key));
        return false;
    }
    value = v.toString();
    return true;
}

struct SlotFields {
    int slot = 0, kind = 0, order = 0;
    QString name;
};

bool readSlot(const QJsonValue &v, int slotCount, SlotFields &f, QString &error)
{
    if (!v.isObject()) {
        error = QStringLiteral("a signal must be an object");
        return false;
    }
    const QJsonObject o = v.toObject();
    return readInt(o, "slot", 0, slotCount - 1, -1, f.slot, error) && readInt(o, "kind", 0, kByteMax, 0, f.kind, error) &&
           readInt(o, "order", 0, kByteMax, 0, f.order, error) && readString(o, "name", f.name, error);
}

bool readSignals(const QJsonObject &o, const char *key, int slotCount, const std::function<void(const SlotFields &)> &put,
                 QString &error)
{
    const QJsonValue list = o.value(QLatin1String(key));
    if (list.isUndefined())
        return true;
    if (!list.isArray()) {
        error = QStringLiteral("\"%1\" must be a list").arg(QLatin1String(key));
        return false;
    }
    for (const QJsonValue &v : list.toArray()) {
        SlotFields f;
        if (!readSlot(v, slotCount, f, error))
            return false;
        // Stored at once, so a slot listed twice ends with the later entry.
        put(f);
    }
    return true;
}

// Serves both sSignal and sOutSignal, which share these members. The casts lose nothing, since
// readInt has held the numbers to 0..255. The identifier and spare texts are left untouched.
template <class Signal>
void put(Signal &s, const SlotFields &f, int record)
{
    s.index = uint8_t(f.slot);
    s.recordKind = uint8_t(f.kind);
    s.orderNumber = uint8_t(f.order);
    s.name = f.name;
    s.node = record;
}

bool readNode(const QJsonValue &v, ReportModel &model, QString &error)
{
    if (!v.isObject()) {
        error = QStringLiteral("a node must be an object");
        return false;
    }
    const QJsonObject o = v.toObject();
    int address = 0, record = 0;
    // The address is read first because the record's fallback comes from it: 5 gives record 4,
    // while 0 gives -1 and 128 gives 127, both out of range, so "record" must then be given.
    if (!readInt(o, "canAddress", 0, kByteMax, 0, address, error) ||
        !readInt(o, "record", 0, kNodeCount - 1, address - 1, record, error))
        return false;
    sNode &node = model.nodes[size_t(record)];
    node.canAddress = uint8_t(address);
    if (!readString(o, "name", node.name, error))
        return false;
    return readSignals(o, "inputs", kInputSlots, [&](const SlotFields &f) { put(node.inputs[size_t(f.slot)], f, record); },
                       error) &&
           readSignals(o, "outputs", kOutputSlots,
                       [&](const SlotFields &f) { put(node.outputs[size_t(f.slot)], f, record); }, error);
}

template <class Signal>
QJsonArray writeSignals(const Signal *first, int count)
{
    QJsonArray list;
    for (int i = 0; i < count; ++i) {
        const Signal &s = first[i];
        // A kind or a name makes a slot used; an order number alone does not.
        if (s.recordKind == 0 && s.name.isEmpty())
            continue;
        // The position is written rather than s.index, so the output does not depend on
        // bindSignals having run.
        list.append(QJsonObject{{"slot", i}, {"kind", int(s.recordKind)}, {"order", int(s.orderNumber)}, {"name", s.name}});
    }
    return list;
}

} // namespace

bool ReadReportModel(const QByteArray &json, ReportModel &model, QString &error)
{
    QJsonParseError parseError;
    const QJsonDocument doc = QJsonDocument::fromJson(json, &parseError);
    if (parseError.error != QJsonParseError::NoError) {
        error = QStringLiteral("not a JSON object (%1)").arg(parseError.errorString());
        return false;
    }
    if (!doc.isObject()) {
        // Valid JSON of another shape: the parser has no error to tell.
        error = QStringLiteral("not a JSON object but a list: the block model is one object");
        return false;
    }
    const QJsonObject root = doc.object();
    const QJsonValue headers = root.value(QLatin1String("headerTexts"));
    if (!headers.isUndefined()) {
        const QJsonArray list = headers.toArray();
        // For another JSON type toArray gives an empty list, so only isArray catches it. A shorter
        // list is accepted and leaves the remaining texts unchanged.
        if (!headers.isArray() || list.size() > int(model.headerTexts.size())) {
            error = QStringLiteral("\"headerTexts\" must be a list of at most four texts");
            return false;
        }
        for (int i = 0; i < list.size(); ++i)
            model.headerTexts[size_t(i)] = list.at(i).toString();
    }
    const QJsonValue nodes = root.value(QLatin1String("nodes"));
    // Unlike "headerTexts", this key is required: a missing one is undefined and so no array.
    if (!nodes.isArray()) {
        error = QStringLiteral("\"nodes\" must be a list");
        return false;
    }
    for (const QJsonValue &v : nodes.toArray())
        if (!readNode(v, model, error))
            return false;
    return true;
}

QByteArray WriteReportModel(const ReportModel &model)
{
    QJsonArray nodes;
    for (int r = 0; r < kNodeCount; ++r) {
        const sNode &n = model.nodes[size_t(r)];
        const QJsonArray inputs = writeSignals(n.inputs.data(), kInputSlots);
        const QJsonArray outputs = writeSignals(n.outputs.data(), kOutputSlots);
        // A name alone does not keep a record. One with signals but address 0 is kept, and reads
        // back only through its explicit "record".
        if (n.canAddress == 0 && inputs.isEmpty() && outputs.isEmpty())
            continue;
        nodes.append(QJsonObject{{"record", r}, {"canAddress", int(n.canAddress)}, {"name", n.name},
                                 {"inputs", inputs}, {"outputs", outputs}});
    }
    QJsonArray headers;
    for (const QString &h : model.headerTexts)
        headers.append(h);
    return QJsonDocument(QJsonObject{{"headerTexts", headers}, {"nodes", nodes}}).toJson(QJsonDocument::Indented);
}

} // namespace tarmin
