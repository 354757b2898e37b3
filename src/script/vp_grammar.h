#pragma once
#include "script/vp_xml.h"

#include <QHash>
#include <QString>
#include <QStringList>
#include <bitset>
#include <memory>
#include <vector>

namespace tarmin::script {

class TvpParser;

// The process-wide grammar registry: language name -> grammar document text. Names compare
// ignoring case; registering a name again replaces its document in place.
void RegisterLanguageGrammar(const QString &Name, const QString &Grammar);
// Makes a grammar document; called once, when the language is first asked for.
using TvpGrammarDocument = QString (*)();
// Registers a language whose document is made the first time it is asked for.
void RegisterLanguageGrammar(const QString &Name, TvpGrammarDocument Make);
// Raises SLangNotFound (general exception class) for a name that is not registered.
QString GetLanguageGrammar(const QString &Name);
// Registers "PascalScript", "C++Script", "JScript" and "BasicScript" in that order. Called once
// at start by the program (and by test and tool mains); later calls do nothing.
void vpRegisterBuiltinLanguages();

// One grammar document read into an immutable table: tokenizer settings, error texts and the
// rules with their references resolved. Built once per document text and shared by every
// compilation in that language.
class TvpGrammar {
public:
    static constexpr size_t kStartOther = 128;
    static constexpr size_t kStarts = 129;

    enum class Kind {
        Rule, Char, Keyword, Ident, Number, String, QVString, Eol,
        Sequence, Switch, OptionalSwitch, Loop, OptionalLoop, Optional, Reference,
    };

    struct Node {
        // The flags lie together, beside the kind and the rule: a grammar holds a few hundred
        // nodes, each padded around every flag when they stood by the texts they describe.
        Kind kind = Kind::Sequence;
        int rule = -1;       // target of a reference; -1 when the document lacks it
        bool nodeIsUses = false;
        bool nodeIsExpr = false;
        // `node` (`add`) is an element's whole name: no blank that starts attributes of its
        // own and no slash that makes an end tag (see TvpGrammar::PlainElementName).
        bool nodePlain = true;
        bool addPlain = true;
        bool hasAddText = false;
        bool hasErr = false;
        bool skip0 = false;  // `skip` = "0": no blank skipping before a char
        bool skip1 = false;  // `skip` = "1": a loop forgets the error of its last iteration
        bool term = false;
        // The node never matches nothing, and when the next token cannot begin it, it fails
        // without making a line of the form: the walk may pass it over. With skipQuiet it
        // records no error either; otherwise it may be passed over once an error is recorded.
        bool canSkip = false;
        bool skipQuiet = false;
        QString name;     // element name as written (the rule's name for rules and references)
        QString text;     // `text`, lower-cased: the token wanted, or a loop's separator
        QString node;     // `node`: the element that wraps what the node produced
        QString add;      // `add`: element appended for the matched token
        QString addText;  // `addtext`, used instead of the token when hasAddText
        QString errText;  // the `errors` text that `err` names (empty when it names none)
        std::vector<Node> children;
        // What the next token can begin with for the node to match: the character codes below
        // 128, kStartOther for any other character (never kStartEnd: no node matches at the end).
        std::bitset<kStarts> starts;
    };

    // Whether a `node` or `add` value names an element and nothing more: a tag made of it reads
    // its name up to the first blank (the rest leads the attributes), and a leading slash would
    // make it an end tag.
    static bool PlainElementName(const QString &Name);

    // Reads a document written as the built-in grammars are into Root, as the general reader
    // would; false, with Root left empty, for any other document.
    static bool ReadPlainDocument(const QString &Document, TvpXMLItem *Root);

    // Reads the document; raises "Invalid file format" when it is not readable.
    explicit TvpGrammar(const QString &Document);

    // The table for a registered language, built on first use and kept while the registered
    // document stays the same. Raises SLangNotFound.
    static std::shared_ptr<const TvpGrammar> ForLanguage(const QString &Name);

    // Applies the settings and keywords to a tokenizer that was just cleared.
    void ConfigureTokenizer(TvpParser &Parser) const;
    // True when the tokenizer reads tokens as this grammar's settings make it (the nodes'
    // starts hold for it).
    bool StartsHoldFor(const TvpParser &Parser) const;
    bool DeclareVars() const { return FDeclareVars; }
    // The rule `program`, or null when the document has none.
    const Node *Program() const { return FProgram < 0 ? nullptr : &FRules[size_t(FProgram)]; }
    const Node &Rule(int Index) const { return FRules[size_t(Index)]; }
    // The text of an `errors` child; empty when there is none.
    QString ErrorText(const QString &Name) const;
    // The `types` element (the language's type map); never null.
    const TvpXMLItem *Types() const { return FTypes; }
    // The whole document (parser, types and rules).
    const TvpXMLItem *Root() const { return FDocument.Root(); }

private:
    Node build(const TvpXMLItem *item, bool isRule) const;
    void resolve(Node &node);
    struct Facts;
    class Analysis;
    void analyse();

    TvpXMLDocument FDocument;
    const TvpXMLItem *FParser = nullptr;
    // The `errors` texts by case-folded name, the first of a name counting: every rule with an
    // error looks its text up while the table is built.
    QHash<QString, QString> FErrorTexts;
    const TvpXMLItem *FTypes = nullptr;
    TvpXMLItem FEmpty;
    std::vector<Node> FRules;
    std::vector<QString> FRuleNames; // case-folded, parallel to FRules
    int FProgram = -1;
    bool FDeclareVars = true;
    // The tokenizer settings the starts were worked out for.
    std::bitset<128> FAsciiIdentChars;
    QString FHexSequence;
    QString FStringQuotes;
};

} // namespace tarmin::script
