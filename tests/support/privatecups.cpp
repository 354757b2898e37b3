/*
 * Runs a CUPS daemon of the tests' own in a temporary folder, with three queues set up there, and
 * asks it about the jobs printed to them. Get starts it once per process: start writes the
 * configuration, spawns cupsd, points this process and the programs it starts at the socket, and
 * polls until a queue is found. The job and queue methods then use the default CUPS connection, so
 * they need a server that Get returned. folder_ and pid_ hold what stop must undo, after a failed
 * start as well as in the destructor.
 */
#include "support/privatecups.h"

#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <cups/cups.h>
#include <csignal>
#include <cstdlib>
#include <memory>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

// POSIX leaves this declaration to the program; posix_spawn needs it to hand the daemon this
// process's environment.
extern char **environ;

namespace tarmin::test {
namespace {

// The server answers within a few hundred milliseconds; this many looks, 20 ms apart, bound
// the wait for a daemon that never comes up.
constexpr int kReadyTries = 500;
// Three waits share this pause: 500 looks give the daemon's start and a job's end about 10 seconds
// each, and 250 looks give a stopping daemon about 5.
constexpr useconds_t kReadyPauseUs = 20000;
constexpr int kStopTries = 250;

// Kept outside the object, because a server that failed to start is destroyed before Reason can be
// asked.
QString &reason()
{
    static QString text;
    return text;
}

// Replaces an existing file; a short write or refused permissions count as failure. The default
// mode is 0644, so the daemon's unprivileged user can read the file.
bool write(const QString &path, const QByteArray &text, QFile::Permissions mode = QFile::ReadOwner | QFile::WriteOwner |
                                                                                  QFile::ReadGroup | QFile::ReadOther)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(text) == text.size() && f.setPermissions(mode);
}

// Two papers, three trays with names of their own ("Tray 1" is the slot the server calls
// "top"), duplex; documents pass to the device as they are, PDF (or PostScript for a queue
// that reads only that).
QByteArray ppd(const QString &filter, bool postScript = false)
{
    // The type the filter takes, then the type it yields. With the cost 0 and the script's path
    // they complete the cupsFilter2 line, as in "application/pdf application/vnd.cups-pdf 0
    // /tmp/tarmin-cups-a1b2c3/passpdf".
    const QByteArray format = postScript ? "application/postscript application/vnd.cups-postscript" : "application/pdf application/vnd.cups-pdf";
    return QByteArray(R"PPD(*PPD-Adobe: "4.3"
*FormatVersion: "4.3"
*FileVersion: "1.0"
*LanguageVersion: English
*LanguageEncoding: ISOLatin1
*PCFileName: "TARMIN.PPD"
*Manufacturer: "Tarmin"
*Product: "(Tarmin Test Queue)"
*ModelName: "Tarmin Test Queue"
*ShortNickName: "Tarmin Test Queue"
*NickName: "Tarmin Test Queue"
*PSVersion: "(3010.000) 0"
*LanguageLevel: "3"
*ColorDevice: False
*DefaultColorSpace: Gray
*FileSystem: False
*Throughput: "1"
*LandscapeOrientation: Plus90
*TTRasterizer: Type42
*cupsFilter2: ")PPD") +
           format + " 0 " + filter.toUtf8() + R"PPD("
*OpenUI *PageSize/Media Size: PickOne
*OrderDependency: 10 AnySetup *PageSize
*DefaultPageSize: A4
*PageSize A4/A4: "<</PageSize[595 842]>>setpagedevice"
*PageSize Letter/Letter: "<</PageSize[612 792]>>setpagedevice"
*CloseUI: *PageSize
*OpenUI *PageRegion: PickOne
*OrderDependency: 10 AnySetup *PageRegion
*DefaultPageRegion: A4
*PageRegion A4/A4: "<</PageSize[595 842]>>setpagedevice"
*PageRegion Letter/Letter: "<</PageSize[612 792]>>setpagedevice"
*CloseUI: *PageRegion
*DefaultImageableArea: A4
*ImageableArea A4/A4: "18 18 577 824"
*ImageableArea Letter/Letter: "18 18 594 774"
*DefaultPaperDimension: A4
*PaperDimension A4/A4: "595 842"
*PaperDimension Letter/Letter: "612 792"
*OpenUI *InputSlot/Paper Source: PickOne
*OrderDependency: 20 AnySetup *InputSlot
*DefaultInputSlot: Upper
*InputSlot Upper/Tray 1: "<</MediaPosition 0>>setpagedevice"
*InputSlot Lower/Tray 2: "<</MediaPosition 1>>setpagedevice"
*InputSlot Manual/Manual Feed: "<</MediaPosition 2>>setpagedevice"
*CloseUI: *InputSlot
*OpenUI *Duplex/Two-Sided: PickOne
*OrderDependency: 30 AnySetup *Duplex
*DefaultDuplex: None
*Duplex None/Off: "<</Duplex false>>setpagedevice"
*Duplex DuplexNoTumble/Long Edge: "<</Duplex true/Tumble false>>setpagedevice"
*Duplex DuplexTumble/Short Edge: "<</Duplex true/Tumble true>>setpagedevice"
*CloseUI: *Duplex
*DefaultFont: Courier
*Font Courier: Standard "(002.004S)" Standard ROM
)PPD";
}

// DefaultPrinter marks the queue used when a job names none, so give it to one entry. The file:
// device depends on FileDevice Yes in cups-files.conf.
QByteArray queueEntry(const char *queue, const QString &folder, bool isDefault)
{
    const QByteArray tag = isDefault ? "DefaultPrinter" : "Printer";
    return "<" + tag + " " + queue + ">\nInfo Tarmin test queue\nLocation " + PrivateCups::kLocation + "\nDeviceURI file://" +
           folder.toUtf8() + "/out-" + queue + ".pdf\nState Idle\nAccepting Yes\nShared No\n</" + tag + ">\n";
}

QString queueUri(const char *queue) { return QStringLiteral("ipp://localhost/printers/") + QLatin1String(queue); }

// One administrative request on a queue; true when the server did it.
bool adminRequest(ipp_op_t op, const char *queue, const QString &file = QString())
{
    ipp_t *request = ippNewRequest(op);
    ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_URI, "printer-uri", nullptr, queueUri(queue).toUtf8().constData());
    ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_NAME, "requesting-user-name", nullptr, cupsUser());
    // A queue added this way must be told to accept jobs and be idle. Its output goes to
    // /dev/null, not to a file in the folder.
    if (op == IPP_OP_CUPS_ADD_MODIFY_PRINTER) {
        ippAddString(request, IPP_TAG_PRINTER, IPP_TAG_URI, "device-uri", nullptr,
                     QByteArray("file:///dev/null").constData());
        ippAddBoolean(request, IPP_TAG_PRINTER, "printer-is-accepting-jobs", 1);
        ippAddInteger(request, IPP_TAG_PRINTER, IPP_TAG_ENUM, "printer-state", IPP_PSTATE_IDLE);
    }
    // Both calls free the request themselves, so only the response is deleted below. The file
    // variant sends the PPD along after the request.
    ipp_t *response = file.isEmpty() ? cupsDoRequest(CUPS_HTTP_DEFAULT, request, "/admin/")
                                     : cupsDoFileRequest(CUPS_HTTP_DEFAULT, request, "/admin/", file.toUtf8().constData());
    // No response means failure. Codes up to this one are successes, so a request done with some
    // attributes ignored or substituted still counts.
    const bool done = response && ippGetStatusCode(response) <= IPP_STATUS_OK_CONFLICTING;
    ippDelete(response);
    return done;
}

} // namespace

PrivateCups *PrivateCups::Get()
{
    static std::unique_ptr<PrivateCups> server;
    static bool tried = false;
    if (!tried) {
        // Set before the attempt, so a failed start is not repeated: later calls return null at
        // once and Reason still tells why.
        tried = true;
        std::unique_ptr<PrivateCups> made(new PrivateCups);
        if (made->start())
            server = std::move(made);
    }
    return server.get();
}

QString PrivateCups::Reason() { return reason(); }

QString PrivateCups::Socket() const { return folder_ + QStringLiteral("/cups.sock"); }

// Each failing return sets reason() first; once the folder exists it also calls stop, which ends a
// running daemon and removes the folder.
bool PrivateCups::start()
{
    // Looks in these two folders instead of PATH, which often lacks them for an ordinary user.
    const QString daemon = QStandardPaths::findExecutable(QStringLiteral("cupsd"), {QStringLiteral("/usr/sbin"), QStringLiteral("/sbin")});
    if (daemon.isEmpty()) {
        reason() = QStringLiteral("cupsd is not installed (Debian package cups-daemon; scripts/deps.sh installs it)");
        return false;
    }
    // mkdtemp replaces the X's in place, so afterwards the array holds the real folder name.
    QByteArray pattern = QDir::tempPath().toUtf8() + "/tarmin-cups-XXXXXX";
    if (!mkdtemp(pattern.data())) {
        reason() = QStringLiteral("cannot make a folder for it");
        return false;
    }
    folder_ = QString::fromUtf8(pattern);
    // The filters run as the daemon's unprivileged user when the tests run as root.
    ::chmod(pattern.constData(), 0755);
    const QString filter = folder_ + QStringLiteral("/passpdf");
    const QByteArray f = folder_.toUtf8();
    // The folders come first, because write does not create them.
    bool written = QDir(folder_).mkpath(QStringLiteral("ppd")) && QDir(folder_).mkpath(QStringLiteral("spool/tmp")) &&
                   QDir(folder_).mkpath(QStringLiteral("state")) && QDir(folder_).mkpath(QStringLiteral("cache")) &&
                   QDir(folder_).mkpath(QStringLiteral("log"));
    // The script prints its sixth argument, the file name CUPS may pass to a filter, or else
    // standard input. The Preserve settings keep finished jobs and their documents for JobsAfter
    // and JobDocument. DefaultAuthType None and the open policy let adminRequest work without a
    // password. cupsd looks for printers.conf and the ppd folder under ServerRoot, and each PPD
    // must bear its queue's name. queue.ppd belongs to no queue: RestoreQueue sends it.
    written = written &&
              write(filter, "#!/bin/sh\nexec cat \"${6:-/dev/stdin}\"\n",
                    QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadGroup | QFile::ExeGroup | QFile::ReadOther | QFile::ExeOther) &&
              write(folder_ + QStringLiteral("/cupsd.conf"),
                    "Listen " + f + "/cups.sock\nLogLevel warn\nBrowsing Off\nWebInterface No\nDefaultAuthType None\n"
                    "PreserveJobHistory Yes\nPreserveJobFiles Yes\nMaxJobs 0\n"
                    "<Location />\n  Order allow,deny\n  Allow all\n</Location>\n"
                    "<Policy default>\n  <Limit All>\n    Order deny,allow\n  </Limit>\n</Policy>\n") &&
              write(folder_ + QStringLiteral("/cups-files.conf"),
                    "ServerRoot " + f + "\nStateDir " + f + "/state\nCacheDir " + f + "/cache\nRequestRoot " + f +
                        "/spool\nTempDir " + f + "/spool/tmp\nServerBin /usr/lib/cups\nDataDir /usr/share/cups\n"
                        "ErrorLog " + f + "/log/error_log\nAccessLog " + f + "/log/access_log\nPageLog " + f +
                        "/log/page_log\nFileDevice Yes\nSandboxing Relaxed\nSystemGroup root\n") &&
              write(folder_ + QStringLiteral("/printers.conf"),
                    queueEntry(kTraysQueue, folder_, true) + queueEntry(kSpareQueue, folder_, false) +
                        queueEntry(kPostScriptQueue, folder_, false)) &&
              write(folder_ + QStringLiteral("/ppd/") + QLatin1String(kTraysQueue) + QStringLiteral(".ppd"), ppd(filter)) &&
              write(folder_ + QStringLiteral("/ppd/") + QLatin1String(kSpareQueue) + QStringLiteral(".ppd"), ppd(filter)) &&
              write(folder_ + QStringLiteral("/ppd/") + QLatin1String(kPostScriptQueue) + QStringLiteral(".ppd"), ppd(filter, true)) &&
              write(folder_ + QStringLiteral("/queue.ppd"), ppd(filter));
    if (!written) {
        reason() = QStringLiteral("cannot write its configuration into ") + folder_;
        stop();
        return false;
    }
    const QByteArray program = daemon.toUtf8();
    const QByteArray conf = f + "/cupsd.conf";
    const QByteArray files = f + "/cups-files.conf";
    // -f keeps cupsd in the foreground, so the spawned process is the daemon itself and pid_ stays
    // right for waitpid and kill.
    const char *argv[] = {program.constData(), "-f", "-c", conf.constData(), "-s", files.constData(), nullptr};
    pid_t pid = 0;
    if (posix_spawn(&pid, program.constData(), nullptr, nullptr, const_cast<char **>(argv), environ) != 0) {
        reason() = QStringLiteral("cannot start ") + daemon;
        stop();
        return false;
    }
    pid_ = pid;
    const QByteArray socket = Socket().toUtf8();
    // Every client of this program and the programs it starts use this server.
    ::setenv("CUPS_SERVER", socket.constData(), 1);
    // The variable reaches programs started later; this call sets the server for the library in
    // this process.
    cupsSetServer(socket.constData());
    for (int i = 0; i < kReadyTries; ++i) {
        int status = 0;
        // Notices a daemon that died at once instead of after the full wait. It is reaped here, so
        // pid_ is cleared to keep stop from signalling a number that may be in use again. The log
        // is read before stop deletes it.
        if (::waitpid(pid_, &status, WNOHANG) == pid_) {
            pid_ = 0;
            QFile log(folder_ + QStringLiteral("/log/error_log"));
            reason() = QStringLiteral("cupsd ended at its start: ") +
                       (log.open(QIODevice::ReadOnly) ? QString::fromUtf8(log.readAll().right(600)) : QString());
            stop();
            return false;
        }
        // Finding this queue shows both that the socket answers and that printers.conf was read.
        if (cups_dest_t *dest = cupsGetNamedDest(CUPS_HTTP_DEFAULT, kTraysQueue, nullptr)) {
            cupsFreeDests(1, dest);
            return true;
        }
        ::usleep(kReadyPauseUs);
    }
    reason() = QStringLiteral("cupsd did not answer on ") + Socket();
    stop();
    return false;
}

void PrivateCups::stop()
{
    // Clearing pid_ and folder_ makes a second call harmless, as when the destructor follows a
    // failed start.
    if (pid_ > 0) {
        ::kill(pid_, SIGTERM);
        int status = 0;
        int i = 0;
        while (::waitpid(pid_, &status, WNOHANG) == 0 && i++ < kStopTries)
            ::usleep(kReadyPauseUs);
        if (i >= kStopTries) {
            ::kill(pid_, SIGKILL);
            ::waitpid(pid_, &status, 0);
        }
        pid_ = 0;
    }
    // Removed after the daemon has ended, since a running one could still write here.
    if (!folder_.isEmpty())
        QDir(folder_).removeRecursively();
    folder_.clear();
}

PrivateCups::~PrivateCups() { stop(); }

int PrivateCups::LastJob() const
{
    // Job ids start at 1, so 0 asks for all. Take LastJob before printing and pass it to JobsAfter
    // to get the new jobs.
    const QList<int> jobs = JobsAfter(0);
    return jobs.isEmpty() ? 0 : jobs.last();
}

QList<int> PrivateCups::JobsAfter(int Job) const
{
    cups_job_t *jobs = nullptr;
    // The null name and the 0 ask for the jobs of every queue and user, finished ones included.
    const int count = cupsGetJobs2(CUPS_HTTP_DEFAULT, &jobs, nullptr, 0, CUPS_WHICHJOBS_ALL);
    QList<int> ids;
    for (int i = 0; i < count; ++i)
        if (jobs[i].id > Job)
            ids << jobs[i].id;
    cupsFreeJobs(count, jobs);
    // LastJob relies on this order. With jobs 5, 3 and 4 on the server, JobsAfter(3) gives 4, 5.
    std::sort(ids.begin(), ids.end());
    return ids;
}

QMap<QByteArray, QString> PrivateCups::JobAttributes(int Job) const
{
    ipp_t *request = ippNewRequest(IPP_OP_GET_JOB_ATTRIBUTES);
    const QByteArray uri = "ipp://localhost/jobs/" + QByteArray::number(Job);
    ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_URI, "job-uri", nullptr, uri.constData());
    ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_NAME, "requesting-user-name", nullptr, cupsUser());
    ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_KEYWORD, "requested-attributes", nullptr, "all");
    ipp_t *response = cupsDoRequest(CUPS_HTTP_DEFAULT, request, "/");
    QMap<QByteArray, QString> attributes;
    for (ipp_attribute_t *a = ippFirstAttribute(response); a; a = ippNextAttribute(response)) {
        // Nameless entries separate groups of attributes and hold no value.
        if (!ippGetName(a))
            continue;
        char text[2048];
        // Enums come out as keywords, so job-state reads "completed" and not 9, which WaitForJob
        // relies on. Text that does not fit the buffer is cut.
        ippAttributeString(a, text, sizeof text);
        attributes.insert(ippGetName(a), QString::fromUtf8(text));
    }
    ippDelete(response);
    return attributes;
}

QString PrivateCups::JobDocument(int Job) const
{
    // Job 7 gives spool/d00007-001, its first document. Whether the file exists is not checked.
    return folder_ + QStringLiteral("/spool/d%1-001").arg(Job, 5, 10, QLatin1Char('0'));
}

QString PrivateCups::WaitForJob(int Job) const
{
    QString state;
    for (int i = 0; i < kReadyTries; ++i) {
        state = JobAttributes(Job).value("job-state");
        if (state == QLatin1String("completed") || state == QLatin1String("canceled") || state == QLatin1String("aborted"))
            break;
        ::usleep(kReadyPauseUs);
    }
    // When the time runs out this is the last state seen, such as "processing", or empty if the
    // server gave none, so compare it with the state you expect.
    return state;
}

bool PrivateCups::SetAccepting(const char *Queue, bool Accepting) const
{
    return adminRequest(Accepting ? IPP_OP_CUPS_ACCEPT_JOBS : IPP_OP_CUPS_REJECT_JOBS, Queue);
}

bool PrivateCups::RemoveQueue(const char *Queue) const { return adminRequest(IPP_OP_CUPS_DELETE_PRINTER, Queue); }

bool PrivateCups::RestoreQueue(const char *Queue) const
{
    // The PPD sent is the PDF one whatever the queue's name.
    return adminRequest(IPP_OP_CUPS_ADD_MODIFY_PRINTER, Queue, folder_ + QStringLiteral("/queue.ppd"));
}

} // namespace tarmin::test
