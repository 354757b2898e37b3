// The in-place editor registry, the lists made for a host and the manager's dispatch.
#include "common/inifile.h"
#include "report/model/reflect.h"
#include "report/ui/host/editors.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

using namespace tarmin;
using namespace tarmin::report;

// Records the calls it gets in a shared log; answers and rectangles are set per instance.
class FakeEditor : public TqnvInPlaceEditor {
public:
    // The log pointer is borrowed and has to outlive the editor. EditorClass passes the address of
    // gLog, which lives until the program ends.
    FakeEditor(QString Name, QStringList *Log) : name(std::move(Name)), log(Log) {}
    // Logs the offset next to the name, so a test can tell that SetOffset reached this editor
    // before the event did. The return value decides whether the manager goes on to the next
    // editor.
    bool DoMouseDown(int, int, TqnvMouseButton, TqnvShiftState, TqnvInteractiveEventsParams &) override
    {
        *log << name + QStringLiteral(":down@") + QString::number(FOffsetX);
        return answer;
    }
    void InitializeUI(TqnvInteractiveEventsParams &) override { *log << name + QStringLiteral(":init"); }
    TRect GetActiveRect() const override { return rect; }
    TqnvCopyPasteType DefaultContentType() const override { return type; }
    void CopyGoupContent(TqnvComponent *, TqnvInteractiveEventsParams &, QIODevice *, TqnvCopyPasteType) override
    {
        *log << name + QStringLiteral(":group");
    }
    // Writes the content type as a number, which shows what the manager passed on after it had
    // replaced cptDefault.
    void CopyContent(TqnvComponent *, TqnvInteractiveEventsParams &, QIODevice *, TqnvCopyPasteType As) override
    {
        *log << name + QStringLiteral(":copy") + QString::number(As);
    }
    bool IsPasteAvailable(TqnvComponent *, TqnvInteractiveEventsParams &, TqnvCopyPasteType) override { return answer; }

    QString name;
    QStringList *log;
    // Answers both the mouse event and the paste question. With false the manager goes on to ask
    // the next editor.
    bool answer = false;
    TRect rect;
    TqnvCopyPasteType type = cptText;
};

// Shared by all editors made through EditorClass, so the order of its entries is the order of
// calls across editors. It outlives a single test and has to be empty before a call is examined.
QStringList gLog;

// The factory captures Name by value because it runs later, when a list is made for a host. It
// ignores the pointer it is given, and each editor carries the name of its class, so instances can
// be matched to registrations.
TqnvInPlaceEditorClass EditorClass(const QString &Name)
{
    return {Name, [Name](void *) { return std::make_unique<FakeEditor>(Name, &gLog); }};
}

const TqnvInPlaceEditorClass kCopyPaste = EditorClass(QStringLiteral("TqnvInPlaceMemoCopyPasteEditor"));
const TqnvInPlaceEditorClass kDataField = EditorClass(QStringLiteral("TqnvInPlaceDataFiledEditor"));
const TqnvInPlaceEditorClass kMemo = EditorClass(QStringLiteral("TqnvInPlaceMemoEditor"));
const TqnvInPlaceEditorClass kDataLink = EditorClass(QStringLiteral("TqnvInPlaceDataLinkEditor"));
const TqnvInPlaceEditorClass kBand = EditorClass(QStringLiteral("TqnvInPlaceBandEditor"));
// Bits of a mask: 1 | 2 = 3, so an editor marked kBoth is made for either kind of host.
constexpr TqnvComponentEditorVisibility kPreview = 1, kDesigner = 2, kBoth = 3;

// Carries the class name TqnvMemoView because editors are registered and looked up under that
// name; it has no properties of its own.
class TestMemo : public TqnvComponent {
public:
    const ClassInfo &classInfo() const override { return staticClassInfo(); }
    static const ClassInfo &staticClassInfo()
    {
        // A local static is built once, on first use, so every call returns the same object and
        // its address can identify the class.
        static const ClassInfo info = makeClassInfo<TestMemo, TqnvComponent>("TqnvMemoView", [](PropertyTable<TestMemo> &) {});
        return info;
    }
};

// Has TestMemo as its ancestor but a name that nothing is registered for, to show that the lookup
// does not climb to the ancestor.
class DerivedMemo : public TestMemo {
public:
    const ClassInfo &classInfo() const override { return staticClassInfo(); }
    static const ClassInfo &staticClassInfo()
    {
        static const ClassInfo info = makeClassInfo<DerivedMemo, TestMemo>("TMyMemo", [](PropertyTable<DerivedMemo> &) {});
        return info;
    }
};

class TestBand : public TqnvComponent {
public:
    const ClassInfo &classInfo() const override { return staticClassInfo(); }
    static const ClassInfo &staticClassInfo()
    {
        static const ClassInfo info = makeClassInfo<TestBand, TqnvComponent>("TqnvMasterData", [](PropertyTable<TestBand> &) {});
        return info;
    }
};

// The start-up registrations of the memo view and the master data band.
void RegisterStandard(TqnvComponentEditorsClasses &r)
{
    // The two lists run in parallel: kDataField, at index 1, is the only one limited to the
    // designer, so a preview gets three of the four editors.
    r.Register(QStringLiteral("TqnvMemoView"), {kCopyPaste, kDataField, kMemo, kDataLink}, {kBoth, kDesigner, kBoth, kBoth});
    r.Register(QStringLiteral("TqnvMasterData"), {kBand}, {kDesigner});
}

TEST(ComponentEditors, RegistrationAndTheThreeUnregistrations)
{
    TqnvComponentEditorsClasses r;
    // An empty list of editors leaves no entry behind.
    r.Register(QStringLiteral("TA"), {});
    EXPECT_EQ(r.Count(), 0);

    // One visibility for two editors: kMemo takes kPreview, and kBand, which has none, falls back
    // to kBoth.
    r.Register(QStringLiteral("TA"), {kMemo, kBand}, {kPreview});
    // Class names match regardless of case, so this extends the entry of TA to memo (1), band (3),
    // memo (3) instead of making a second one.
    r.Register(QStringLiteral("ta"), {kMemo});
    ASSERT_EQ(r.Count(), 1);
    TqnvComponentEditorsRegItem *a = r.EditorsClasses(0);
    ASSERT_EQ(a->Count(), 3); // a repeated editor is listed twice
    EXPECT_EQ(a->EditorVisibility(0), kPreview);
    EXPECT_EQ(a->EditorVisibility(1), kBoth);

    // Leaves band (3), memo (3): the visibility is removed together with its editor, otherwise
    // index 0 would now report kPreview.
    a->RemoveEditor(kMemo); // the first occurrence only
    EXPECT_EQ(a->EditorClass(0).Name, kBand.Name);
    EXPECT_EQ(a->EditorVisibility(0), kBoth);

    r.Register(QStringLiteral("TB"), {kBand});
    // Goes through all classes: TA keeps only its memo editor, while TB loses its single one.
    r.UnRegisterEditor(kBand);
    EXPECT_EQ(r.Count(), 2); // left empty, in place
    EXPECT_EQ(r.EditorsClasses(r.IndexOf(QStringLiteral("TB")))->Count(), 0);

    r.UnRegister(QStringLiteral("TA"), kMemo);
    EXPECT_EQ(r.IndexOf(QStringLiteral("TA")), -1); // its last editor gone, the entry goes
    // An entry that is already empty can still be removed by its class, and an unknown class is
    // ignored.
    r.UnRegister(QStringLiteral("TB"));
    r.UnRegister(QStringLiteral("TUnknown"));
    EXPECT_EQ(r.Count(), 0);
}

TEST(ComponentEditors, PreviewListHoldsOnlyPreviewEditorsByExactClass)
{
    TqnvComponentEditorsClasses r;
    RegisterStandard(r);
    auto list = r.CreateEditorsInstances(evPreview, nullptr);
    // The band gets a manager too, though it has no editor a preview may use.
    ASSERT_EQ(list->Count(), 2);
    TestMemo memo;
    DerivedMemo derived;
    TestBand band;
    // The manager comes as a plain pointer out of the list, so it is used only while the list is
    // alive.
    TqnvComponentEditorsManager *m = FindComponentEditors(list.get(), &memo);
    ASSERT_NE(m, nullptr);
    QStringList names;
    for (int i = 0; i < m->Count(); ++i)
        names << static_cast<FakeEditor *>(m->Editor(i))->name;
    EXPECT_EQ(names, (QStringList{kCopyPaste.Name, kMemo.Name, kDataLink.Name}));
    EXPECT_EQ(m->Editor(0)->FEditors, list.get());
    // The band's manager exists but is empty, and the lookup reports that as nothing found.
    EXPECT_EQ(FindComponentEditors(list.get(), &band), nullptr);
    EXPECT_EQ(FindComponentEditors(list.get(), &derived), nullptr);

    auto designer = r.CreateEditorsInstances(evDesigner, nullptr);
    EXPECT_EQ(FindComponentEditors(designer.get(), &memo)->Count(), 4);
    EXPECT_EQ(FindComponentEditors(designer.get(), &band)->Count(), 1);
}

TEST(ComponentEditors, EventsStopAtTheFirstEditorThatAnswers)
{
    TqnvComponentEditorsClasses r;
    r.Register(QStringLiteral("TqnvMemoView"), {kCopyPaste, kMemo, kDataLink});
    auto list = r.CreateEditorsInstances(evPreview, nullptr);
    TqnvComponentEditorsManager *m = list->Editors(0);
    // Only the middle editor answers, so the log must hold the first two and not kDataLink.
    static_cast<FakeEditor *>(m->Editor(1))->answer = true;
    m->SetOffset(7, 0, 1);
    gLog.clear();
    TqnvInteractiveEventsParams p;
    EXPECT_TRUE(m->DoMouseDown(1, 1, mbLeft, 0, p));
    EXPECT_EQ(gLog, (QStringList{kCopyPaste.Name + ":down@7", kMemo.Name + ":down@7"}));

    // Draw and UI calls reach every editor; the selection is handed over after.
    TqnvSelectedObjectsList selection;
    p.SelectionList = &selection;
    gLog.clear();
    m->InitializeUI(p);
    EXPECT_EQ(gLog.size(), 3);
    // Checked on the last editor: it gets the address of the caller's list, not a copy.
    EXPECT_EQ(m->Editor(2)->FComponents, &selection);

    TqnvComponentEditorsManager empty(QStringLiteral("TX"));
    EXPECT_FALSE(empty.DoMouseDown(1, 1, mbLeft, 0, p));
    // The point lies inside the object's rectangle, yet only the rectangles of editors count and
    // there are none.
    EXPECT_FALSE(empty.IsContain({0, 0, 100, 100}, 1, 1));
}

TEST(ComponentEditors, CopyRightsGroupsAndDefaultType)
{
    TqnvComponentEditorsClasses r;
    r.Register(QStringLiteral("TqnvMemoView"), {kCopyPaste, kMemo});
    auto list = r.CreateEditorsInstances(evPreview, nullptr);
    TqnvComponentEditorsManager *m = list->Editors(0);
    // Two different defaults let the log show whose is used: cptImage is written as 2, and
    // cptNative must not appear.
    static_cast<FakeEditor *>(m->Editor(0))->type = cptImage;
    static_cast<FakeEditor *>(m->Editor(1))->type = cptNative;
    TestMemo memo, other;
    TqnvInteractiveEventsParams p;
    p.EventSender = esPreview;

    gLog.clear();
    m->CopyContent(&memo, p, nullptr, cptDefault);
    // The first editor's default type stays in force for the second.
    EXPECT_EQ(gLog, (QStringList{kCopyPaste.Name + ":copy2", kMemo.Name + ":copy2"}));

    // The restriction applies because the sender is esPreview; it stops the copy before any editor
    // is called.
    memo.SetRestrictions(rfDontEditInPreview);
    gLog.clear();
    m->CopyContent(&memo, p, nullptr, cptDefault);
    EXPECT_TRUE(gLog.isEmpty());

    // With two objects selected the editors get the group call instead, even though memo still
    // carries its restriction.
    TqnvSelectedObjectsList two{&memo, &other};
    p.SelectionList = &two;
    m->CopyContent(&memo, p, nullptr, cptDefault);
    EXPECT_EQ(gLog, (QStringList{kCopyPaste.Name + ":group", kMemo.Name + ":group"}));

    // Paste ignores restrictions but needs the preview right.
    p.SelectionList = nullptr;
    // One editor that agrees is enough; the first still answers false.
    static_cast<FakeEditor *>(m->Editor(1))->answer = true;
    EXPECT_FALSE(m->IsPasteAvailable(&memo, p, cptDefault));
    memo.SetEditable(ferAllowInPreview);
    EXPECT_TRUE(m->IsPasteAvailable(&memo, p, cptDefault));
    // The flag in the event record overrides the right the object itself has.
    p.EditRestricted = true;
    EXPECT_FALSE(m->IsPasteAvailable(&memo, p, cptDefault));
}

TEST(ComponentEditors, ActiveRectsAndContainment)
{
    TqnvComponentEditorsClasses r;
    r.Register(QStringLiteral("TqnvMemoView"), {kCopyPaste, kMemo});
    auto list = r.CreateEditorsInstances(evPreview, nullptr);
    TqnvComponentEditorsManager *m = list->Editors(0);
    // Moved by 100 this spans 105 to 105 across and 105 to 120 down. The point 105, 115 would lie
    // on it if empty rectangles counted, and it is below the other one, which ends at 110.
    static_cast<FakeEditor *>(m->Editor(0))->rect = {5, 5, 5, 20}; // empty: width 0
    static_cast<FakeEditor *>(m->Editor(1))->rect = {0, 0, 10, 10};
    EXPECT_FALSE(m->IsContain({100, 100, 0, 0}, 105, 115)); // only inside the empty one
    EXPECT_TRUE(m->IsContain({100, 100, 0, 0}, 110, 110)); // right and bottom edges count
    // The point is compared unrounded: 110.5 is past the edge at 110.
    EXPECT_FALSE(m->IsContain({100, 100, 0, 0}, 110.5, 110));

    TestMemo memo;
    memo.SetLeft(2.5);
    memo.SetTop(3.5);
    const TqnvRectArray rects = m->EditorsActiveRects(&memo);
    // The empty rectangle is kept here, so the indexes still match those of the editors.
    ASSERT_EQ(rects.size(), 2u);
    // The object's rounded position is added to the editor's rectangle: 5 + 2 = 7 here, and 10 + 4
    // = 14 for the bottom below.
    EXPECT_EQ(rects[0].Left, 7); // Round(2.5) = 2, ties to even
    EXPECT_EQ(rects[1].Bottom, 14); // Round(3.5) = 4
}

TEST(ComponentEditors, VisibilitiesSurviveAnIniRoundTrip)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("editors.ini"));
    TqnvComponentEditorsClasses r;
    RegisterStandard(r);
    // Index 2 is kMemo, registered as kBoth. A changed value proves that the later check reads the
    // file and not the registration.
    r.EditorsClasses(0)->SetEditorVisibility(2, 0);
    {
        MemIniFile ini(path);
        r.SaveToIni(ini);
        // The changes stay in memory until this call writes them, so it has to come before the
        // file is read back.
        ASSERT_TRUE(ini.updateFile());
    }
    // Loading adjusts the visibilities of editors already registered, so the registrations come
    // first.
    TqnvComponentEditorsClasses loaded;
    RegisterStandard(loaded);
    loaded.Register(QStringLiteral("TqnvPictureView"), {kDataLink}, {kPreview}); // no key in the file
    IniFile ini(path);
    // The section is the class and the key is the editor's name. The default of -1 tells a missing
    // key from a stored 0.
    EXPECT_EQ(ini.readInteger(QStringLiteral("TqnvMemoView"), kMemo.Name, -1), 0);
    loaded.LoadFromIni(ini);
    EXPECT_EQ(loaded.EditorsClasses(0)->EditorVisibility(2), 0);
    EXPECT_EQ(loaded.EditorsClasses(0)->EditorVisibility(1), kDesigner);
    // Without a key in the file the registered visibility stays.
    EXPECT_EQ(loaded.EditorsClasses(2)->EditorVisibility(0), kPreview);
}

} // namespace
