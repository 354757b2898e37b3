#include "script/vp_grammar.h"

#include "common/exception.h"
#include "script/vp_messages.h"
#include "script/vp_tokenizer.h"

#include <QBuffer>
#include <QHash>

namespace tarmin::script {

namespace {

struct RegistryEntry {
    QString name;
    QString document;
};

std::vector<RegistryEntry> &registry()
{
    static std::vector<RegistryEntry> entries;
    return entries;
}

RegistryEntry *findEntry(const QString &name)
{
    for (RegistryEntry &e : registry())
        if (QString::compare(e.name, name, Qt::CaseInsensitive) == 0)
            return &e;
    return nullptr;
}

struct CacheEntry {
    QString document;
    std::shared_ptr<const TvpGrammar> grammar;
};

QHash<QString, CacheEntry> &cache()
{
    static QHash<QString, CacheEntry> entries;
    return entries;
}

const QHash<QString, TvpGrammar::Kind> &kinds()
{
    using K = TvpGrammar::Kind;
    static const QHash<QString, K> table{
        {QStringLiteral("char"), K::Char},         {QStringLiteral("keyword"), K::Keyword},
        {QStringLiteral("ident"), K::Ident},       {QStringLiteral("number"), K::Number},
        {QStringLiteral("string"), K::String},     {QStringLiteral("qvstring"), K::QVString},
        {QStringLiteral("eol"), K::Eol},           {QStringLiteral("sequence"), K::Sequence},
        {QStringLiteral("switch"), K::Switch},     {QStringLiteral("optionalswitch"), K::OptionalSwitch},
        {QStringLiteral("loop"), K::Loop},         {QStringLiteral("optionalloop"), K::OptionalLoop},
        {QStringLiteral("optional"), K::Optional},
    };
    return table;
}

bool sameName(const QString &a, const char *b) { return QString::compare(a, QLatin1String(b), Qt::CaseInsensitive) == 0; }

} // namespace

void RegisterLanguageGrammar(const QString &Name, const QString &Grammar)
{
    if (RegistryEntry *e = findEntry(Name))
        e->document = Grammar;
    else
        registry().push_back({Name, Grammar});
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
    QByteArray bytes = Document.toUtf8();
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    FDocument.LoadFromStream(buffer);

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

    // Rules: every other child of the root; when two share a name the first counts.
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
}

TvpGrammar::Node TvpGrammar::build(const TvpXMLItem *item, bool isRule) const
{
    Node n;
    n.name = item->Name();
    const QString kindName = item->Name().toLower();
    n.kind = isRule ? Kind::Rule : kinds().value(kindName, Kind::Reference);
    n.text = item->GetProp(QStringLiteral("text")).toLower();
    n.node = item->GetProp(QStringLiteral("node"));
    n.nodeIsUses = sameName(n.node, "uses");
    n.nodeIsExpr = sameName(n.node, "expr");
    n.add = item->GetProp(QStringLiteral("add"));
    n.hasAddText = item->PropExists(QStringLiteral("addtext"));
    n.addText = item->GetProp(QStringLiteral("addtext"));
    if (item->PropExists(QStringLiteral("err"))) {
        n.hasErr = true;
        n.errText = ErrorText(item->GetProp(QStringLiteral("err")));
    }
    const QString skip = item->GetProp(QStringLiteral("skip"));
    n.skip0 = skip == QLatin1String("0");
    n.skip1 = skip == QLatin1String("1");
    n.term = item->GetProp(QStringLiteral("term")) == QLatin1String("1");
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

QString TvpGrammar::ErrorText(const QString &Name) const
{
    const int errors = FParser->Find(QStringLiteral("errors"));
    if (errors < 0)
        return QString();
    const TvpXMLItem *list = FParser->GetItems(errors);
    const int at = list->Find(Name);
    return at < 0 ? QString() : list->GetItems(at)->GetProp(QStringLiteral("text"));
}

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
