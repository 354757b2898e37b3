/*
 * Simulates a device that answers fixed-size request frames from its memories. handle() checks the
 * unit and numbers the request, answer() checks the inner checksum and picks a planned fault,
 * decode() carries the request out, and seal() builds the reply bytes with the fault worked in.
 * Requests that reach answer() are kept in a transcript. One mutex guards the shared state: the
 * public methods take it, directly or through the methods they call, while answer(), decode(),
 * seal() and the clock helpers run with it held.
 */
#include "sim/device.h"

#include "common/crc16.h"

#include <QDir>
#include <QFile>
#include "common/savefile.h"
#include <QStringList>
#include <QTextStream>

#include <algorithm>
#include <cstring>

namespace tarmin::sim {
namespace {

// The checksum covers the first 37 bytes, which leaves the last two of a frame for the checksum
// itself. With a key, its four bytes go through the CRC first, low byte first: 0x11223344 goes in
// as 44 33 22 11.
uint16_t frameCrc(const uint8_t *frame, bool keyed, uint32_t key)
{
    if (!keyed)
        return Crc16(frame, 37);
    const uint8_t k[4] = {uint8_t(key), uint8_t(key >> 8), uint8_t(key >> 16), uint8_t(key >> 24)};
    return Crc16Continue(Crc16(k, 4), frame, 37);
}

// Packs the three numbers into one value, node highest: node 5, index 0x1018, subindex 2 gives
// 0x05101802. nodeObjectsText() takes it apart with the same shifts, so the two must change
// together.
uint64_t objectKey(int node, uint16_t index, uint8_t subindex)
{
    return (uint64_t(uint8_t(node)) << 24) | (uint64_t(index) << 8) | subindex;
}

// Works on the raw frame because answer() must know whether the checksum is keyed before it can
// check it, and so before decode() runs.
bool isIdentify(const uint8_t *f) { return f[0] == 0xFF && f[3] == 0x0B && (f[4] & 0xC0) == 0xC0; }

// Takes decimal, or hexadecimal after 0x. Only the return value tells a failure from a real 0, and
// negative numbers pass, so callers check the range themselves.
bool parseNumber(const QString &text, long long &value)
{
    bool ok = false;
    value = text.startsWith(QLatin1String("0x"), Qt::CaseInsensitive) ? text.mid(2).toLongLong(&ok, 16) : text.toLongLong(&ok, 10);
    return ok;
}

// Fault::parse() casts a position in this table to a FaultKind and answer() casts the kind back to
// a position, so the order must match the enum's.
const char *kFaultNames[] = {"silence", "refuse", "bad-envelope-crc", "bad-inner-crc", "delay", "short", "long", "garble", "hangup"};

} // namespace

// The constructor allocates by these sizes, setMemory() pads to them and decode() checks addresses
// against them. The default covers the memories of a single 32-byte block, so a new larger memory
// needs a case of its own.
int memorySize(Memory m)
{
    switch (m) {
    case Memory::Config: return kConfigSize;
    case Memory::Logic: return kLogicSize;
    case Memory::Status: return kStatusTables * kStatusSize;
    case Memory::Settings: return kSettings * 32;
    case Memory::Events: return kEventCount * kEventSize;
    case Memory::Faults: return kFaultCount * kFaultSize;
    default: return 32;
    }
}

// dump() uses these names for its files and memoryByName() for its lookup, so each must be unique
// and fit for a file name.
QString memoryName(Memory m)
{
    switch (m) {
    case Memory::Config: return QStringLiteral("config");
    case Memory::Logic: return QStringLiteral("logic");
    case Memory::Status: return QStringLiteral("status");
    case Memory::Settings: return QStringLiteral("settings");
    case Memory::Events: return QStringLiteral("events");
    case Memory::Faults: return QStringLiteral("faults");
    case Memory::Clock: return QStringLiteral("clock");
    case Memory::FrontPanel: return QStringLiteral("front-panel");
    case Memory::EventLogHeader: return QStringLiteral("event-header");
    case Memory::EventLogCounters: return QStringLiteral("event-counters");
    case Memory::FaultLogHeader: return QStringLiteral("fault-header");
    case Memory::FaultLogCounters: return QStringLiteral("fault-counters");
    }
    return QString();
}

// The constructor, memoryByName() and dump() walk this list. A memory left out would get no bytes
// at the start, could not be found by name and would not be dumped.
QList<Memory> allMemories()
{
    return {Memory::Config, Memory::Logic, Memory::Status, Memory::Settings, Memory::Events, Memory::Faults,
            Memory::Clock, Memory::FrontPanel, Memory::EventLogHeader, Memory::EventLogCounters,
            Memory::FaultLogHeader, Memory::FaultLogCounters};
}

std::optional<Memory> memoryByName(const QString &name)
{
    for (Memory m : allMemories())
        if (memoryName(m) == name)
            return m;
    return std::nullopt;
}

// The enum's value is the index, with no bounds check, so the names must stand in the enum's order
// with one for each kind.
QString requestKindName(RequestKind k)
{
    static const char *names[] = {
        "read-config", "write-config-start", "write-config-block",
        "read-logic", "write-logic-start", "write-logic-block", "write-logic-end",
        "read-status", "read-setting", "write-setting",
        "read-node-object", "write-node-object",
        "read-event-record", "read-fault-record",
        "read-clock", "write-clock",
        "read-event-log-header", "read-event-log-counters", "read-fault-log-header", "read-fault-log-counters",
        "read-front-panel", "identify", "reset", "unknown"};
    return QString::fromLatin1(names[int(k)]);
}

// Builds one line from the number, the kind, the fields that matter for that kind and then the
// marks. A config read with a wrong checksum gives, for example, "7 read-config address=64
// length=32 bad-checksum refused".
QString Request::describe() const
{
    QString s = QStringLiteral("%1 %2").arg(sequence).arg(requestKindName(kind));
    switch (kind) {
    case RequestKind::ReadConfig: case RequestKind::WriteConfigBlock:
    case RequestKind::ReadLogic: case RequestKind::WriteLogicBlock:
        s += QStringLiteral(" address=%1 length=%2").arg(address).arg(length);
        break;
    case RequestKind::ReadStatus:
        s += QStringLiteral(" table=%1 offset=%2 length=%3").arg(table).arg(address).arg(length);
        break;
    case RequestKind::ReadSetting: case RequestKind::WriteSetting:
        s += QStringLiteral(" setting=%1").arg(address);
        break;
    case RequestKind::ReadNodeObject: case RequestKind::WriteNodeObject:
        s += QStringLiteral(" node=%1 index=0x%2 subindex=%3 length=%4")
                 .arg(node).arg(index, 4, 16, QLatin1Char('0')).arg(subindex).arg(length);
        break;
    case RequestKind::ReadEventRecord: case RequestKind::ReadFaultRecord:
        s += QStringLiteral(" record=%1").arg(address);
        break;
    default:
        break;
    }
    // The data is the frame's whole 32-byte field, so a write block of 4 bytes still shows 64 hex
    // digits. Reads leave it out, as decode() does not use it for them.
    if (kind == RequestKind::WriteConfigBlock || kind == RequestKind::WriteLogicBlock || kind == RequestKind::WriteSetting ||
        kind == RequestKind::WriteNodeObject || kind == RequestKind::WriteClock)
        s += QStringLiteral(" data=") + QString::fromLatin1(data.toHex());
    if (kind == RequestKind::Unknown)
        s += QStringLiteral(" frame=") + QString::fromLatin1(frame.left(5).toHex());
    if (keyed)
        s += QStringLiteral(" keyed");
    if (!checksumOk)
        s += QStringLiteral(" bad-checksum");
    if (refused)
        s += QStringLiteral(" refused");
    if (!fault.isEmpty())
        s += QStringLiteral(" fault=") + fault;
    return s;
}

// Reads kind[=ms]@when[*times], where "when" is a request number, a number with + for that request
// and later ones, or = with a hex pattern. For example, delay=500@3+*2 holds back the third and
// fourth requests by 500 ms each. Each part is cut off once read, so the next step sees only what
// is left.
std::optional<Fault> Fault::parse(const QString &text, QString *error)
{
    // The caller may pass no error string, so the message is built only when there is one.
    auto fail = [&](const QString &why) -> std::optional<Fault> {
        if (error)
            *error = QStringLiteral("bad fault \"%1\": %2").arg(text, why);
        return std::nullopt;
    };
    Fault f;
    QString rest = text.trimmed();
    const qsizetype at = rest.indexOf(QLatin1Char('@'));
    if (at < 0)
        return fail(QStringLiteral("no @"));
    QString kind = rest.left(at);
    QString when = rest.mid(at + 1);
    const qsizetype eq = kind.indexOf(QLatin1Char('='));
    // The kind is cut back to the text before the =, or the name lookup below would fail. A time
    // is accepted with any kind, but answer() uses it only for a delay.
    if (eq >= 0) {
        long long ms;
        if (!parseNumber(kind.mid(eq + 1), ms) || ms < 0 || ms > 600000)
            return fail(QStringLiteral("bad delay"));
        f.delayMs = int(ms);
        kind = kind.left(eq);
    }
    bool known = false;
    for (int i = 0; i < int(sizeof kFaultNames / sizeof kFaultNames[0]); ++i)
        if (kind == QLatin1String(kFaultNames[i])) {
            f.kind = FaultKind(i);
            known = true;
        }
    if (!known)
        return fail(QStringLiteral("unknown kind"));
    // The count comes off before the pattern or number is read, since the * would make either
    // fail. It must be at least 1 because answer() takes 0 as used up.
    const qsizetype star = when.indexOf(QLatin1Char('*'));
    if (star >= 0) {
        long long t;
        if (!parseNumber(when.mid(star + 1), t) || t < 1)
            return fail(QStringLiteral("bad count"));
        f.times = int(t);
        when = when.left(star);
    }
    if (when.startsWith(QLatin1Char('='))) {
        // Two characters stand for one frame byte. The limit of 39 bytes keeps answer() from
        // comparing past the end of the frame.
        const QString hex = when.mid(1);
        if (hex.isEmpty() || hex.size() % 2 != 0 || hex.size() > 2 * 39)
            return fail(QStringLiteral("bad pattern"));
        for (qsizetype i = 0; i < hex.size(); i += 2) {
            const QString pair = hex.mid(i, 2);
            if (pair == QLatin1String("..")) {
                // Two dots match any byte: with a zero mask, answer() compares 0 with 0. So
                // FF....0B looks at the first and fourth bytes only.
                f.pattern.append(char(0));
                f.mask.append(char(0));
                continue;
            }
            bool ok;
            const int v = pair.toInt(&ok, 16);
            if (!ok)
                return fail(QStringLiteral("bad pattern"));
            f.pattern.append(char(v));
            f.mask.append(char(0xFF));
        }
    } else {
        if (when.endsWith(QLatin1Char('+'))) {
            f.onward = true;
            when.chop(1);
        }
        long long n;
        // Numbers start at 1, because addFault() and answer() take a fault whose nth is not above
        // 0 as a pattern fault.
        if (!parseNumber(when, n) || n < 1 || n > 100000000)
            return fail(QStringLiteral("bad request number"));
        f.nth = int(n);
    }
    return f;
}

Device::Device()
{
    // Memories must keep their full size, since decode() indexes status tables and written blocks
    // directly.
    for (Memory m : allMemories())
        memories_[m] = QByteArray(memorySize(m), 0);
}

void Device::setMode(LinkMode mode, int modbusAddress)
{
    // Both values change under one lock, so no request is answered with the new mode and the old
    // address.
    std::lock_guard lock(mutex_);
    mode_ = mode;
    address_ = modbusAddress;
}

LinkMode Device::mode() const
{
    std::lock_guard lock(mutex_);
    return mode_;
}

int Device::modbusAddress() const
{
    std::lock_guard lock(mutex_);
    return address_;
}

void Device::setPassword(std::optional<uint32_t> password)
{
    std::lock_guard lock(mutex_);
    password_ = password;
}

int Device::unitSize() const
{
    std::lock_guard lock(mutex_);
    // A USB unit is the bare frame: 5 header bytes, 32 of data and 2 of checksum. The other mode
    // puts the address and the byte 0x41 in front and a second checksum behind, 2 + 39 + 2 = 43.
    return mode_ == LinkMode::Usb ? 39 : 43;
}

QByteArray Device::memory(Memory m) const
{
    std::lock_guard lock(mutex_);
    return memories_.value(m);
}

// Shorter input is padded with zeros, so nothing of the old contents stays behind it. Input that
// is too long is refused and changes nothing.
bool Device::setMemory(Memory m, const QByteArray &bytes, QString *error)
{
    const int size = memorySize(m);
    if (bytes.size() > size) {
        if (error)
            *error = QStringLiteral("%1: %2 bytes, at most %3").arg(memoryName(m)).arg(bytes.size()).arg(size);
        return false;
    }
    QByteArray full = bytes;
    full.append(QByteArray(size - bytes.size(), 0));
    std::lock_guard lock(mutex_);
    memories_[m] = full;
    return true;
}

bool Device::loadMemory(Memory m, const QString &path, QString *error)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) {
        if (error)
            *error = QStringLiteral("cannot read %1: %2").arg(path, f.errorString());
        return false;
    }
    // Read one byte more than fits, so that an oversized file is noticed.
    return setMemory(m, f.read(memorySize(m) + 1), error);
}

// Each memory is copied under a lock of its own, so a request handled during the dump can change a
// memory between two files. The first failure ends the dump, and the files already written stay.
bool Device::dump(const QString &folder, QString *error) const
{
    if (!QDir().mkpath(folder)) {
        if (error)
            *error = QStringLiteral("cannot create %1").arg(folder);
        return false;
    }
    auto save = [&](const QString &name, const QByteArray &bytes) {
        tarmin::SaveFile f(QDir(folder).filePath(name));
        // The order matters: commit() is reached only when the file opened and every byte was
        // written.
        if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size() || !f.commit()) {
            if (error)
                *error = QStringLiteral("cannot write %1: %2").arg(f.fileName(), f.errorString());
            return false;
        }
        return true;
    };
    for (Memory m : allMemories())
        if (!save(memoryName(m) + QStringLiteral(".bin"), memory(m)))
            return false;
    return save(QStringLiteral("nodes.txt"), nodeObjectsText().toUtf8());
}

QByteArray Device::nodeObject(int node, uint16_t index, uint8_t subindex) const
{
    std::lock_guard lock(mutex_);
    // An object that was never stored reads as 32 zeros, the same as decode() answers over the
    // link.
    return nodeObjects_.value(objectKey(node, index, subindex), QByteArray(32, 0));
}

// Data is cut or padded to the 32 bytes of a frame's data field, so a value of 3 bytes is stored
// with 29 zeros behind it.
void Device::setNodeObject(int node, uint16_t index, uint8_t subindex, const QByteArray &data)
{
    QByteArray d = data.left(32);
    d.append(QByteArray(32 - d.size(), 0));
    std::lock_guard lock(mutex_);
    nodeObjects_[objectKey(node, index, subindex)] = d;
}

// Reads one object a line, such as "5 0x1018 2 0a0b", skipping blank lines and those starting with
// #. Objects are stored as they are read, so when a bad line ends the load, the ones before it
// stay.
bool Device::loadNodeObjects(const QString &path, QString *error)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly | QIODevice::Text)) {
        if (error)
            *error = QStringLiteral("cannot read %1: %2").arg(path, f.errorString());
        return false;
    }
    int lineNo = 0;
    while (!f.atEnd()) {
        ++lineNo;
        const QString line = QString::fromUtf8(f.readLine()).trimmed();
        if (line.isEmpty() || line.startsWith(QLatin1Char('#')))
            continue;
        const QStringList parts = line.split(QLatin1Char(' '), Qt::SkipEmptyParts);
        long long node, index, sub;
        // The hex is taken before the number of parts is checked, so a line with another count
        // gets an empty value here rather than an access past the list.
        const QByteArray hex = parts.size() == 4 ? parts[3].toLatin1() : QByteArray();
        const QByteArray data = QByteArray::fromHex(hex);
        if (parts.size() != 4 || !parseNumber(parts[0], node) || node < 1 || node > 127 || !parseNumber(parts[1], index) ||
            index < 0 || index > 0xFFFF || !parseNumber(parts[2], sub) || sub < 0 || sub > 255 || data.size() > 32 ||
            data.size() * 2 != hex.size()) {
            if (error)
                *error = QStringLiteral("%1:%2: expected \"node index subindex hexdata\"").arg(path).arg(lineNo);
            return false;
        }
        setNodeObject(int(node), uint16_t(index), uint8_t(sub), data);
    }
    return true;
}

// Writes the line form that loadNodeObjects() reads. The key 0x05101802 comes out as node 5, index
// 0x1018 and subindex 2, followed by the object's bytes in hex.
QString Device::nodeObjectsText() const
{
    std::lock_guard lock(mutex_);
    QString text;
    for (auto it = nodeObjects_.cbegin(); it != nodeObjects_.cend(); ++it)
        text += QStringLiteral("%1 0x%2 %3 %4\n")
                    .arg(it.key() >> 24)
                    .arg((it.key() >> 8) & 0xFFFF, 4, 16, QLatin1Char('0'))
                    .arg(it.key() & 0xFF)
                    .arg(QString::fromLatin1(it.value().toHex()));
    return text;
}

// Turns the relative request number into an absolute one: after 10 handled requests, nth 3 becomes
// 13. The order of adding matters, as answer() takes the first fault that fits.
void Device::addFault(const Fault &fault)
{
    std::lock_guard lock(mutex_);
    Fault f = fault;
    if (f.nth > 0)
        f.nth += count_; // counted from now
    faults_.append(f);
}

void Device::clearFaults()
{
    std::lock_guard lock(mutex_);
    faults_.clear();
}

// Starting takes the time from the stored bytes. Stopping leaves the bytes as they last were, and
// later reads return them unchanged.
void Device::setClockRunning(bool running)
{
    std::lock_guard lock(mutex_);
    clockRuns_ = running;
    if (running)
        startClockFromStore();
}

// The stored clock bytes as a time; with no valid time stored the clock starts at the computer's.
void Device::startClockFromStore()
{
    QByteArray &mem = memories_[Memory::Clock];
    mem.resize(memorySize(Memory::Clock), '\0');
    // The bytes are milliseconds (low, high), second, minute, hour, day, month and the year after
    // 2000. So F4 01 1E 0F 0A 05 03 18 is 5 March 2024, 10:15:30.500.
    const auto *b = reinterpret_cast<const uint8_t *>(mem.constData());
    const QDate date(2000 + b[7], b[6], b[5]);
    const QTime time(b[4], b[3], b[2], b[0] | b[1] << 8);
    // Zeroed bytes give month 0 and day 0, which is no valid date. advanceClock() finds the base
    // invalid and sets it at the first clock read.
    clockBase_ = QDateTime(date, time);
    clockSince_.start();
}

// Brings the stored bytes up to date just before a read, so nothing has to tick in between. The
// time is the base plus what the timer has measured since: 10:15:30.500 and 2000 ms give
// 10:15:32.500. Only the first 8 bytes are replaced; the rest of the block stays as written.
void Device::advanceClock()
{
    if (!clockRuns_)
        return;
    if (!clockBase_.isValid()) {
        clockBase_ = QDateTime::currentDateTime();
        clockSince_.start();
    }
    const QDateTime now = clockBase_.addMSecs(clockSince_.elapsed());
    const uint16_t ms = uint16_t(now.time().msec());
    const uint8_t stamp[8] = {uint8_t(ms), uint8_t(ms >> 8), uint8_t(now.time().second()), uint8_t(now.time().minute()),
                              uint8_t(now.time().hour()), uint8_t(now.date().day()), uint8_t(now.date().month()),
                              uint8_t(now.date().year() - 2000)};
    memories_[Memory::Clock].replace(0, 8, QByteArray(reinterpret_cast<const char *>(stamp), 8));
}

// The observer runs on the thread that calls handle(), with the mutex held, so it must not wait
// for another thread that uses this device.
void Device::setObserver(std::function<void(const Request &)> observer)
{
    std::lock_guard lock(mutex_);
    observer_ = std::move(observer);
}

QList<Request> Device::transcript() const
{
    std::lock_guard lock(mutex_);
    return transcript_;
}

QList<Request> Device::transcript(RequestKind kind) const
{
    std::lock_guard lock(mutex_);
    QList<Request> out;
    for (const Request &r : transcript_)
        if (r.kind == kind)
            out.append(r);
    return out;
}

// The numbering goes on, because the faults in the list hold absolute request numbers.
void Device::clearTranscript()
{
    std::lock_guard lock(mutex_);
    transcript_.clear();
}

int Device::requestCount() const
{
    std::lock_guard lock(mutex_);
    return count_;
}

int Device::resetCount() const
{
    std::lock_guard lock(mutex_);
    return resets_;
}

// An empty reply for a unit that is not accepted also means no number, no transcript entry and no
// fault used up.
Reply Device::handle(const QByteArray &unit)
{
    std::lock_guard lock(mutex_);
    const uint8_t *u = reinterpret_cast<const uint8_t *>(unit.constData());
    QByteArray frame;
    if (mode_ == LinkMode::Usb) {
        if (unit.size() != 39)
            return {};
        frame = unit;
    } else {
        // A unit with a bad envelope, or for another address, is not for this device.
        if (unit.size() != 43 || loadCrcFrameOrder(u + 41) != Crc16(u, 41) || u[0] != uint8_t(address_) || u[1] != 0x41)
            return {};
        frame = unit.mid(2, 39);
    }
    Request req;
    // Counted before answer() runs, so the first request is number 1 and a fault planned for @1
    // can meet it.
    req.sequence = ++count_;
    req.frame = frame;
    Reply reply = answer(frame, req);
    transcript_.append(req);
    // Called once the request is carried out and in the transcript, but before the caller has the
    // reply.
    if (observer_)
        observer_(req);
    return reply;
}

Reply Device::answer(const QByteArray &frameBytes, Request &req)
{
    const uint8_t *f = reinterpret_cast<const uint8_t *>(frameBytes.constData());
    req.data = frameBytes.mid(5, 32);
    // Identify is never keyed, so a caller without the password can still ask whether there is
    // one; decode() answers that in the first data byte.
    req.keyed = password_.has_value() && !isIdentify(f);
    req.checksumOk = loadCrcFrameOrder(f + 37) == frameCrc(f, req.keyed, password_.value_or(0));

    // The fault that answers this request, if any.
    std::optional<FaultKind> fault;
    int delayMs = 0;
    // The first fault that fits ends the search, so a request gets at most one and only that one's
    // count goes down. A count of 0 is used up, and a negative one never runs out.
    for (Fault &x : faults_) {
        if (x.times == 0)
            continue;
        bool hit;
        if (x.nth > 0) {
            hit = x.onward ? req.sequence >= x.nth : req.sequence == x.nth;
        } else {
            hit = true;
            // Only as many bytes as the pattern has are compared, so a short pattern matches on
            // the start of the frame and an empty one matches every request.
            for (qsizetype i = 0; i < x.pattern.size(); ++i)
                if ((f[i] & uint8_t(x.mask[i])) != uint8_t(x.pattern[i]))
                    hit = false;
        }
        if (!hit)
            continue;
        if (x.times > 0)
            --x.times;
        fault = x.kind;
        delayMs = x.kind == FaultKind::Delay ? x.delayMs : 0;
        req.fault = QString::fromLatin1(kFaultNames[int(x.kind)]);
        break;
    }

    uint8_t reply[39] = {};
    // The reply repeats the first four request bytes. The fifth becomes the result further down: 0
    // for accepted, 1 for refused.
    std::memcpy(reply, f, 4);
    bool refuse = !req.checksumOk || fault == FaultKind::Refuse;
    // Called even when the request is already refused, so that the transcript still shows what was
    // asked. decode() may also set the flag itself, which is why the flag is read again only
    // afterwards.
    decode(req, reply + 5, refuse);
    req.refused = refuse;
    // A status read fills its data even when the request is refused, so the field is cleared
    // before it goes out.
    if (refuse)
        std::memset(reply + 5, 0, 32);
    reply[4] = refuse ? 1 : 0;
    return seal(reply, req.keyed, fault, delayMs);
}

// Decodes the request into `req`; unless `refuse` is already set, carries it out and leaves
// the reply's data in `data`. Sets `refuse` for what the device does not accept.
void Device::decode(Request &req, uint8_t *data, bool &refuse)
{
    const uint8_t *f = reinterpret_cast<const uint8_t *>(req.frame.constData());
    const uint8_t b0 = f[0], b1 = f[1], b2 = f[2], b3 = f[3], b4 = f[4];
    // The fifth byte holds two fields, the space in the top two bits and the length in the lower
    // six: 0x60 is space 1 with length 32, and 0xC0 is space 3 with length 0.
    const int space = b4 >> 6;
    const int len = b4 & 0x3F;
    req.length = len;
    // Fixed at entry: a request refused before decoding is still named and its fields noted, but
    // it changes no state.
    const bool apply = !refuse;
    auto reject = [&] { refuse = true; };
    // Copies at most the 32 bytes of the reply's data field, and what lies past the end of the
    // memory reads as 0.
    auto readBytes = [&](Memory m, uint32_t at, int count) {
        const QByteArray &mem = memories_[m];
        for (int i = 0; i < count && i < 32; ++i)
            data[i] = at + uint32_t(i) < uint32_t(mem.size()) ? uint8_t(mem[qsizetype(at + i)]) : 0;
    };
    auto writeBytes = [&](Memory m, uint32_t at, int count) {
        QByteArray &mem = memories_[m];
        for (int i = 0; i < count && i < 32; ++i)
            mem[qsizetype(at + i)] = char(f[5 + i]);
    };

    if (b0 == 0xFF) {
        if (len < 1 || len > 32)
            return reject();
        if (space == 0 || space == 1) {
            // Addresses come low byte first, 16 bits for config and 24 for logic, so 10 20 01 is
            // logic address 0x012010. Kind and address are noted before the range check so that a
            // refused read still shows them.
            const uint32_t a = space == 0 ? uint32_t(b1 | b2 << 8) : uint32_t(b1 | b2 << 8 | b3 << 16);
            req.kind = space == 0 ? RequestKind::ReadConfig : RequestKind::ReadLogic;
            req.address = a;
            const Memory m = space == 0 ? Memory::Config : Memory::Logic;
            // A read that runs past the end is refused whole, not shortened. With at most 24
            // address bits, the sum cannot wrap.
            if (a + uint32_t(len) > uint32_t(memorySize(m)))
                return reject();
            if (apply)
                readBytes(m, a, len);
            return;
        }
        if (space != 3)
            return reject();
        switch (b3) {
        case 0: case 1: case 2: case 3:
            req.kind = RequestKind::ReadStatus;
            req.table = b3;
            req.address = b1;
            // A status read carries its length twice, in the third byte and in the low bits of the
            // fifth, and the two must agree.
            if (b2 != len)
                return reject();
            // Past the 127 bytes a table reads as zeros.
            for (int i = 0; i < len; ++i) {
                const int at = b1 + i;
                // The tables lie one after another, so offset 10 of table 2 is byte 2 *
                // kStatusSize + 10.
                data[i] = at < kStatusSize ? uint8_t(memories_[Memory::Status][b3 * kStatusSize + at]) : 0;
            }
            return;
        case 4:
            req.kind = RequestKind::ReadSetting;
            req.address = b1;
            // Each setting fills 32 bytes, so setting 3 starts at byte 96. The reply carries the
            // whole block, whatever length from 1 to 32 was asked for.
            if (apply)
                readBytes(Memory::Settings, uint32_t(b1) * 32, 32);
            return;
        case 5:
            req.kind = RequestKind::ReadClock;
            if (apply) {
                advanceClock();
                readBytes(Memory::Clock, 0, 32);
            }
            return;
        case 6: req.kind = RequestKind::ReadEventLogHeader; if (apply) readBytes(Memory::EventLogHeader, 0, 32); return;
        case 7: req.kind = RequestKind::ReadEventLogCounters; if (apply) readBytes(Memory::EventLogCounters, 0, 32); return;
        case 8: req.kind = RequestKind::ReadFaultLogHeader; if (apply) readBytes(Memory::FaultLogHeader, 0, 32); return;
        case 9: req.kind = RequestKind::ReadFaultLogCounters; if (apply) readBytes(Memory::FaultLogCounters, 0, 32); return;
        case 10: req.kind = RequestKind::ReadFrontPanel; if (apply) readBytes(Memory::FrontPanel, 0, 32); return;
        case 11:
            req.kind = RequestKind::Identify;
            if (apply)
                data[0] = password_.has_value() ? 1 : 0;
            return;
        default:
            return reject();
        }
    }

    if (b0 == 0x7F) {
        if (space == 0 || space == 1) {
            const bool config = space == 0;
            const uint32_t a = config ? uint32_t(b1 | b2 << 8) : uint32_t(b1 | b2 << 8 | b3 << 16);
            req.kind = config ? RequestKind::WriteConfigBlock : RequestKind::WriteLogicBlock;
            req.address = a;
            const Memory m = config ? Memory::Config : Memory::Logic;
            // Blocks are taken only inside a write that was started.
            if (len < 1 || a + uint32_t(len) > uint32_t(memorySize(m)) || !(config ? configWriteOpen_ : logicWriteOpen_))
                return reject();
            if (apply)
                writeBytes(m, a, len);
            return;
        }
        if (space != 3)
            return reject();
        // Commands need the exact fifth byte: space 3 with either all 32 data bytes (0xE0) or none
        // (0xC0).
        const bool withData = b4 == 0xE0;
        const bool withoutData = b4 == 0xC0;
        switch (b1) {
        case 1:
            req.kind = RequestKind::WriteConfigStart;
            if (!withoutData)
                return reject();
            if (apply) {
                // Starting one write closes the other, so at most one is open. Config has no end
                // command, so its write stays open until a logic write starts or a reset comes.
                configWriteOpen_ = true;
                logicWriteOpen_ = false;
            }
            return;
        case 2:
            req.kind = RequestKind::WriteLogicStart;
            if (!withoutData)
                return reject();
            if (apply) {
                logicWriteOpen_ = true;
                configWriteOpen_ = false;
            }
            return;
        case 3:
            req.kind = RequestKind::WriteLogicEnd;
            // An end with no logic write open is refused, and so is a second end in a row.
            if (!withoutData || !logicWriteOpen_)
                return reject();
            if (apply)
                logicWriteOpen_ = false;
            return;
        case 5:
            req.kind = RequestKind::Reset;
            if (!withData)
                return reject();
            if (apply) {
                ++resets_;
                // A reset ends an open write and is counted; memories, node objects and planned
                // faults stay as they are.
                configWriteOpen_ = logicWriteOpen_ = false;
            }
            return;
        case 6: case 9: {
            const bool events = b1 == 6;
            req.kind = events ? RequestKind::ReadEventRecord : RequestKind::ReadFaultRecord;
            // The record number is 16 bits, low byte first: 2C 01 is record 300. The record's
            // bytes start at that number times the record size.
            req.address = uint32_t(b2 | b3 << 8);
            if (!withoutData || req.address >= uint32_t(events ? kEventCount : kFaultCount))
                return reject();
            const int size = events ? kEventSize : kFaultSize;
            if (apply)
                readBytes(events ? Memory::Events : Memory::Faults, req.address * uint32_t(size), size);
            return;
        }
        case 7:
            req.kind = RequestKind::WriteSetting;
            req.address = b3;
            if (!withData)
                return reject();
            if (apply)
                writeBytes(Memory::Settings, uint32_t(b3) * 32, 32);
            return;
        case 8:
            req.kind = RequestKind::WriteClock;
            if (!withData)
                return reject();
            if (apply) {
                writeBytes(Memory::Clock, 0, 32);
                // A running clock must take the written time as its new base, or the next read
                // would put the old running time back over it.
                if (clockRuns_)
                    startClockFromStore();
            }
            return;
        default:
            return reject();
        }
    }

    // Objects of a block on the CAN network.
    const bool read = b0 & 0x80;
    // In these frames the top bit of the first byte is the direction and the other seven are the
    // node: 0x85 reads from node 5 and 0x05 writes to it. 0xFF and 0x7F were handled above, so
    // node 127 does not get here.
    req.kind = read ? RequestKind::ReadNodeObject : RequestKind::WriteNodeObject;
    req.node = b0 & 0x7F;
    req.index = uint16_t(b1 | b2 << 8);
    req.subindex = b3;
    // The whole fifth byte is noted as the length, but it does not limit the transfer, which is 32
    // bytes either way.
    req.length = b4;
    if (req.node == 0)
        return reject();
    const uint64_t key = objectKey(req.node, req.index, req.subindex);
    if (!apply)
        return;
    if (read) {
        // A stored object is never shorter than the data field, but a missing one reads as zeros,
        // and the copy must not trust the store's length either way.
        const QByteArray obj = nodeObjects_.value(key);
        std::memset(data, 0, 32);
        std::memcpy(data, obj.constData(), size_t(std::min<qsizetype>(obj.size(), 32)));
    } else {
        nodeObjects_[key] = req.frame.mid(5, 32);
    }
}

// Each fault is worked in at the stage of building that it is meant to spoil, so the order of the
// steps decides which checksum still fits.
Reply Device::seal(const uint8_t replyIn[39], bool keyed, std::optional<FaultKind> fault, int delayMs) const
{
    Reply out;
    out.delayMs = delayMs;
    // Silence and hangup both leave the reply without bytes; only the hangup flag tells them
    // apart.
    if (fault == FaultKind::Silence)
        return out;
    if (fault == FaultKind::Hangup) {
        out.hangup = true;
        return out;
    }
    uint8_t reply[39];
    std::memcpy(reply, replyIn, 39);
    // Replies carry the checksum high byte of the standard value first, keyed as the request was.
    storeCrcImageOrder(reply + 37, frameCrc(reply, keyed, password_.value_or(0)));
    // Spoiled after the inner checksum is computed but before the envelope's, so the envelope
    // stays right and only the inner check fails.
    if (fault == FaultKind::BadInnerCrc)
        reply[37] ^= 0x5A;
    // Changes every third byte, 13 in all, with a mask that grows with the position: 0xA5 at 0,
    // 0xA8 at 3.
    if (fault == FaultKind::Garble)
        for (int i = 0; i < 39; i += 3)
            reply[i] ^= uint8_t(0xA5 + i);
    QByteArray bytes;
    if (mode_ == LinkMode::Usb) {
        bytes = QByteArray(reinterpret_cast<const char *>(reply), 39);
    } else {
        uint8_t env[43];
        env[0] = uint8_t(address_);
        env[1] = 0x41;
        std::memcpy(env + 2, reply, 39);
        storeCrcFrameOrder(env + 41, Crc16(env, 41));
        // The envelope's checksum was computed over the garbled frame and would still fit, so the
        // envelope's bytes are changed after it as well.
        if (fault == FaultKind::Garble) {
            for (int i = 0; i < 43; i += 5)
                env[i] ^= 0x3C;
        }
        bytes = QByteArray(reinterpret_cast<const char *>(env), 43);
    }
    // Without an envelope, the last byte belongs to the inner checksum, so over USB this fault
    // spoils that one.
    if (fault == FaultKind::BadEnvelopeCrc)
        bytes[bytes.size() - 1] = char(bytes[bytes.size() - 1] ^ 0x33);
    // Half is rounded down: 43 bytes become 21 and 39 become 19.
    if (fault == FaultKind::Short)
        bytes.truncate(bytes.size() / 2);
    if (fault == FaultKind::Long)
        bytes.append(char(0x55));
    out.bytes = bytes;
    return out;
}

} // namespace tarmin::sim
