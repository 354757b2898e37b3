// tarmin-link: the device link from the command line, for trying the protocol by hand and from
// scripts. Exit status 0 on success, 1 when the device or a file fails, 2 for bad usage.
#include "common/bytereader.h"
#include "common/bytes.h"
#include "common/imagecheck.h"
#include "link/requests.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QFile>
#include "common/savefile.h"
#include "common/standardoutput.h"

#include <algorithm>
#include <cstdio>
#include <vector>

using namespace tarmin;

namespace {

// Carries out one command against a control unit per start of the program: run() turns the options
// into a link description, identifies the device, performs the command and prints or saves what
// came back. Connection options are checked before the link is used; the file to write, --length
// and the record count N are checked after the device has answered but before the command's own
// requests. Results go to standard output and errors through message() to standard error, so a
// script can keep them apart. Helpers that can fail say so by their return value, which run()
// turns into the exit status.
constexpr int kUsage = 2;
constexpr int kFailed = 1;

// Hands the code back unchanged so that a caller can report and leave in one statement, return
// message(...).
int message(int code, const QString &text)
{
    std::fprintf(stderr, "tarmin-link: %s\n", qPrintable(text));
    return code;
}

// Two lower-case digits per byte with a space between: the bytes 1 and 171 give "01 ab".
QString hex(std::span<const uint8_t> bytes)
{
    return QString::fromLatin1(QByteArray(reinterpret_cast<const char *>(bytes.data()), qsizetype(bytes.size())).toHex(' '));
}

// Both bounds are inclusive. A 0x prefix selects base 16, so "0x10" is 16 while "010" is 10. The
// result is written even when the check fails, so a caller may use it only after true.
bool number(const QString &text, long long min, long long max, long long &out)
{
    bool ok = false;
    out = text.startsWith(QLatin1String("0x"), Qt::CaseInsensitive) ? text.mid(2).toLongLong(&ok, 16) : text.toLongLong(&ok);
    return ok && out >= min && out <= max;
}

bool saveFile(const QString &path, const uint8_t *data, int size, QString &error)
{
    tarmin::SaveFile f(path);
    // The order matters: commit() is reached only after every byte was taken, and a short write
    // counts as a failure.
    if (!f.open(QIODevice::WriteOnly) || f.write(reinterpret_cast<const char *>(data), size) != size || !f.commit()) {
        error = QStringLiteral("cannot write %1: %2").arg(path, f.errorString());
        return false;
    }
    return true;
}

bool loadFile(const QString &path, int maxSize, QByteArray &bytes, QString &error)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) {
        error = QStringLiteral("cannot read %1: %2").arg(path, f.errorString());
        return false;
    }
    // Asking for one byte more than allowed shows an oversized file without reading all of it:
    // with a limit of 32768, a result of 32769 bytes is refused. A shorter file is accepted, and
    // the write command fills up the rest.
    bytes = f.read(maxSize + 1);
    if (bytes.size() > maxSize) {
        error = QStringLiteral("%1 is larger than %2 bytes").arg(path).arg(maxSize);
        return false;
    }
    return true;
}

// The longest used length a write can send: the configuration write takes less than 32736
// bytes, the logic write less than 4096 blocks of 32.
long long writableLength(bool config) { return config ? 32735 : 4095LL * 32 - 1; }

// The used length an image states, as the program takes it: the configuration image's 16-bit
// word 0, the logic image's 32-bit word 0 (what the images read from a device hold).
long long statedLength(bool config, const QByteArray &bytes)
{
    // Both words are little-endian: the bytes 34 12 (hex) state 0x1234, or 4660 bytes. A file too
    // short to hold its word yields 0, which usedLengthFits() reports as stating no length.
    ByteReader r(bytes);
    if (config)
        return r.has(2) ? r.u16le() : 0;
    return r.has(4) ? r.u32le() : 0;
}

// Whether a write of `length` can be sent; otherwise `error` says why, before anything is sent.
bool usedLengthFits(bool config, const QString &path, long long length, qsizetype fileSize, bool given, QString &error)
{
    const QString what = config ? QStringLiteral("configuration image") : QStringLiteral("logic image");
    // Zero is refused only when it came from the image; an explicit --length 0 passes.
    if (!given && length == 0) {
        error = QStringLiteral("the %1 %2 states no used length; give --length").arg(what, path);
        return false;
    }
    // A length from --length was already held to this limit, so this catches stated ones. A
    // configuration word can hold up to 65535, and 32736 and above stop here, which also keeps the
    // later narrowing to 16 bits exact.
    if (length > writableLength(config)) {
        error = QStringLiteral("the %1 %2 states a used length of %3 bytes; the device takes at most %4, nothing was sent")
                    .arg(what, path).arg(length).arg(writableLength(config));
        return false;
    }
    // The image buffer is filled up with zeros behind the file's bytes. Without this test a stated
    // 5000 bytes from a file of 4000 would send 1000 bytes of filling as if they were data.
    if (length > fileSize) {
        error = QStringLiteral("the used length of %1 bytes lies past the end of %2 (%3 bytes), nothing was sent")
                    .arg(length).arg(path).arg(fileSize);
        return false;
    }
    return true;
}

// The time stamp in the clock's first 8 bytes: milliseconds (16 bits), second, minute, hour,
// day, month, year since 2000.
QString stamp(ConstFrameData clock)
{
    ByteReader r(clock.first<8>());
    // An all-zero stamp would otherwise print as day 0 of month 0 in 2000.
    if (std::ranges::all_of(r.all(), [](uint8_t b) { return b == 0; }))
        return QStringLiteral("no time");
    // Each read moves the reader on, so these statements must keep the order of the bytes. Folding
    // them into the arg() calls below would mix up the fields, because the text puts the day
    // first.
    const int ms = r.u16le();
    const int second = r.u8();
    const int minute = r.u8();
    const int hour = r.u8();
    const int day = r.u8();
    const int month = r.u8();
    const int year = 2000 + r.u8();
    // The bytes F4 01 05 1E 0C 07 03 18 (hex) are 500 ms, 5 s, 30 min, 12 h, day 7, month 3, year
    // 24, and print as 07.03.2024 12:30:05.500.
    return QStringLiteral("%1.%2.%3 %4:%5:%6.%7")
        .arg(day, 2, 10, QLatin1Char('0')).arg(month, 2, 10, QLatin1Char('0')).arg(year)
        .arg(hour, 2, 10, QLatin1Char('0')).arg(minute, 2, 10, QLatin1Char('0')).arg(second, 2, 10, QLatin1Char('0'))
        .arg(ms, 3, 10, QLatin1Char('0'));
}

// This is more than help text: run() looks in it for the command name with two spaces before it
// and one after. The line of a new command must keep that spacing, and one that takes an argument
// must also join the list behind wantArgs.
const char *kCommands =
    "Commands:\n"
    "  identify             ask whether the device wants a password\n"
    "  read-config FILE     read the 32 KB configuration image into FILE\n"
    "  write-config FILE    write a configuration image (its used length from word 0, or --length)\n"
    "  read-logic FILE      read the 128 KB logic image into FILE\n"
    "  write-logic FILE     write a logic image (its used length from word 0, or --length)\n"
    "  read-status          print the four block status tables\n"
    "  front-panel          print the front-panel bytes\n"
    "  clock                print the device clock\n"
    "  read-events N        print the first N event records\n"
    "  read-faults N        print the first N fault records\n"
    "  reset                reset the device\n";

// The steps build on each other: options, then identification, then the password check, then the
// command. Each command branch returns by itself, so a new one belongs before the final reset.
int run(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("tarmin-link"));
    QCommandLineParser p;
    p.setApplicationDescription(QStringLiteral("Talks to a TARMIN control unit.\n\n") + QLatin1String(kCommands));
    p.addHelpOption();
    p.addOption({QStringLiteral("port"), QStringLiteral("Serial port: a device path, or a name under /dev."), QStringLiteral("P")});
    p.addOption({QStringLiteral("usb"), QStringLiteral("USB link (default).")});
    p.addOption({QStringLiteral("rs485"), QStringLiteral("RS-485 link.")});
    p.addOption({QStringLiteral("addr"), QStringLiteral("RS-485 Modbus address, 1-247."), QStringLiteral("N"), QStringLiteral("1")});
    p.addOption({QStringLiteral("baud"), QStringLiteral("RS-485 speed index: 0 4800, 1 9600, 2 19200, 3 38400."), QStringLiteral("I"), QStringLiteral("0")});
    p.addOption({QStringLiteral("parity"), QStringLiteral("RS-485 parity index: 0 none, 1 even, 2 odd."), QStringLiteral("I"), QStringLiteral("0")});
    p.addOption({QStringLiteral("stop"), QStringLiteral("RS-485 stop-bit index: 0 one, 1 two."), QStringLiteral("I"), QStringLiteral("0")});
    p.addOption({QStringLiteral("password"), QStringLiteral("Device password, 0-9999."), QStringLiteral("P")});
    p.addOption({QStringLiteral("length"), QStringLiteral("Used length for write-config and write-logic."), QStringLiteral("N")});
    p.addOption({QStringLiteral("timeout"), QStringLiteral("Reply time-out in ms (default 2000)."), QStringLiteral("MS")});
    p.addOption({QStringLiteral("pause"), QStringLiteral("Pause before every RS-485 send in ms (default 50)."), QStringLiteral("MS")});
    p.addPositionalArgument(QStringLiteral("command"), QStringLiteral("What to do (see above)."));
    // process() ends the program itself for --help and for options it does not know, so the code
    // below sees parsed arguments only.
    p.process(app);

    const QStringList args = p.positionalArguments();
    if (!p.isSet(QStringLiteral("port")))
        return message(kUsage, QStringLiteral("--port is required"));
    if (args.isEmpty())
        return message(kUsage, QStringLiteral("no command given\n") + QLatin1String(kCommands));
    // This is the only place that looks at --usb; without --rs485 the link type stays as TSprintM
    // sets it.
    if (p.isSet(QStringLiteral("usb")) && p.isSet(QStringLiteral("rs485")))
        return message(kUsage, QStringLiteral("--usb and --rs485 exclude each other"));

    TSprintM link;
    // The port travels in parentheses: /dev/ttyUSB0 becomes (/dev/ttyUSB0).
    link.portName = QStringLiteral("(") + p.value(QStringLiteral("port")) + QStringLiteral(")");
    long long v;
    // The serial settings are read only for RS-485. Those not given go through the same range
    // checks with the defaults declared above, address 1 and index 0.
    if (p.isSet(QStringLiteral("rs485"))) {
        link.linkType = kLinkRs485;
        if (!number(p.value(QStringLiteral("addr")), 1, 247, v))
            return message(kUsage, QStringLiteral("--addr must be 1 to 247"));
        link.modbusAddress = int(v);
        if (!number(p.value(QStringLiteral("baud")), 0, 3, v))
            return message(kUsage, QStringLiteral("--baud must be 0 to 3"));
        link.baudIndex = int(v);
        if (!number(p.value(QStringLiteral("parity")), 0, 2, v))
            return message(kUsage, QStringLiteral("--parity must be 0 to 2"));
        link.parityIndex = int(v);
        if (!number(p.value(QStringLiteral("stop")), 0, 1, v))
            return message(kUsage, QStringLiteral("--stop must be 0 or 1"));
        link.stopBitsIndex = int(v);
    }
    if (p.isSet(QStringLiteral("timeout"))) {
        if (!number(p.value(QStringLiteral("timeout")), 1, 600000, v))
            return message(kUsage, QStringLiteral("bad --timeout"));
        // One option sets all three waits; without it they keep the values the link starts with.
        link.timing.replyWaitMs = link.timing.writeWaitMs = link.timing.transmitterWaitMs = int(v);
    }
    if (p.isSet(QStringLiteral("pause"))) {
        // Unlike the time-out, a pause of 0 is allowed and means no added wait.
        if (!number(p.value(QStringLiteral("pause")), 0, 10000, v))
            return message(kUsage, QStringLiteral("bad --pause"));
        link.timing.rs485PauseMs = int(v);
    }
    uint32_t key = 0;
    const bool havePassword = p.isSet(QStringLiteral("password"));
    if (havePassword) {
        if (!number(p.value(QStringLiteral("password")), 0, 9999, v))
            return message(kUsage, QStringLiteral("--password must be a number from 0 to 9999"));
        key = uint32_t(v);
    }

    const QString command = args[0];
    // The count includes the command itself, so "read-events 5" needs 2; the message below
    // subtracts one to name only what follows the command.
    const int wantArgs = QStringList{QStringLiteral("read-config"), QStringLiteral("write-config"), QStringLiteral("read-logic"),
                                     QStringLiteral("write-logic"), QStringLiteral("read-events"), QStringLiteral("read-faults")}
                                 .contains(command) ? 2 : 1;
    if (!QString::fromLatin1(kCommands).contains(QStringLiteral("  ") + command + QLatin1Char(' ')))
        return message(kUsage, QStringLiteral("unknown command \"%1\"").arg(command));
    if (args.size() != wantArgs)
        return message(kUsage, QStringLiteral("%1 takes %2 argument(s)").arg(command).arg(wantArgs - 1));

    // Connect as the connection dialog does: identify, then key the checksums if asked to.
    link.connected = 1;
    uint8_t wanted = 0;
    if (IdentifyDevice(link, wanted) != 1)
        return message(kFailed, QStringLiteral("no answer from the device on %1").arg(p.value(QStringLiteral("port"))));
    // The device's answer decides this, not the option: a password given to a device that wants
    // none leaves passwordRequired at 0.
    link.passwordRequired = wanted == 1 ? 1 : 0;
    link.passwordKey = key;
    // Answered before the password check, so that a protected device can be identified without
    // --password.
    if (command == QLatin1String("identify")) {
        std::printf("password required: %s\n", wanted == 1 ? "yes" : "no");
        return 0;
    }
    if (wanted == 1 && !havePassword)
        return message(kFailed, QStringLiteral("the device asks for a password (--password)"));

    // The requests report only success or not, so the text lists the possible causes together. The
    // link is captured by reference, and the password hint appears only if the device asked for
    // one.
    auto failed = [&](const QString &what, const QString &where = QString()) {
        return message(kFailed, QStringLiteral("%1 failed%2: the device did not answer, refused or sent a damaged reply%3")
                                    .arg(what, where, link.passwordRequired ? QStringLiteral(" (wrong password?)") : QString()));
    };
    QString error;
    if (command == QLatin1String("read-config") || command == QLatin1String("read-logic")) {
        const bool config = command == QLatin1String("read-config");
        std::vector<uint8_t> image(config ? kConfigImageSize : kLogicImageSize);
        // The read calls below take only the link; this object is what ties the buffer to it, so
        // it has to exist before them and stay in scope while they run.
        const LinkTransfer transfer(link, image, nullptr);
        if ((config ? ReadConfigMemory(link) : ReadLogicMemory(link)) != 1)
            return failed(command, QStringLiteral(" at block %1 of %2").arg(link.transferDone / kFrameDataSize).arg(image.size() / kFrameDataSize));
        // An image that every reply brought whole can still be none (a cable that echoes the
        // requests): its own checksum says so, and nothing is saved.
        const ImageState state = config ? ConfigImageState(image) : LogicImageState(image);
        // Leaving before saveFile() keeps an earlier file at that path untouched. Blank images are
        // not stopped here.
        if (state == ImageState::Damaged)
            return message(kFailed, QStringLiteral("%1: the image read is damaged, its checksum does not match; %2 not written").arg(command, args[1]));
        if (!saveFile(args[1], image.data(), int(image.size()), error))
            return message(kFailed, error);
        // A new control unit holds nothing yet: its blank store is what there is to save.
        if (state == ImageState::Blank)
            std::printf("the control unit holds no %s: the image is blank\n", config ? "configuration" : "logic");
        return 0;
    }
    if (command == QLatin1String("write-config") || command == QLatin1String("write-logic")) {
        const bool config = command == QLatin1String("write-config");
        const int size = config ? kConfigImageSize : kLogicImageSize;
        QByteArray bytes;
        if (!loadFile(args[1], size, bytes, error))
            return message(kFailed, error);
        // Set by exactly one of the two branches below; --length takes precedence over what the
        // image states.
        long long length;
        if (p.isSet(QStringLiteral("length"))) {
            if (!number(p.value(QStringLiteral("length")), 0, writableLength(config), length))
                return message(kUsage, QStringLiteral("bad --length: 0 to %1").arg(writableLength(config)));
        } else {
            length = statedLength(config, bytes);
        }
        if (!usedLengthFits(config, args[1], length, bytes.size(), p.isSet(QStringLiteral("length")), error))
            return message(kFailed, error);
        std::vector<uint8_t> image(size_t(size), 0);
        // Cannot run past the buffer, because loadFile() refused anything larger than the image
        // size.
        std::memcpy(image.data(), bytes.constData(), size_t(bytes.size()));
        const LinkTransfer transfer(link, image, nullptr);
        // Both casts are exact: the checks above hold the length to 32735 for 16 bits and to
        // 131071 for 32 bits.
        const int r = config ? WriteConfigMemory(link, uint16_t(length)) : WriteLogicMemory(link, uint32_t(length));
        return r == 1 ? 0 : failed(command);
    }
    if (command == QLatin1String("read-status")) {
        uint8_t tables[kStatusTableCount][kStatusTableSize];
        // All tables are fetched before the first is printed, so a failure midway leaves no
        // partial listing on standard output.
        for (int t = 0; t < kStatusTableCount; ++t) {
            if (ReadStatusTable(link, uint8_t(t), tables[t], kStatusTableSize) != 1)
                return failed(QStringLiteral("read-status (table %1)").arg(t));
        }
        for (int t = 0; t < kStatusTableCount; ++t)
            std::printf("table %d: %s\n", t, qPrintable(hex(tables[t])));
        return 0;
    }
    // One frame of data, shared by the front-panel and clock commands.
    uint8_t data[kFrameDataSize] = {};
    if (command == QLatin1String("front-panel")) {
        if (ReadFrontPanel(link, data) != 1)
            return failed(command);
        std::printf("%s\n", qPrintable(hex(data)));
        return 0;
    }
    if (command == QLatin1String("clock")) {
        if (ReadClock(link, data) != 1)
            return failed(command);
        std::printf("%s\n", qPrintable(stamp(data)));
        return 0;
    }
    if (command == QLatin1String("read-events") || command == QLatin1String("read-faults")) {
        const bool events = command == QLatin1String("read-events");
        const int count = events ? kEventRecords : kFaultRecords;
        const int size = events ? kEventRecordSize : kFaultRecordSize;
        long long n;
        if (!number(args[1], 0, count, n))
            return message(kUsage, QStringLiteral("N must be 0 to %1").arg(count));
        // Sized for the larger of the two record areas, so either fixed-size view below fits.
        std::vector<uint8_t> records(std::max(EventRecordsBuffer::extent, FaultRecordsBuffer::extent));
        // The whole area is fetched whatever N is; N limits only the printing, so 0 still reads
        // from the device and prints nothing.
        const int read = events ? ReadEventRecords(link, EventRecordsBuffer(records.data(), EventRecordsBuffer::extent))
                                : ReadFaultRecords(link, FaultRecordsBuffer(records.data(), FaultRecordsBuffer::extent));
        if (read != 1)
            return failed(command);
        // Records lie back to back, and each bytes() call takes the next one, so record i starts
        // at i times the record size.
        ByteReader r(records);
        for (int i = 0; i < n; ++i)
            std::printf("%d: %s\n", i, qPrintable(hex(r.bytes(size_t(size)))));
        return 0;
    }
    // reset
    if (ResetDevice(link) != 1)
        return failed(command);
    return 0;
}

} // namespace

// run() is evaluated first, so EndStandardOutput() is called after all printing, with the status
// that run() chose.
int main(int argc, char **argv) { return EndStandardOutput("tarmin-link", run(argc, argv)); }
