/*
 * Turns prepared pages into text, one line per object: DumpPreparedPages fetches each page,
 * DumpPreparedPage starts at depth 0 with the page's direct children, and DumpPreparedObject
 * writes a parent before its children, one depth further for each level.
 */
#include "report/engine/pagedump.h"

#include "report/model/component.h"
#include "report/engine/previewpages.h"

namespace tarmin::report {

namespace {

// Negative zero equals 0, so it is replaced and prints as 0.0000 instead of -0.0000.
QString number(double v) { return QString::number(v == 0 ? 0.0 : v, 'f', 4); }

} // namespace

void DumpPreparedObject(TqnvComponent *c, int page, int depth, bool children, QTextStream &out)
{
    out << 'p' << page << ' ' << depth << ' ' << c->name() << ' ' << c->className() << " l=" << number(c->Left())
        << " t=" << number(c->Top()) << " w=" << number(c->Width()) << " h=" << number(c->Height()) << " \""
        << (c->HasMemoText() ? DumpEscape(c->GetMemoText()) : QString()) << "\"\n";
    if (children)
        for (TqnvComponent *child : c->Objects())
            DumpPreparedObject(child, page, depth + 1, true, out);
}

QString DumpEscape(const QString &Text)
{
    QString out;
    out.reserve(Text.size());
    for (const QChar ch : Text) {
        // Escaping line breaks keeps an object on one line; escaping the backslash keeps a typed
        // backslash and n distinct from a line feed.
        switch (ch.unicode()) {
        case '\\': out += QLatin1String("\\\\"); break;
        case '"': out += QLatin1String("\\\""); break;
        case '\r': out += QLatin1String("\\r"); break;
        case '\n': out += QLatin1String("\\n"); break;
        default: out += ch;
        }
    }
    return out;
}

void DumpPreparedPage(TqnvComponent *Page, int PageNumber, QTextStream &Out)
{
    for (TqnvComponent *c : Page->Objects())
        DumpPreparedObject(c, PageNumber, 0, true, Out);
}

void DumpPreparedPages(TqnvPreviewPages &Pages, QTextStream &Out)
{
    // The shared pointer keeps the page alive while its lines are written.
    for (int i = 0; i < Pages.Count(); ++i)
        if (const std::shared_ptr<TqnvComponent> page = Pages.GetPage(i))
            DumpPreparedPage(page.get(), i + 1, Out);
}

} // namespace tarmin::report
