#pragma once
#include "script/vp_grammar.h"
#include "script/vp_tokenizer.h"
#include "script/vp_xml.h"

#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace tarmin::script {

// What one compilation reads from, and reports to, the script it compiles.
struct TvpILContext {
    // Codes 128..255 join the identifier characters.
    bool ExtendedCharset = false;
    // Asked for the source of a used unit; when it is not set, units are files looked up in
    // IncludePath (an empty entry is the current folder).
    std::function<void(const QString &UnitName, QString &UnitText)> OnGetUnit;
    QStringList IncludePath{QString()};
    // The first syntax error ("line:column" text, message) and, for an error inside a used
    // unit, that unit's name.
    QString ErrorMsg;
    QString ErrorPos;
    QString ErrorUnit;
};

// Reads a script or unit file as the lines of a script: a byte-order mark picks the encoding,
// otherwise UTF-8 when the bytes are valid UTF-8, else Windows-1251; every line, the last one
// included, ends with CR LF. Raises EFOpenError when the file cannot be read.
QString vpLoadScriptText(const QString &FileName);

// Compiles script source into the intermediate form (IL): an XML document that records the
// program's structure with source positions, whatever language it was written in. Used units
// are compiled the same way and placed inside it.
class TvpILParser {
public:
    explicit TvpILParser(TvpILContext &AProgram);
    TvpILParser(const TvpILParser &) = delete;
    TvpILParser &operator=(const TvpILParser &) = delete;

    // Loads the grammar of a registered language and configures the tokenizer.
    // Raises "Language '%s' not found".
    void SelectLanguage(const QString &LangName);
    // True when the IL was built. Syntax errors are not raised: the first one goes to the
    // context's ErrorMsg and ErrorPos (both empty on success). Raised: an unknown language (also
    // one named by a `#language` line), "Invalid language definition" for a rule the grammar
    // lacks, and the file error of a unit that cannot be read.
    bool MakeILScript(const QString &Text);

    TvpXMLDocument *ILScript() const { return FILScript.get(); }
    const QString &LangName() const { return FLangName; }
    // False when the language declares variables on first use.
    bool NeedDeclareVars() const { return FNeedDeclareVars; }
    // The unit being compiled; empty for the main program.
    const QString &UnitName() const { return FUnitName; }
    void SetUnitName(const QString &Value) { FUnitName = Value; }
    // Units already included in this compilation (names compare ignoring case).
    const QStringList &UsesList() const { return FUsesList; }
    void SetUsesList(const QStringList &Value) { FUsesList = Value; }
    // The selected grammar (null before SelectLanguage).
    const TvpGrammar *Grammar() const { return FGrammar.get(); }
    TvpParser &Parser() { return FParser; }

private:
    class Matcher;
    friend class Matcher;

    // Compiles unit U and returns its `program` element: none when U was included already,
    // null when its source is empty or it failed (the error then replaces errText and errPos).
    std::optional<std::unique_ptr<TvpXMLItem>> includeUnit(const QString &U, int depth, QString &errText,
                                       QString &errPos);

    std::shared_ptr<const TvpGrammar> FGrammar;
    std::unique_ptr<TvpXMLDocument> FILScript;
    QString FLangName;
    bool FNeedDeclareVars = true;
    TvpParser FParser;
    TvpILContext &FProgram;
    QString FUnitName;
    QStringList FUsesList;
    // Nesting already spent by the compilations that include this one.
    int FDepthBase = 0;
};

} // namespace tarmin::script
