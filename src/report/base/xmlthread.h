#pragma once
// A document's elements read on a thread of their own while the calling thread makes what it
// makes of them: the text is scanned and decoded ahead, and each element comes to the sink on the
// calling thread, in the order and the shape an XmlReader with that sink gives them.
#include "report/base/xml.h"

#include <QString>
#include <memory>

class QIODevice;

namespace tarmin::report {

class TqnvThreadedXMLReader {
public:
    // A reader of Stream's elements from From (where its declaration ended) on another thread;
    // null where that cannot pay or cannot be done: the process may use one processor only, or the
    // stream is not a file that can be opened a second time.
    static std::unique_ptr<TqnvThreadedXMLReader> Open(QIODevice &Stream, qint64 From, XmlEncoding Encoding);
    ~TqnvThreadedXMLReader();
    TqnvThreadedXMLReader(const TqnvThreadedXMLReader &) = delete;
    TqnvThreadedXMLReader &operator=(const TqnvThreadedXMLReader &) = delete;

    // Reads the root element and everything below it into Sink. A fault of the document is thrown
    // here once the sink had every element before it; the stream is then left where the reader
    // stopped, as an XmlReader leaves it.
    void ReadRootItem(XmlSink &Sink);
    // The innermost element still open when the document ended; empty when every element closed.
    const QString &OpenAtEnd() const { return openAtEnd_; }
    // What the read tolerated or could not read as written, once it ended (failed included).
    const std::vector<XmlNote> &Notes() const { return notes_; }
    // Where the sink may put back an element of its own, without children and in no tree, once it
    // is done with it: the next element is read into it and into its text's buffer, rather than
    // into two new allocations per element.
    std::unique_ptr<TqnvXMLItem> &Spare() { return spare_; }

private:
    class Worker;
    TqnvThreadedXMLReader(QIODevice &Stream, std::unique_ptr<Worker> Reading);

    QIODevice &stream_;
    std::unique_ptr<Worker> worker_;
    QString openAtEnd_;
    std::vector<XmlNote> notes_;
    std::unique_ptr<TqnvXMLItem> spare_;
};

} // namespace tarmin::report
