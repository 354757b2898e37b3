/*
 * Reads a template file as raw bytes and as XML, and turns byte offsets into line numbers for its
 * named elements and for the lines of the script in the root's ScriptText.Text attribute. The
 * constructor does this work in a fixed order, line starts first, because the later steps search
 * them; the lookups then only read the finished tables. The second half does not use that class:
 * ScriptRoutineAt cuts a script into tokens and feeds them to a RoutineTracker, whose stack of
 * open routines gives the name at a line.
 */
#include "report/model/templateplaces.h"

#include "report/base/xml.h"

#include <QFile>
#include <QStringList>

#include <algorithm>

namespace tarmin::report {

namespace {

// The script's lines are broken by CR, LF or CR LF, written as characters or as references.
enum class Unit { Other, CR, LF };

// The unit of an attribute's text at At, and how many bytes it takes.
Unit unitAt(const QByteArray &Bytes, qsizetype At, qsizetype &Size)
{
    // Size is set before any return, so the caller can step on by it whatever the unit is; only a
    // matched reference makes it more than one byte.
    Size = 1;
    if (Bytes[At] == '\r')
        return Unit::CR;
    if (Bytes[At] == '\n')
        return Unit::LF;
    if (Bytes[At] != '&')
        return Unit::Other;
    // Any other reference, such as &amp;, ends as Other with Size 1, and the rest of its
    // characters then pass as ordinary text. Near the end of the bytes mid gives a shorter piece,
    // which simply does not match.
    for (const auto &[text, unit] : {std::pair{"&#13;", Unit::CR}, std::pair{"&#xD;", Unit::CR}, std::pair{"&#xd;", Unit::CR},
                                     std::pair{"&#10;", Unit::LF}, std::pair{"&#xA;", Unit::LF}, std::pair{"&#xa;", Unit::LF}}) {
        const QByteArray reference(text);
        if (Bytes.mid(At, reference.size()) == reference) {
            Size = reference.size();
            return unit;
        }
    }
    return Unit::Other;
}

// Visits a parent before its children, in document order, so that of several elements with the
// same name the first one keeps its line. Elements without a name are passed over, but their
// children are still visited.
void collectLines(const TqnvXMLItem &Element, const std::vector<qint64> &Starts, QHash<QString, int> &Lines)
{
    const QString name = Element.GetProp(QStringLiteral("Name"));
    if (!name.isEmpty() && !Lines.contains(name))
        Lines.insert(name, int(std::upper_bound(Starts.begin(), Starts.end(), Element.Offset()) - Starts.begin()));
    for (int i = 0; i < Element.Count(); ++i)
        collectLines(*Element.Items(i), Starts, Lines);
}

} // namespace

TqnvTemplatePlaces::TqnvTemplatePlaces(const QString &FileName)
{
    QFile file(FileName);
    if (!file.open(QIODevice::ReadOnly))
        return;
    const QByteArray bytes = file.readAll();
    // No break comes before the first line, so its start is entered by hand. The scan adds the
    // others in rising order, which the binary searches need.
    FLineStarts.push_back(0);
    for (qsizetype i = 0; i < bytes.size(); ++i)
        if (bytes[i] == '\n')
            FLineStarts.push_back(i + 1);
    // readAll left the position at the end of the file, and the XML reader needs it from the
    // start.
    file.seek(0);
    TqnvXMLDocument document;
    // If the load throws, only FLineStarts is filled, so LineOf and ScriptLine both answer 0.
    try {
        document.LoadFromStream(file);
    } catch (...) {
        // A damaged file was reported when it was loaded; it has no places to give.
        return;
    }
    collectLines(*document.Root(), FLineStarts, FLines);
    findScript(bytes, document.Root()->Offset());
}

int TqnvTemplatePlaces::lineAt(qint64 Offset) const
{
    return int(std::upper_bound(FLineStarts.begin(), FLineStarts.end(), Offset) - FLineStarts.begin());
}

int TqnvTemplatePlaces::LineOf(const QString &Name) const { return FLines.value(Name, 0); }

int TqnvTemplatePlaces::ScriptLine(int LineInScript) const
{
    return LineInScript >= 1 && LineInScript <= int(FScriptLines.size()) ? FScriptLines[size_t(LineInScript - 1)] : 0;
}

// The script is the root's attribute ScriptText.Text, its lines most often written on one line
// of the file with references for the breaks; a break written as it is moves to the next line.
void TqnvTemplatePlaces::findScript(const QByteArray &Bytes, qsizetype RootOffset)
{
    // The root's start tag, attribute by attribute: a value may hold '>' and names of attributes.
    const auto blank = [&Bytes](qsizetype i) { return Bytes[i] == ' ' || Bytes[i] == '\t' || Bytes[i] == '\r' || Bytes[i] == '\n'; };
    // RootOffset is taken as the place of the tag's '<', so the element name starts one byte on;
    // the loop passes over it to reach the first attribute.
    qsizetype at = RootOffset + 1;
    while (at < Bytes.size() && !blank(at) && Bytes[at] != '>' && Bytes[at] != '/')
        ++at;
    for (;;) {
        while (at < Bytes.size() && blank(at))
            ++at;
        // The tag ended without a script attribute; FScriptLines stays empty and ScriptLine
        // answers 0 for every line.
        if (at >= Bytes.size() || Bytes[at] == '>' || Bytes[at] == '/')
            return;
        const qsizetype nameStart = at;
        while (at < Bytes.size() && !blank(at) && Bytes[at] != '=')
            ++at;
        const QByteArray name = Bytes.mid(nameStart, at - nameStart);
        // Passes the equals sign together with blanks on either side of it.
        while (at < Bytes.size() && (blank(at) || Bytes[at] == '='))
            ++at;
        if (at >= Bytes.size() || (Bytes[at] != '"' && Bytes[at] != '\''))
            return;
        // The value runs to the next quote of the same kind, so the other kind may stand inside
        // it. From here on at is the first byte of the value.
        const char quote = Bytes[at++];
        if (name == "ScriptText.Text") {
            takeScriptLines(Bytes, at, quote);
            return;
        }
        const qsizetype close = Bytes.indexOf(quote, at);
        if (close < 0)
            return;
        at = close + 1;
    }
}

void TqnvTemplatePlaces::takeScriptLines(const QByteArray &Bytes, qsizetype At, char Quote)
{
    // The first script line begins right after the opening quote, even when the text is empty, so
    // a script attribute gives at least one line.
    FScriptLines.push_back(lineAt(At));
    int pending = 0; // breaks whose next line starts at the next unit
    Unit previous = Unit::Other;
    while (At < Bytes.size() && Bytes[At] != Quote) {
        qsizetype size = 1;
        const Unit unit = unitAt(Bytes, At, size);
        if (unit == Unit::Other) {
            for (; pending > 0; --pending)
                FScriptLines.push_back(lineAt(At));
        } else if (!(unit == Unit::LF && previous == Unit::CR)) {
            // An LF straight after a CR belongs to the break already counted, whether characters
            // or references spell them. CR LF adds one, while CR LF LF adds two, because previous
            // is LF by the third unit.
            ++pending;
        }
        previous = unit;
        At += size;
    }
    for (; pending > 0; --pending)
        FScriptLines.push_back(lineAt(At));
}

// ---- routines of a script

namespace {

enum class Family { Pascal, CLike, JScript, Basic };

// Any name but these three, an empty one included, is read as Pascal.
Family familyOf(const QString &Language)
{
    if (Language.compare(QLatin1String("C++Script"), Qt::CaseInsensitive) == 0)
        return Family::CLike;
    if (Language.compare(QLatin1String("JScript"), Qt::CaseInsensitive) == 0)
        return Family::JScript;
    if (Language.compare(QLatin1String("BasicScript"), Qt::CaseInsensitive) == 0)
        return Family::Basic;
    return Family::Pascal;
}

// A word or one character of punctuation, outside strings and comments.
struct Token {
    QString text;
    bool word = false;
};

bool is(const Token &T, const char *Word) { return T.word && T.text.compare(QLatin1String(Word), Qt::CaseInsensitive) == 0; }

// Cuts the script into tokens, each with its line (from 1); comments and strings are left out.
class Tokens {
public:
    Tokens(const QStringList &Lines, Family F) : lines_(Lines), family_(F) {}

    // The next token; false at the end.
    bool next(Token &T, int &Line)
    {
        // Each pass either moves the position on or returns a token, so the loop ends. An open
        // comment is tested first because it may run over many lines, and the end of the line is
        // tested before s[col_] is read.
        while (line_ < lines_.size()) {
            const QString &s = lines_[line_];
            if (inComment_) {
                skipCommentEnd(s);
                continue;
            }
            if (col_ >= s.size()) {
                ++line_;
                col_ = 0;
                continue;
            }
            const QChar c = s[col_];
            if (c.isSpace()) {
                ++col_;
            } else if (startsLineComment(s)) {
                col_ = s.size();
            } else if (startsComment(s)) {
                inComment_ = true;
            } else if (isQuote(c)) {
                skipString(s, c);
            } else {
                Line = line_ + 1;
                // Only a letter or an underscore starts a word, so x1 is one word but 12 comes out
                // as two tokens of one character each.
                T.word = c.isLetter() || c == QLatin1Char('_');
                qsizetype end = col_ + 1;
                while (T.word && end < s.size() && (s[end].isLetterOrNumber() || s[end] == QLatin1Char('_')))
                    ++end;
                T.text = s.mid(col_, end - col_);
                col_ = end;
                return true;
            }
        }
        return false;
    }

private:
    bool isQuote(QChar c) const
    {
        if (family_ == Family::Pascal)
            return c == QLatin1Char('\'');
        if (family_ == Family::Basic)
            return c == QLatin1Char('"');
        return c == QLatin1Char('"') || c == QLatin1Char('\'');
    }
    bool startsLineComment(const QString &s) const
    {
        // The rem form must be the first thing on its line, and the blank in the compared text
        // keeps a name such as remark from matching.
        if (family_ == Family::Basic)
            return s[col_] == QLatin1Char('\'') ||
                   (s.mid(col_, 4).compare(QLatin1String("rem "), Qt::CaseInsensitive) == 0 && s.left(col_).trimmed().isEmpty());
        return s.mid(col_, 2) == QLatin1String("//");
    }
    bool startsComment(const QString &s)
    {
        if (family_ == Family::Basic)
            return false;
        if (family_ == Family::Pascal && s[col_] == QLatin1Char('{')) {
            commentEnd_ = QStringLiteral("}");
            ++col_;
            return true;
        }
        const QString two = s.mid(col_, 2);
        if (two == QLatin1String("/*") || (family_ == Family::Pascal && two == QLatin1String("(*"))) {
            commentEnd_ = two == QLatin1String("/*") ? QStringLiteral("*/") : QStringLiteral("*)");
            col_ += 2;
            return true;
        }
        return false;
    }
    void skipCommentEnd(const QString &s)
    {
        // When the end mark is not on this line, inComment_ stays set and the search goes on at
        // the start of the next line.
        const qsizetype end = s.indexOf(commentEnd_, col_);
        if (end < 0) {
            ++line_;
            col_ = 0;
            return;
        }
        col_ = end + commentEnd_.size();
        inComment_ = false;
    }
    // The loop stays within one line, so an unclosed string ends with its line. A doubled quote
    // needs no case of its own: 'it''s' reads as two strings back to back, and neither gives a
    // token.
    void skipString(const QString &s, QChar quote)
    {
        // Pascal and Basic double a quote inside a string; the C family escapes it.
        for (++col_; col_ < s.size(); ++col_) {
            // Steps over the escaped character so that an escaped quote does not end the string. A
            // backslash at the end of the line leaves col_ one past the size, which next() also
            // takes as the end of the line.
            if (family_ != Family::Pascal && family_ != Family::Basic && s[col_] == QLatin1Char('\\')) {
                ++col_;
                continue;
            }
            if (s[col_] == quote) {
                ++col_;
                return;
            }
        }
    }

    // Held by reference, so the list must outlive this object.
    const QStringList &lines_;
    Family family_;
    qsizetype line_ = 0;
    qsizetype col_ = 0;
    bool inComment_ = false;
    QString commentEnd_;
};

// A routine open at a point of the text: its name, the nesting depth outside it, and whether
// its body has begun.
struct Open {
    QString name;
    int depth = 0;
    bool begun = false;
};

class RoutineTracker {
public:
    explicit RoutineTracker(Family F) : family_(F) {}

    void take(const Token &T)
    {
        switch (family_) {
        case Family::Pascal: pascal(T); break;
        case Family::Basic: basic(T); break;
        case Family::CLike:
        case Family::JScript: cLike(T); break;
        }
        // Shifted only after the handler has run, so the handlers find in previous_ and previous2_
        // the two tokens before T.
        previous2_ = previous_;
        previous_ = T;
    }
    QString current() const { return open_.empty() ? QString() : open_.back().name; }

private:
    // A routine is pushed at its name and popped by the end that returns to its outer depth. With
    // B nested in A, both are pushed at depth 0; B's begin and end take the depth to 1 and back
    // and pop B, and the next begin then opens A's body.
    void pascal(const Token &T)
    {
        if (nameNext_) {
            nameNext_ = false;
            if (T.word)
                open_.push_back({T.text, depth_, false});
            return;
        }
        if (is(T, "procedure") || is(T, "function")) {
            nameNext_ = true;
        } else if (is(T, "begin") || is(T, "case") || is(T, "try") || is(T, "asm") || is(T, "record")) {
            // Only a begin at the routine's own depth opens its body. A record among the routine's
            // declarations also returns to that depth, but begun is still false then, so its end
            // does not close the routine.
            if (is(T, "begin") && !open_.empty() && !open_.back().begun && depth_ == open_.back().depth)
                open_.back().begun = true;
            ++depth_;
        } else if (is(T, "end")) {
            // Held at 0 so that a surplus end cannot push the depth below the level at which later
            // routines are recorded.
            depth_ = std::max(0, depth_ - 1);
            if (!open_.empty() && open_.back().begun && depth_ == open_.back().depth)
                open_.pop_back();
        }
    }
    // No depth is needed here, because the word before sub or function tells an opening from a
    // closing. A routine therefore counts as begun from its name on.
    void basic(const Token &T)
    {
        if (nameNext_) {
            nameNext_ = false;
            if (T.word)
                open_.push_back({T.text, 0, true});
            return;
        }
        if (!is(T, "sub") && !is(T, "function"))
            return;
        if (is(previous_, "end")) {
            // "Exit Sub" leaves a routine without closing its text and "Declare" brings no body,
            // so neither changes the stack.
            if (!open_.empty())
                open_.pop_back();
        } else if (!is(previous_, "exit") && !is(previous_, "declare")) {
            nameNext_ = true;
        }
    }
    // For int Sum(int a) { } in the C++ family, the opening parenthesis arrives after two words
    // and pushes Sum at depth 0; the brace marks it begun and makes the depth 1, and the closing
    // brace returns to 0 and pops it. JScript pushes at the word after function instead; a
    // function without a name pushes nothing.
    void cLike(const Token &T)
    {
        if (nameNext_) {
            nameNext_ = false;
            if (T.word)
                open_.push_back({T.text, depth_, false});
        } else if (family_ == Family::JScript && is(T, "function")) {
            nameNext_ = true;
        } else if (family_ == Family::CLike && T.text == QLatin1String("(") && depth_ == 0 && previous_.word && previous2_.word &&
                   (open_.empty() || open_.back().begun)) {
            // "type name(" outside every body declares a routine.
            open_.push_back({previous_.text, depth_, false});
        } else if (T.text == QLatin1String("{")) {
            if (!open_.empty() && !open_.back().begun && depth_ == open_.back().depth)
                open_.back().begun = true;
            ++depth_;
        } else if (T.text == QLatin1String("}")) {
            depth_ = std::max(0, depth_ - 1);
            if (!open_.empty() && open_.back().begun && depth_ == open_.back().depth)
                open_.pop_back();
        } else if (T.text == QLatin1String(";") && !open_.empty() && !open_.back().begun && depth_ == open_.back().depth) {
            open_.pop_back(); // a declaration without a body
        }
    }

    Family family_;
    std::vector<Open> open_;
    int depth_ = 0;
    bool nameNext_ = false;
    Token previous_, previous2_;
};

} // namespace

QString ScriptRoutineAt(const QStringList &Lines, const QString &Language, int Line)
{
    const Family family = familyOf(Language);
    Tokens tokens(Lines, family);
    RoutineTracker tracker(family);
    Token token;
    int line = 0;
    while (tokens.next(token, line)) {
        // On the line itself only a routine that it begins counts; one that it ends is still
        // the line's routine.
        if (line > Line || (line == Line && !tracker.current().isEmpty()))
            break;
        tracker.take(token);
    }
    return tracker.current();
}

} // namespace tarmin::report
