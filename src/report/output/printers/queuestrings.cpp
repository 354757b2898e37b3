/*
 * Turns the text of a strings file into a map in one forward pass. ReadQueueStrings asks a small
 * reader for key, equals sign, value and semicolon in turn, and the first piece that does not fit
 * ends the pass with the entries read so far.
 */
#include "report/output/printers/queuestrings.h"

#include <optional>

namespace tarmin::report {
namespace {

// Keeps a reference to the text, which must outlive the reader. The position only moves forward; a
// failed take() consumes blanks and comments but not the unexpected character.
class Reader {
public:
    explicit Reader(const QByteArray &Text) : text_(Text) {}

    bool atEnd()
    {
        skipSpaceAndComments();
        return at_ >= text_.size();
    }

    bool take(char Wanted)
    {
        skipSpaceAndComments();
        if (at_ >= text_.size() || text_[at_] != Wanted)
            return false;
        ++at_;
        return true;
    }

    // A quoted part with its escapes undone; nothing when it is not one or never ends.
    std::optional<QByteArray> quoted()
    {
        if (!take('"'))
            return std::nullopt;
        QByteArray out;
        while (at_ < text_.size()) {
            const char c = text_[at_++];
            if (c == '"')
                return out;
            if (c != '\\') {
                out += c;
                continue;
            }
            if (at_ >= text_.size())
                return std::nullopt;
            // The character after a backslash is consumed with it, so an escaped quote does not
            // end the part: a\"b gives a"b.
            const char e = text_[at_++];
            switch (e) {
            case 'n': out += '\n'; break;
            case 'r': out += '\r'; break;
            case 't': out += '\t'; break;
            default: out += e; break; // \\, \" and any other character stand for themselves
            }
        }
        return std::nullopt;
    }

private:
    void skipSpaceAndComments()
    {
        while (at_ < text_.size()) {
            const char c = text_[at_];
            if (c == ' ' || c == '\t' || c == '\r' || c == '\n') {
                ++at_;
            } else if (c == '/' && at_ + 1 < text_.size() && text_[at_ + 1] == '*') {
                const qsizetype end = text_.indexOf("*/", at_ + 2);
                at_ = end < 0 ? text_.size() : end + 2;
            } else if (c == '/' && at_ + 1 < text_.size() && text_[at_ + 1] == '/') {
                const qsizetype end = text_.indexOf('\n', at_ + 2);
                at_ = end < 0 ? text_.size() : end + 1;
            } else {
                return;
            }
        }
    }

    const QByteArray &text_;
    qsizetype at_ = 0;
};

} // namespace

std::map<QByteArray, QString> ReadQueueStrings(const QByteArray &Text)
{
    std::map<QByteArray, QString> strings;
    if (Text.size() > kMaxQueueStringsBytes)
        return strings;
    Reader reader(Text);
    while (!reader.atEnd()) {
        const std::optional<QByteArray> key = reader.quoted();
        if (!key || !reader.take('='))
            break;
        const std::optional<QByteArray> value = reader.quoted();
        // An entry is stored only once its semicolon is seen, so one cut off at the end of the
        // text is dropped.
        if (!value || !reader.take(';'))
            break;
        strings[*key] = QString::fromUtf8(*value);
    }
    return strings;
}

} // namespace tarmin::report
