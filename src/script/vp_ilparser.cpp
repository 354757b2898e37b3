#include "script/vp_ilparser.h"

#include "common/cp1251.h"
#include "common/exception.h"
#include "script/vp_limits.h"
#include "script/vp_messages.h"

#include <QBuffer>
#include <QFile>
#include <QFileInfo>
#include <QStringDecoder>
#include <cerrno>
#include <optional>
#include <string_view>
#ifdef Q_OS_UNIX
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace tarmin::script {

namespace {

using Kind = TvpGrammar::Kind;
using Node = TvpGrammar::Node;

// Nesting of grammar nodes (and of included units) past which a compile stops with an error
// instead of exhausting the stack; a few hundred levels of parentheses or blocks fit. A
// thread with a small stack (or a build with large frames) stops earlier, when its stack
// runs low.
constexpr int kMaxParseDepth = 3000;

const QString kTooDeep = QStringLiteral("Program structure nested too deeply");

// One line of the form being made: an element opened (its children follow up to its Close),
// an empty element, the end of the element opened last, or a used unit's form (Unit holds its
// index). Name and attribute text are kept apart, so that no tag is put together and cut up
// again, and a name is the grammar's own string, shared rather than copied.
struct FormLine {
    enum Kind : uint8_t { Open, Empty, Close, Unit };
    Kind kind = Close;
    int unit = 0;
    QString name;
    QString text;
};

// The element as a tag "<name text>" would read back: the name ends at its first blank (the
// rest of it leads the attribute text), and a name that begins with a slash makes the tag an
// end tag. Grammars name their elements without either (plain, known when the grammar was
// read); the rule stands for any grammar.
FormLine elementLine(FormLine::Kind kind, const QString &name, bool plain, QString text)
{
    if (plain)
        return FormLine{kind, 0, name, std::move(text)};
    // Looked through by hand: names are a few letters, and a search call cost more than that.
    qsizetype space = -1;
    for (qsizetype i = 0; i < name.size() && space < 0; ++i)
        if (name[i].unicode() == u' ')
            space = i;
    if (!name.isEmpty() && name[0].unicode() == u'/')
        return FormLine{};
    if (space < 0)
        return FormLine{kind, 0, name, std::move(text)};
    return FormLine{kind, 0, name.left(space), name.mid(space + 1) + QLatin1Char(' ') + text};
}

// The form's lines as the tree they describe. Built here directly: writing the lines out as
// XML and reading them back would cost more than the whole walk. The lines are used up: their
// texts become the attributes.
// How many children each opened element of the form will have (by the index of its line), so
// that each list of children is made once at its size instead of grown by doubling; the root's
// count is last.
std::vector<int> childCounts(const std::vector<FormLine> &lines)
{
    std::vector<int> counts(lines.size() + 1, 0);
    std::vector<size_t> open{lines.size()};
    for (size_t i = 0; i < lines.size(); ++i) {
        switch (lines[i].kind) {
        case FormLine::Close:
            if (open.size() > 1)
                open.pop_back();
            break;
        case FormLine::Open:
            ++counts[open.back()];
            open.push_back(i);
            break;
        case FormLine::Empty:
        case FormLine::Unit:
            ++counts[open.back()];
            break;
        }
    }
    return counts;
}

void buildTree(TvpXMLItem *root, std::vector<FormLine> &lines, std::vector<std::unique_ptr<TvpXMLItem>> &units)
{
    const std::vector<int> counts = childCounts(lines);
    root->ReserveChildren(root->Count() + counts.back());
    TvpXMLItem *current = root;
    for (size_t i = 0; i < lines.size(); ++i) {
        FormLine &line = lines[i];
        switch (line.kind) {
        case FormLine::Unit:
            current->AddItem(units[size_t(line.unit)].release());
            break;
        case FormLine::Close:
            if (current != root)
                current = current->Parent();
            break;
        case FormLine::Open:
        case FormLine::Empty: {
            TvpXMLItem *item = current->Add();
            item->SetName(line.name);
            item->TextRef() = std::move(line.text);
            if (line.kind == FormLine::Open) {
                item->ReserveChildren(counts[i]);
                current = item;
            }
            break;
        }
        }
    }
    lines.clear();
}

QString attr(const QString &value) { return QLatin1String("=\"") + value + QLatin1Char('"'); }

// A line of the form put together on the stack and made a string at once: a line is made for
// every element, and growing a string piece by piece cost more than the rest of the making.
class LineText {
public:
    LineText &operator<<(QStringView text)
    {
        put(text.utf16(), text.size());
        return *this;
    }
    LineText &operator<<(QLatin1StringView text)
    {
        char16_t wide[kRoom];
        const qsizetype n = std::min(text.size(), kRoom);
        std::copy(text.begin(), text.begin() + n, wide);
        put(wide, n);
        if (n < text.size())
            *this << text.sliced(n);
        return *this;
    }
    void putPosition(const TvpParser &tokenizer)
    {
        char16_t text[TvpParser::kXYChars];
        put(text, tokenizer.WriteXYPosition(text));
    }
    QString take() { return FSpilled ? std::move(FLong) : QString(reinterpret_cast<const QChar *>(FBuffer), FSize); }

private:
    static constexpr qsizetype kRoom = 160;
    void put(const char16_t *text, qsizetype n)
    {
        if (!FSpilled && FSize + n <= kRoom) {
            std::copy(text, text + n, FBuffer + FSize);
            FSize += n;
            return;
        }
        if (!FSpilled) {
            FLong = QString(reinterpret_cast<const QChar *>(FBuffer), FSize);
            FSpilled = true;
        }
        FLong.append(reinterpret_cast<const QChar *>(text), n);
    }
    char16_t FBuffer[kRoom];
    qsizetype FSize = 0;
    bool FSpilled = false;
    QString FLong;
};

// Whether a value may change when escaped for an attribute (a reference is only looked at).
bool mayNeedEscape(QStringView value)
{
    for (const QChar c : value) {
        const char16_t u = c.unicode();
        if (u == u'\n' || u == u'\r' || u == u'"' || u == u'<' || u == u'>' || u == u'&')
            return true;
    }
    return false;
}

// A regular file's bytes read through the system's own calls: opening the script through the
// file class brought in its code and file engine, which a small script otherwise never needs
// (five of the page faults of its start). False where the file is not one to read so
// (a resource, a device, an error); the file class then reads it or says why not.
bool readPlainFile(const QString &path, QByteArray &bytes)
{
#ifdef Q_OS_UNIX
    // Without waiting: a FIFO opens at once, and is refused below as no regular file.
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0)
        return false;
    struct stat info {};
    bool ok = ::fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && info.st_size >= 0 && info.st_size < qint64(kVpMaxStringLength);
    if (ok) {
        bytes.resize(qsizetype(info.st_size));
        qsizetype got = 0;
        while (ok && got < bytes.size()) {
            const ssize_t n = ::read(fd, bytes.data() + got, size_t(bytes.size() - got));
            if (n > 0)
                got += n;
            else if (n == 0)
                bytes.truncate(got); // the file shrank while it was read
            else
                ok = errno == EINTR;
        }
    }
    ::close(fd);
    return ok;
#else
    Q_UNUSED(path);
    Q_UNUSED(bytes);
    return false;
#endif
}

} // namespace

QString vpLoadScriptText(const QString &FileName)
{
    QByteArray bytes;
    if (!readPlainFile(FileName, bytes)) {
        // What is left for the file class: a resource, or a name that cannot be opened. A file
        // on disk that is no regular file, or is too large, is refused, never waited for.
        const QFileInfo info(FileName);
        if (!FileName.startsWith(QLatin1Char(':')) && info.exists() && (!info.isFile() || info.size() >= kVpMaxStringLength))
            throw Exception(QStringLiteral("Cannot open file \"%1\". %2")
                                .arg(FileName, info.isFile() ? QStringLiteral("The file is too large") : QStringLiteral("Not a regular file")),
                            QStringLiteral("EFOpenError"));
        QFile file(FileName);
        if (!file.open(QIODevice::ReadOnly))
            throw Exception(QStringLiteral("Cannot open file \"%1\". %2").arg(FileName, file.errorString()),
                            QStringLiteral("EFOpenError"));
        bytes = file.readAll();
    }
    QString text;
    if (auto encoding = QStringConverter::encodingForData(bytes)) {
        QStringDecoder decoder(*encoding);
        text = decoder(bytes);
    } else {
        QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
        text = utf8(bytes);
        if (utf8.hasError())
            text = fromCp1251(bytes);
    }
    if (text.startsWith(QChar(0xFEFF)))
        text.remove(0, 1);
    // As a list of lines: every line, the last one included, ends with CR LF.
    QString out;
    out.reserve(text.size() + text.size() / 16);
    const qsizetype n = text.size();
    qsizetype i = 0;
    while (i < n) {
        qsizetype j = i;
        while (j < n && text.at(j) != QLatin1Char('\r') && text.at(j) != QLatin1Char('\n'))
            ++j;
        out += QStringView(text).mid(i, j - i);
        out += QLatin1String("\r\n");
        if (j < n && text.at(j) == QLatin1Char('\r'))
            ++j;
        if (j < n && text.at(j) == QLatin1Char('\n'))
            ++j;
        i = j;
    }
    return out;
}

// One walk of the grammar over the source.
class TvpILParser::Matcher {
public:
    struct Abort {};

    Matcher(TvpILParser &owner, int depth)
        : FOwner(owner), FGrammar(*owner.FGrammar), FTok(owner.FParser), FDepth(depth)
    {
    }

    bool match(const Node &n);
    // Off when the tokenizer's settings differ from those the grammar's starts were made for.
    bool useStarts = false;

    // The form being made, one element per line (see buildTree); a used unit's form is one
    // line that names its place in `units`.
    std::vector<FormLine> lines;
    std::vector<std::unique_ptr<TvpXMLItem>> units;
    QString errText;
    QString errPos;
    bool term = false;

private:
    // The node would fail on the next token without a trace: it need not be tried.
    bool cannotStartHere(const Node &n)
    {
        if (!useStarts || !n.canSkip || !(n.skipQuiet || !errText.isEmpty()))
            return false;
        const int c = FTok.PeekClass();
        return c == TvpParser::kPeekEnd || !n.starts.test(size_t(c));
    }
    bool matchSwitch(const Node &n);
    bool matchOptional(const Node &n);
    bool matchSequence(const Node &n);
    bool matchLoop(const Node &n, int start);
    [[gnu::noinline]] bool matchToken(const Node &n, int start);
    [[gnu::noinline]] void appendAdd(const Node &n, QStringView token);
    // Whether a token read is the one the node wants (any, when it names none).
    bool matchesText(const Node &n, QStringView token) const
    {
        // Case is folded one character at a time: a token of another length never matches.
        return n.text.isEmpty()
               || (token.size() == n.text.size()
                   && (FTok.CaseSensitive() ? token == QStringView(n.text) : token.compare(n.text, Qt::CaseInsensitive) == 0));
    }
    [[gnu::noinline]] QString readToken(const Node &n, int start);
    [[gnu::noinline]] void recordError(const Node &n, int start);
    [[noreturn, gnu::noinline]] void fail(const QString &message, int start);
    [[gnu::noinline]] void applyNode(const Node &n, int start, size_t lineStart, bool ok);
    void includeUnits(size_t lineStart);
    QString positionAt(int position, bool skipBlanks);
    void putPositionAt(LineText &out, int position, bool skipBlanks);

    TvpILParser &FOwner;
    const TvpGrammar &FGrammar;
    TvpParser &FTok;
    int FDepth;
    // The token the last token node read: a name, a fixed word or sign and a number written
    // as it reads are seen where they stand in the source (each only passes into a line of the
    // form), any other token is held in FTokenText.
    QStringView FToken;
    QString FTokenText;
};

QString TvpILParser::Matcher::positionAt(int position, bool skipBlanks)
{
    LineText text;
    putPositionAt(text, position, skipBlanks);
    return text.take();
}

void TvpILParser::Matcher::putPositionAt(LineText &out, int position, bool skipBlanks)
{
    const int save = FTok.Position();
    FTok.SetPosition(position);
    if (skipBlanks)
        FTok.SkipSpaces();
    out.putPosition(FTok);
    FTok.SetPosition(save);
}

void TvpILParser::Matcher::recordError(const Node &n, int start)
{
    if (!n.hasErr || !errText.isEmpty())
        return;
    errText = n.errText;
    errPos = positionAt(start, true);
    term = n.term;
}

// An error that ends the walk at once (it replaces whatever was recorded).
void TvpILParser::Matcher::fail(const QString &message, int start)
{
    errText = message;
    errPos = positionAt(start, true);
    term = false;
    throw Abort{};
}

QString TvpILParser::Matcher::readToken(const Node &n, int start)
{
    try {
        switch (n.kind) {
        case Kind::Char:
            if (!n.skip0)
                FTok.SkipSpaces();
            return FTok.GetChar();
        case Kind::Keyword:
            return FTok.GetWord();
        case Kind::Ident:
            return FTok.GetIdent();
        case Kind::Number:
            return FTok.GetNumber();
        case Kind::String:
            return FTok.GetString();
        default:
            return QString();
        }
    } catch (const Exception &e) {
        // A character code out of range inside a string is a syntax error at that string.
        fail(e.message(), start);
    }
}

bool TvpILParser::Matcher::match(const Node &n)
{
    // Kept lean: this is the recursion of the walk, and its frame bounds how deep a program
    // can nest. Token reading and line emission live in helpers of their own.
    struct Depth {
        int &d;
        explicit Depth(int &v) : d(v) { ++d; }
        ~Depth() { --d; }
    } depth(FDepth);
    if (FDepth > kMaxParseDepth || vpStackLow())
        fail(kTooDeep, FTok.Position());
    if (cannotStartHere(n))
        return false;

    switch (n.kind) {
    case Kind::Switch:
    case Kind::OptionalSwitch:
        return matchSwitch(n);
    case Kind::Loop:
    case Kind::OptionalLoop:
        return matchLoop(n, FTok.Position());
    case Kind::Optional:
        return matchOptional(n);
    default:
        return matchSequence(n);
    }
}

bool TvpILParser::Matcher::matchSwitch(const Node &n)
{
    const int start = FTok.Position();
    for (const Node &child : n.children)
        if (match(child))
            return true;
    FTok.SetPosition(start);
    if (n.kind == Kind::OptionalSwitch)
        return true;
    recordError(n, start);
    return false;
}

bool TvpILParser::Matcher::matchOptional(const Node &n)
{
    const int start = FTok.Position();
    for (const Node &child : n.children)
        if (!match(child)) {
            FTok.SetPosition(start);
            break;
        }
    return true;
}

// The node's own token (when it has one), then its children in order.
bool TvpILParser::Matcher::matchSequence(const Node &n)
{
    const int start = FTok.Position();
    const size_t lineStart = lines.size();
    // A rule's element opens with a line kept here for it, filled once the rule has matched:
    // inserting it in front of everything the rule made would move all of that.
    const bool opensElement = n.kind == Kind::Rule && !n.node.isEmpty() && !n.nodeIsUses;
    if (opensElement)
        lines.emplace_back();
    bool ok = true;
    switch (n.kind) {
    case Kind::Rule:
    case Kind::Sequence:
        break;
    case Kind::Reference:
        if (n.rule < 0)
            throw Exception(SInvalidLanguage());
        ok = match(FGrammar.Rule(n.rule));
        break;
    default:
        ok = matchToken(n, start);
        break;
    }
    if (!ok) {
        FTok.SetPosition(start);
        recordError(n, start);
        return false;
    }
    if (n.kind != Kind::Rule && !n.node.isEmpty())
        applyNode(n, start, lineStart, true);
    if (!n.add.isEmpty()) {
        const bool hasToken = n.kind != Kind::Rule && n.kind != Kind::Sequence && n.kind != Kind::Reference;
        appendAdd(n, hasToken ? FToken : QStringView());
    }
    for (const Node &child : n.children)
        if (!match(child)) {
            ok = false;
            break;
        }
    if (!ok)
        FTok.SetPosition(start);
    if (n.kind == Kind::Rule && !n.node.isEmpty())
        applyNode(n, start, lineStart, ok);
    return ok;
}

bool TvpILParser::Matcher::matchToken(const Node &n, int start)
{
    QString token;
    bool ok = false;
    if (n.kind == Kind::Eol) {
        ok = FTok.GetEOL();
    } else if (n.kind == Kind::QVString) {
        token = FTok.GetQVString();
        ok = !token.isEmpty();
        if (ok) {
            // A host expression becomes a call of the host function Get with its text.
            static const QString dsgn = QStringLiteral("dsgn"), node = QStringLiteral("node"),
                                 expr = QStringLiteral("expr"), string = QStringLiteral("string");
            const QString p = QLatin1String("pos") + attr(FTok.GetXYPosition());
            lines.push_back(FormLine{FormLine::Open, 0, dsgn, p});
            lines.push_back(FormLine{FormLine::Empty, 0, node, QLatin1String("text=\"Get\" ") + p});
            lines.push_back(FormLine{FormLine::Open, 0, expr, p});
            lines.push_back(FormLine{FormLine::Empty, 0, string,
                                     QLatin1String("text=\"'") + EncodeXMLText(token) + QLatin1String("'\" ") + p});
            lines.emplace_back();
            lines.emplace_back();
        }
    } else if (!n.text.isEmpty() && (n.kind == Kind::Keyword || (n.kind == Kind::Char && n.text.size() == 1))) {
        // A fixed word or sign is compared where it stands, and its text is taken only when
        // it is added to the form: the grammar tries many of them at each place, and making a
        // token of each would cost more than the rest of the walk.
        if (n.kind == Kind::Char) {
            if (!n.skip0)
                FTok.SkipSpaces();
            ok = FTok.TakeChar(n.text.at(0));
        } else {
            ok = FTok.TakeWord(n.text);
        }
        // Seen where it stands, as a name is.
        FTokenText.clear();
        FToken = ok && !n.add.isEmpty() ? QStringView(FTok.Text()).mid(FTok.Position() - 1 - n.text.size(), n.text.size())
                                        : QStringView();
        return ok;
    } else if (n.kind == Kind::Number && FTok.NumbersAsWritten()) {
        // Seen where it stands, as a name is.
        const QStringView number = FTok.GetNumberView();
        ok = !number.isEmpty() && matchesText(n, number);
        FTokenText.clear();
        FToken = number;
        return ok;
    } else if (n.kind == Kind::Ident) {
        const QStringView name = FTok.GetIdentView();
        ok = !name.isEmpty() && matchesText(n, name);
        FTokenText.clear();
        FToken = name;
        return ok;
    } else {
        token = readToken(n, start);
        ok = !token.isEmpty() && matchesText(n, token);
    }
    FTokenText = std::move(token);
    FToken = FTokenText;
    return ok;
}

void TvpILParser::Matcher::appendAdd(const Node &n, QStringView token)
{
    const QStringView raw = n.hasAddText ? QStringView(n.addText) : token;
    LineText line;
    line << QLatin1String("text=\"");
    if (mayNeedEscape(raw))
        line << EncodeXMLText(raw.toString());
    else
        line << raw;
    line << QLatin1String("\" pos=\"");
    line.putPosition(FTok);
    line << QLatin1String("\"");
    lines.push_back(elementLine(FormLine::Empty, n.add, n.addPlain, line.take()));
}

bool TvpILParser::Matcher::matchLoop(const Node &n, int start)
{
    int attempts = 0;
    int lastEnd = start;
    for (;;) {
        const int iterStart = FTok.Position();
        bool ok = true;
        for (const Node &child : n.children)
            if (!match(child)) {
                ok = false;
                break;
            }
        const int iterEnd = FTok.Position();
        ++attempts;
        if (!ok && attempts == 1) {
            FTok.SetPosition(start);
            return n.kind == Kind::OptionalLoop;
        }
        // A failed iteration keeps what its leading children matched.
        lastEnd = iterEnd;
        if (!ok || iterEnd == iterStart)
            break;
        if (!n.text.isEmpty()) {
            FTok.SkipSpaces();
            if (FTok.GetChar() != n.text)
                break;
        }
    }
    if (attempts > 1 && (n.skip1 || term)) {
        errText.clear();
        errPos.clear();
        term = false;
    }
    FTok.SetPosition(lastEnd);
    return true;
}

void TvpILParser::Matcher::applyNode(const Node &n, int start, size_t lineStart, bool ok)
{
    if (n.nodeIsUses) {
        includeUnits(lineStart);
        return;
    }
    if (!ok) {
        lines.erase(lines.begin() + qsizetype(lineStart), lines.end());
        return;
    }
    LineText tag;
    tag << QLatin1String("pos=\"");
    putPositionAt(tag, start, true);
    if (n.nodeIsExpr) {
        tag << QLatin1String("\" pos1=\"");
        putPositionAt(tag, FTok.Position(), false);
    }
    tag << QLatin1String("\"");
    FormLine open = elementLine(FormLine::Open, n.node, n.nodePlain, tag.take());
    if (n.kind == Kind::Rule)
        lines[lineStart] = std::move(open);
    else
        lines.insert(lines.begin() + qsizetype(lineStart), std::move(open));
    lines.emplace_back();
}

void TvpILParser::Matcher::includeUnits(size_t lineStart)
{
    // The clause's file lines, last to first; the units are included in that order and their
    // IL takes the place of the clause in that order too (the last named unit comes first).
    QStringList names;
    size_t insertAt = lines.size();
    for (size_t i = lines.size(); i-- > lineStart;) {
        const FormLine &line = lines[i];
        if (line.kind != FormLine::Empty || line.name != QLatin1String("file"))
            continue;
        TvpXMLItem file;
        file.SetText(line.text);
        QString name = file.GetProp(QStringLiteral("text"));
        if (name.size() >= 2 && name.startsWith(QLatin1Char('\'')) && name.endsWith(QLatin1Char('\'')))
            name = name.mid(1, name.size() - 2);
        names << name;
        lines.erase(lines.begin() + qsizetype(i));
        insertAt = i;
    }
    for (const QString &name : std::as_const(names)) {
        QString replacedText = errText, replacedPos = errPos;
        std::optional<std::unique_ptr<TvpXMLItem>> unit = FOwner.includeUnit(name, FDepth, replacedText, replacedPos);
        if (replacedText != errText || replacedPos != errPos) {
            errText = replacedText;
            errPos = replacedPos;
            term = false;
        }
        if (!unit)
            continue;
        static const QString uses = QStringLiteral("uses");
        std::vector<FormLine> block{FormLine{FormLine::Open, 0, uses, QLatin1String("unit") + attr(EncodeXMLText(name))}};
        if (*unit) {
            block.push_back(FormLine{FormLine::Unit, int(units.size()), QString(), QString()});
            units.push_back(std::move(*unit));
        }
        block.emplace_back();
        lines.insert(lines.begin() + qsizetype(insertAt), block.begin(), block.end());
        insertAt += block.size();
    }
}

// ---------------------------------------------------------------------------------------------

TvpILParser::TvpILParser(TvpILContext &AProgram) : FILScript(std::make_unique<TvpXMLDocument>()), FProgram(AProgram) {}

void TvpILParser::SelectLanguage(const QString &LangName)
{
    FParser.Clear();
    FLangName = LangName;
    FGrammar = TvpGrammar::ForLanguage(LangName);
    FGrammar->ConfigureTokenizer(FParser);
    FNeedDeclareVars = FGrammar->DeclareVars();
    if (FProgram.ExtendedCharset) {
        TvpIdentifierCharset charset = FParser.IdentifierCharset();
        for (int c = 128; c < 256; ++c)
            charset.set(size_t(c));
        FParser.SetIdentifierCharset(charset);
    }
}

std::optional<std::unique_ptr<TvpXMLItem>> TvpILParser::includeUnit(const QString &U, int depth, QString &errText,
                                                 QString &errPos)
{
    for (const QString &used : FUsesList)
        if (QString::compare(used, U, Qt::CaseInsensitive) == 0)
            return std::nullopt;
    FUsesList << U;

    QString source;
    if (FProgram.OnGetUnit) {
        FProgram.OnGetUnit(U, source);
    } else {
        QString path = U;
        for (const QString &entry : FProgram.IncludePath) {
            path = entry;
            if (!path.isEmpty() && !path.endsWith(QLatin1Char('/')) && !path.endsWith(QLatin1Char('\\')))
                path += QLatin1Char('/');
            path += U;
            if (QFileInfo(path).isFile())
                break;
        }
        source = vpLoadScriptText(path);
    }
    if (source.isEmpty())
        return nullptr;

    TvpILParser nested(FProgram);
    nested.FUnitName = U;
    nested.FDepthBase = depth;
    nested.SelectLanguage(FLangName);
    nested.FUsesList = FUsesList;
    if (!nested.MakeILScript(source)) {
        errText = FProgram.ErrorMsg;
        errPos = FProgram.ErrorPos;
        if (FProgram.ErrorUnit.isEmpty())
            FProgram.ErrorUnit = U;
        return nullptr;
    }
    FUsesList = nested.FUsesList;
    auto tree = std::make_unique<TvpXMLItem>();
    tree->Assign(nested.FILScript->Root());
    return tree;
}

bool TvpILParser::MakeILScript(const QString &Text)
{
    if (!FGrammar)
        SelectLanguage(QStringLiteral("PascalScript"));
    FILScript->Clear();
    if (FUnitName.isEmpty())
        FProgram.ErrorUnit.clear();
    FParser.SetText(Text);

    // A first line "#language Name" picks the language, whatever the caller selected.
    int begin = 1;
    if (Text.startsWith(QLatin1Char('#'))) {
        FParser.SetPosition(2);
        const QString word = FParser.GetIdent();
        if (QString::compare(word, QLatin1String("language"), Qt::CaseInsensitive) == 0) {
            const int from = FParser.Position();
            int end = from;
            while (end <= Text.size() && Text.at(end - 1) != QLatin1Char('\r') && Text.at(end - 1) != QLatin1Char('\n'))
                ++end;
            const QString name = Text.mid(from - 1, end - from).trimmed();
            if (end <= Text.size() && Text.at(end - 1) == QLatin1Char('\r'))
                ++end;
            if (end <= Text.size() && Text.at(end - 1) == QLatin1Char('\n'))
                ++end;
            SelectLanguage(name);
            begin = end;
        }
    }
    FParser.SetPosition(begin);

    Matcher m(*this, FDepthBase);
    m.useStarts = FGrammar->StartsHoldFor(FParser);
    bool ok = true;
    try {
        if (const Node *program = FGrammar->Program())
            ok = m.match(*program);
    } catch (const Matcher::Abort &) {
        ok = false;
    }

    auto skipToToken = [this] {
        for (;;) {
            FParser.SkipSpaces();
            if (!FParser.GetEOL())
                break;
        }
    };
    if (m.errText.isEmpty()) {
        // Text that the program does not take is an error at its first token, not something
        // quietly dropped; a source with nothing but blanks and comments is an empty program.
        if (!ok) {
            m.lines.clear();
            FParser.SetPosition(begin);
        }
        skipToToken();
        if (FParser.Position() <= FParser.Size()) {
            m.errText = FGrammar->ErrorText(QStringLiteral("err3"));
            if (m.errText.isEmpty())
                m.errText = QStringLiteral("Statement expected");
            m.errPos = FParser.GetXYPosition();
        }
        ok = true;
    }
    ok = ok && m.errText.isEmpty();

    if (ok) {
        TvpXMLItem *root = FILScript->Root();
        root->SetName(QStringLiteral("program"));
        buildTree(root, m.lines, m.units);
        root->Add()->Assign(FGrammar->Types());
    }
    FProgram.ErrorMsg = ok ? QString() : m.errText;
    FProgram.ErrorPos = ok ? QString() : m.errPos;
    return ok;
}

} // namespace tarmin::script
