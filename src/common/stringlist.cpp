/*
 * Lines and their objects sit in one vector, and all ordering and searching goes through
 * compareStrings(), so case never tells two lines apart. Whatever changes a line's length or the
 * number of lines also calls holdFor(), which keeps units_ and the memory charge in step with the
 * vector. Loading decodes bytes and splits them in setText(); that and setCommaText() end in
 * setStrings(), which clears the list and adds line by line, so sorting and the duplicates rule
 * apply to loaded text too. Saving runs the other way, from text() through saveToStream().
 */
#include "common/stringlist.h"

#include "common/boundedread.h"
#include "common/cp1251.h"
#include "common/exception.h"
#include "common/savefile.h"

#include <QBuffer>
#include <algorithm>

namespace tarmin {

static Exception listError(const QString &message) { return Exception(message, QStringLiteral("EStringListError")); }

const ClassInfo &StringList::stringsClassInfo()
{
    // Calling the parent's function, here and in staticClassInfo(), builds the parent's record
    // first, whichever of them is asked for first.
    static const ClassInfo info{QStringLiteral("TStrings"), &Persistent::staticClassInfo(), [] { return new StringList; }, {}};
    return info;
}

const ClassInfo &StringList::staticClassInfo()
{
    static const ClassInfo info{QStringLiteral("TStringList"), &stringsClassInfo(), [] { return new StringList; }, {}};
    return info;
}

const ClassInfo &StringList::classInfo() const { return staticClassInfo(); }

void StringList::assign(const Persistent *source)
{
    auto *other = dynamic_cast<const StringList *>(source);
    if (!other) {
        // A null source lands here as well, since the cast of null gives null.
        Persistent::assign(source);
        return;
    }
    // Without this the clear() below would empty the source before it is copied.
    if (other == this)
        return;
    clear();
    // Only lines and objects are taken over. This list keeps its own sorted and duplicates
    // settings, so a sorted target reorders what it receives and may skip or refuse equal lines.
    for (const Item &i : other->items_)
        addObject(i.s, i.o);
}

int StringList::compareStrings(const QString &a, const QString &b) { return QString::compare(a, b, Qt::CaseInsensitive); }

void StringList::checkIndex(int index) const
{
    if (index < 0 || index >= count())
        throw listError(QStringLiteral("List index (%1) out of bounds").arg(index));
}

QString StringList::get(int index) const
{
    checkIndex(index);
    return items_[size_t(index)].s;
}

void StringList::holdFor(qsizetype lines, qint64 units)
{
    // Each line costs a flat amount plus two bytes per UTF-16 unit: 3 lines with 10 units together
    // cost 3 * kHeldLineBytes + 20. units_ is set second, so it keeps its old value when the
    // charge is refused.
    held_.set(qint64(lines) * kHeldLineBytes + 2 * units);
    units_ = units;
}

void StringList::put(int index, const QString &s)
{
    if (sorted_)
        throw listError(QStringLiteral("Operation not allowed on sorted list"));
    checkIndex(index);
    QString &line = items_[size_t(index)].s;
    // Charged before the line changes, so a refusal leaves the old text in place. With 10 units in
    // the list, replacing "abc" by "abcde" charges for 12.
    holdFor(count(), units_ - line.size() + s.size());
    line = s;
}

Object *StringList::object(int index) const
{
    checkIndex(index);
    return items_[size_t(index)].o;
}

void StringList::putObject(int index, Object *o)
{
    checkIndex(index);
    items_[size_t(index)].o = o;
}

int StringList::addObject(const QString &s, Object *o)
{
    int index = count();
    // Duplicates are looked for only in a sorted list. find() also sets index to the insertion
    // place when it finds nothing; with dupAccept an equal line goes in front of those already
    // there.
    if (sorted_) {
        if (find(s, index)) {
            // The line already present stays as it is, and the object passed in is not stored.
            if (duplicates_ == dupIgnore)
                return index;
            if (duplicates_ == dupError)
                throw listError(QStringLiteral("String list does not allow duplicates"));
        }
    }
    holdFor(count() + 1, units_ + s.size());
    items_.insert(items_.begin() + index, Item{s, o});
    return index;
}

void StringList::insertObject(int index, const QString &s, Object *o)
{
    if (sorted_)
        throw listError(QStringLiteral("Operation not allowed on sorted list"));
    // An index equal to count() is allowed and appends.
    if (index < 0 || index > count())
        throw listError(QStringLiteral("List index (%1) out of bounds").arg(index));
    holdFor(count() + 1, units_ + s.size());
    items_.insert(items_.begin() + index, Item{s, o});
}

void StringList::remove(int index)
{
    checkIndex(index);
    // Worked out before the erase, while the line's length can still be read.
    const qint64 units = units_ - items_[size_t(index)].s.size();
    items_.erase(items_.begin() + index);
    holdFor(count(), units);
}

void StringList::clear()
{
    items_.clear();
    holdFor(0, 0);
}

void StringList::move(int curIndex, int newIndex)
{
    if (curIndex == newIndex)
        return;
    checkIndex(curIndex);
    checkIndex(newIndex);
    // A copy, because the erase destroys the element. newIndex is the place in the finished list:
    // moving 0 to 2 in A, B, C leaves B, C after the erase and gives B, C, A.
    const Item item = items_[size_t(curIndex)];
    items_.erase(items_.begin() + curIndex);
    items_.insert(items_.begin() + newIndex, item);
}

int StringList::indexOf(const QString &s) const
{
    if (sorted_) {
        int index = 0;
        return find(s, index) ? index : -1;
    }
    for (int i = 0; i < count(); ++i)
        if (compareStrings(items_[size_t(i)].s, s) == 0)
            return i;
    return -1;
}

// The first "=" ends the name, so "a=b=c" has the name "a" and the value "b=c". The result is -1
// for a line without one.
static qsizetype nameEnd(const QString &line) { return line.indexOf(QLatin1Char('=')); }

int StringList::indexOfName(const QString &name) const
{
    // A linear search even when the list is sorted, as the order is that of whole lines and not of
    // names. Lines without "=" are passed over.
    for (int i = 0; i < count(); ++i) {
        const QString &s = items_[size_t(i)].s;
        const qsizetype eq = nameEnd(s);
        if (eq >= 0 && compareStrings(s.left(eq), name) == 0)
            return i;
    }
    return -1;
}

int StringList::indexOfObject(const Object *o) const
{
    for (int i = 0; i < count(); ++i)
        if (items_[size_t(i)].o == o)
            return i;
    return -1;
}

bool StringList::find(const QString &s, int &index) const
{
    // The first of equal lines is found, and a missing line's place is after smaller ones.
    int lo = 0, hi = count() - 1;
    bool found = false;
    while (lo <= hi) {
        const int mid = (lo + hi) / 2;
        const int c = compareStrings(items_[size_t(mid)].s, s);
        if (c < 0) {
            lo = mid + 1;
        } else {
            // A match also moves hi down, so that with dupAccept the search goes on to the first
            // equal line. In a, b, b, b, c a search for b hits 2, then a at 0, then 1, and ends
            // with lo = 1. With the other settings lo = mid ends the loop at once, and the result
            // is 2.
            hi = mid - 1;
            if (c == 0) {
                found = true;
                if (duplicates_ != dupAccept)
                    lo = mid;
            }
        }
    }
    index = lo;
    return found;
}

void StringList::sort()
{
    // Stable, so lines differing only in case keep their relative order.
    std::stable_sort(items_.begin(), items_.end(), [](const Item &a, const Item &b) { return compareStrings(a.s, b.s) < 0; });
}

void StringList::setSorted(bool sorted)
{
    // Sorts only on the change from unsorted. Equal lines already in the list stay, whatever the
    // duplicates setting.
    if (sorted && !sorted_)
        sort();
    sorted_ = sorted;
}

QString StringList::name(int index) const
{
    const QString s = get(index);
    const qsizetype eq = nameEnd(s);
    return eq >= 0 ? s.left(eq) : QString();
}

QString StringList::value(const QString &name) const
{
    const int i = indexOfName(name);
    // A missing name and an empty value both come back as empty text; indexOfName() tells them
    // apart.
    if (i < 0)
        return QString();
    const QString &s = items_[size_t(i)].s;
    return s.mid(nameEnd(s) + 1);
}

void StringList::setValue(const QString &name, const QString &value)
{
    // An empty value keeps the line (as "name="), so nothing is lost by clearing a value.
    const int i = indexOfName(name);
    const QString line = name + QLatin1Char('=') + value;
    if (i < 0)
        add(line);
    else if (sorted_) {
        // put() refuses a sorted list, and the new value may belong at another place, so the line
        // is taken out and added again.
        remove(i);
        add(line);
    } else
        put(i, line);
}

QString StringList::commaText() const
{
    // One empty line would otherwise give the same empty text as a list without lines.
    if (count() == 1 && items_[0].s.isEmpty())
        return QStringLiteral("\"\"");
    QString out;
    for (int i = 0; i < count(); ++i) {
        const QString &s = items_[size_t(i)].s;
        bool quote = false;
        for (const QChar c : s)
            if (c.unicode() <= ' ' || c == QLatin1Char(',') || c == QLatin1Char('"'))
                quote = true;
        if (i > 0)
            out += QLatin1Char(',');
        if (quote) {
            QString q = s;
            // Quotes inside are doubled: a"b is written as "a""b".
            q.replace(QLatin1String("\""), QLatin1String("\"\""));
            out += QLatin1Char('"') + q + QLatin1Char('"');
        } else {
            out += s;
        }
    }
    return out;
}

void StringList::setCommaText(const QString &text)
{
    QStringList items;
    qsizetype i = 0;
    const qsizetype n = text.size();
    // Character 0 is no blank here, so it stays part of an unquoted item.
    auto blank = [&](qsizetype k) { return text.at(k).unicode() > 0 && text.at(k).unicode() <= ' '; };
    while (i < n && blank(i))
        ++i;
    // Blanks separate items just as commas do: a b,c gives three. A quote opens a quoted item only
    // at its start, and a quoted item that is never closed runs to the end of the text.
    while (i < n) {
        QString item;
        if (text.at(i) == QLatin1Char('"')) {
            ++i;
            while (i < n) {
                if (text.at(i) == QLatin1Char('"')) {
                    if (i + 1 < n && text.at(i + 1) == QLatin1Char('"')) {
                        item += QLatin1Char('"');
                        i += 2;
                        continue;
                    }
                    ++i;
                    break;
                }
                item += text.at(i++);
            }
        } else {
            while (i < n && text.at(i) != QLatin1Char(',') && !blank(i))
                item += text.at(i++);
        }
        items << item;
        while (i < n && blank(i))
            ++i;
        if (i < n && text.at(i) == QLatin1Char(',')) {
            ++i;
            // A comma at the very end stands for one more empty item, so "a," gives "a" and an
            // empty line, as commaText() writes them.
            if (i == n)
                items << QString();
            while (i < n && blank(i))
                ++i;
        }
    }
    setStrings(items);
}

QString StringList::text() const
{
    QString out;
    for (const Item &i : items_)
        out += i.s + QStringLiteral("\r\n");
    return out;
}

void StringList::setText(const QString &text)
{
    QStringList lines;
    qsizetype start = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c == QLatin1Char('\r') || c == QLatin1Char('\n')) {
            lines << text.mid(start, i - start);
            // CR LF counts as one line end; a lone CR or LF ends a line too.
            if (c == QLatin1Char('\r') && i + 1 < text.size() && text.at(i + 1) == QLatin1Char('\n'))
                ++i;
            start = i + 1;
        }
    }
    // Only an unfinished last line is added here: "a\r\nb" gives two lines, while "a\r\n" gives
    // one and no empty line after it.
    if (start < text.size())
        lines << text.mid(start);
    setStrings(lines);
}

QStringList StringList::strings() const
{
    QStringList out;
    for (const Item &i : items_)
        out << i.s;
    return out;
}

void StringList::setStrings(const QStringList &lines)
{
    clear();
    for (const QString &s : lines)
        add(s);
}

void StringList::loadFromStream(QIODevice &stream)
{
    // Every byte becomes a character of two bytes at least.
    constexpr qint64 kMostBytes = kMaxHeldBytes / 2;
    // One byte more than allowed is asked for, so an oversized stream shows itself without being
    // read to its end.
    QByteArray bytes = stream.read(kMostBytes + 1);
    if (bytes.size() > kMostBytes)
        raiseHeldLimit();
    if (bytes.startsWith("\xEF\xBB\xBF"))
        setText(QString::fromUtf8(bytes.mid(3)));
    else
        setText(fromCp1251(bytes));
}

void StringList::saveToStream(QIODevice &stream) const
{
    // Always written as Windows-1251 without a mark, even when the lines were loaded from UTF-8.
    const QByteArray bytes = toCp1251(text());
    if (stream.write(bytes) != bytes.size())
        throw Exception(QStringLiteral("Stream write error"), QStringLiteral("EWriteError"));
}

void StringList::loadFromFile(const QString &fileName)
{
    constexpr qint64 kMostBytes = kMaxHeldBytes / 2;
    QByteArray bytes;
    const BoundedRead read = readRegularFile(fileName, kMostBytes, bytes);
    if (read == BoundedRead::TooLarge)
        raiseHeldLimit();
    if (read != BoundedRead::Ok)
        throw Exception(QStringLiteral("Unable to open file \"%1\"%2").arg(fileName, boundedReadSuffix(read, kMostBytes)),
                        QStringLiteral("EFOpenError"));
    // The buffer reads straight from bytes, which therefore has to outlive it.
    QBuffer stream(&bytes);
    stream.open(QIODevice::ReadOnly);
    loadFromStream(stream);
}

void StringList::saveToFile(const QString &fileName) const
{
    SaveFile f(fileName);
    if (!f.open(QIODevice::WriteOnly))
        throw Exception(QStringLiteral("Unable to create file \"%1\". %2").arg(fileName, f.errorString()),
                        QStringLiteral("EFCreateError"));
    // An exception here skips commit(), so a regular target file keeps its old content.
    saveToStream(f);
    if (!f.commit())
        throw Exception(QStringLiteral("Unable to write file \"%1\". %2").arg(fileName, f.errorString()),
                        QStringLiteral("EFCreateError"));
}

} // namespace tarmin
