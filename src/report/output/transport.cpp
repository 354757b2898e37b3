/*
 * Keeps the files a transport reads or writes in a tree of named nodes and opens their streams on
 * demand. GetStream resolves a name to a node below BasePath, has the concrete transport create
 * the stream and stores it in the node; FreeStream or CloseFilter finishes and frees it. Written
 * files go to a part file first and take the target's name when finished, so DiscardStreams must
 * run before closing to drop them. Failures are collected while streams are finished and thrown
 * after the tree is tidy. Helper transports on temporary folders are created when first asked for.
 */
#include "report/output/transport.h"

#include "common/exception.h"
#include "common/savefile.h"
#include "report/base/resources.h"
#include "report/base/utils.h"
#include "report/base/xml.h"
#include "report/output/exportfilter.h"
#include "report/model/report.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace tarmin::report {

namespace {

const QChar kSep = QLatin1Char('\\');

// Sorting and lookup share this comparison, so "Logo.png" and "logo.png" name the same node, even
// on a file system that tells them apart.
int CompareNames(const QString &a, const QString &b) { return QString::compare(a, b, Qt::CaseInsensitive); }

// The tree's spelling of a caller's path: "/" is read as "\".
QString ToTreeSeparators(const QString &Path) { return SlashesToBackslashes(Path); }

// The native spelling of a base path joined with a tree path.
QString ToNativePath(const QString &BasePath, const QString &TreePath)
{
    QString path = BasePath;
    QString tail = TreePath;
    tail.replace(kSep, QLatin1Char('/'));
    // Exactly one separator ends up at the joint: "/tmp/" and "/tmp" both give "/tmp/a" with the
    // tree path "\a". An empty base adds nothing, and the tree path's own leading separator stays.
    if (path.endsWith(QLatin1Char('/')) && tail.startsWith(QLatin1Char('/')))
        tail.remove(0, 1);
    else if (!path.isEmpty() && !path.endsWith(QLatin1Char('/')) && !tail.startsWith(QLatin1Char('/')))
        path += QLatin1Char('/');
    return path + tail;
}

const QString kCreateErrorClass = QStringLiteral("EFCreateError");

// A file the transport writes. The bytes go to the save layer's new file beside the target
// and take the target's name when the stream is finished whole, so that a full disk leaves
// the file that was there; filters may read back what they wrote while it is open.
class SavedStream : public QFile {
public:
    explicit SavedStream(const QString &target) : save_(target) {}
    ~SavedStream() override
    {
        // A stream freed without being finished is kept, as a file written in place would be,
        // unless its writes failed.
        finish();
    }
    SavedStream(const SavedStream &) = delete;
    SavedStream &operator=(const SavedStream &) = delete;

    // False, with Failure(), when the target may not be written.
    bool Start()
    {
        // The save layer picks and later renames the part file, while this object opens the same
        // file by name and does the writing. No part name means the target cannot be written.
        const QString part = save_.open(QIODevice::WriteOnly) ? save_.partFileName() : QString();
        if (part.isEmpty()) {
            failure_ = save_.failureMessage();
            return false;
        }
        setFileName(part);
        if (!QFile::open(QIODevice::ReadWrite | QIODevice::Truncate)) {
            failure_ = QStringLiteral("Cannot create file \"%1\". %2").arg(QDir::toNativeSeparators(save_.fileName()), errorString());
            return false;
        }
        return true;
    }
    // Makes the written bytes the target's, once; false when any write, the flush or the
    // rename failed, the target then untouched.
    bool finish()
    {
        if (finished_)
            return saved_;
        // Set before the work, so the destructor or a second call returns the first outcome and
        // never commits twice.
        finished_ = true;
        // The flush comes before the error test because buffered bytes may fail only when they
        // reach the disk. The reason is read before closing, which clears the error text.
        const bool written = isOpen() && flush() && error() == QFileDevice::NoError;
        const QString reason = errorString();
        QFile::close();
        if (written) {
            saved_ = save_.commit();
        } else {
            save_.failCutShort(reason);
        }
        if (!saved_)
            failure_ = save_.failureMessage();
        return saved_;
    }
    QString Failure() const { return failure_; }
    // Drops what was written: the target stays as it was.
    void discard()
    {
        if (finished_)
            return;
        finished_ = true;
        // Counts as saved so that a later finish() reports no failure for a file dropped on
        // purpose; CloseFilter relies on this after DiscardStreams.
        saved_ = true;
        QFile::close();
        save_.cancelWriting();
    }

private:
    SaveFile save_;
    QString failure_;
    bool finished_ = false;
    // Nothing failed: written whole and renamed, or dropped on purpose.
    bool saved_ = false;
};

// Finishes a stream the transport wrote; the failure's message, or empty.
QString FinishStream(QIODevice *Stream)
{
    // Streams of other kinds, and a null one, have nothing to finish and yield an empty message.
    auto *saved = dynamic_cast<SavedStream *>(Stream);
    return !saved || saved->finish() ? QString() : saved->Failure();
}

void DiscardStream(QIODevice *Stream)
{
    if (auto *saved = dynamic_cast<SavedStream *>(Stream))
        saved->discard();
}

std::vector<TqnvCustomIOTransport *> &TransportList()
{
    // Created on first use, so a transport constructed during static initialisation finds a ready
    // list. The pointers are not owned; each registered transport removes itself in its
    // destructor.
    static std::vector<TqnvCustomIOTransport *> list;
    return list;
}

} // namespace

// ---------------------------------------------------------------------------------------------
// TqnvNode

TqnvNode::~TqnvNode()
{
    FNodesList.clear();
    FreeObject();
}

// A node that does not own its object just forgets it; the pointer is null afterwards either way.
void TqnvNode::FreeObject()
{
    if (FOwnObject)
        delete FObjectData;
    FObjectData = nullptr;
}

TqnvNode *TqnvNode::GetRoot()
{
    TqnvNode *node = this;
    while (node->FParent)
        node = node->FParent;
    return node;
}

// Each node's count covers its whole subtree, so a change is carried up through all ancestors and
// the root holds the total.
void TqnvNode::CountFiles(int Delta)
{
    for (TqnvNode *node = this; node; node = node->FParent)
        node->FFilesCount += Delta;
}

TqnvNode *TqnvNode::Add(const QString &Name, QIODevice *Object)
{
    auto child = std::make_unique<TqnvNode>();
    child->FParent = this;
    child->FName = Name;
    child->FObjectData = Object;
    TqnvNode *added = child.get();
    // Keeps the children sorted by name. An equal name goes behind those already there, and Find
    // by name returns the first of them.
    auto at = std::upper_bound(FNodesList.begin(), FNodesList.end(), Name,
                               [](const QString &n, const std::unique_ptr<TqnvNode> &node) { return CompareNames(n, node->FName) < 0; });
    FNodesList.insert(at, std::move(child));
    if (Object)
        added->CountFiles(1);
    TqnvNode *root = GetRoot();
    if (root->OnAddItem)
        root->OnAddItem(Name, Object != nullptr, Object);
    return added;
}

void TqnvNode::Clear()
{
    // Children are detached before they go so that their files leave our count once.
    while (!FNodesList.empty())
        RemoveNode(FNodesList.back().get());
    // The node counts itself as a file when it has an object or an original name, so this test
    // must run before both are cleared below.
    if (FObjectData || !FOriginalName.isEmpty())
        CountFiles(-1);
    FreeObject();
    FOriginalName.clear();
    FName.clear();
}

// Goes depth first: a child's whole subtree is searched before the next child is looked at.
TqnvNode *TqnvNode::Find(const QIODevice *Object, bool SearchInChildren) const
{
    for (const auto &child : FNodesList) {
        if (child->FObjectData == Object)
            return child.get();
        if (SearchInChildren)
            if (TqnvNode *found = child->Find(Object, true))
                return found;
    }
    return nullptr;
}

// All children of this level are compared before any subtree is entered, so a name here wins over
// the same name deeper down.
TqnvNode *TqnvNode::Find(const QString &Name, bool SearchInChildren) const
{
    for (const auto &child : FNodesList)
        if (CompareNames(child->FName, Name) == 0)
            return child.get();
    if (SearchInChildren)
        for (const auto &child : FNodesList)
            if (TqnvNode *found = child->Find(Name, true))
                return found;
    return nullptr;
}

// Takes out a direct child and destroys it with its subtree on return; pointers into it are then
// invalid. A node that is not a child is ignored.
void TqnvNode::RemoveNode(TqnvNode *Node)
{
    auto it = std::find_if(FNodesList.begin(), FNodesList.end(), [Node](const auto &n) { return n.get() == Node; });
    if (it == FNodesList.end())
        return;
    std::unique_ptr<TqnvNode> removed = std::move(*it);
    FNodesList.erase(it);
    // The whole subtree leaves the counts at once: removing a folder with 3 files lowers this node
    // and each ancestor by 3.
    CountFiles(-removed->FFilesCount);
    removed->FParent = nullptr;
}

// Listeners at the root hear a rename as a removal followed by an addition, and only when both
// handlers are set.
void TqnvNode::SetName(const QString &Value)
{
    TqnvNode *root = GetRoot();
    if (root->OnRemoveItem && root->OnAddItem) {
        root->OnRemoveItem(FName, IsFile(), FObjectData);
        root->OnAddItem(Value, IsFile(), FObjectData);
    }
    FName = Value;
}

void TqnvNode::SetObjectData(QIODevice *Value)
{
    // Needed for more than speed: freeing the old object and storing the same pointer again would
    // leave it dangling.
    if (Value == FObjectData)
        return;
    const bool wasFile = IsFile();
    TqnvNode *root = GetRoot();
    // Told before the old object is freed, so a listener can still look at it.
    if (root->OnRemoveItem && root->OnAddItem) {
        root->OnRemoveItem(FName, wasFile, FObjectData);
        root->OnAddItem(FName, Value != nullptr, Value);
    }
    FreeObject();
    FObjectData = Value;
    if (!wasFile && IsFile())
        CountFiles(1);
}

// Hands the stream out without freeing it; the node keeps its name and its file count.
QIODevice *TqnvNode::TakeObjectData() { return std::exchange(FObjectData, nullptr); }

void TqnvNode::SetOriginalName(const QString &Value)
{
    // A node that already has an object was counted then, so gaining a name as well must not count
    // it twice.
    if (FOriginalName.isEmpty() && !Value.isEmpty() && !FObjectData)
        CountFiles(1);
    FOriginalName = Value;
}

// ---------------------------------------------------------------------------------------------
// TqnvCustomIOTransport

const std::vector<TqnvCustomIOTransport *> &IOTransports() { return TransportList(); }

// Returned by reference so that callers can replace the class; the choice holds for the whole
// process, unlike the two below, which belong to the current environment.
TqnvIOTransportClass &DefaultIOTransportClass()
{
    static TqnvIOTransportClass cls = [] { return std::make_unique<TqnvIOTransportFile>(true); };
    return cls;
}

namespace {

// The environment's transport classes: files for temporary storage, none for the save dialog
// until the preview installs its own.
struct TransportClasses {
    TqnvIOTransportClass temp = [] { return std::make_unique<TqnvIOTransportFile>(true); };
    TqnvIOTransportClass saveDialog;
};

} // namespace

TqnvIOTransportClass &TempIOTransportClass() { return ReportEnvironment::current().get<TransportClasses>().temp; }

TqnvIOTransportClass &SaveDialogIOTransportClass() { return ReportEnvironment::current().get<TransportClasses>().saveDialog; }

TqnvCustomIOTransport::TqnvCustomIOTransport(bool NoRegister)
    : FVisibility(VisibleIn(fvDesigner) | VisibleIn(fvPreview) | VisibleIn(fvExport)), FNoRegister(NoRegister),
      FDirTree(std::make_unique<TqnvNode>()), FCurNode(FDirTree.get())
{
    if (!FNoRegister)
        TransportList().push_back(this);
}

TqnvCustomIOTransport::~TqnvCustomIOTransport()
{
    // Uses the same flag as the constructor, so a helper created unregistered never touches the
    // shared list.
    if (!FNoRegister)
        std::erase(TransportList(), this);
    CloseAllStreams();
}

// A transport that does not override this yields no stream; GetStream then returns null and a load
// or save through it ends with false.
QIODevice *TqnvCustomIOTransport::DoCreateStream(const QString &, const QString &) { return nullptr; }

std::unique_ptr<TqnvCustomIOTransport> TqnvCustomIOTransport::CreateFilterClone(TqnvFilterVisibleState From) const
{
    auto clone = NewInstance();
    clone->CreatedFrom = From;
    clone->AssignFilter(this);
    // A plain pointer back to this transport, which must outlive the clone's use of
    // AssignOriginalSharedProperties.
    clone->OriginalCopy = this;
    clone->AssignSharedProperties(this);
    return clone;
}

void TqnvCustomIOTransport::AssignOriginalSharedProperties() { AssignSharedProperties(OriginalCopy); }

// Copies settings only. BasePath, FilterAccess, the tree and its streams are left alone, so a
// caller that needs the same folder sets BasePath itself.
void TqnvCustomIOTransport::AssignFilter(const TqnvCustomIOTransport *Source)
{
    if (!Source)
        return;
    Report = Source->Report;
    ShowDialog = Source->ShowDialog;
    OverwritePrompt = Source->OverwritePrompt;
    DefaultPath = Source->DefaultPath;
    FileName = Source->FileName;
    DefaultExt = Source->DefaultExt;
    ExtDescription = Source->ExtDescription;
}

void TqnvCustomIOTransport::InitFromExport(const TqnvCustomExportFilter *Filter)
{
    DefaultPath = Filter->DefaultPath;
    DefaultExt = Filter->DefaultExt;
    FileName = Filter->FileName();
    Report = Filter->Report();
    FFilterString = Filter->GetDescription();
    OverwritePrompt = Filter->OverwritePrompt;
    const QString folder = FileFolderOf(FileName);
    // The file name keeps its folder as well, and ResolvePath strips that part again. A bare name
    // is placed in the default path.
    BasePath = folder.isEmpty() ? DefaultPath : folder;
    FilterAccess = faWrite;
}

// The root has no parent and adds nothing: a file in a folder gives "\docs\a.txt", the root itself
// an empty path.
QString TqnvCustomIOTransport::TreePath(const TqnvNode *Node)
{
    QString path;
    for (const TqnvNode *n = Node; n && n->Parent(); n = n->Parent())
        path.prepend(kSep + n->Name());
    return path;
}

// Turns a path into a node, or null when it climbs above the root, names no file though one is
// wanted, or is missing and Create is false. With the base "/out", "/out/img/1.png" becomes the
// names "img" and "1.png".
TqnvNode *TqnvCustomIOTransport::ResolvePath(const QString &Path, bool Create, bool IsFile)
{
    if (Path.isEmpty())
        return FDirTree.get();
    QString path = ToTreeSeparators(Path);
    const QString base = ToTreeSeparators(BasePath);
    if (!base.isEmpty() && path.startsWith(base, Qt::CaseInsensitive)) {
        path.remove(0, base.size());
        // Gives the internal transport matching nodes for the same path; its answer is not used
        // here.
        if (FInternalFilter)
            FInternalFilter->ResolvePath(Path, Create, IsFile);
    }
    QStringList parts = path.split(kSep, Qt::SkipEmptyParts);
    // Walk the names first, so that ".." never climbs above the root whatever was created.
    QStringList names;
    for (const QString &part : parts) {
        if (part == QLatin1String("."))
            continue;
        // Resolving on names alone means "a\..\b" creates just "b" and no folder "a", while "..\b"
        // is refused.
        if (part == QLatin1String("..")) {
            if (names.isEmpty())
                return nullptr;
            names.removeLast();
            continue;
        }
        names.append(part);
    }
    if (names.isEmpty())
        return IsFile ? nullptr : FDirTree.get();
    TqnvNode *node = FDirTree.get();
    for (qsizetype i = 0; i < names.size(); ++i) {
        const bool last = i == names.size() - 1;
        TqnvNode *child = node->Find(names.at(i), false);
        if (!child) {
            if (!Create)
                return nullptr;
            child = node->Add(names.at(i));
            // Folders on the way are created by the concrete transport, the file at the end is
            // not. The node is added first because its folder path is read from its place in the
            // tree, and it is taken out again when the folder is refused.
            if (!(last && IsFile) && !DoCreateContainer(child)) {
                node->RemoveNode(child);
                return nullptr;
            }
        }
        node = child;
    }
    return node;
}

// Opens the named stream, or hands back the one already open. The tree holds the stream, so
// callers release it through FreeStream and do not delete it.
QIODevice *TqnvCustomIOTransport::GetStream(const QString &Name)
{
    const QString name = Name.isEmpty() ? FileName : Name;
    TqnvNode *node = ResolvePath(name, true, true);
    if (!node || node == FDirTree.get())
        throw Exception(QStringLiteral("Unable to parse path : \"%1\" to Nodes").arg(name));
    // An open stream is reused when it was opened for the same access, or when streams are meant
    // to survive closing.
    if (node->ObjectData() && (node->FilterAccess() == FilterAccess || !FreeStreamsOnClose))
        return node->ObjectData();
    // The old stream goes before the file is opened again. A written file the node owns is
    // finished by this, so reopening it for reading finds the complete contents.
    node->SetObjectData(nullptr);
    const QString fullPath = ToNativePath(BasePath, TreePath(node));
    QIODevice *stream = DoCreateStream(fullPath, node->Name());
    node->SetOriginalName(fullPath);
    node->SetObjectData(stream);
    node->SetFilterAccess(FilterAccess);
    return stream;
}

void TqnvCustomIOTransport::FreeStream(QIODevice *Stream, const QString &)
{
    if (!Stream)
        return;
    // The message is kept and thrown last, so the tree no longer holds the stream when the caller
    // sees the exception.
    const QString failure = FinishStream(Stream);
    if (FInternalFilter)
        if (TqnvNode *inner = FInternalFilter->FDirTree->Find(Stream, true))
            inner->TakeObjectData();
    if (TqnvNode *node = FDirTree->Find(Stream, true))
        node->SetObjectData(nullptr);
    if (!failure.isEmpty())
        throw Exception(failure, kCreateErrorClass);
}

// Frees the streams but keeps nodes and original names, which is what LoadClosedStreams reopens
// from. A write that fails here goes unreported, so CloseFilter finishes the files beforehand.
void TqnvCustomIOTransport::CloseAllStreams()
{
    if (!FreeStreamsOnClose)
        return;
    std::function<void(TqnvNode *)> close = [&](TqnvNode *node) {
        node->SetObjectData(nullptr);
        for (int i = 0; i < node->Count(); ++i)
            close(node->GetNode(i));
    };
    close(FDirTree.get());
}

void TqnvCustomIOTransport::FreeInner(std::unique_ptr<TqnvCustomIOTransport> &Transport)
{
    if (!Transport)
        return;
    Transport->FreeTempContainer();
    Transport.reset();
}

// Marks written files as dropped but leaves the streams in the tree for CloseFilter to free. Files
// already finished stay as they are.
void TqnvCustomIOTransport::DiscardStreams()
{
    std::function<void(TqnvNode *)> discard = [&](TqnvNode *node) {
        DiscardStream(node->ObjectData());
        for (int i = 0; i < node->Count(); ++i)
            discard(node->GetNode(i));
    };
    discard(FDirTree.get());
    if (FInternalFilter)
        FInternalFilter->DiscardStreams();
}

void TqnvCustomIOTransport::CloseFilter()
{
    FreeInner(FInternalFilter);
    FreeInner(FTempFilter);
    // Every written file is finished before the streams go, so that a failure is said here
    // and not lost in a destructor.
    QString failure;
    if (FreeStreamsOnClose) {
        std::function<void(TqnvNode *)> finish = [&](TqnvNode *node) {
            const QString f = FinishStream(node->ObjectData());
            // The first failure is the one reported; the remaining files are still finished.
            if (failure.isEmpty())
                failure = f;
            for (int i = 0; i < node->Count(); ++i)
                finish(node->GetNode(i));
        };
        finish(FDirTree.get());
    }
    CloseAllStreams();
    FDirTree->Clear();
    // Clearing destroyed the nodes below the root, and the current container may have been one of
    // them.
    FCurNode = FDirTree.get();
    if (!failure.isEmpty())
        throw Exception(failure, kCreateErrorClass);
}

// Streams[i] belongs to Names[i]; an entry is null where the transport created no stream.
void TqnvCustomIOTransport::LoadStreamsList(QStringList &Names, std::vector<QIODevice *> &Streams)
{
    Streams.clear();
    for (const QString &name : Names)
        Streams.push_back(GetStream(name));
}

// Opens with the present FilterAccess. To get contents back it has to be faRead, because a file
// transport set to faWrite starts a new empty file.
void TqnvCustomIOTransport::LoadClosedStreams()
{
    std::function<void(TqnvNode *)> load = [&](TqnvNode *node) {
        if (!node->OriginalName().isEmpty() && !node->ObjectData())
            node->SetObjectData(DoCreateStream(node->OriginalName(), node->Name()));
        for (int i = 0; i < node->Count(); ++i)
            load(node->GetNode(i));
    };
    load(FDirTree.get());
}

// Appends to both lists without clearing them, so they should arrive equally long. The streams
// stay owned by the tree, and a closed file contributes a null.
void TqnvCustomIOTransport::CopyStreamsNames(QStringList &Names, std::vector<QIODevice *> &Streams) const
{
    std::function<void(const TqnvNode *)> copy = [&](const TqnvNode *node) {
        if (node->IsFile() && node->Parent()) {
            Names.append(node->OriginalName());
            Streams.push_back(node->ObjectData());
        }
        for (int i = 0; i < node->Count(); ++i)
            copy(node->GetNode(i));
    };
    copy(FDirTree.get());
}

// Picks the first file in depth-first name order, preferring one from the internal transport. An
// empty tree here ends the search before that transport is asked.
TqnvNode *TqnvCustomIOTransport::GetFileNode() const
{
    if (FDirTree->FilesCount() == 0)
        return nullptr;
    if (FInternalFilter)
        if (TqnvNode *inner = FInternalFilter->GetFileNode())
            return inner;
    std::function<TqnvNode *(TqnvNode *)> first = [&](TqnvNode *node) -> TqnvNode * {
        for (int i = 0; i < node->Count(); ++i) {
            TqnvNode *child = node->GetNode(i);
            if (child->IsFile())
                return child;
            if (TqnvNode *found = first(child))
                return found;
        }
        return nullptr;
    };
    return first(FDirTree.get());
}

// The parent must exist already: "a\b\c" fails unless "a\b" is there. Names count from the root,
// not from the current container.
bool TqnvCustomIOTransport::CreateContainer(const QString &Name, bool SetCurrent)
{
    const QString name = ToTreeSeparators(Name);
    const qsizetype cut = name.lastIndexOf(kSep);
    TqnvNode *folder = ResolvePath(cut < 0 ? QString() : name.left(cut), false, false);
    if (!folder)
        return false;
    const QString leaf = name.mid(cut + 1);
    // ResolvePath interprets dots in the parent part only, so a last name made of dots is refused
    // here.
    if (leaf == QLatin1String(".") || leaf == QLatin1String(".."))
        return false;
    TqnvNode *node = leaf.isEmpty() ? FDirTree.get() : folder->Add(leaf);
    const bool accepted = DoCreateContainer(node);
    if (!accepted && node != FDirTree.get())
        folder->RemoveNode(node);
    else if (accepted && SetCurrent)
        FCurNode = node;
    return accepted;
}

bool TqnvCustomIOTransport::DeleteContainer(const QString &Name)
{
    // Looks among the direct children of the current container, and drops the node only after the
    // concrete transport has deleted its side.
    TqnvNode *node = FCurNode->Find(Name, false);
    if (!node || !DoDeleteContainer(node))
        return false;
    FCurNode->RemoveNode(node);
    return true;
}

void TqnvCustomIOTransport::SetCurrentContainer(const QString &Path)
{
    if (Path.isEmpty()) {
        FCurNode = FDirTree.get();
        return;
    }
    // Walks down from the current container and assigns at the end, so an unknown name on the way
    // leaves the current one unchanged.
    TqnvNode *node = FCurNode;
    for (const QString &part : ToTreeSeparators(Path).split(kSep, Qt::SkipEmptyParts)) {
        node = node->Find(part, false);
        if (!node)
            return;
    }
    FCurNode = node;
}

TqnvCustomIOTransport *TqnvCustomIOTransport::GetTempFilter()
{
    if (!FTempFilter && TempIOTransportClass()) {
        FTempFilter = TempIOTransportClass()();
        // Access is copied once, at creation; a later change on this transport does not reach the
        // helper. Without a temporary class the result is null.
        FTempFilter->FilterAccess = FilterAccess;
        FTempFilter->CreateTempContainer();
    }
    return FTempFilter.get();
}

void TqnvCustomIOTransport::SetTempFilter(std::unique_ptr<TqnvCustomIOTransport> Value)
{
    FreeInner(FTempFilter);
    FTempFilter = std::move(Value);
}

TqnvCustomIOTransport *TqnvCustomIOTransport::InternalFilter()
{
    // Calling this creates the transport and its temporary folder, so code that merely wants to
    // know whether one exists tests FInternalFilter instead.
    if (!FInternalFilter && TempIOTransportClass()) {
        FInternalFilter = TempIOTransportClass()();
        FInternalFilter->FilterAccess = FilterAccess;
        FInternalFilter->CreateTempContainer();
    }
    return FInternalFilter.get();
}

// ---------------------------------------------------------------------------------------------
// TqnvIOTransportFile

TqnvIOTransportFile::~TqnvIOTransportFile()
{
    // The base destructor closes streams but knows no folder, and by then this class's part is
    // gone, so the folder is removed here.
    if (FTempFolderCreated)
        FreeTempContainer();
}

std::unique_ptr<TqnvCustomIOTransport> TqnvIOTransportFile::NewInstance() const
{
    return std::make_unique<TqnvIOTransportFile>(true);
}

bool TqnvIOTransportFile::DoCreateContainer(TqnvNode *Node)
{
    // Reading accepts any folder without touching the disk; a missing one shows when the file in
    // it is opened.
    if (FilterAccess != faWrite)
        return true;
    const QString folder = ToNativePath(BasePath, TreePath(Node));
    if (!QDir().mkpath(folder))
        throw Exception(QStringLiteral("Cannot create directory \"%1\"").arg(folder), QStringLiteral("EInOutError"));
    return true;
}

QIODevice *TqnvIOTransportFile::DoCreateStream(const QString &FullPath, const QString &)
{
    if (FilterAccess == faWrite) {
        auto saved = std::make_unique<SavedStream>(FullPath);
        if (!saved->Start())
            throw Exception(saved->Failure(), kCreateErrorClass);
        // Released only after a successful start; on an exception the pointer frees the stream
        // itself. The tree node takes it over.
        return saved.release();
    }
    auto file = std::make_unique<QFile>();
    OpenFileForReading(FullPath, *file);
    return file.release();
}

void TqnvIOTransportFile::CreateTempContainer()
{
    if (FTempFolderCreated)
        return;
    // mkdtemp makes the folder under a fresh name in one step: no other process can take the
    // name between choosing it and creating it.
    QByteArray pattern = QFile::encodeName(TempFolder() + QStringLiteral("qvXXXXXX"));
    if (!mkdtemp(pattern.data()))
        throw Exception(QStringLiteral("Cannot create directory \"%1\"").arg(QFile::decodeName(pattern)),
                        QStringLiteral("EInOutError"));
    BasePath = QFile::decodeName(pattern);
    FTempFolderCreated = true;
}

void TqnvIOTransportFile::FreeTempContainer()
{
    if (!FTempFolderCreated)
        return;
    // Files still being written must take their final names first; finished later, they would
    // reappear after the removal.
    CloseAllStreams();
    // Only what this transport recorded goes: its files, then its folders when they are
    // empty, deepest first. Anything else placed there survives, and so does its folder.
    std::vector<QString> folders;
    std::function<void(TqnvNode *)> remove = [&](TqnvNode *node) {
        // Children come before their parent, so for "\a\b\1.png" the file goes first and the
        // folders are listed as "a/b", then "a". rmdir refuses a folder that is not empty.
        for (int i = 0; i < node->Count(); ++i)
            remove(node->GetNode(i));
        if (!node->OriginalName().isEmpty())
            QFile::remove(node->OriginalName());
        else if (node->Parent())
            folders.push_back(ToNativePath(BasePath, TreePath(node)));
    };
    remove(DirTree());
    for (const QString &folder : folders)
        QDir().rmdir(folder);
    QDir().rmdir(BasePath);
    DirTree()->Clear();
    FTempFolderCreated = false;
}

QString TqnvIOTransportFile::GetDescription() const { return GlobalResources().ResourceById(163); }

} // namespace tarmin::report
