/*
 * Cuts a text into items in one left-to-right pass, where each round takes a quoted or plain item
 * and then the separator behind it, so that even an empty item moves on by its comma.
 */
#include "editor/commatext.h"

namespace tarmin {

namespace {

bool isBlank(QChar c) { return c.unicode() >= 1 && c.unicode() <= ' '; }

} // namespace

QStringList splitCommaText(const QString &text)
{
    QStringList items;
    const qsizetype n = text.size();
    qsizetype p = 0;
    // A NUL ends the text, as it did where these lists were first written.
    const qsizetype nul = text.indexOf(QChar(0));
    const qsizetype end = nul < 0 ? n : nul;
    while (p < end && isBlank(text[p]))
        ++p;
    while (p < end) {
        QString item;
        if (text[p] == u'"') {
            ++p;
            while (p < end) {
                if (text[p] == u'"') {
                    // A quote closes the item unless another follows directly: "a""b" gives a"b.
                    // Without a closing quote the item runs to the end of the text.
                    if (p + 1 < end && text[p + 1] == u'"') {
                        item += u'"';
                        p += 2;
                        continue;
                    }
                    ++p;
                    break;
                }
                item += text[p++];
            }
        } else {
            const qsizetype start = p;
            while (p < end && text[p].unicode() > ' ' && text[p] != u',')
                ++p;
            item = text.mid(start, p - start);
        }
        items.append(item);
        while (p < end && isBlank(text[p]))
            ++p;
        if (p < end && text[p] == u',') {
            // Must be tested before stepping over the comma: for "a," the step reaches the end and
            // the outer loop stops, so the empty last item would be lost.
            if (p + 1 == end)
                items.append(QString());
            do
                ++p;
            while (p < end && isBlank(text[p]));
        }
    }
    return items;
}

} // namespace tarmin
