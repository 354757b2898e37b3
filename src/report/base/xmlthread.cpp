#include "report/base/xmlthread.h"

#include <QFile>
#include <QHash>
#include <QThread>
#include <algorithm>
#include <condition_variable>
#include <deque>
#include <exception>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace tarmin::report {
namespace {

// Elements go across in batches: one hand-over per element would cost more than its reading.
constexpr size_t kBatchElements = 512;
// How far the reading thread may run ahead, in batches, before it waits.
constexpr size_t kBatchesAhead = 8;
// A reading thread that waits for room is woken once this few batches are left to read, not
// at every batch taken: each wake-up is a system call and a switch on the other core, and
// half the queue still keeps the calling thread busy while the reading catches up.
constexpr size_t kWakeReaderAt = kBatchesAhead / 2;

struct ReadEvent {
    enum Kind : uint8_t { Open, Leaf, Close };
    Kind kind = Close;
    uint32_t name = 0;
    qint64 offset = 0;
    size_t textAt = 0;
    size_t textSize = 0;
};

struct Batch {
    std::vector<ReadEvent> events;
    // The attribute texts of the batch's elements, one after the other.
    std::u16string text;
    // The element names met first in this batch, numbered on from those of the batches before.
    std::vector<QString> names;
    bool last = false;
    std::exception_ptr error;
    QString openAtEnd;
    std::vector<XmlNote> notes;
    qint64 end = 0;

    void clear()
    {
        events.clear();
        text.clear();
        names.clear();
    }
};

// The reading thread was told to stop: the calling thread gave up the read.
struct Stopped {};

// The same file opened a second time, with a position of its own: the calling thread may still
// seek its own while the other reads (for the line numbers of its messages).
std::unique_ptr<QFile> openAgain(QIODevice &Stream)
{
    auto *file = qobject_cast<QFile *>(&Stream);
    if (!file || file->isSequential() || file->handle() < 0)
        return nullptr;
    auto again = std::make_unique<QFile>(QStringLiteral("/proc/self/fd/%1").arg(file->handle()));
    if (!again->open(QIODevice::ReadOnly) || again->size() != file->size())
        return nullptr;
    return again;
}

} // namespace

class TqnvThreadedXMLReader::Worker final : public XmlSink {
public:
    Worker(std::unique_ptr<QFile> File, qint64 From, XmlEncoding Encoding) : file_(std::move(File)), from_(From), encoding_(Encoding)
    {
        filling_ = std::make_unique<Batch>();
        thread_ = std::thread([this] { run(); });
    }

    ~Worker() override
    {
        {
            const std::lock_guard<std::mutex> lock(mutex_);
            stop_ = true;
        }
        changed_.notify_all();
        thread_.join();
    }

    // The next batch, waited for; handed back through giveBack once read.
    std::unique_ptr<Batch> take()
    {
        std::unique_lock<std::mutex> lock(mutex_);
        changed_.wait(lock, [this] { return !full_.empty() || failed_; });
        if (full_.empty())
            std::rethrow_exception(failed_);
        std::unique_ptr<Batch> batch = std::move(full_.front());
        full_.pop_front();
        const bool wake = readerWaits_ && full_.size() <= kWakeReaderAt;
        lock.unlock();
        if (wake)
            changed_.notify_all();
        return batch;
    }

    void giveBack(std::unique_ptr<Batch> Used)
    {
        Used->clear();
        const std::lock_guard<std::mutex> lock(mutex_);
        spare_.push_back(std::move(Used));
    }

    bool Opened(XmlItem &Item) override
    {
        add(ReadEvent::Open, Item);
        return true;
    }
    void Element(std::unique_ptr<XmlItem> Item) override { add(ReadEvent::Leaf, *Item); }
    void Closed(XmlItem &) override
    {
        filling_->events.push_back(ReadEvent{});
        sendWhenFull();
    }

private:
    void run()
    {
        try {
            TqnvXMLReader reader(*file_);
            reader.SetPosition(from_);
            reader.SetEncoding(encoding_);
            reader.SetSink(this);
            TqnvXMLItem top;
            try {
                reader.ReadRootItem(&top, true);
                filling_->openAtEnd = reader.OpenAtEnd();
            } catch (const Stopped &) {
                throw;
            } catch (...) {
                filling_->error = std::current_exception();
            }
            filling_->notes = reader.Notes();
            filling_->end = reader.Position();
            filling_->last = true;
            send();
        } catch (const Stopped &) {
        } catch (...) {
            // What failed outside the document's reading (no memory for a batch) still ends the
            // read for the calling thread, which would otherwise wait for ever.
            const std::lock_guard<std::mutex> lock(mutex_);
            failed_ = std::current_exception();
            changed_.notify_all();
        }
    }

    void add(ReadEvent::Kind Kind, const XmlItem &Item)
    {
        const QString &text = Item.Text();
        Batch &batch = *filling_;
        batch.events.push_back({Kind, nameNumber(Item.Name()), Item.Offset(), batch.text.size(), size_t(text.size())});
        batch.text.append(reinterpret_cast<const char16_t *>(text.constData()), size_t(text.size()));
        sendWhenFull();
    }

    // Names come in runs of one: the one before is compared first, without hashing.
    uint32_t nameNumber(const QString &Name)
    {
        if (Name.constData() == lastName_.constData() || Name == lastName_)
            return lastNumber_;
        auto known = numbers_.constFind(Name);
        if (known == numbers_.cend()) {
            known = numbers_.insert(Name, uint32_t(numbers_.size()));
            // A copy of its own: only the calling thread counts its references.
            filling_->names.push_back(QString(Name.constData(), Name.size()));
        }
        lastName_ = Name;
        lastNumber_ = known.value();
        return lastNumber_;
    }

    void sendWhenFull()
    {
        if (filling_->events.size() >= kBatchElements)
            send();
    }

    void send()
    {
        std::unique_lock<std::mutex> lock(mutex_);
        if (!stop_ && full_.size() >= kBatchesAhead) {
            readerWaits_ = true;
            changed_.wait(lock, [this] { return stop_ || full_.size() <= kWakeReaderAt; });
            readerWaits_ = false;
        }
        if (stop_)
            throw Stopped{};
        const bool last = filling_->last;
        full_.push_back(std::move(filling_));
        if (!last) {
            if (spare_.empty()) {
                filling_ = std::make_unique<Batch>();
            } else {
                filling_ = std::move(spare_.back());
                spare_.pop_back();
            }
        }
        lock.unlock();
        changed_.notify_all();
    }

    std::unique_ptr<QFile> file_;
    const qint64 from_;
    const XmlEncoding encoding_;
    std::unique_ptr<Batch> filling_;
    QHash<QString, uint32_t> numbers_;
    QString lastName_;
    uint32_t lastNumber_ = 0;

    std::mutex mutex_;
    std::condition_variable changed_;
    std::deque<std::unique_ptr<Batch>> full_, spare_;
    std::exception_ptr failed_;
    bool stop_ = false;
    // The reading thread waits in send() for the queue to drain.
    bool readerWaits_ = false;
    std::thread thread_;
};

std::unique_ptr<TqnvThreadedXMLReader> TqnvThreadedXMLReader::Open(QIODevice &Stream, qint64 From, XmlEncoding Encoding)
{
    if (QThread::idealThreadCount() < 2)
        return nullptr;
    std::unique_ptr<QFile> again = openAgain(Stream);
    if (!again)
        return nullptr;
    return std::unique_ptr<TqnvThreadedXMLReader>(
        new TqnvThreadedXMLReader(Stream, std::make_unique<Worker>(std::move(again), From, Encoding)));
}

TqnvThreadedXMLReader::TqnvThreadedXMLReader(QIODevice &Stream, std::unique_ptr<Worker> Reading) : stream_(Stream), worker_(std::move(Reading)) {}

TqnvThreadedXMLReader::~TqnvThreadedXMLReader() = default;

namespace {

// The calling thread's side: the events made elements again and handed to the sink. An element
// the sink wants whole is gathered here, as the reader would have read it into a tree.
class Replay {
public:
    Replay(XmlSink &Sink, std::unique_ptr<TqnvXMLItem> &Spare) : sink_(Sink), spare_(Spare) {}

    void learn(std::vector<QString> &Names)
    {
        for (QString &name : Names)
            names_.push_back(std::move(name));
    }

    void play(const ReadEvent &Event, const std::u16string &Text)
    {
        switch (Event.kind) {
        case ReadEvent::Open: open(made(Event, Text)); return;
        case ReadEvent::Leaf: leaf(made(Event, Text)); return;
        case ReadEvent::Close: close(); return;
        }
    }

private:
    std::unique_ptr<TqnvXMLItem> made(const ReadEvent &Event, const std::u16string &Text)
    {
        std::unique_ptr<TqnvXMLItem> item = spare_ ? std::move(spare_) : std::make_unique<TqnvXMLItem>();
        // A reused element held the same name as a rule: sharing it again would count its
        // references up and down, each a locked instruction, for every element of the file.
        if (const QString &name = names_.at(Event.name); !item->Name().isSharedWith(name))
            item->SetName(name);
        setText(item->TextRef(), Text.data() + Event.textAt, qsizetype(Event.textSize));
        item->SetOffset(Event.offset);
        return item;
    }

    // Into the buffer the text holds where it is its own and has room, as a reused element's has.
    static void setText(QString &To, const char16_t *From, qsizetype Size)
    {
        if (Size == 0) {
            To = QString();
        } else if (To.isDetached() && To.capacity() >= Size) {
            To.resize(Size);
            std::copy_n(From, Size, reinterpret_cast<char16_t *>(To.data()));
        } else {
            To = QString(reinterpret_cast<const QChar *>(From), Size);
        }
    }

    void open(std::unique_ptr<TqnvXMLItem> Item)
    {
        if (whole_) {
            TqnvXMLItem *child = Item.get();
            gathering_->AddItem(Item.release());
            gathering_ = child;
        } else if (sink_.Opened(*Item)) {
            open_.push_back(std::move(Item));
        } else {
            whole_ = std::move(Item);
            gathering_ = whole_.get();
        }
    }

    void leaf(std::unique_ptr<TqnvXMLItem> Item)
    {
        if (whole_)
            gathering_->AddItem(Item.release());
        else
            sink_.Element(std::move(Item));
    }

    void close()
    {
        if (!whole_) {
            if (open_.empty())
                return;
            const std::unique_ptr<TqnvXMLItem> item = std::move(open_.back());
            open_.pop_back();
            sink_.Closed(*item);
            return;
        }
        if (gathering_ != whole_.get()) {
            gathering_ = static_cast<TqnvXMLItem *>(gathering_->Parent());
            return;
        }
        std::unique_ptr<TqnvXMLItem> whole = std::move(whole_);
        gathering_ = nullptr;
        // The root read whole ends the read; any other element goes to the sink as a subtree.
        if (open_.empty())
            sink_.Closed(*whole);
        else
            sink_.Element(std::move(whole));
    }

    XmlSink &sink_;
    std::unique_ptr<TqnvXMLItem> &spare_;
    std::vector<QString> names_;
    std::vector<std::unique_ptr<TqnvXMLItem>> open_;
    std::unique_ptr<TqnvXMLItem> whole_;
    TqnvXMLItem *gathering_ = nullptr;
};

} // namespace

void TqnvThreadedXMLReader::ReadRootItem(XmlSink &Sink)
{
    Replay replay(Sink, spare_);
    for (;;) {
        std::unique_ptr<Batch> batch = worker_->take();
        replay.learn(batch->names);
        for (const ReadEvent &event : batch->events)
            replay.play(event, batch->text);
        if (batch->last) {
            notes_ = std::move(batch->notes);
            if (!stream_.isSequential())
                stream_.seek(batch->end);
            if (batch->error)
                std::rethrow_exception(batch->error);
            openAtEnd_ = batch->openAtEnd;
            return;
        }
        worker_->giveBack(std::move(batch));
    }
}

} // namespace tarmin::report
