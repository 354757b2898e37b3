#pragma once
// The control unit as the link sees it: its memories, registers and records, the checks it
// makes on every request, faults to inject, and a transcript of what it was asked.
#include <QByteArray>
#include <QDateTime>
#include <QElapsedTimer>
#include <QList>
#include <QMap>
#include <QString>

#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>

namespace tarmin::sim {

constexpr int kConfigSize = 32768;
constexpr int kLogicSize = 131072;
constexpr int kStatusTables = 4;
constexpr int kStatusSize = 127;
constexpr int kSettings = 256;
constexpr int kEventCount = 1850;
constexpr int kEventSize = 13;
constexpr int kFaultCount = 500;
constexpr int kFaultSize = 19;

// Every store of the device that can be loaded, set and dumped as bytes.
enum class Memory {
    Config,         // 32768 bytes
    Logic,          // 131072 bytes
    Status,         // 4 tables of 127 bytes, one after the other
    Settings,       // 256 settings of 32 bytes
    Events,         // 1850 records of 13 bytes
    Faults,         // 500 records of 19 bytes
    Clock,          // 32 bytes, the time stamp in bytes 0-7
    FrontPanel,     // 32 bytes
    EventLogHeader, // 32 bytes each
    EventLogCounters,
    FaultLogHeader,
    FaultLogCounters,
};
int memorySize(Memory m);
// File name used by dumps and option names ("config", "front-panel", ...).
QString memoryName(Memory m);
std::optional<Memory> memoryByName(const QString &name);
QList<Memory> allMemories();

enum class RequestKind {
    ReadConfig, WriteConfigStart, WriteConfigBlock,
    ReadLogic, WriteLogicStart, WriteLogicBlock, WriteLogicEnd,
    ReadStatus, ReadSetting, WriteSetting,
    ReadNodeObject, WriteNodeObject,
    ReadEventRecord, ReadFaultRecord,
    ReadClock, WriteClock,
    ReadEventLogHeader, ReadEventLogCounters, ReadFaultLogHeader, ReadFaultLogCounters,
    ReadFrontPanel, Identify, Reset,
    Unknown,
};
QString requestKindName(RequestKind k);

// One decoded request.
struct Request {
    int sequence = 0;       // 1 for the first request the device received
    RequestKind kind = RequestKind::Unknown;
    QByteArray frame;       // the 39 bytes as received
    uint32_t address = 0;   // memory offset, status offset, record number or setting number
    int table = -1;         // status table
    int length = 0;         // bytes asked for or carried
    int node = 0;           // CAN address of a block object
    uint16_t index = 0;
    uint8_t subindex = 0;
    QByteArray data;        // the 32 data bytes
    bool checksumOk = true;
    bool keyed = false;     // the checksum was keyed with the password
    bool refused = false;
    QString fault;          // the injected fault that answered it, if any
    QString describe() const;
};

enum class FaultKind { Silence, Refuse, BadEnvelopeCrc, BadInnerCrc, Delay, Short, Long, Garble, Hangup };

// A fault for the Nth request (counted from when the fault is added), for every request from
// the Nth on, or for requests whose first frame bytes match a pattern; `times` limits how
// often it fires (-1: no limit).
struct Fault {
    FaultKind kind = FaultKind::Silence;
    int delayMs = 0;
    int nth = 0;            // 0: match by pattern
    bool onward = false;    // the Nth and every later request
    QByteArray pattern;     // bytes to compare with the frame's first bytes
    QByteArray mask;        // 0xFF where the pattern byte counts
    int times = -1;

    // "KIND[=MS]@N", "KIND@N+", "KIND@=HEX" (".." in HEX matches any byte), with an optional
    // "*TIMES"; KIND is silence, refuse, bad-envelope-crc, bad-inner-crc, delay, short, long,
    // garble or hangup. Returns nullopt and an error text for a text it cannot read.
    static std::optional<Fault> parse(const QString &text, QString *error = nullptr);
};

enum class LinkMode { Usb, Rs485 };

// What the device sends back for a received unit of bytes.
struct Reply {
    QByteArray bytes;   // empty: silence
    int delayMs = 0;
    bool hangup = false;
};

class Device {
public:
    Device();

    void setMode(LinkMode mode, int modbusAddress = 1);
    LinkMode mode() const;
    int modbusAddress() const;
    // The device password (0-9999); none by default.
    void setPassword(std::optional<uint32_t> password);
    // Bytes of one request unit: 39 over USB, 43 over RS-485.
    int unitSize() const;

    // Handles one received unit and returns the answer.
    Reply handle(const QByteArray &unit);

    QByteArray memory(Memory m) const;
    // Sets a store; shorter data leaves the rest zero, longer data is refused.
    bool setMemory(Memory m, const QByteArray &bytes, QString *error = nullptr);
    bool loadMemory(Memory m, const QString &path, QString *error = nullptr);
    bool dump(const QString &folder, QString *error = nullptr) const;

    // Objects of the blocks on the CAN network, 32 bytes each; unknown objects read as zeros.
    QByteArray nodeObject(int node, uint16_t index, uint8_t subindex) const;
    void setNodeObject(int node, uint16_t index, uint8_t subindex, const QByteArray &data);
    // Text form, one object a line: "node index subindex hexdata" (numbers in decimal or 0x hex).
    bool loadNodeObjects(const QString &path, QString *error = nullptr);
    QString nodeObjectsText() const;

    void addFault(const Fault &fault);
    void clearFaults();

    // A running clock: from now on the clock reads as the time it holds (or, when it holds no
    // valid time, the computer's) plus the time gone by since; a write sets it anew. Off, the
    // clock reads back what was last written.
    void setClockRunning(bool running);

    // Called with every request as it is decoded, on the serving thread and under the device's
    // lock: it must not call back into the device.
    void setObserver(std::function<void(const Request &)> observer);

    QList<Request> transcript() const;
    QList<Request> transcript(RequestKind kind) const;
    void clearTranscript();
    int requestCount() const;
    int resetCount() const;

private:
    Reply answer(const QByteArray &frame, Request &req);
    void decode(Request &req, uint8_t *data, bool &refuse);
    Reply seal(const uint8_t reply[39], bool keyed, std::optional<FaultKind> fault, int delayMs) const;

    mutable std::mutex mutex_;
    LinkMode mode_ = LinkMode::Usb;
    int address_ = 1;
    std::optional<uint32_t> password_;
    QMap<Memory, QByteArray> memories_;
    QMap<uint64_t, QByteArray> nodeObjects_;
    QList<Fault> faults_;
    QList<Request> transcript_;
    std::function<void(const Request &)> observer_;
    int count_ = 0;
    int resets_ = 0;
    bool configWriteOpen_ = false;
    bool logicWriteOpen_ = false;
    bool clockRuns_ = false;
    QDateTime clockBase_; // invalid: no time stored; the first read starts from the computer's
    QElapsedTimer clockSince_;

    void startClockFromStore();
    void advanceClock();
};

} // namespace tarmin::sim
