#pragma once
// The text dump of prepared pages: one line per object,
// `p<page> <depth> <name> <class> l= t= w= h= "<text>"`, in each page's store order. Bands
// are depth 0 with their positions on the printable area; their objects are deeper, relative
// to their parent. Golden files of prepared reports compare these lines.
#include <QString>
#include <QTextStream>
#include <memory>

namespace tarmin::report {

class TqnvComponent;
class TqnvPreviewPages;

// The text with backslash, quote, CR and LF written as \\, \", \r, \n.
QString DumpEscape(const QString &Text);
// The line of one object at a depth, and with Children the lines of everything below it.
void DumpPreparedObject(TqnvComponent *Object, int PageNumber, int Depth, bool Children, QTextStream &Out);
// The lines of one page object (PageNumber from 1).
void DumpPreparedPage(TqnvComponent *Page, int PageNumber, QTextStream &Out);
// Every page of a store; a page that cannot be rebuilt writes no line (the store's Errors
// say why).
void DumpPreparedPages(TqnvPreviewPages &Pages, QTextStream &Out);

} // namespace tarmin::report
