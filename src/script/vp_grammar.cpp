#include "script/vp_grammar.h"

#include "common/exception.h"
#include "script/vp_messages.h"
#include "script/vp_tokenizer.h"

#include <QBuffer>
#include <QHash>
#include <memory>
#include <string_view>
#include <utility>

namespace tarmin::script {

namespace {

struct RegistryEntry {
    QString name;
    QString document;
    // A built-in language's document is put together the first time it is asked for: a script
    // compiles in one language, and joining all four took a hundredth of its start.
    TvpGrammarDocument make = nullptr;
};

std::vector<RegistryEntry> &registry()
{
    static std::vector<RegistryEntry> entries;
    return entries;
}

RegistryEntry *findEntry(const QString &name)
{
    for (RegistryEntry &e : registry())
        if (QString::compare(e.name, name, Qt::CaseInsensitive) == 0) {
            if (e.make)
                e.document = std::exchange(e.make, nullptr)();
            return &e;
        }
    return nullptr;
}

struct CacheEntry {
    QString document;
    std::shared_ptr<const TvpGrammar> grammar;
};

// Left to the end of the process, like the compiled script: taking the grammars' tables apart at
// exit took a thirtieth of the run of a small script. Kept reachable, so that leak checkers do
// not count it.
QHash<QString, CacheEntry> &cache()
{
    static auto *const entries = new QHash<QString, CacheEntry>;
    return *entries;
}

// The element names that are kinds of node, lower-case.
constexpr std::pair<std::string_view, TvpGrammar::Kind> kKinds[] = {
    {"char", TvpGrammar::Kind::Char},
    {"keyword", TvpGrammar::Kind::Keyword},
    {"ident", TvpGrammar::Kind::Ident},
    {"number", TvpGrammar::Kind::Number},
    {"string", TvpGrammar::Kind::String},
    {"qvstring", TvpGrammar::Kind::QVString},
    {"eol", TvpGrammar::Kind::Eol},
    {"sequence", TvpGrammar::Kind::Sequence},
    {"switch", TvpGrammar::Kind::Switch},
    {"optionalswitch", TvpGrammar::Kind::OptionalSwitch},
    {"loop", TvpGrammar::Kind::Loop},
    {"optionalloop", TvpGrammar::Kind::OptionalLoop},
    {"optional", TvpGrammar::Kind::Optional},
};

// The same names for a name beyond ASCII, which is lower-cased first.
const QHash<QString, TvpGrammar::Kind> &kinds()
{
    static const QHash<QString, TvpGrammar::Kind> table = [] {
        QHash<QString, TvpGrammar::Kind> t;
        for (const auto &[name, kind] : kKinds)
            t.insert(QString::fromLatin1(name.data(), qsizetype(name.size())), kind);
        return t;
    }();
    return table;
}

bool sameName(const QString &a, const char *b) { return QString::compare(a, QLatin1String(b), Qt::CaseInsensitive) == 0; }

// The attributes a grammar node reads, in the order of kNodeAttributes.
enum NodeAttribute { kText, kNode, kAdd, kAddText, kErr, kSkip, kTerm, kNodeAttributeCount };
constexpr std::string_view kNodeAttributes[kNodeAttributeCount] = {"text", "node", "add", "addtext", "err", "skip", "term"};

bool isAscii(QStringView text)
{
    for (const QChar c : text)
        if (c.unicode() >= 0x80)
            return false;
    return true;
}

bool sameAsciiName(QStringView candidate, std::string_view name)
{
    if (size_t(candidate.size()) != name.size())
        return false;
    for (size_t k = 0; k < name.size(); ++k) {
        char16_t c = candidate[qsizetype(k)].unicode();
        if (c >= u'A' && c <= u'Z')
            c = char16_t(c + (u'a' - u'A'));
        if (c != char16_t(name[k]))
            return false;
    }
    return true;
}

// A grammar node's attributes, found in one pass over its text: asking for each of them by name
// searched the text once per attribute and took most of building the table. Where each is found
// and what it holds are as GetProp finds them (a name at the start or after a blank, `="` right
// after it, ignoring case, the first such place counting); text beyond ASCII, where case
// folding could match differently, is left to GetProp.
class NodeAttributes {
public:
    explicit NodeAttributes(const TvpXMLItem *item) : FItem(item), FText(item->Text())
    {
        FFast = isAscii(FText);
        if (FFast)
            scan();
    }
    bool exists(NodeAttribute a) const
    {
        return FFast ? FValueAt[a] >= 0 : FItem->PropExists(nameOf(a));
    }
    QString value(NodeAttribute a) const
    {
        if (!FFast)
            return FItem->GetProp(nameOf(a));
        const qsizetype from = FValueAt[a];
        if (from < 0)
            return QString();
        // The value runs to the closing quote; only a reference in it changes when unescaped.
        qsizetype to = from;
        bool reference = false;
        for (const qsizetype n = FText.size(); to < n && FText[to] != u'"'; ++to)
            reference = reference || FText[to] == u'&';
        const QStringView value = QStringView(FText).sliced(from, to - from);
        return reference ? xmlUnescape(value.toString(), FItem->Rules()) : value.toString();
    }

private:
    static QString nameOf(NodeAttribute a)
    {
        const std::string_view name = kNodeAttributes[a];
        return QString::fromLatin1(name.data(), qsizetype(name.size()));
    }
    // Every place at the start or after a blank whose run up to '=' is followed by `="`.
    void scan()
    {
        const qsizetype n = FText.size();
        for (qsizetype at = 0; at < n;) {
            qsizetype eq = at;
            while (eq < n && FText[eq] != u'=' && FText[eq] != u' ')
                ++eq;
            if (eq + 1 < n && FText[eq] == u'=' && FText[eq + 1] == u'"')
                note(QStringView(FText).sliced(at, eq - at), eq + 2);
            while (at < n && FText[at] != u' ')
                ++at;
            ++at;
        }
    }
    void note(QStringView name, qsizetype valueAt)
    {
        for (int a = 0; a < kNodeAttributeCount; ++a)
            if (FValueAt[a] < 0 && sameAsciiName(name, kNodeAttributes[a]))
                FValueAt[a] = valueAt;
    }

    const TvpXMLItem *FItem;
    const QString &FText;
    bool FFast = false;
    qsizetype FValueAt[kNodeAttributeCount] = {-1, -1, -1, -1, -1, -1, -1};
};

// An element's kind by its name, ignoring case; a name that is no kind references a rule. An
// ASCII name is compared in place: lower-casing each of a grammar's elements into a new string
// to look it up cost more than the lookup.
TvpGrammar::Kind kindOf(const QString &name)
{
    if (!isAscii(name))
        return kinds().value(name.toLower(), TvpGrammar::Kind::Reference);
    for (const auto &[kindName, kind] : kKinds)
        if (sameAsciiName(name, kindName))
            return kind;
    return TvpGrammar::Kind::Reference;
}

// Reads a document written as the built-in grammars are (ASCII, one line per tag, no
// comments, every element closed) into the tree the general reader would make of it, without
// the general reader's buffers, byte copies and per-tag checks: reading a language's grammar
// was half of making its table, which every program that compiles a script does once. Anything
// else it leaves to the general reader, which also says what is wrong.
class PlainDocumentReader {
public:
    explicit PlainDocumentReader(const QString &document) : FText(document) {}

    bool read(TvpXMLItem *root)
    {
        const QStringView text(FText);
        if (!QtPrivate::isAscii(text))
            return false;
        qsizetype from = 0, to = 0;
        if (nextTag(from, to) != Tag::Read || !QStringView(FText).sliced(from, to - from).startsWith(u"?xml"))
            return false;
        if (element(root, 0) != Element::Whole)
            return false;
        // The general reader stops after the root; a document with more is left to it whole.
        for (qsizetype at = FAt; at < FText.size(); ++at)
            if (!isBlank(FText[at].unicode()))
                return false;
        return true;
    }

private:
    enum class Tag { Read, End, Refused };
    enum class Element { Whole, End, Refused };
    static constexpr int kDeepest = 64;

    static bool isBlank(char16_t c) { return c == u' ' || c == u'\n' || c == u'\r' || c == u'\t'; }

    // The next tag's text between '<' and '>'. Text between tags is passed over as the general
    // reader passes it over.
    Tag nextTag(qsizetype &from, qsizetype &to)
    {
        const qsizetype n = FText.size();
        const QChar *d = FText.constData();
        FAt = QStringView(FText).indexOf(u'<', FAt);
        if (FAt < 0) {
            FAt = n;
            return Tag::End;
        }
        FTagStart = FAt;
        from = ++FAt;
        // The tag runs to its '>' with no '<' in it, nor a separator the general reader would
        // turn into a blank.
        while (FAt < n && d[FAt] != u'>') {
            const char16_t c = d[FAt].unicode();
            if (c == u'<' || c == u'\n' || c == u'\r' || c == u'\t')
                return Tag::Refused;
            ++FAt;
        }
        if (FAt == n || (FAt - from >= 3 && QStringView(d + from, 3) == u"!--"))
            return Tag::Refused;
        to = FAt++;
        return Tag::Read;
    }

    Element element(TvpXMLItem *item, int depth)
    {
        qsizetype from = 0, to = 0;
        switch (nextTag(from, to)) {
        case Tag::Refused: return Element::Refused;
        case Tag::End: FLastTag = {}; return Element::End;
        case Tag::Read: break;
        }
        QStringView tag = QStringView(FText).sliced(from, to - from);
        if (tag.endsWith(u' '))
            tag.chop(1);
        qsizetype space = 0;
        while (space < tag.size() && tag[space] != u' ')
            ++space;
        if (space == tag.size())
            space = -1;
        QStringView name = space < 0 ? tag : tag.first(space);
        QStringView text = space < 0 ? QStringView() : tag.sliced(space + 1);
        if (name.isEmpty())
            return Element::Refused;
        if (name.front() == u'/') {
            FLastTag = name;
            return Element::End;
        }
        bool empty = false;
        if (name.endsWith(u'/')) {
            name.chop(1);
            empty = true;
        } else if (text.endsWith(u'/')) {
            text.chop(1);
            empty = true;
        }
        item->SetName(sharedName(name));
        item->SetText(text.toString());
        item->SetOffset(FTagStart);
        if (empty)
            return Element::Whole;
        if (depth >= kDeepest)
            return Element::Refused;
        for (;;) {
            auto child = std::make_unique<TvpXMLItem>();
            const Element read = element(child.get(), depth + 1);
            if (read == Element::Refused)
                return read;
            if (read == Element::End)
                break;
            item->AddItem(child.release());
        }
        // Closed by its own end tag; anything else is the general reader's to report.
        const QStringView closing = FLastTag.sliced(std::min<qsizetype>(1, FLastTag.size()));
        if (FLastTag.size() != name.size() + 1 || (closing != name && closing.compare(name, Qt::CaseInsensitive) != 0))
            return Element::Refused;
        return Element::Whole;
    }

    // Element names repeat: each is made once and shared.
    QString sharedName(QStringView name)
    {
        QString &known = FNames[size_t(name.size() + name.front().unicode() * 3 + name.back().unicode() * 7) % kNameSlots];
        if (known != name)
            known = name.toString();
        return known;
    }

    static constexpr size_t kNameSlots = 64;
    const QString &FText;
    qsizetype FAt = 0;
    qsizetype FTagStart = 0;
    QStringView FLastTag;
    QString FNames[kNameSlots];
};

} // namespace

bool TvpGrammar::ReadPlainDocument(const QString &Document, TvpXMLItem *Root)
{
    Root->Clear();
    if (PlainDocumentReader(Document).read(Root))
        return true;
    Root->Clear();
    return false;
}

void RegisterLanguageGrammar(const QString &Name, const QString &Grammar)
{
    if (RegistryEntry *e = findEntry(Name))
        e->document = Grammar;
    else
        registry().push_back({Name, Grammar});
}

void RegisterLanguageGrammar(const QString &Name, TvpGrammarDocument Make)
{
    if (RegistryEntry *e = findEntry(Name)) {
        e->document.clear();
        e->make = Make;
    } else {
        registry().push_back({Name, QString(), Make});
    }
}

QString GetLanguageGrammar(const QString &Name)
{
    if (const RegistryEntry *e = findEntry(Name))
        return e->document;
    throw Exception(QString(SLangNotFound()).replace(QLatin1String("%s"), Name));
}

std::shared_ptr<const TvpGrammar> TvpGrammar::ForLanguage(const QString &Name)
{
    const QString document = GetLanguageGrammar(Name);
    const QString key = Name.toCaseFolded();
    auto it = cache().find(key);
    if (it != cache().end() && it->document == document)
        return it->grammar;
    auto grammar = std::make_shared<const TvpGrammar>(document);
    cache().insert(key, CacheEntry{document, grammar});
    return grammar;
}

TvpGrammar::TvpGrammar(const QString &Document)
{
    if (!ReadPlainDocument(Document, FDocument.Root())) {
        QByteArray bytes = Document.toUtf8();
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::ReadOnly);
        FDocument.LoadFromStream(buffer);
    }

    const TvpXMLItem *root = FDocument.Root();
    for (int i = 0; i < root->Count(); ++i) {
        const TvpXMLItem *child = root->GetItems(i);
        if (!FParser && sameName(child->Name(), "parser"))
            FParser = child;
        else if (!FTypes && sameName(child->Name(), "types"))
            FTypes = child;
    }
    if (!FParser)
        FParser = &FEmpty;
    if (!FTypes) {
        FEmpty.SetName(QStringLiteral("types"));
        FTypes = &FEmpty;
    }
    for (int i = 0; i < FParser->Count(); ++i) {
        const TvpXMLItem *setting = FParser->GetItems(i);
        if (sameName(setting->Name(), "declarevars") && setting->GetProp(QStringLiteral("text")) == QLatin1String("0"))
            FDeclareVars = false;
    }
    if (const int errors = FParser->Find(QStringLiteral("errors")); errors >= 0) {
        const TvpXMLItem *list = FParser->GetItems(errors);
        for (int i = 0; i < list->Count(); ++i) {
            const TvpXMLItem *error = list->GetItems(i);
            const QString folded = error->Name().toCaseFolded();
            if (!FErrorTexts.contains(folded))
                FErrorTexts.insert(folded, error->GetProp(QStringLiteral("text")));
        }
    }

    // Rules: every other child of the root; when two share a name the first counts.
    FRules.reserve(size_t(root->Count()));
    FRuleNames.reserve(size_t(root->Count()));
    for (int i = 0; i < root->Count(); ++i) {
        const TvpXMLItem *child = root->GetItems(i);
        if (child == FParser || child == FTypes)
            continue;
        const QString folded = child->Name().toCaseFolded();
        if (std::find(FRuleNames.begin(), FRuleNames.end(), folded) != FRuleNames.end())
            continue;
        FRuleNames.push_back(folded);
        FRules.push_back(build(child, true));
    }
    for (Node &rule : FRules)
        resolve(rule);
    const auto program = std::find(FRuleNames.begin(), FRuleNames.end(), QStringLiteral("program"));
    if (program != FRuleNames.end())
        FProgram = int(program - FRuleNames.begin());
    analyse();
}

// What a node does when the next token cannot begin it. The walk tries many alternatives at
// each place, most of which fail on their first token after a descent through several rules;
// a node whose failure there is known to leave no trace is passed over at once.
struct TvpGrammar::Facts {
    bool known = false;
    bool nullable = false;
    std::bitset<kStarts> starts;
    // No line is made (and no error recorded) when the node fails at a token it cannot begin
    // with, or when it matches nothing.
    bool failLines = true, failErrors = true, emptyLines = true, emptyErrors = true;
};

class TvpGrammar::Analysis {
public:
    explicit Analysis(TvpGrammar &grammar)
        : FGrammar(grammar), FRules(grammar.FRules.size()), FState(grammar.FRules.size(), 0)
    {
    }

    // First the rules, each looking only as far as its first token; then every node, kept.
    void run()
    {
        for (size_t i = 0; i < FRules.size(); ++i)
            rule(int(i));
        for (Node &r : FGrammar.FRules)
            facts(r, true);
    }

private:
    // A rule met again before its first token is known is left recursive: never passed over.
    Facts rule(int index)
    {
        const size_t i = size_t(index);
        if (FState[i] == kDone)
            return FRules[i];
        if (FState[i] == kBusy)
            return Facts{};
        FState[i] = kBusy;
        FRules[i] = facts(FGrammar.FRules[i], false);
        FState[i] = kDone;
        return FRules[i];
    }

    Facts facts(Node &n, bool keep)
    {
        Facts f = of(n, keep);
        if (keep) {
            n.starts = f.starts;
            n.canSkip = f.known && !f.nullable && f.failLines;
            n.skipQuiet = f.failErrors;
        }
        return f;
    }

    Facts of(Node &n, bool keep)
    {
        switch (n.kind) {
        case Kind::Char:
        case Kind::Keyword:
        case Kind::Ident:
        case Kind::Number:
        case Kind::String:
        case Kind::Eol:
        case Kind::QVString:
            return token(n, keep);
        case Kind::Reference:
            return reference(n);
        case Kind::Switch:
        case Kind::OptionalSwitch:
            return choice(n, keep);
        case Kind::Loop:
        case Kind::OptionalLoop:
        case Kind::Optional: {
            Facts f = sequence(n.children, keep);
            if (n.kind != Kind::Loop)
                makeOptional(f);
            return f;
        }
        case Kind::Rule:
        case Kind::Sequence:
            return ownSequence(n, keep);
        }
        return Facts{};
    }

    static void makeOptional(Facts &f)
    {
        if (!f.nullable) {
            f.emptyLines = f.failLines;
            f.emptyErrors = f.failErrors;
        }
        f.nullable = true;
    }

    Facts token(Node &n, bool keep)
    {
        if (keep)
            sequence(n.children, true);
        Facts f;
        f.failErrors = !n.hasErr;
        f.known = true;
        const QChar first = n.text.isEmpty() ? QChar() : n.text.front();
        switch (n.kind) {
        case Kind::Char:
            // Without blank skipping the token may stand right at a comment's opener.
            f.known = !n.skip0;
            if (n.text.size() == 1)
                addChar(f.starts, first);
            else if (n.text.isEmpty())
                for (const char c : std::string_view("!\"#$%&'()*+,-./:;<=>?@[\\]^_`{|}~"))
                    f.starts.set(size_t(c));
            break;
        case Kind::Keyword:
        case Kind::Ident:
            // Words compare ignoring case, and a character beyond ASCII may fold to a letter.
            f.starts.set(kStartOther);
            if (n.text.isEmpty()) {
                for (size_t c = 0; c < 128; ++c)
                    if (c == 127 || (FGrammar.FAsciiIdentChars.test(c) && !(c >= '0' && c <= '9')))
                        f.starts.set(c);
            } else {
                addChar(f.starts, first.toLower());
                addChar(f.starts, first.toUpper());
            }
            break;
        case Kind::Number:
            for (char c = '0'; c <= '9'; ++c)
                f.starts.set(size_t(c));
            if (!FGrammar.FHexSequence.isEmpty())
                addChar(f.starts, FGrammar.FHexSequence.front());
            break;
        case Kind::String:
            f.starts.set(size_t('#'));
            if (!FGrammar.FStringQuotes.isEmpty())
                addChar(f.starts, FGrammar.FStringQuotes.front());
            break;
        default:
            f.known = false;
            break;
        }
        return f;
    }

    static void addChar(std::bitset<kStarts> &starts, QChar c)
    {
        starts.set(c.unicode() < 128 ? size_t(c.unicode()) : kStartOther);
    }

    Facts reference(const Node &n)
    {
        if (n.rule < 0)
            return Facts{};
        Facts f = rule(n.rule);
        f.failErrors = f.failErrors && !n.hasErr;
        f.emptyLines = f.emptyLines && n.add.isEmpty() && n.node.isEmpty();
        return f;
    }

    Facts choice(Node &n, bool keep)
    {
        Facts f;
        f.known = true;
        for (Node &child : n.children) {
            const Facts c = facts(child, keep);
            f.known = f.known && c.known;
            f.starts |= c.starts;
            f.nullable = f.nullable || c.nullable;
            f.failLines = f.failLines && c.failLines;
            f.failErrors = f.failErrors && c.failErrors;
            f.emptyLines = f.emptyLines && (c.nullable ? c.emptyLines : c.failLines);
            f.emptyErrors = f.emptyErrors && (c.nullable ? c.emptyErrors : c.failErrors);
        }
        f.failErrors = f.failErrors && !n.hasErr;
        if (n.kind == Kind::OptionalSwitch)
            f.nullable = true;
        return f;
    }

    // A rule or sequence: its add and node make lines before its children are tried.
    Facts ownSequence(Node &n, bool keep)
    {
        Facts f = sequence(n.children, keep);
        const bool linesBefore = !n.add.isEmpty() || (n.kind != Kind::Rule && !n.node.isEmpty()) || n.nodeIsUses;
        if (linesBefore)
            f.failLines = false;
        if (linesBefore || !n.node.isEmpty())
            f.emptyLines = false;
        return f;
    }

    // Children matched in order: what the first of them that must consume decides, after
    // those before it matched nothing.
    Facts sequence(std::vector<Node> &children, bool keep)
    {
        Facts f;
        f.known = true;
        f.nullable = true;
        bool prefixLines = true, prefixErrors = true, open = true;
        for (Node &child : children) {
            if (!open && !keep)
                break;
            const Facts c = facts(child, keep);
            if (!open)
                continue;
            if (!c.known) {
                f.known = false;
                open = false;
                continue;
            }
            f.starts |= c.starts;
            if (c.nullable) {
                prefixLines = prefixLines && c.emptyLines;
                prefixErrors = prefixErrors && c.emptyErrors;
                continue;
            }
            f.nullable = false;
            f.failLines = prefixLines && c.failLines;
            f.failErrors = prefixErrors && c.failErrors;
            open = false;
        }
        if (f.nullable) {
            f.emptyLines = f.failLines = prefixLines;
            f.emptyErrors = f.failErrors = prefixErrors;
        }
        return f;
    }

    static constexpr char kDone = 2, kBusy = 1;
    TvpGrammar &FGrammar;
    std::vector<Facts> FRules;
    std::vector<char> FState;
};

void TvpGrammar::analyse()
{
    TvpParser tokenizer;
    ConfigureTokenizer(tokenizer);
    for (size_t c = 0; c < 128; ++c)
        FAsciiIdentChars.set(c, tokenizer.IdentifierCharset().test(c));
    FHexSequence = tokenizer.HexSequence();
    FStringQuotes = tokenizer.StringQuotes();
    Analysis(*this).run();
}

bool TvpGrammar::StartsHoldFor(const TvpParser &Parser) const
{
    for (size_t c = 0; c < 128; ++c)
        if (FAsciiIdentChars.test(c) != Parser.IdentifierCharset().test(c))
            return false;
    return Parser.HexSequence() == FHexSequence && Parser.StringQuotes() == FStringQuotes;
}

bool TvpGrammar::PlainElementName(const QString &Name)
{
    return !Name.startsWith(QLatin1Char('/')) && !Name.contains(QLatin1Char(' '));
}

TvpGrammar::Node TvpGrammar::build(const TvpXMLItem *item, bool isRule) const
{
    Node n;
    n.name = item->Name();
    n.kind = isRule ? Kind::Rule : kindOf(item->Name());
    const NodeAttributes attributes(item);
    n.text = attributes.value(kText).toLower();
    n.node = attributes.value(kNode);
    n.nodeIsUses = sameName(n.node, "uses");
    n.nodeIsExpr = sameName(n.node, "expr");
    n.add = attributes.value(kAdd);
    n.nodePlain = PlainElementName(n.node);
    n.addPlain = PlainElementName(n.add);
    n.hasAddText = attributes.exists(kAddText);
    n.addText = attributes.value(kAddText);
    if (attributes.exists(kErr)) {
        n.hasErr = true;
        n.errText = ErrorText(attributes.value(kErr));
    }
    const QString skip = attributes.value(kSkip);
    n.skip0 = skip == QLatin1String("0");
    n.skip1 = skip == QLatin1String("1");
    n.term = attributes.value(kTerm) == QLatin1String("1");
    n.children.reserve(size_t(item->Count()));
    for (int i = 0; i < item->Count(); ++i)
        n.children.push_back(build(item->GetItems(i), false));
    return n;
}

void TvpGrammar::resolve(Node &node)
{
    if (node.kind == Kind::Reference) {
        const auto it = std::find(FRuleNames.begin(), FRuleNames.end(), node.name.toCaseFolded());
        node.rule = it == FRuleNames.end() ? -1 : int(it - FRuleNames.begin());
    }
    for (Node &child : node.children)
        resolve(child);
}

QString TvpGrammar::ErrorText(const QString &Name) const { return FErrorTexts.value(Name.toCaseFolded()); }

void TvpGrammar::ConfigureTokenizer(TvpParser &Parser) const
{
    const int keywords = FParser->Find(QStringLiteral("keywords"));
    if (keywords >= 0) {
        const TvpXMLItem *list = FParser->GetItems(keywords);
        for (int i = 0; i < list->Count(); ++i)
            Parser.AddKeyword(list->GetItems(i)->Name());
    }
    for (int i = 0; i < FParser->Count(); ++i) {
        const TvpXMLItem *setting = FParser->GetItems(i);
        const QString &key = setting->Name();
        const QString value = setting->GetProp(QStringLiteral("text"));
        if (sameName(key, "identchars"))
            Parser.ConstructCharset(value);
        else if (sameName(key, "commentline1"))
            Parser.SetCommentLine1(value);
        else if (sameName(key, "commentline2"))
            Parser.SetCommentLine2(value);
        else if (sameName(key, "commentblock1"))
            Parser.SetCommentBlock1(value);
        else if (sameName(key, "commentblock2"))
            Parser.SetCommentBlock2(value);
        else if (sameName(key, "stringquotes"))
            Parser.SetStringQuotes(value);
        else if (sameName(key, "hexsequence"))
            Parser.SetHexSequence(value);
        else if (sameName(key, "skipchar"))
            Parser.SetSkiPChar(value);
        else if (sameName(key, "specstrchar") && value == QLatin1String("1"))
            Parser.SetSpecStrChar(true);
        else if (sameName(key, "casesensitive") && value == QLatin1String("1"))
            Parser.SetCaseSensitive(true);
        else if (sameName(key, "skipeol") && value == QLatin1String("0"))
            Parser.SetSkipEOL(false);
    }
}

} // namespace tarmin::script
