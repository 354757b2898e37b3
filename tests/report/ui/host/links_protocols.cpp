// The data-link protocol registry (from several threads) and the load button on linked objects.
#include "common/exception.h"
#include "report/ui/host/datalinkprotocols.h"
#include "report/model/memoview.h"

#include <QBuffer>
#include <atomic>
#include <gtest/gtest.h>
#include <thread>

namespace {

using namespace tarmin;
using namespace tarmin::report;

// Writes the rest of the link after the scheme as UTF-8.
class EchoProtocol : public TqnvCustomDatalinkProtocol {
public:
    QString ClassName() const override { return QStringLiteral("TEchoProtocol"); }
    bool LoadBy(QString &Link, QIODevice &Stream, Object *) const override
    {
        Stream.write(Link.mid(Link.indexOf(QStringLiteral("://")) + 3).toUtf8());
        return true;
    }
};

// Throws a standard library exception rather than the program's own Exception, so the failed load
// below covers errors from outside the program's own hierarchy too.
class FailingProtocol : public TqnvCustomDatalinkProtocol {
public:
    bool LoadBy(QString &, QIODevice &, Object *) const override { throw std::runtime_error("no route"); }
};

// These live at namespace scope because the registry is given their addresses and the lookups are
// compared by address, so they must outlive every registry that holds them.
const EchoProtocol kEcho;
const FailingProtocol kFailing;
const TqnvCustomDatalinkProtocol kAbstract;

TEST(DataLinkProtocols, SchemesAreFoundWithoutRegardToCase)
{
    TqnvDataLinkProtocols p;
    QString link = QStringLiteral("echo://text");
    TqnvMemoView memo;
    memo.SetText(QStringLiteral("old"));
    EXPECT_FALSE(p.LoadToObject(link, &memo)); // none registered
    EXPECT_EQ(memo.Text(), QStringLiteral("old"));

    // A null protocol is dropped: four calls to Register leave a count of 3.
    p.Register(nullptr, QStringLiteral("ignored"));
    p.Register(&kEcho, QStringLiteral("Echo"));
    p.Register(&kFailing, QStringLiteral("fail"));
    // The empty name takes the links that have no "://" at all.
    p.Register(&kAbstract, QString());
    EXPECT_EQ(p.Count(), 3);
    struct Case {
        const char *link;
        const TqnvCustomDatalinkProtocol *found;
    };
    const Case cases[] = {{"ECHO://x", &kEcho}, {"echo:/x", &kAbstract}, {"no scheme", &kAbstract},
                          {"fail://a://b", &kFailing}, {"other://x", nullptr}};
    for (const Case &c : cases)
        EXPECT_EQ(p.GetProtocol(QLatin1String(c.link)), c.found) << c.link;

    EXPECT_TRUE(p.LoadToObject(link, &memo));
    EXPECT_EQ(memo.Text(), QStringLiteral("text"));
    QString failing = QStringLiteral("fail://x");
    EXPECT_FALSE(p.LoadToObject(failing, &memo));
    QString plain = QStringLiteral("plain");
    EXPECT_FALSE(p.LoadToObject(plain, &memo)); // the base class raises: no load
    EXPECT_FALSE(p.LoadToObject(link, nullptr));
    QBuffer sink;
    sink.open(QIODevice::WriteOnly);
    // LoadByLink lets the protocol's exception through, where LoadToObject above turned the same
    // failure into false.
    try {
        p.LoadByLink(plain, sink);
        ADD_FAILURE() << "the base protocol loads nothing";
    } catch (const Exception &e) {
        EXPECT_EQ(e.className(), QStringLiteral("EAbstractError"));
        EXPECT_EQ(QString::fromUtf8(e.what()), QStringLiteral("Method LoadBy in TqnvCustomDatalinkProtocol"));
    }

    p.Unregister(QStringLiteral("ECHO"));
    EXPECT_EQ(p.GetProtocol(link), nullptr);
    EXPECT_EQ(p.Count(), 2);
}

TEST(DataLinkProtocols, FourThreadsRegisterAndLookUp)
{
    TqnvDataLinkProtocols p;
    // Counted by four threads at once, hence atomic.
    std::atomic<int> found{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&, t] {
            // Each thread has its own scheme, s0 to s3, so a lookup that fails means the registry
            // lost an entry that its owner had not removed.
            const QString name = QStringLiteral("s%1").arg(t);
            for (int i = 0; i < 500; ++i) {
                p.Register(&kEcho, name);
                QString link = name + QStringLiteral("://v");
                QBuffer out;
                out.open(QIODevice::WriteOnly);
                if (p.LoadByLink(link, out) && out.data() == "v")
                    ++found;
                // The thread's own entry is gone before GetItem, so at most three remain and
                // positions 0 to 2 may be empty. The result is dropped because it depends on the
                // other threads.
                p.Unregister(name);
                (void)p.GetItem(i % 3);
            }
        });
    // Joining comes before the checks: 4 threads times 500 rounds make the 2000, and the count is
    // 0 once all have removed their names.
    for (auto &t : threads)
        t.join();
    EXPECT_EQ(found.load(), 2000); // each thread finds its own, never another's removal
    EXPECT_EQ(p.Count(), 0);
}

TEST(DataLinkEditor, TheButtonShowsOnLinkedObjectsAndLoadsThroughTheProtocol)
{
    TqnvMemoView linked, plain;
    linked.SetBounds(10, 10, 100, 40);
    linked.DataLink()->SetLink(QStringLiteral("echotest://loaded"));
    TqnvInPlaceDataLinkEditor editor;
    TqnvInteractiveEventsParams p;

    editor.SetComponent(&plain);
    editor.InitializeUI(p);
    EXPECT_FALSE(editor.DrawButton());
    EXPECT_TRUE(p.Refresh);

    editor.SetComponent(&linked);
    editor.InitializeUI(p);
    EXPECT_TRUE(editor.DrawButton());
    editor.SetOffset(0, 0, 2);
    // At scale 2 the object covers 20..220 x 20..100: the button is 112..128 x 52..68.
    EXPECT_EQ(TqnvInPlaceDataLinkEditor::ButtonRect({20, 20, 220, 100}).Left, 112);
    p.Modified = false;
    // The point is the button's centre. The click marks the report modified even though the load
    // fails.
    EXPECT_FALSE(editor.DoMouseUp(120, 60, mbLeft, 0, p)); // no protocol: nothing loads
    EXPECT_TRUE(p.Modified);
    EXPECT_EQ(linked.Text(), QString());

    GlobalDataLinkProtocols().Register(&kEcho, QStringLiteral("EchoTest"));
    p.Modified = false;
    // x = 100 lies 12 left of the button's edge at 112, so the flag reset above must stay false.
    editor.DoMouseUp(100, 60, mbLeft, 0, p); // beside the button
    EXPECT_FALSE(p.Modified);
    // The top left corner itself still counts as the button.
    editor.DoMouseUp(112, 52, mbLeft, 0, p);
    EXPECT_TRUE(p.Modified);
    EXPECT_EQ(linked.Text(), QStringLiteral("loaded"));
    // The global registry outlives this test, so the entry is taken out again.
    GlobalDataLinkProtocols().Unregister(QStringLiteral("echotest"));

    editor.FinalizeUI(p);
    EXPECT_FALSE(editor.DrawButton());
}

} // namespace
