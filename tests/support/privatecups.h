#pragma once
// A print server of the test program's own: a cupsd started once per program with its own
// configuration, socket and spool in a temporary folder, stopped when the program ends. Its
// queues take PDF, offer trays, duplex and two paper sizes, and write each job's document to
// a file; the server keeps every job's document and attributes for the test to check. The
// program and every process it starts talk to this server only (CUPS_SERVER). Tests that need
// it skip with the reason when it cannot start.
#include <QByteArray>
#include <QList>
#include <QMap>
#include <QString>

namespace tarmin::test {

class PrivateCups {
public:
    // The queue the server's clients take as default, a second one tests may remove, and one
    // that reads PostScript only.
    static constexpr const char *kTraysQueue = "TarminTrays";
    static constexpr const char *kSpareQueue = "TarminSpare";
    static constexpr const char *kPostScriptQueue = "TarminPostScript";
    // Where every queue says it stands.
    static constexpr const char *kLocation = "Test bench, room 214";

    // The running server, started on first use; null when cupsd cannot start here, with the
    // reason in Reason().
    static PrivateCups *Get();
    static QString Reason();

    QString Socket() const;
    // The highest job number so far (0 before the first job).
    int LastJob() const;
    // The numbers of the jobs after a given one, oldest first.
    QList<int> JobsAfter(int Job) const;
    // Each attribute of a job as text ("media-col" gives "{media-size=... media-source=top}").
    QMap<QByteArray, QString> JobAttributes(int Job) const;
    // The document the queue received for the job, as it was kept in the spool.
    QString JobDocument(int Job) const;
    // Waits (a bounded number of looks) until the queue has printed the job; its final state.
    QString WaitForJob(int Job) const;
    // Administration, for the tests of failures: false when the server refused.
    bool SetAccepting(const char *Queue, bool Accepting) const;
    bool RemoveQueue(const char *Queue) const;
    // Puts a queue removed by a test back.
    bool RestoreQueue(const char *Queue) const;

    ~PrivateCups();
    PrivateCups(const PrivateCups &) = delete;
    PrivateCups &operator=(const PrivateCups &) = delete;

private:
    PrivateCups() = default;
    bool start();
    void stop();

    QString folder_;
    int pid_ = 0;
};

} // namespace tarmin::test
