/*
 * Splits ini text into lines and answers every lookup or edit by scanning those lines again, so
 * there is no index to keep in step and lines an edit does not touch stay as they are. IniText
 * does the decoding, scanning, editing and encoding. CustomIniFile builds integers, booleans and
 * string lists on the virtual string calls. IniFile wraps each call in a fresh load and, for
 * changes, a save, while MemIniFile keeps one IniText that reaches the disk only through
 * updateFile.
 */
#include "common/inifile.h"

#include "common/boundedread.h"
#include "common/cp1251.h"
#include "common/strtoint.h"

#include <QFileInfo>
#include <QHash>
#include <QSet>
#include "common/savefile.h"
#include <QStringDecoder>
#include <QStringEncoder>

#include <algorithm>

namespace tarmin {
namespace {

bool sameName(const QString &a, const QString &b) { return QString::compare(a, b, Qt::CaseInsensitive) == 0; }

// A break inside a name or value would split it into two lines when the text is next read.
bool hasLineBreak(const QString &s) { return s.contains(u'\n') || s.contains(u'\r'); }

// "[Name]" (blanks allowed around and inside the brackets); the name is trimmed.
bool parseHeader(const QString &line, QString *name)
{
    const QString t = line.trimmed();
    if (!t.startsWith(u'['))
        return false;
    // A missing "]" is tolerated, and text after the first "]" is ignored: "[Main" and "[ Main ]
    // x" both give "Main".
    const qsizetype close = t.indexOf(u']');
    *name = (close < 0 ? t.mid(1) : t.mid(1, close - 1)).trimmed();
    return true;
}

QString unquote(const QString &value)
{
    // The size check keeps a lone quote character, which is both front and back, from counting as
    // a pair.
    if (value.size() >= 2) {
        const QChar q = value.front();
        if ((q == u'"' || q == u'\'') && value.back() == q)
            return value.mid(1, value.size() - 2);
    }
    return value;
}

// A key line "Key=Value": false for blank, comment and header lines, lines without "=" and
// lines with an empty key.
bool parseKey(const QString &line, QString *key, QString *value)
{
    const QString t = line.trimmed();
    if (t.isEmpty() || t.startsWith(u';') || t.startsWith(u'['))
        return false;
    // The first "=" splits the line, so a value may hold more of them: "a=b=c" gives key "a" and
    // value "b=c".
    const qsizetype eq = t.indexOf(u'=');
    if (eq <= 0)
        return false;
    *key = t.left(eq).trimmed();
    if (key->isEmpty())
        return false;
    // Callers that need only the key pass null for the value.
    if (value)
        *value = unquote(t.mid(eq + 1).trimmed());
    return true;
}

// Values that reading would change (outer blanks, an outer pair of quotes) are written in
// quotes, which reading removes again.
QString quoteForWrite(const QString &value)
{
    // front() and back() below need at least one character.
    if (value.isEmpty())
        return value;
    const bool blanks = value.front().isSpace() || value.back().isSpace();
    // A value that already has outer quotes gets a second pair, since unquote removes only one:
    // "x" with its quotes is stored as ""x"" and reads back as "x" with its quotes.
    const bool quoted = value.size() >= 2 && (value.front() == u'"' || value.front() == u'\'') && value.back() == value.front();
    return blanks || quoted ? u'"' + value + u'"' : value;
}

// A "]" would end the name early when read back: "a]b" would become section "a".
bool validSection(const QString &s) { return !s.trimmed().isEmpty() && !hasLineBreak(s) && !s.contains(u']'); }

// Refuses names that parseKey would not give back: an "=" would move the split, and a leading ";"
// or "[" would make the line a comment or a header. Line breaks are looked for in the untrimmed
// name, so one at its end is refused too.
bool validIdent(const QString &s)
{
    const QString t = s.trimmed();
    return !t.isEmpty() && !hasLineBreak(s) && !t.contains(u'=') && !t.startsWith(u';') && !t.startsWith(u'[');
}

// A "?" coming out of toCp1251 for any other character marks that character as having no place in
// the code page; a real "?" in the text is let through.
bool fitsCp1251(const QString &text)
{
    for (QChar c : text)
        if (c != u'?' && toCp1251(c) == '?')
            return false;
    return true;
}

} // namespace

IniText IniText::fromBytes(const QByteArray &bytes)
{
    IniText t;
    QString text;
    if (bytes.startsWith("\xEF\xBB\xBF")) {
        t.encoding_ = Encoding::Utf8Bom;
        text = QString::fromUtf8(bytes.mid(3));
    } else if (bytes.startsWith("\xFF\xFE") || bytes.startsWith("\xFE\xFF")) {
        // Both byte orders are read, but toBytes writes only little-endian, so a big-endian file
        // changes its byte order when saved.
        t.encoding_ = Encoding::Utf16;
        QStringDecoder dec(bytes.startsWith("\xFF\xFE") ? QStringDecoder::Utf16LE : QStringDecoder::Utf16BE);
        text = dec.decode(bytes.mid(2));
    } else {
        QStringDecoder dec(QStringDecoder::Utf8);
        const QString utf8 = dec.decode(bytes);
        // Pure ASCII is valid UTF-8 as well, so it proves nothing about the encoding. Such a file
        // stays Ansi, and Cyrillic text added later is written as Windows-1251.
        bool high = false;
        for (char c : bytes)
            if (uint8_t(c) >= 0x80) {
                high = true;
                break;
            }
        if (high && !dec.hasError()) {
            t.encoding_ = Encoding::Utf8;
            text = utf8;
        } else {
            text = fromCp1251(bytes);
        }
    }
    // Splitting an empty string would give one empty line; returning here leaves an empty file
    // with no lines at all.
    if (text.isEmpty())
        return t;
    // The pairs must be replaced first, or each CR LF would turn into two line breaks.
    text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    text.replace(u'\r', u'\n');
    // The last break ends a line and does not begin another. toBytes adds one after every line, so
    // without this each load and save would append an empty line.
    if (text.endsWith(u'\n'))
        text.chop(1);
    t.lines_ = text.split(u'\n');
    return t;
}

QByteArray IniText::toBytes() const
{
    QString text;
    for (const QString &l : lines_) {
        text += l;
        text += QLatin1String("\r\n");
    }
    // The switch to UTF-8 is made in a local copy. encoding_ stays Ansi, so an image whose
    // unfitting characters are later removed is written as Windows-1251 again.
    Encoding enc = encoding_;
    if (enc == Encoding::Ansi && !fitsCp1251(text))
        enc = Encoding::Utf8Bom;
    switch (enc) {
    case Encoding::Ansi: return toCp1251(text);
    case Encoding::Utf8: return text.toUtf8();
    case Encoding::Utf8Bom: return QByteArray("\xEF\xBB\xBF") + text.toUtf8();
    case Encoding::Utf16: {
        // The encoder adds no byte-order mark by default, so it is put in front by hand.
        QStringEncoder enc16(QStringEncoder::Utf16LE);
        return QByteArray("\xFF\xFE") + QByteArray(enc16.encode(text));
    }
    }
    return {};
}

// Names are compared trimmed and without regard to case. When no section matches, *end is left
// untouched, so callers set it to 0 beforehand.
qsizetype IniText::sectionHeader(const QString &section, qsizetype *end) const
{
    const QString wanted = section.trimmed();
    QString name;
    for (qsizetype i = 0; i < lines_.size(); ++i) {
        if (!parseHeader(lines_[i], &name) || !sameName(name, wanted))
            continue;
        // The section runs up to the next header of any name, or to the end of the text. For
        // "[A]", "x=1", "[B]", looking up "A" returns 0 and sets the end to 2.
        qsizetype j = i + 1;
        while (j < lines_.size() && !parseHeader(lines_[j], &name))
            ++j;
        if (end)
            *end = j;
        return i;
    }
    return -1;
}

// Searches only the first section of that name and stops at the first matching key. A null value
// makes it a plain test for existence.
bool IniText::find(const QString &section, const QString &ident, QString *value) const
{
    qsizetype end = 0;
    const qsizetype header = sectionHeader(section, &end);
    if (header < 0)
        return false;
    const QString wanted = ident.trimmed();
    QString key, v;
    for (qsizetype i = header + 1; i < end; ++i)
        if (parseKey(lines_[i], &key, &v) && sameName(key, wanted)) {
            if (value)
                *value = v;
            return true;
        }
    return false;
}

QStringList IniText::sectionKeys(const QString &section) const
{
    QStringList keys;
    // Holds case-folded keys, so "Key" and "KEY" count as one and the first spelling is the one
    // returned.
    QSet<QString> seen;
    qsizetype end = 0;
    const qsizetype header = sectionHeader(section, &end);
    QString key;
    for (qsizetype i = header + 1; header >= 0 && i < end; ++i)
        if (parseKey(lines_[i], &key, nullptr) && !seen.contains(key.toCaseFolded())) {
            seen.insert(key.toCaseFolded());
            keys << key;
        }
    return keys;
}

// The lines are rebuilt from the parsed parts, not copied: a line a = "b" comes out as a=b. A
// caller can therefore split at the first "=" without trimming or unquoting.
QStringList IniText::sectionValues(const QString &section) const
{
    QStringList out;
    QSet<QString> seen;
    qsizetype end = 0;
    const qsizetype header = sectionHeader(section, &end);
    QString key, value;
    for (qsizetype i = header + 1; header >= 0 && i < end; ++i)
        if (parseKey(lines_[i], &key, &value) && !seen.contains(key.toCaseFolded())) {
            seen.insert(key.toCaseFolded());
            out << key + u'=' + value;
        }
    return out;
}

// Each name is listed once, in the spelling of its first header, and headers with an empty name
// are left out.
QStringList IniText::sections() const
{
    QStringList names;
    QString name;
    for (const QString &l : lines_)
        if (parseHeader(l, &name) && !name.isEmpty() && !names.contains(name, Qt::CaseInsensitive))
            names << name;
    return names;
}

bool IniText::write(const QString &section, const QString &ident, const QString &value)
{
    if (!validSection(section) || !validIdent(ident) || hasLineBreak(value))
        return false;
    // The whole line is built anew, so replacing a key also replaces its spelling and the blanks
    // around "=".
    const QString line = ident.trimmed() + u'=' + quoteForWrite(value);
    qsizetype end = 0;
    const qsizetype header = sectionHeader(section, &end);
    if (header < 0) {
        // A new section is set off by one blank line, unless the text is empty or already ends
        // with one.
        if (!lines_.isEmpty() && !lines_.back().trimmed().isEmpty())
            lines_ << QString();
        lines_ << u'[' + section.trimmed() + u']' << line;
        return true;
    }
    const QString wanted = ident.trimmed();
    QString key;
    // A new key goes after the last line that is not blank, which keeps the blank lines before the
    // next header in place. With "[A]", "x=1", "", "[B]" the last used line is 1 and the key is
    // inserted at 2. A comment counts as used, and an empty section takes the key right below its
    // header.
    qsizetype lastUsed = header;
    for (qsizetype i = header + 1; i < end; ++i) {
        if (parseKey(lines_[i], &key, nullptr) && sameName(key, wanted)) {
            lines_[i] = line;
            return true;
        }
        if (!lines_[i].trimmed().isEmpty())
            lastUsed = i;
    }
    lines_.insert(lastUsed + 1, line);
    return true;
}

// Removes every section of this name, because a duplicate left behind would become the first one
// and bring old values back. The search starts over after each removal, as the line numbers have
// moved.
void IniText::eraseSection(const QString &section)
{
    qsizetype end = 0;
    for (qsizetype header = sectionHeader(section, &end); header >= 0; header = sectionHeader(section, &end))
        lines_.remove(header, end - header);
}

void IniText::deleteKey(const QString &section, const QString &ident)
{
    qsizetype end = 0;
    const qsizetype header = sectionHeader(section, &end);
    const QString wanted = ident.trimmed();
    QString key;
    // Going backwards keeps the indexes still to be visited valid after a removal. All duplicates
    // of the key in this section go, or the next one would take effect.
    for (qsizetype i = end - 1; header >= 0 && i > header; --i)
        if (parseKey(lines_[i], &key, nullptr) && sameName(key, wanted))
            lines_.removeAt(i);
}

// CustomIniFile

bool CustomIniFile::sectionExists(const QString &section) const
{
    return readSections().contains(section.trimmed(), Qt::CaseInsensitive);
}

int32_t CustomIniFile::readInteger(const QString &section, const QString &ident, int32_t fallback) const
{
    // A missing key is read as empty text and so takes the same path to the fallback as text that
    // is no number.
    return strToIntDef(readString(section, ident, QString()), fallback);
}

bool CustomIniFile::writeInteger(const QString &section, const QString &ident, int32_t value)
{
    return writeString(section, ident, QString::number(value));
}

bool CustomIniFile::readBool(const QString &section, const QString &ident, bool fallback) const
{
    // Any number other than 0 is true; text such as "yes" is no number and gives the fallback.
    return readInteger(section, ident, fallback ? 1 : 0) != 0;
}

bool CustomIniFile::writeBool(const QString &section, const QString &ident, bool value)
{
    return writeString(section, ident, value ? QStringLiteral("1") : QStringLiteral("0"));
}

// Count is written last, after every item has been accepted. A line that cannot be stored, such as
// one with a line break, ends the loop with false, and the items written before it stay. Without
// clear, old items past the new Count remain in the section but are not read.
bool CustomIniFile::writeStrings(const QString &section, const QStringList &list, bool clear)
{
    if (clear && !eraseSection(section))
        return false;
    for (qsizetype i = 0; i < list.size(); ++i)
        if (!writeString(section, QStringLiteral("Items") + QString::number(i), list[i]))
            return false;
    return writeInteger(section, QStringLiteral("Count"), int32_t(list.size()));
}

void CustomIniFile::readStrings(const QString &section, QStringList &list, bool clear) const
{
    // A hostile Count must not make us build millions of empty lines.
    constexpr int32_t kMaxLines = 1 << 20;
    int32_t count = 0;
    QHash<int32_t, QString> items; // the section read once, not once per line
    const QString prefix = QStringLiteral("Items");
    for (const QString &line : readSectionValues(section)) {
        const qsizetype eq = line.indexOf(u'=');
        const QStringView key = QStringView(line).left(eq);
        if (key.compare(u"Count", Qt::CaseInsensitive) == 0) {
            count = strToIntDef(QStringView(line).mid(eq + 1), 0);
        } else if (key.startsWith(prefix, Qt::CaseInsensitive)) {
            // "Items" + the index in decimal without leading zeros, as writeStrings names them.
            const QStringView digits = key.mid(prefix.size());
            // Without the rule on leading zeros, "Items07" and "Items7" would claim the same
            // index.
            bool ok = !digits.isEmpty() && (digits.size() == 1 || digits.front() != u'0');
            for (QChar c : digits)
                ok = ok && c >= u'0' && c <= u'9';
            const int32_t index = ok ? strToIntDef(digits, -1) : -1;
            if (index >= 0)
                items.insert(index, line.mid(eq + 1));
        }
    }
    // A negative Count passes through and simply adds no lines.
    count = std::min(count, kMaxLines);
    if (clear)
        list.clear();
    // A missing index gives an empty line, so later items keep their places: Count=3 with only
    // Items0 and Items2 yields three lines, the middle one empty.
    for (int32_t i = 0; i < count; ++i)
        list << items.value(i);
}

// Files

bool readIniBytes(const QString &fileName, QByteArray *bytes)
{
    bytes->clear();
    // A missing file counts as read and empty, which lets the first write create it.
    if (!QFileInfo::exists(fileName))
        return true;
    return readRegularFile(fileName, kMaxIniFileBytes, *bytes) == BoundedRead::Ok;
}

bool writeIniBytes(const QString &fileName, const QByteArray &bytes)
{
    return SaveBytes(fileName, bytes);
}

// IniFile

IniText IniFile::load() const
{
    QByteArray bytes;
    // The result is not checked, so a failed read is not reported to the caller. The methods that
    // change the file call readIniBytes themselves and stop when it fails.
    readIniBytes(fileName(), &bytes);
    return IniText::fromBytes(bytes);
}

bool IniFile::save(const IniText &text) { return writeIniBytes(fileName(), text.toBytes()); }

QString IniFile::readString(const QString &section, const QString &ident, const QString &fallback) const
{
    QString v;
    return load().find(section, ident, &v) ? v : fallback;
}

bool IniFile::writeString(const QString &section, const QString &ident, const QString &value)
{
    QByteArray bytes;
    if (!readIniBytes(fileName(), &bytes)) // never replace a file we could not read
        return false;
    IniText t = IniText::fromBytes(bytes);
    // A name or value that write refuses leaves the file as it was, since save is then not
    // reached.
    return t.write(section, ident, value) && save(t);
}

QStringList IniFile::readSection(const QString &section) const { return load().sectionKeys(section); }
QStringList IniFile::readSectionValues(const QString &section) const { return load().sectionValues(section); }
QStringList IniFile::readSections() const { return load().sections(); }

bool IniFile::eraseSection(const QString &section)
{
    QByteArray bytes;
    if (!readIniBytes(fileName(), &bytes))
        return false;
    IniText t = IniText::fromBytes(bytes);
    if (!t.sections().contains(section.trimmed(), Qt::CaseInsensitive))
        return true; // nothing to erase; leave the file (and a missing file) alone
    t.eraseSection(section);
    return save(t);
}

bool IniFile::deleteKey(const QString &section, const QString &ident)
{
    QByteArray bytes;
    if (!readIniBytes(fileName(), &bytes))
        return false;
    IniText t = IniText::fromBytes(bytes);
    // A key that is not there counts as deleted, and the file is not rewritten. find and deleteKey
    // look at the same first section, so they agree on this.
    if (!t.find(section, ident, nullptr))
        return true;
    t.deleteKey(section, ident);
    return save(t);
}

bool IniFile::valueExists(const QString &section, const QString &ident) const { return load().find(section, ident, nullptr); }

// MemIniFile

MemIniFile::MemIniFile(const QString &fileName) : CustomIniFile(fileName)
{
    QByteArray bytes;
    // With an empty file name the image starts without lines and the disk is not touched.
    if (!fileName.isEmpty() && readIniBytes(fileName, &bytes))
        text_ = IniText::fromBytes(bytes);
}

QString MemIniFile::readString(const QString &section, const QString &ident, const QString &fallback) const
{
    QString v;
    return text_.find(section, ident, &v) ? v : fallback;
}

bool MemIniFile::writeString(const QString &section, const QString &ident, const QString &value)
{
    // True means only that the line was stored in memory; updateFile reports whether the disk took
    // it.
    return text_.write(section, ident, value);
}

QStringList MemIniFile::readSection(const QString &section) const { return text_.sectionKeys(section); }
QStringList MemIniFile::readSectionValues(const QString &section) const { return text_.sectionValues(section); }
QStringList MemIniFile::readSections() const { return text_.sections(); }

bool MemIniFile::eraseSection(const QString &section)
{
    text_.eraseSection(section);
    return true;
}

bool MemIniFile::deleteKey(const QString &section, const QString &ident)
{
    text_.deleteKey(section, ident);
    return true;
}

bool MemIniFile::valueExists(const QString &section, const QString &ident) const { return text_.find(section, ident, nullptr); }

bool MemIniFile::updateFile() const { return writeIniBytes(fileName(), text_.toBytes()); }

} // namespace tarmin
