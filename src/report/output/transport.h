#pragma once
// Where the report engine's output goes. A transport hands out named streams, keeps them in a
// tree of containers and closes them; the file transport maps that tree onto folders under a
// base path. Inside the tree "\" separates names; "/" from callers is read as "\" and native
// separators appear only where the file transport touches the file system.
#include <QIODevice>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <utility>
#include <vector>

namespace tarmin::report {

class TqnvReport;

enum TqnvFilterAccess { faRead, faWrite };

enum TqnvFilterVisibleState {
    fvDesigner,
    fvPreview,
    fvExport,
    fvDesignerFileFilter,
    fvPreviewFileFilter,
    fvExportFileFilter,
    fvOther
};
using TqnvFilterVisibility = unsigned;
constexpr TqnvFilterVisibility VisibleIn(TqnvFilterVisibleState s) { return 1u << s; }

enum TqnvIOTransportStream { tsIORead, tsIOWrite };
using TqnvIOTransportStreams = unsigned;

// A name in the transport's tree: a container (folder) or, once it holds an object or a full
// path, a file. Children are kept sorted and found without regard to case.
class TqnvNode {
public:
    using Notify = std::function<void(const QString &Name, bool Flag, QIODevice *Object)>;

    TqnvNode() = default;
    ~TqnvNode();
    TqnvNode(const TqnvNode &) = delete;
    TqnvNode &operator=(const TqnvNode &) = delete;

    TqnvNode *Add(const QString &Name, QIODevice *Object = nullptr);
    void Clear();
    int Count() const { return int(FNodesList.size()); }
    TqnvNode *GetNode(int Index) const { return FNodesList.at(size_t(Index)).get(); }
    TqnvNode *GetRoot();
    TqnvNode *Parent() const { return FParent; }
    TqnvNode *Find(const QIODevice *Object, bool SearchInChildren) const;
    TqnvNode *Find(const QString &Name, bool SearchInChildren) const;
    void RemoveNode(TqnvNode *Node);

    QString Name() const { return FName; }
    void SetName(const QString &Value);
    QIODevice *ObjectData() const { return FObjectData; }
    // Frees an owned previous object.
    void SetObjectData(QIODevice *Value);
    // Forgets the object without freeing it.
    QIODevice *TakeObjectData();
    QString OriginalName() const { return FOriginalName; }
    void SetOriginalName(const QString &Value);
    bool OwnObject() const { return FOwnObject; }
    void SetOwnObject(bool Value) { FOwnObject = Value; }
    TqnvFilterAccess FilterAccess() const { return FFilterAccess; }
    void SetFilterAccess(TqnvFilterAccess Value) { FFilterAccess = Value; }
    int FilesCount() const { return FFilesCount; }
    bool IsFile() const { return FObjectData || !FOriginalName.isEmpty(); }

    Notify OnAddItem;
    Notify OnRemoveItem;

private:
    void CountFiles(int Delta);
    void FreeObject();

    TqnvNode *FParent = nullptr;
    std::vector<std::unique_ptr<TqnvNode>> FNodesList;
    QIODevice *FObjectData = nullptr;
    QString FName;
    QString FOriginalName;
    bool FOwnObject = true;
    TqnvFilterAccess FFilterAccess = faWrite;
    int FFilesCount = 0;
};

class TqnvCustomIOTransport;
class TqnvCustomExportFilter;

// A transport class is a factory of unregistered instances.
using TqnvIOTransportClass = std::function<std::unique_ptr<TqnvCustomIOTransport>()>;

// The transports alive and not created unregistered, in creation order.
const std::vector<TqnvCustomIOTransport *> &IOTransports();

class TqnvCustomIOTransport {
public:
    explicit TqnvCustomIOTransport(bool NoRegister = false);
    virtual ~TqnvCustomIOTransport();
    TqnvCustomIOTransport(const TqnvCustomIOTransport &) = delete;
    TqnvCustomIOTransport &operator=(const TqnvCustomIOTransport &) = delete;

    // A new unregistered instance of this transport's own class.
    virtual std::unique_ptr<TqnvCustomIOTransport> NewInstance() const = 0;

    virtual QString GetFilterString() const { return FFilterString; }
    virtual TqnvFilterVisibility GetVisibility() const { return FVisibility; }
    virtual void SetVisibility(TqnvFilterVisibility Value) { FVisibility = Value; }
    virtual bool DoCreateContainer(TqnvNode *) { return true; }
    virtual bool DoDeleteContainer(TqnvNode *) { return true; }
    virtual QIODevice *DoCreateStream(const QString &FullPath, const QString &FileName);
    virtual void CreateTempContainer() {}
    virtual void FreeTempContainer() {}
    virtual QIODevice *GetStream(const QString &FileName = QString());
    virtual void FreeStream(QIODevice *Stream, const QString &FileName = QString());
    virtual bool DoFilterProcessStream(QIODevice *, void *) { return false; }
    virtual bool AllInOneContainer() const { return false; }
    virtual bool OpenFilter() { return true; }
    virtual void CloseFilter();
    // The work the streams were written for failed: what they hold is dropped and each file
    // that was there stays as it was. Call it before CloseFilter.
    virtual void DiscardStreams();
    virtual void AssignFilter(const TqnvCustomIOTransport *Source);
    virtual void AssignSharedProperties(const TqnvCustomIOTransport *) {}
    virtual QString GetDescription() const { return QString(); }

    std::unique_ptr<TqnvCustomIOTransport> CreateFilterClone(TqnvFilterVisibleState CreatedFrom) const;
    void AssignOriginalSharedProperties();
    void InitFromExport(const TqnvCustomExportFilter *Filter);

    void CloseAllStreams();
    void LoadStreamsList(QStringList &Names, std::vector<QIODevice *> &Streams);
    void LoadClosedStreams();
    void CopyStreamsNames(QStringList &Names, std::vector<QIODevice *> &Streams) const;
    TqnvNode *GetFileNode() const;

    bool CreateContainer(const QString &Name, bool SetCurrent = false);
    bool DeleteContainer(const QString &Name);
    void SetCurrentContainer(const QString &Path);
    QString GetCurrentContainer() const { return FCurNode->Name(); }

    TqnvCustomIOTransport *GetTempFilter();
    void SetTempFilter(std::unique_ptr<TqnvCustomIOTransport> Value);
    TqnvCustomIOTransport *InternalFilter();

    TqnvNode *DirTree() const { return FDirTree.get(); }
    TqnvNode *CurNode() const { return FCurNode; }

    TqnvReport *Report = nullptr;
    bool ShowDialog = false;
    bool OverwritePrompt = false;
    QString DefaultPath;
    QString BasePath;
    QString FileName;
    QString DefaultExt;
    QString ExtDescription;
    QString FFilterString;
    TqnvFilterAccess FilterAccess = faRead;
    TqnvFilterVisibleState CreatedFrom = fvOther;
    bool FreeStreamsOnClose = true;
    bool ClosedLoadLock = false;
    TqnvIOTransportStreams SupportedStreams = (1u << tsIORead) | (1u << tsIOWrite);
    const TqnvCustomIOTransport *OriginalCopy = nullptr;
    bool NoRegister() const { return FNoRegister; }

    // The path's node, made (folders through the creation hook) when Create; null when the
    // path cannot be resolved inside the tree. "." and ".." segments move within the tree and
    // never above its root, so names from report data cannot reach outside the base folder.
    TqnvNode *ResolvePath(const QString &Path, bool Create, bool IsFile);
    // The tree path of a node, each name preceded by "\".
    static QString TreePath(const TqnvNode *Node);

protected:
    TqnvFilterVisibility FVisibility = 0;

private:
    void FreeInner(std::unique_ptr<TqnvCustomIOTransport> &Transport);

    bool FNoRegister = false;
    std::unique_ptr<TqnvCustomIOTransport> FTempFilter;
    std::unique_ptr<TqnvCustomIOTransport> FInternalFilter;
    std::unique_ptr<TqnvNode> FDirTree;
    TqnvNode *FCurNode = nullptr;
};

class TqnvIOTransportFile : public TqnvCustomIOTransport {
public:
    explicit TqnvIOTransportFile(bool NoRegister = false) : TqnvCustomIOTransport(NoRegister) {}
    ~TqnvIOTransportFile() override;
    std::unique_ptr<TqnvCustomIOTransport> NewInstance() const override;

    // The plain file transport is never offered in transport lists.
    void SetVisibility(TqnvFilterVisibility) override { FVisibility = 0; }
    bool DoCreateContainer(TqnvNode *Node) override;
    QIODevice *DoCreateStream(const QString &FullPath, const QString &FileName) override;
    void CreateTempContainer() override;
    void FreeTempContainer() override;
    QString GetDescription() const override;
    bool TempFolderCreated() const { return FTempFolderCreated; }

private:
    bool FTempFolderCreated = false;
};

// Process-wide class slots. The default and temporary classes are the file transport until
// replaced; the save-dialog class is empty until a dialog transport registers itself.
TqnvIOTransportClass &DefaultIOTransportClass();
TqnvIOTransportClass &TempIOTransportClass();
TqnvIOTransportClass &SaveDialogIOTransportClass();

} // namespace tarmin::report
