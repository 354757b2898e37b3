/*
 * Helpers for overlap tests, stream checksums and hexadecimal, text splitting, number reading,
 * bracket scanning, page ranges, temporary files and paths. They share no changing state of their
 * own, only one tolerance for coordinates, so they can be called in any order. The stream
 * functions need a device that can seek, since they go to offset 0 whatever its position. Text
 * that cannot be read as a number raises EConvertError, while the splitters and the bracket
 * scanner answer odd input with an empty or partial result. The print range is handled in two
 * layers: ParsePageRange expands the text and PageRangeOfJob refuses a result that would print
 * nothing.
 */
#include "report/base/utils.h"

#include "common/applicationondemand.h"
#include "common/exception.h"
#include "common/floatformat.h"
#include "common/formatsettings.h"
#include "common/strtoint.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QTemporaryFile>
#include <algorithm>
#include <cmath>
#include <zlib.h>

namespace tarmin::report {

namespace {

constexpr double kAreaTolerance = 1e-4;
constexpr qint64 kCrcBlock = 65536;

[[noreturn]] void raiseNotInteger(const QString &text)
{
    throw Exception(QStringLiteral("'%1' is not a valid integer value").arg(text), QStringLiteral("EConvertError"));
}

// The -1 for any other character is what ends the conversion in HexTextToStream.
int hexDigit(QChar c)
{
    const char16_t u = c.unicode();
    if (u >= '0' && u <= '9')
        return u - '0';
    if (u >= 'A' && u <= 'F')
        return u - 'A' + 10;
    if (u >= 'a' && u <= 'f')
        return u - 'a' + 10;
    return -1;
}

} // namespace

TqnvRect MakeQnvRect(double Left, double Top, double Right, double Bottom) { return {Left, Top, Right, Bottom}; }

bool TqnvRectArea::InterceptsX(const TqnvRectArea &Other) const
{
    // Each area must begin before the other ends, by more than the tolerance. Areas 0 to 10 and 10
    // to 20 do not overlap, since 10 < 9.9999 is false; with a second area from 9.9 both tests
    // hold.
    return Other.X < X1 - kAreaTolerance && Other.X1 > X + kAreaTolerance;
}

bool TqnvRectArea::InterceptsY(const TqnvRectArea &Other) const
{
    return Other.Y < Y1 - kAreaTolerance && Other.Y1 > Y + kAreaTolerance;
}

bool TqnvRectArea::InterceptX(const TqnvRectArea &Other, TqnvRectArea &Result) const
{
    if (!InterceptsX(Other))
        return false;
    // Spans 0 to 10 and 6 to 20 give 6 to 10. Result is written only when there is an overlap, so
    // after false it still holds its old value.
    Result = TqnvRectArea(std::max(X, Other.X), 0, std::min(X1, Other.X1), 0);
    return true;
}

bool TqnvRectArea::InterceptY(const TqnvRectArea &Other, TqnvRectArea &Result) const
{
    if (!InterceptsY(Other))
        return false;
    Result = TqnvRectArea(0, std::max(Y, Other.Y), 0, std::min(Y1, Other.Y1));
    return true;
}

// A NaN on either side makes the comparison false, so it counts as no difference.
bool FloatDiffers(double a, double b) { return std::abs(b - a) > kAreaTolerance; }

uint32_t Crc32OfStream(QIODevice &Stream)
{
    const qint64 pos = Stream.pos();
    // With a null buffer zlib returns its starting value, which is also the result for an empty
    // stream.
    uLong crc = crc32(0L, Z_NULL, 0);
    Stream.seek(0);
    QByteArray block(kCrcBlock, Qt::Uninitialized);
    for (;;) {
        const qint64 got = Stream.read(block.data(), kCrcBlock);
        // Zero means the end and a negative count a failed read; both finish with the checksum of
        // the blocks read so far.
        if (got <= 0)
            break;
        crc = crc32(crc, reinterpret_cast<const Bytef *>(block.constData()), uInt(got));
    }
    Stream.seek(pos);
    return uint32_t(crc);
}

QString StreamToHexText(QIODevice &Stream)
{
    const qint64 pos = Stream.pos();
    Stream.seek(0);
    const QByteArray bytes = Stream.readAll();
    Stream.seek(pos);
    return QString::fromLatin1(bytes.toHex().toUpper());
}

void HexTextToStream(const QString &Text, QIODevice &Stream)
{
    QByteArray bytes;
    bytes.reserve(Text.size() / 2);
    // A pair is taken only when both digits exist, so "4A6F7" gives the bytes 4A and 6F.
    for (qsizetype i = 0; i + 1 < Text.size(); i += 2) {
        const int hi = hexDigit(Text.at(i));
        const int lo = hexDigit(Text.at(i + 1));
        if (hi < 0 || lo < 0)
            break;
        bytes += char(hi << 4 | lo);
    }
    // The text is converted in full before the stream is touched. A text with no valid first pair
    // leaves a file or buffer empty.
    Stream.seek(0);
    Stream.write(bytes);
    // What stood beyond the converted bytes is not part of the new data.
    if (auto *file = qobject_cast<QFileDevice *>(&Stream))
        file->resize(bytes.size());
    else if (auto *buffer = qobject_cast<QBuffer *>(&Stream))
        buffer->buffer().truncate(bytes.size());
}

void SplitTextToList(const QString &Text, QStringList &List, QChar Separator)
{
    List.clear();
    if (Text.isEmpty())
        return;
    List = Text.split(Separator);
    // "a;b;" splits into "a", "b" and an empty piece, which is dropped here. Only one goes:
    // "a;b;;" keeps an empty third piece, and ";" alone gives one empty piece.
    if (Text.endsWith(Separator))
        List.removeLast();
}

void SplitValues(QStringList &List, const QString &Text, QChar Separator)
{
    List.clear();
    if (Text.isEmpty() || (Text.size() == 1 && Text.front() == Separator))
        return;
    QString piece;
    const qsizetype n = Text.size();
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = Text.at(i);
        // The last character joins the last piece without being tested as a separator: "a;b;"
        // gives "a" and "b;". With no piece before it, as in "abc" or "a;", the list stays empty.
        if (i == n - 1) {
            if (!List.isEmpty())
                List << piece + c;
            break;
        }
        if (c == Separator) {
            if (!piece.isEmpty())
                List << piece;
            piece.clear();
        } else {
            piece += c;
        }
    }
}

double ParseFloatText(QStringView Text)
{
    // Nearly every number a template holds is plain: it is read as it stands, with no copy.
    const bool plain = !Text.contains(QLatin1Char(' ')) && !Text.contains(QLatin1Char(','));
    QString t;
    if (!plain) {
        t.reserve(Text.size());
        for (QChar c : Text) {
            if (c == QLatin1Char(' '))
                continue;
            // A comma is never a thousands separator: "1,234.5" goes on to parseFloat as
            // "1.234.5".
            t += c == QLatin1Char(',') ? QLatin1Char('.') : c;
        }
    }
    // The view may point into t, so t has to live until the parse is done. The error message
    // quotes the text as it was given, not this copy.
    const std::optional<double> v = parseFloat(plain ? Text : QStringView(t));
    if (!v || !std::isfinite(*v))
        throw Exception(QStringLiteral("'%1' is not a valid floating point value").arg(Text.toString()), QStringLiteral("EConvertError"));
    return *v;
}

QString FloatToDisplayText(double Value)
{
    const QChar sep = formatSettings().decimalSeparator;
    // The test is on the exact value, not the rounded one, so 2.999 takes this branch and shows as
    // "3.00" with the display separator.
    if (Value != std::trunc(Value)) {
        QString s = QString::asprintf("%2.2f", Value);
        s.replace(QLatin1Char('.'), sep);
        return s;
    }
    return floatToStr(Value, sep);
}

QString ReplaceChar(const QString &Text, QChar Old, QChar New)
{
    QString s = Text;
    s.replace(Old, New);
    return s;
}

QString SlashesToBackslashes(const QString &Text) { return ReplaceChar(Text, QLatin1Char('/'), QLatin1Char('\\')); }

void ExtractBracketed(const QString &Text, const QString &Open, const QString &Close, QString &Inner,
                      qsizetype &End, qsizetype &Start)
{
    Inner.clear();
    End = Start;
    // The min keeps sliced within the text when Start lies past its end; such a Start then fails
    // the test like any other without Open.
    if (Open.isEmpty() || Close.isEmpty() || Start < 0 || !QStringView(Text).sliced(std::min(Start, Text.size())).startsWith(Open))
        return;
    const QStringView text(Text);
    const qsizetype n = Text.size();
    int depth = 0;
    bool inDouble = false;
    bool inSingle = false;
    qsizetype begin = Start;
    qsizetype i = Start;
    while (i < n) {
        const QChar c = text[i];
        // A quote of one kind inside the other is plain text. While either is open, delimiters are
        // passed over, so the "]" within quotes in ["]"] closes nothing.
        if (c == QLatin1Char('"') && !inSingle) {
            inDouble = !inDouble;
        } else if (c == QLatin1Char('\'') && !inDouble) {
            inSingle = !inSingle;
        } else if (!inDouble && !inSingle) {
            // Close first, so that equal delimiters ("%...%") pair up.
            if (depth > 0 && text.sliced(i).startsWith(Close)) {
                // Only the Close that brings the depth back to zero ends the scan. In "[a[b]c]"
                // from 0 the depth goes 1, 2, 1, 0, giving Inner "a[b]c" and End 6.
                if (--depth == 0) {
                    Inner = Text.mid(begin + Open.size(), i - begin - Open.size());
                    End = i + Close.size() - 1;
                    Start = begin;
                    return;
                }
                i += Close.size();
                continue;
            }
            if (text.sliced(i).startsWith(Open)) {
                if (depth++ == 0)
                    begin = i;
                i += Open.size();
                continue;
            }
        }
        ++i;
    }
    // A quote that is never closed also ends here, because it hides every later Close.
    Inner = Text.mid(begin + Open.size());
    End = n - 1;
    Start = begin;
}

bool ParsePageRange(const QString &Text, QStringList &List, int LastPage)
{
    List.clear();
    QString t;
    // Other characters vanish without separating anything: "2 - 4" becomes "2-4", but "1 2"
    // becomes "12".
    for (QChar c : Text)
        if (c.isDigit() && c.unicode() < 0x80)
            t += c;
        else if (c == QLatin1Char(',') || c == QLatin1Char('-'))
            t += c;
    if (t.isEmpty())
        return false;
    if (t.endsWith(QLatin1Char('-')))
        t += QString::number(LastPage);
    const auto number = [](const QString &s) {
        const std::optional<int32_t> v = strToInt(s);
        // The first character must be a digit, so an empty element ("1,,3") or a missing start
        // ("-5") raises. The emptiness test has to precede front().
        if (!v || s.isEmpty() || !s.front().isDigit())
            raiseNotInteger(s);
        return *v;
    };
    for (const QString &element : t.split(QLatin1Char(','))) {
        const qsizetype dash = element.indexOf(QLatin1Char('-'));
        if (dash < 0) {
            // A single page is not held to LastPage, unlike the end of a range; PageRangeOfJob has
            // to allow for such numbers.
            List << QString::number(number(element));
            continue;
        }
        const int from = number(element.left(dash));
        const int to = std::min(number(element.mid(dash + 1)), LastPage);
        for (int p = from; p <= to; ++p)
            List << QString::number(p);
    }
    return true;
}

QStringList PageRangeOfJob(const QString &Text, int PageCount)
{
    QStringList list;
    // An empty list returned here means every page. An empty list after true must therefore not
    // get through, and the test below raises for it.
    if (!ParsePageRange(Text, list, PageCount))
        return list;
    // One page within 1 to PageCount is enough. For 10 pages "2,40" passes, and 40 stays in the
    // list.
    const bool namesAPage = std::any_of(list.cbegin(), list.cend(), [PageCount](const QString &n) {
        const int page = n.toInt();
        return page >= 1 && page <= PageCount;
    });
    if (!namesAPage)
        throw Exception(QStringLiteral("Pages \"%1\" name no page of the report, which has %2 %3")
                            .arg(Text, QString::number(PageCount), PageCount == 1 ? QStringLiteral("page") : QStringLiteral("pages")),
                        QStringLiteral("ERangeError"));
    return list;
}

QString TempFolder() { return QDir::tempPath() + QLatin1Char('/'); }

QString TempFileInFolder(const QString &Folder)
{
    const QString dir = Folder.isEmpty() ? QDir::tempPath() : Folder;
    QTemporaryFile file(QDir(dir).filePath(QStringLiteral("qvXXXXXX")));
    // Otherwise the file would be deleted when this object goes out of scope. It stays on disk to
    // hold its name, and removing it is up to the caller.
    file.setAutoRemove(false);
    if (!file.open())
        throw Exception(QStringLiteral("Cannot create file \"%1\". %2").arg(QDir::toNativeSeparators(dir), file.errorString()),
                        QStringLiteral("EFCreateError"));
    return file.fileName();
}

QString MakeTempFileName() { return TempFileInFolder(QString()); }

// The program's file is the application's to tell: one made on first need is made now.
QString ModuleFileName()
{
    ensureApplication();
    return QCoreApplication::applicationFilePath();
}

QString ModuleFolder()
{
    ensureApplication();
    return QCoreApplication::applicationDirPath() + QLatin1Char('/');
}

QString ResolveDotSegments(const QString &Path)
{
    QChar sep;
    qsizetype rootLen = 0;
    if (Path.size() >= 3 && (Path.at(1) == QLatin1Char(':') || Path.at(2) == QLatin1Char('\\'))) {
        sep = QLatin1Char('\\');
        // For "C:\a" the root is "C:\", three characters. A drive path without any backslash, such
        // as "C:/a", gives 0 and is returned as it is.
        rootLen = Path.indexOf(sep) + 1;
        if (rootLen <= 0)
            return Path;
    } else if (Path.startsWith(QLatin1Char('/'))) {
        sep = QLatin1Char('/');
        rootLen = 1;
    } else {
        return Path;
    }
    const QString root = Path.left(rootLen);
    QStringList kept;
    const QStringList parts = Path.mid(rootLen).split(sep);
    for (qsizetype i = 0; i < parts.size(); ++i) {
        const QString &p = parts[i];
        if (p == QLatin1String("."))
            continue;
        if (p == QLatin1String("..")) {
            // At the root there is nothing to remove, so "/../a" becomes "/a". The work is on the
            // text alone and the disk is not asked. Empty segments are kept as segments, so a
            // trailing separator survives.
            if (!kept.isEmpty())
                kept.removeLast();
            continue;
        }
        kept << p;
    }
    return root + kept.join(sep);
}

void DeleteDirectoryTree(const QString &Folder)
{
    QDir dir(Folder);
    if (dir.exists())
        dir.removeRecursively();
}

} // namespace tarmin::report
