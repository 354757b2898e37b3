/*
 * Makes the grammar documents of four script languages, XML text that TvpGrammar reads into its
 * table. Registration hands over one function per language, and each function lists its pieces in
 * document order: opening and tokenizer settings, error texts, types, rules, closing tag. Some
 * pieces leave an element open for a later one to close, so the order in that list matters. Pieces
 * meet through names alone: a rule is used by writing its name as an element, an error text by its
 * err number. A language that takes a piece must therefore supply the rules and numbers the piece
 * names.
 */
#include "script/vp_grammar.h"

#include <initializer_list>

namespace tarmin::script {

namespace {

// The four documents are put together from pieces when first asked for: what the languages
// have in common is written once below, and a correction there reaches every language that
// shares the piece. Each piece is whole lines of the document.

// The tokenizer of the braced languages: C comments, double quotes, 0x and backslash escapes.
constexpr char16_t kBraceSettings[] = uR"GRAMMAR(    <commentline1 text="//"/>
    <commentblock1 text="/*,*/"/>
    <commentblock2 text="/*,*/"/>
    <stringquotes text="&#34;"/>
    <hexsequence text="0x"/>
    <specstrchar text="1"/>
)GRAMMAR";

// ---- errors ----

constexpr char16_t kErrorsOpen[] = uR"GRAMMAR(    <errors>
      <err1 text="Identifier expected"/>
      <err2 text="Expression expected"/>
)GRAMMAR";

// Left out of BasicScript, whose err3 asks for the end of a line instead. A number may differ
// between languages like this as long as no rule piece they share names it. Adding a second err3
// after this piece would not replace the text, since the first text of a name is the one that
// counts.
constexpr char16_t kStatementError[] = uR"GRAMMAR(      <err3 text="Statement expected"/>
)GRAMMAR";

// These six numbers mean the same in the four documents, which is what lets shared rules name
// them: the err7 in kListRules and kFactorOpen finds the text about the closing parenthesis in
// whichever language took the piece. Renumbering here means renumbering in the shared rules and in
// each language's own rules.
constexpr char16_t kPunctuationErrors[] = uR"GRAMMAR(      <err4 text="':' expected"/>
      <err5 text="';' expected"/>
      <err6 text="'.' expected"/>
      <err7 text="')' expected"/>
      <err8 text="']' expected"/>
      <err9 text="'=' expected"/>
)GRAMMAR";

// The text for a try statement that goes on with neither handler, named by the switch inside the
// trystmt rules. BasicScript writes catch where the others write except, so it leaves this piece
// out and gives its own text under the same number.
constexpr char16_t kExceptError[] = uR"GRAMMAR(      <err17 text="'FINALLY' or 'EXCEPT' expected"/>
)GRAMMAR";

// The text of err20 serves the host expression in a factor, when no closing angle bracket follows
// it. Angle brackets inside attribute values are written as character references, 60 for the
// opening and 62 for the closing one; for the opening one this is a must, because XML does not
// allow it bare in an attribute value.
constexpr char16_t kBracketErrors[] = uR"GRAMMAR(      <err18 text="'[' expected"/>
      <err19 text="'..' expected"/>
      <err20 text="'&#62;' expected"/>
)GRAMMAR";

// Closes two elements: errors, opened by kErrorsOpen, and parser, opened by opening(). A
// language's tokenizer settings and its own error texts therefore have to come before this piece,
// and its types and rules after it, where they stand directly under the language element.
constexpr char16_t kErrorsClose[] = uR"GRAMMAR(    </errors>
  </parser>
)GRAMMAR";

// The braced languages' texts for the errors between the punctuation and the handlers.
constexpr char16_t kBraceErrors[] = uR"GRAMMAR(      <err10 text="'{' expected"/>
      <err11 text="'}' expected"/>
      <err12 text="'(' expected"/>
)GRAMMAR";

// Kept apart from kBraceErrors because BasicScript takes it too, for the while that can end its do
// loop. In PascalScript err14 is the text about UNTIL, so that language leaves this piece out.
constexpr char16_t kWhileError[] = uR"GRAMMAR(      <err14 text="'WHILE' expected"/>
)GRAMMAR";

// ---- rules ----

// The expression's skeleton, the same in every language; only the operators and factors differ.
constexpr char16_t kExpressionRules[] = uR"GRAMMAR(  <initvalue node="init"><char text="="/><expression err="err2"/></initvalue>
  <expression node="expr"><simpleexpression/><optionalloop><relop/><simpleexpression/></optionalloop></expression>
  <simpleexpression><optional><char text="-" add="op" addtext="unminus"/></optional><term/><optionalloop><addop/><term/></optionalloop></simpleexpression>
  <term><factor/><optionalloop><mulop/><factor/></optionalloop></term>
  <setconstructor node="set"><loop text=","><setnode/></loop></setconstructor>
)GRAMMAR";

// Lists, ranges, new and parameter lists as every language but PascalScript writes them.
constexpr char16_t kListRules[] = uR"GRAMMAR(  <arraydim node="dim"><expression/></arraydim>
  <exprlist><loop text=","><expression/></loop></exprlist>
  <setnode><expression/><optional><char text="."/><char text="." add="range"/><expression/></optional></setnode>
  <newoperator node="new"><keyword text="new"/><designator err="err2"/></newoperator>
  <formalparameters node="parameters"><char text="("/><optionalloop text=","><formalparam/></optionalloop><char text=")" err="err7"/></formalparameters>
)GRAMMAR";

// Opens the factor rule and its switch and leaves both open: only further alternatives may follow
// until kFactorClose or kBraceFactorRules closes them. Parentheses are recorded as op elements, so
// (a) leaves the op for the opening sign, the expr holding a, and the op for the closing sign. The
// GRAMMAR delimiter of the raw string is needed, since the text has a closing parenthesis right
// before a quote, which would end a raw string without a delimiter.
constexpr char16_t kFactorOpen[] = uR"GRAMMAR(  <factor>
    <switch>
      <designator/>
      <number add="number"/>
      <string add="string"/>
      <sequence><char text="(" add="op"/><expression err="err2"/><char text=")" add="op" err="err7"/></sequence>
)GRAMMAR";

// Negation takes one factor, not a whole comparison: in "not a = b" this line consumes "not a",
// and relop then reads the equals sign. As the operand is a factor again, "not not a" is accepted
// and leaves two op elements. The braced languages leave the same op text for their exclamation
// mark.
constexpr char16_t kWordNotFactor[] = uR"GRAMMAR(      <sequence><keyword text="not" add="op" addtext="not"/><factor err="err2"/></sequence>
)GRAMMAR";

// For the two languages that close the rule with kFactorClose; kBraceFactorRules holds the same
// line for the others. Once the opening bracket is read, a missing first element is reported as
// err2 and a missing closing bracket as err8. What one element may look like is up to setnode,
// which PascalScript writes itself and the other languages take from kListRules.
constexpr char16_t kSetFactor[] = uR"GRAMMAR(      <sequence><char text="["/><setconstructor err="err2"/><char text="]" err="err8"/></sequence>
)GRAMMAR";

// Refers to the newoperator rule, so a language that takes this line needs kListRules as well.
// BasicScript takes both, PascalScript neither, and the braced languages have the line inside
// kBraceFactorRules.
constexpr char16_t kNewFactor[] = uR"GRAMMAR(      <newoperator/>
)GRAMMAR";

// A host expression between < and >, the factor every language tries last.
constexpr char16_t kFactorClose[] = uR"GRAMMAR(      <sequence><char text="&#60;"/><qvstring/><char text="&#62;" err="err20"/></sequence>
    </switch>
  </factor>
)GRAMMAR";

// Comparisons written with words for "in" and "is" and with <> for "not equal".
constexpr char16_t kWordRelop[] = uR"GRAMMAR(  <relop>
    <switch>
      <sequence><char text="&#62;"/><char text="=" add="op" addtext="&#62;=" skip="0"/></sequence>
      <sequence><char text="&#60;"/><char text="&#62;" add="op" addtext="&#60;&#62;" skip="0"/></sequence>
      <sequence><char text="&#60;"/><char text="=" add="op" addtext="&#60;=" skip="0"/></sequence>
      <char text="&#62;" add="op" addtext="&#62;"/>
      <char text="&#60;" add="op" addtext="&#60;"/>
      <char text="=" add="op" addtext="="/>
      <keyword text="in" add="op" addtext="in"/>
      <keyword text="is" add="op" addtext="is"/>
    </switch>
  </relop>
)GRAMMAR";

// The factors and comparisons of the braced languages: == and != compare, ! negates.
constexpr char16_t kBraceFactorRules[] = uR"GRAMMAR(      <sequence><char text="!" add="op" addtext="not"/><factor err="err2"/></sequence>
      <sequence><char text="["/><setconstructor err="err2"/><char text="]" err="err8"/></sequence>
      <newoperator/>
      <sequence><char text="&#60;"/><qvstring/><char text="&#62;" err="err20"/></sequence>
    </switch>
  </factor>
  <relop>
    <switch>
      <sequence><char text="&#62;"/><char text="=" add="op" addtext="&#62;=" skip="0"/></sequence>
      <sequence><char text="&#60;"/><char text="=" add="op" addtext="&#60;=" skip="0"/></sequence>
      <char text="&#62;" add="op" addtext="&#62;"/>
      <char text="&#60;" add="op" addtext="&#60;"/>
      <sequence><char text="="/><char text="=" add="op" addtext="=" skip="0"/></sequence>
      <sequence><char text="!"/><char text="=" add="op" addtext="&#60;&#62;" skip="0"/></sequence>
      <keyword text="in" add="op" addtext="in"/>
      <keyword text="is" add="op" addtext="is"/>
    </switch>
  </relop>
)GRAMMAR";

// The additive and multiplicative operators, each written once for the languages that take it.
constexpr char16_t kPlusOp[] = uR"GRAMMAR(<char text="+" add="op"/>)GRAMMAR";
// The sign between two terms. A minus before the first term is matched earlier, by the optional at
// the start of simpleexpression, and leaves the op unminus. So "-a - b" gives unminus, a, minus,
// b, and the two uses stay apart in the form.
constexpr char16_t kMinusOp[] = uR"GRAMMAR(<char text="-" add="op"/>)GRAMMAR";
// The addtext replaces the token, so the form holds "or" in lower case however the script spelt
// it. The braced languages leave the same word for their double bar.
constexpr char16_t kOrWord[] = uR"GRAMMAR(<keyword text="or" add="op" addtext="or"/>)GRAMMAR";
// Belongs to addop beside "or", not to mulop beside "and". The braced languages put their caret at
// the same level and leave the same op text.
constexpr char16_t kXorWord[] = uR"GRAMMAR(<keyword text="xor" add="op" addtext="xor"/>)GRAMMAR";
// With no addtext the token itself becomes the op text. In "a *= 2" the asterisk does not come
// here: assignstmt begins with a designator, which takes no operators, and its own switch then
// records the sign as modificator.
constexpr char16_t kTimesOp[] = uR"GRAMMAR(<char text="*" add="op"/>)GRAMMAR";
// Stays a separate op from div: "a / b" leaves the sign, while the word div, or the backslash in
// BasicScript, leaves "div".
constexpr char16_t kSlashOp[] = uR"GRAMMAR(<char text="/" add="op"/>)GRAMMAR";
// Taken by PascalScript and the braced languages. BasicScript does without the word, as its
// backslash leaves the same op text.
constexpr char16_t kDivWord[] = uR"GRAMMAR(<keyword text="div" add="op" addtext="div"/>)GRAMMAR";
// Taken by PascalScript and BasicScript. The percent sign of the braced languages leaves the same
// "mod", so a form shows one name for the operator.
constexpr char16_t kModWord[] = uR"GRAMMAR(<keyword text="mod" add="op" addtext="mod"/>)GRAMMAR";
// Stands in mulop, so "and" joins factors inside one term: "a or b and c" is read as the term a,
// then "or", then the term "b and c". Likewise "a = 1 and b = 2" takes "1 and b" as one term, and
// comparisons joined this way need parentheses. Of the expression, simpleexpression, term and
// factor rules only expression names a node, so the operands and operators lie side by side in one
// expr element rather than nested by level.
constexpr char16_t kAndWord[] = uR"GRAMMAR(<keyword text="and" add="op" addtext="and"/>)GRAMMAR";

// A designator's selectors after its first name where the argument list may be empty.
constexpr char16_t kDesignatorSelectors[] = uR"GRAMMAR(    <ident add="node"/>
    <optionalloop>
      <switch>
        <sequence><char text="."/><keyword add="node"/></sequence>
        <sequence><char text="[" add="node"/><exprlist err="err2"/><char text="]" err="err8"/></sequence>
        <sequence><char text="("/><optional><exprlist/></optional><char text=")" err="err7"/></sequence>
      </switch>
    </optionalloop>
  </designator>
)GRAMMAR";

// Deleting, assigning with its compound forms, calling with ++ and --, and returning, as every
// language but PascalScript writes them.
constexpr char16_t kSimpleStatementRules[] = uR"GRAMMAR(  <deletestmt node="delete"><keyword text="delete"/><designator err="err2"/></deletestmt>
  <assignstmt node="assignstmt">
    <designator/>
    <switch>
      <sequence><char text="+" add="modificator"/><char text="=" skip="0"/></sequence>
      <sequence><char text="-" add="modificator"/><char text="=" skip="0"/></sequence>
      <sequence><char text="*" add="modificator"/><char text="=" skip="0"/></sequence>
      <sequence><char text="/" add="modificator"/><char text="=" skip="0"/></sequence>
      <char text="="/>
    </switch>
    <expression err="err2"/>
  </assignstmt>
  <callstmt node="callstmt">
    <designator/>
    <optionalswitch>
      <sequence><char text="+"/><char text="+" add="modificator" skip="0"/></sequence>
      <sequence><char text="-"/><char text="-" add="modificator" skip="0"/></sequence>
    </optionalswitch>
  </callstmt>
  <returnstmt node="return"><keyword text="return"/><optional><expression/></optional></returnstmt>
)GRAMMAR";

// The braced languages' if, case label and while.
constexpr char16_t kBraceConditionRules[] = uR"GRAMMAR(  <ifstmt node="ifstmt"><keyword text="if"/><char text="(" err="err12"/><expression err="err2"/><char text=")" err="err7"/><statement node="thenstmt"/><optional><keyword text="else"/><statement node="elsestmt"/></optional></ifstmt>
  <caseselector node="caseselector"><keyword text="case"/><setconstructor err="err2"/><char text=":" err="err4"/><statement/></caseselector>
  <whilestmt node="whilestmt"><keyword text="while"/><char text="(" err="err12"/><expression err="err2"/><char text=")" err="err7"/><statement/></whilestmt>
)GRAMMAR";

// For the languages whose statement rule names breakstmt and continuestmt, which are JScript and
// BasicScript. PascalScript and C++Script put the two keywords straight into simplestatement and
// need no rules for them. In both layouts the node is on the keyword, so the form gets the same
// break or continue element.
constexpr char16_t kBreakContinueRules[] = uR"GRAMMAR(  <breakstmt><keyword text="break" node="break"/></breakstmt>
  <continuestmt><keyword text="continue" node="continue"/></continuestmt>
)GRAMMAR";

// The bodies of the braced languages' switch and do ... while, whose rules each language names
// in its own way.
constexpr char16_t kSwitchBody[] = uR"GRAMMAR( node="casestmt"><keyword text="switch"/><char text="(" err="err12"/><expression err="err2"/><char text=")" err="err7"/><char text="{" err="err10"/><loop><caseselector/></loop><optional><keyword text="default"/><char text=":" err="err4"/><statement/></optional><char text="}" err="err11"/>)GRAMMAR";

// Starts in the middle of an opening tag, so it is only usable through rule(), which writes the
// tag's name in front. The node is the one PascalScript gives its repeat loop, but there the
// condition ends the loop, while here it keeps it going. The empty step takes no token and adds an
// inverse element after the expression to mark the difference: "do x(); while (a);" leaves the
// statement, the expr of a, and inverse. The optional semicolon lets one more stand between the
// body and while.
constexpr char16_t kDoWhileBody[] = uR"GRAMMAR( node="repeatstmt"><keyword text="do"/><statement/><optional><char text=";"/></optional><keyword text="while" err="err14"/><char text="(" err="err12"/><expression err="err2"/><empty add="inverse"/><char text=")" err="err7"/><char text=";" err="err5"/>)GRAMMAR";

// Copies the parts one after another into a new string, with nothing put between them, so a part
// has to bring its own line ends. The parts are only views: strings made inside the call's braces,
// such as the results of opening() or switchRule(), live until the full expression ends, which is
// long enough because the result holds its own copy. A view made from one of the character arrays
// stops before the closing zero, so no zero gets into the document.
QString joined(std::initializer_list<QStringView> parts)
{
    // Adding up the lengths first lets the text be reserved in one piece; a document has many
    // parts, and growing at each append could copy what is already there again and again.
    qsizetype size = 0;
    for (const QStringView part : parts)
        size += part.size();
    QString text;
    text.reserve(size);
    // The order of the list is the order in the document. Nothing here checks that elements opened
    // in one part are closed in another.
    for (const QStringView part : parts)
        text += part;
    return text;
}

// A rule on a line of its own: its opening tag ends the body's first attribute.
QString rule(QStringView name, QStringView body)
{
    // The body has to begin with a blank and an attribute and contain the bracket that ends the
    // opening tag, or the name would run into what follows. For casestmt with kSwitchBody the
    // result is an opening casestmt tag with the node attribute from the body, the steps, and the
    // matching closing tag. This is how C++Script and JScript give one body two names, casestmt
    // and switchstmt, and still get the same element in the form.
    return joined({u"  <", name, body, u"</", name, u">\n"});
}

// A rule that is a choice of alternatives, one a line.
QString switchRule(QStringView name, std::initializer_list<QStringView> alternatives)
{
    // Here the opening tag is complete, unlike in rule(), so such a rule has no node or other
    // attribute, and what its alternatives add goes to the rule that refers to it.
    QString text = joined({u"  <", name, u">\n    <switch>\n"});
    // The alternatives keep the order of the list. That matters when two can begin with the same
    // token: the longer one has to be listed first, as the relop rules do by trying the
    // two-character comparisons before the single signs.
    for (const QStringView alternative : alternatives)
        text += joined({u"      ", alternative, u"\n"});
    // Closes the switch and then the rule, so the result is a whole rule that can stand anywhere
    // between other whole rules.
    return text + joined({u"    </switch>\n  </", name, u">\n"});
}

// The braced languages' operators: || && ^ % are the logic and the remainder, << and >> shift.
QString braceOperatorRules()
{
    // Must come after kFactorOpen, because kBraceFactorRules begins with the remaining
    // alternatives of the factor rule and closes it before relop starts. The signs leave the same
    // words as the other languages' keywords: or, xor, mod, and, shl, shr. Shifts are in mulop, so
    // "a + b << 2" is read as the term a, plus, and the term "b << 2". The skip of "0" on the
    // second sign of a shift means that no blank is passed over before it, so "b < < 2" is no
    // shift.
    return joined({kBraceFactorRules,
                   switchRule(u"addop", {kPlusOp, kMinusOp, uR"GRAMMAR(<sequence><char text="|"/><char text="|" add="op" addtext="or"/></sequence>)GRAMMAR",
                                         uR"GRAMMAR(<char text="^" add="op" addtext="xor"/>)GRAMMAR"}),
                   switchRule(u"mulop", {kTimesOp, kSlashOp, kDivWord, uR"GRAMMAR(<char text="%" add="op" addtext="mod"/>)GRAMMAR",
                                         uR"GRAMMAR(<sequence><char text="&"/><char text="&" add="op" addtext="and"/></sequence>)GRAMMAR",
                                         uR"GRAMMAR(<sequence><char text="&#60;"/><char text="&#60;" add="op" addtext="shl" skip="0"/></sequence>)GRAMMAR",
                                         uR"GRAMMAR(<sequence><char text="&#62;"/><char text="&#62;" add="op" addtext="shr" skip="0"/></sequence>)GRAMMAR"})});
}

// The document's first lines up to its tokenizer settings.
QString opening(QStringView language)
{
    // Leaves two elements open: parser, which kErrorsClose closes, and language, which kClosing
    // closes. The name goes into the attribute as it is, without escaping, so it must hold no
    // quote, ampersand or opening angle bracket. The names passed are the ones the languages are
    // registered under.
    return joined({uR"GRAMMAR(<?xml version="1.0"?>
<language text=")GRAMMAR",
                   language, u"\">\n  <parser>\n"});
}

// Has to be the last part of a document, as it ends the language element that opening() began; a
// rule placed after it would lie outside the root.
constexpr char16_t kClosing[] = u"</language>\n";

// PascalScript shares the expression skeleton and the error texts that are common to the languages
// but writes its own lists, ranges, designators and statements. Its err10 to err16 are about words
// such as BEGIN, OF and THEN, so pieces that name these numbers for braces and parentheses, such
// as kBraceConditionRules, do not fit here. Both statement and exprlist may match nothing, which
// lets a semicolon stand before "end" and a call have empty parentheses.
QString pascalGrammar()
{
    // In simplestatement the assignment comes before the call: both begin with a designator, and
    // for "x := 1" the call would already match at x. In arraydim the range is tried before the
    // single expression for the same reason. The case loop has a skip of "1": in "case a of 1: x;
    // 2: y; end" the round after the last semicolon meets "end" and fails, and the error of that
    // round is forgotten instead of being reported. A for loop leaves a downto element only when
    // counting down; "to" leaves none.
    return joined({opening(u"PascalScript"), uR"GRAMMAR(    <commentline1 text="//"/>
    <commentblock1 text="{,}"/>
    <commentblock2 text="(*,*)"/>
    <stringquotes text="'"/>
    <hexsequence text="$"/>
    <keywords>
      <and/><array/><begin/><break/><case/><const/><continue/><div/><do/><downto/>
      <else/><end/><except/><exit/><finally/><for/><function/><goto/><if/><in/>
      <is/><label/><mod/><not/><of/><or/><procedure/><program/><repeat/><shl/>
      <shr/><then/><to/><try/><until/><uses/><var/><while/><with/><xor/>
    </keywords>
)GRAMMAR",
                   kErrorsOpen, kStatementError, kPunctuationErrors, uR"GRAMMAR(      <err10 text="'BEGIN' expected"/>
      <err11 text="'END' expected"/>
      <err12 text="'OF' expected"/>
      <err13 text="'THEN' expected"/>
      <err14 text="'UNTIL' expected"/>
      <err15 text="'TO' or 'DOWNTO' expected"/>
      <err16 text="'DO' expected"/>
)GRAMMAR",
                   kExceptError, kBracketErrors, kErrorsClose, uR"GRAMMAR(  <types/>
  <empty/>
  <program>
    <optional><keyword text="program"/><ident err="err1"/><char text=";" err="err5"/></optional>
    <optional><usesclause/></optional>
    <block/>
    <char text="." err="err6"/>
  </program>
)GRAMMAR",
                   kExpressionRules, uR"GRAMMAR(  <usesclause node="uses"><keyword text="uses"/><loop text=","><string add="file" err="err1"/></loop><char text=";" err="err5"/></usesclause>
  <block><optionalloop><declsection/></optionalloop><compoundstmt err="err10"/></block>
  <declsection><switch><constsection/><varsection/><proceduredeclsection/></switch></declsection>
  <constsection><keyword text="const"/><loop><constantdecl/></loop></constsection>
  <constantdecl node="const"><ident add="ident" err="err1" term="1"/><char text="=" err="err9"/><expression err="err2"/><char text=";" err="err5"/></constantdecl>
  <varsection><keyword text="var"/><loop><varlist/><char text=";" err="err5"/></loop></varsection>
  <varlist node="var"><loop text=","><ident add="ident" err="err1" term="1"/></loop><char text=":" err="err4"/><typeident err="err1"/><optional><initvalue/></optional></varlist>
  <typeident><optional><array/></optional><ident add="type"/></typeident>
  <array node="array"><keyword text="array"/><optional><char text="["/><loop text=","><arraydim err="err2"/></loop><char text="]" err="err8"/></optional><keyword text="of" err="err12"/></array>
  <arraydim node="dim"><switch><sequence><expression/><char text="."/><char text="." skip="0"/><expression/></sequence><expression/></switch></arraydim>
)GRAMMAR",
                   kFactorOpen, kWordNotFactor, kSetFactor, kFactorClose,
                   uR"GRAMMAR(  <setnode><expression/><optional><char text="." add="range"/><char text="." err="err6"/><expression/></optional></setnode>
)GRAMMAR",
                   kWordRelop, switchRule(u"addop", {kPlusOp, kMinusOp, kOrWord, kXorWord}),
                   switchRule(u"mulop", {kTimesOp, kSlashOp, kDivWord, kModWord, kAndWord,
                                         uR"GRAMMAR(<keyword text="shl" add="op" addtext="shl"/>)GRAMMAR",
                                         uR"GRAMMAR(<keyword text="shr" add="op" addtext="shr"/>)GRAMMAR"}),
                   uR"GRAMMAR(  <designator node="dsgn">
    <optional><char text="@" add="addr"/></optional>
    <ident add="node"/>
    <optionalloop>
      <switch>
        <sequence><char text="."/><keyword add="node" err="err1"/></sequence>
        <sequence><char text="[" add="node"/><exprlist err="err2"/><char text="]" err="err8"/></sequence>
        <sequence><char text="("/><exprlist err="err2"/><char text=")" err="err7"/></sequence>
      </switch>
    </optionalloop>
  </designator>
  <exprlist><optionalloop text=","><expression/></optionalloop></exprlist>
  <statement><optionalswitch><simplestatement/><structstmt/></optionalswitch></statement>
  <stmtlist><loop text=";"><statement/></loop></stmtlist>
  <simplestatement>
    <switch>
      <assignstmt/>
      <callstmt/>
      <switch><keyword text="break" node="break"/><keyword text="continue" node="continue"/><keyword text="exit" node="exit"/></switch>
    </switch>
  </simplestatement>
  <assignstmt node="assignstmt"><designator/><char text=":"/><char text="=" err="err9" skip="0"/><expression err="err2"/></assignstmt>
  <callstmt node="callstmt"><designator/></callstmt>
  <structstmt><switch><compoundstmt/><conditionalstmt/><loopstmt/><trystmt/><withstmt/></switch></structstmt>
  <compoundstmt node="compoundstmt"><keyword text="begin"/><stmtlist/><keyword text="end" err="err5"/></compoundstmt>
  <conditionalstmt><switch><ifstmt/><casestmt/></switch></conditionalstmt>
  <ifstmt node="ifstmt"><keyword text="if"/><expression err="err2"/><keyword text="then" err="err13"/><statement node="thenstmt"/><optional><keyword text="else"/><statement node="elsestmt"/></optional></ifstmt>
  <casestmt node="casestmt"><keyword text="case"/><expression err="err2"/><keyword text="of" err="err12"/><loop text=";" skip="1"><caseselector/></loop><optional><keyword text="else"/><statement/></optional><optional><char text=";"/></optional><keyword text="end" err="err11"/></casestmt>
  <caseselector node="caseselector"><setconstructor err="err2"/><char text=":" err="err4"/><statement/></caseselector>
  <loopstmt><switch><repeatstmt/><whilestmt/><forstmt/></switch></loopstmt>
  <repeatstmt node="repeatstmt"><keyword text="repeat"/><stmtlist/><keyword text="until" err="err14"/><expression err="err2"/></repeatstmt>
  <whilestmt node="whilestmt"><keyword text="while"/><expression err="err2"/><keyword text="do" err="err16"/><statement/></whilestmt>
  <forstmt node="forstmt"><keyword text="for"/><ident add="ident" err="err1"/><char text=":" err="err4"/><char text="=" err="err9" skip="0"/><expression err="err2"/><switch err="err15"><keyword text="to"/><keyword text="downto" add="downto"/></switch><expression err="err2"/><keyword text="do" err="err16"/><statement/></forstmt>
  <trystmt node="trystmt"><keyword text="try"/><stmtlist/><switch err="err17"><sequence><keyword text="finally"/><stmtlist node="finallystmt"/></sequence><sequence><keyword text="except"/><stmtlist node="exceptstmt"/></sequence></switch><keyword text="end" err="err11"/></trystmt>
  <withstmt node="with"><keyword text="with"/><loop text=","><designator err="err2"/></loop><keyword text="do" err="err16"/><statement/></withstmt>
  <proceduredeclsection><switch><proceduredecl/><functiondecl/></switch></proceduredeclsection>
  <proceduredecl node="procedure"><procedureheading/><char text=";" err="err5"/><block/><char text=";" err="err5"/></proceduredecl>
  <procedureheading><keyword text="procedure"/><ident add="name" err="err1"/><optional><formalparameters/></optional></procedureheading>
  <functiondecl node="function"><functionheading/><char text=";" err="err5"/><block/><char text=";" err="err5"/></functiondecl>
  <functionheading><keyword text="function"/><ident add="name" err="err1"/><optional><formalparameters/></optional><char text=":" err="err4"/><ident add="type" err="err1"/></functionheading>
  <formalparameters node="parameters"><char text="("/><optionalloop text=";"><formalparam/></optionalloop><char text=")" err="err7"/></formalparameters>
  <formalparam><optionalswitch><keyword text="var" node="varparams"/><keyword text="const"/></optionalswitch><varlist/></formalparam>
)GRAMMAR",
                   kClosing});
}

// C++Script is the one document of the four with the casesensitive setting, and its types element
// maps names such as int and float to integer and extended. A program is an optional include line,
// then declarations, then one block in braces that must be there, with err10 if its opening brace
// is missing. The include and define lines both begin with a hash sign; when "define" follows, the
// optional usesclause does not match and declsection takes the line.
QString cppGrammar()
{
    // In declsection functiondecl precedes varstmt: both start with two names, and only the
    // parenthesis in "int f(" tells the function, so "int a;" falls through to the variable. In
    // simplestatement varstmt precedes callstmt, which would match "int" alone. The designator
    // adds its node element for the first bracket of a run only, so "a[1][2]" leaves the same
    // elements as "a[1, 2]". In a for header each outer clause becomes a compoundstmt of items
    // separated by commas; an item may be empty, but the middle expression is required.
    return joined({opening(u"C++Script"), kBraceSettings, uR"GRAMMAR(    <casesensitive text="1"/>
    <keywords>
      <break/><case/><continue/><define/><default/><delete/><do/><else/><except/><finally/>
      <for/><in/><is/><if/><new/><return/><switch/><try/><while/>
    </keywords>
)GRAMMAR",
                   kErrorsOpen, kStatementError, kPunctuationErrors, kBraceErrors,
                   uR"GRAMMAR(      <err13 text="'DEFINE' expected"/>
)GRAMMAR",
                   kWhileError, kExceptError, kBracketErrors, kErrorsClose, uR"GRAMMAR(  <types>
    <int type="integer"/>
    <long type="integer"/>
    <void type="integer"/>
    <bool type="boolean"/>
    <float type="extended"/>
  </types>
  <empty/>
  <program><optional><usesclause/></optional><optionalloop><declsection/></optionalloop><compoundstmt err="err10"/></program>
)GRAMMAR",
                   kExpressionRules, uR"GRAMMAR(  <usesclause node="uses"><char text="#"/><keyword text="include"/><loop text=","><string add="file" err="err1"/></loop></usesclause>
  <declsection><switch><constsection/><functiondecl/><sequence><varstmt/><char text=";" err="err5"/></sequence></switch></declsection>
  <constsection><char text="#"/><keyword text="define" err="err13"/><constantdecl/></constsection>
  <constantdecl node="const"><ident add="ident" err="err1"/><expression err="err2"/></constantdecl>
  <varstmt node="var"><ident add="type"/><loop text=","><ident add="ident"/><optional><array/></optional><optional><initvalue/></optional></loop></varstmt>
  <array node="array"><loop><char text="["/><optionalloop text=","><arraydim err="err2"/></optionalloop><char text="]" err="err8"/></loop></array>
)GRAMMAR",
                   kListRules, kFactorOpen, braceOperatorRules(), uR"GRAMMAR(  <designator node="dsgn">
    <optional><char text="&" add="addr"/></optional>
    <ident add="node"/>
    <optionalloop>
      <switch>
        <sequence><char text="."/><keyword add="node"/></sequence>
        <sequence><char text="[" add="node"/><exprlist err="err2"/><char text="]" err="err8"/><optionalloop><char text="["/><exprlist err="err2"/><char text="]" err="err8"/></optionalloop></sequence>
        <sequence><char text="("/><optional><exprlist/></optional><char text=")" err="err7"/></sequence>
      </switch>
    </optionalloop>
  </designator>
  <statement><optionalswitch><sequence><simplestatement/><char text=";" err="err5"/></sequence><structstmt/><emptystmt/></optionalswitch></statement>
  <emptystmt node="empty"><char text=";"/></emptystmt>
  <stmtlist><loop><statement/></loop></stmtlist>
  <simplestatement>
    <switch>
      <deletestmt/>
      <varstmt/>
      <returnstmt/>
      <keyword text="break" node="break"/>
      <keyword text="continue" node="continue"/>
      <keyword text="exit" node="exit"/>
      <assignstmt/>
      <callstmt/>
    </switch>
  </simplestatement>
)GRAMMAR",
                   kSimpleStatementRules, uR"GRAMMAR(  <structstmt><switch><compoundstmt/><conditionalstmt/><loopstmt/><trystmt/></switch></structstmt>
  <compoundstmt node="compoundstmt"><char text="{"/><optional><stmtlist/></optional><char text="}" err="err11"/></compoundstmt>
  <conditionalstmt><switch><ifstmt/><casestmt/></switch></conditionalstmt>
)GRAMMAR",
                   kBraceConditionRules, rule(u"casestmt", kSwitchBody), uR"GRAMMAR(  <loopstmt><switch><repeatstmt/><whilestmt/><forstmt/></switch></loopstmt>
)GRAMMAR",
                   rule(u"repeatstmt", kDoWhileBody), uR"GRAMMAR(  <forstmt node="cppforstmt"><keyword text="for"/><char text="(" err="err12"/><forcompoundstmt/><char text=";" err="err5"/><expression err="err2"/><char text=";" err="err5"/><forcompoundstmt/><char text=")" err="err7"/><statement/></forstmt>
  <forcompoundstmt node="compoundstmt"><loop text=","><forstmtitem/></loop></forcompoundstmt>
  <forstmtitem><switch><assignstmt/><varstmt/><callstmt/><empty node="empty"/></switch></forstmtitem>
  <trystmt node="trystmt"><keyword text="try"/><compoundstmt/><switch err="err17"><sequence><keyword text="finally"/><compoundstmt node="finallystmt"/></sequence><sequence><keyword text="except"/><compoundstmt node="exceptstmt"/></sequence></switch></trystmt>
  <functiondecl node="function"><functionheading/><compoundstmt/></functiondecl>
  <functionheading><ident add="type"/><ident add="name"/><formalparameters/></functionheading>
  <formalparam node="var"><ident add="type"/><optional><char text="&" add="varparam"/></optional><ident add="ident" err="err1"/><optional><initvalue/></optional></formalparam>
)GRAMMAR",
                   kClosing});
}

// JScript turns declarevars off and has no declaration part: a program is a run of statements, and
// var, function and import are statements like the others, so they may stand in any order.
// Variables and parameters are written without types, and a parameter with an ampersand leaves a
// varparam element. It shares the settings, operators, conditions and loop bodies with C++Script,
// so these parts give the same elements in the form; a change to one of those pieces has to suit
// both languages.
QString jscriptGrammar()
{
    // The semicolon after a statement is optional here, while C++Script demands it after a simple
    // statement. In the statement switch the alternatives led by a keyword come first, then
    // assignstmt before callstmt, because a call would be satisfied with the designator of "x =
    // 1". The optional ampersand piece opens the designator rule and kDesignatorSelectors closes
    // it, so the two must stay next to each other. The for statement has the node cppforstmt as in
    // C++Script, but each clause is a single item, not a compoundstmt of several.
    return joined({opening(u"JScript"), kBraceSettings, uR"GRAMMAR(    <declarevars text="0"/>
    <keywords>
      <break/><case/><continue/><default/><delete/><do/><else/><except/><finally/><for/>
      <function/><import/><in/><is/><if/><new/><return/><switch/><try/><var/>
      <while/><with/>
    </keywords>
)GRAMMAR",
                   kErrorsOpen, kStatementError, kPunctuationErrors, kBraceErrors, kWhileError, kExceptError,
                   kBracketErrors, kErrorsClose, uR"GRAMMAR(  <types/>
  <empty/>
  <program><statements/></program>
)GRAMMAR",
                   kExpressionRules, uR"GRAMMAR(  <statements node="compoundstmt"><optionalloop><statement/></optionalloop></statements>
  <block><char text="{"/><statements/><char text="}" err="err11"/></block>
  <importstmt node="uses"><keyword text="import"/><loop text=","><string add="file" err="err1"/></loop></importstmt>
  <varstmt><keyword text="var"/><loop text=","><vardecl/></loop></varstmt>
  <vardecl node="var"><ident add="ident"/><optional><array/></optional><optional><initvalue/></optional></vardecl>
  <array node="array"><char text="["/><loop text=","><arraydim err="err2"/></loop><char text="]" err="err8"/></array>
)GRAMMAR",
                   kListRules, kFactorOpen, braceOperatorRules(), uR"GRAMMAR(  <designator node="dsgn">
    <optional><char text="&" add="addr"/></optional>
)GRAMMAR",
                   kDesignatorSelectors, uR"GRAMMAR(  <statement>
    <switch>
      <breakstmt/><continuestmt/><deletestmt/><dowhilestmt/><forstmt/><functionstmt/><ifstmt/><importstmt/>
      <returnstmt/><switchstmt/><trystmt/><varstmt/><whilestmt/><withstmt/><assignstmt/><callstmt/><block/>
    </switch>
    <optional><char text=";"/></optional>
  </statement>
)GRAMMAR",
                   kBreakContinueRules, kSimpleStatementRules, kBraceConditionRules, rule(u"switchstmt", kSwitchBody),
                   rule(u"dowhilestmt", kDoWhileBody), uR"GRAMMAR(  <forstmt node="cppforstmt"><keyword text="for"/><char text="(" err="err12"/><forstmtitem/><char text=";" err="err5"/><expression err="err2"/><char text=";" err="err5"/><forstmtitem/><char text=")" err="err7"/><statement/></forstmt>
  <forstmtitem><switch><assignstmt/><callstmt/><varstmt/><empty node="empty"/></switch></forstmtitem>
  <trystmt node="trystmt"><keyword text="try"/><statement/><switch err="err17"><sequence><keyword text="finally"/><statement node="finallystmt"/></sequence><sequence><keyword text="except"/><statement node="exceptstmt"/></sequence></switch></trystmt>
  <functionstmt node="function"><functionheading/><block/></functionstmt>
  <functionheading><keyword text="function"/><ident add="name" err="err2"/><formalparameters/></functionheading>
  <formalparam node="var"><optional><char text="&" add="varparam"/></optional><ident add="ident"/></formalparam>
  <withstmt node="with"><keyword text="with"/><char text="("/><designator err="err2"/><char text=")" err="err7"/><statement/></withstmt>
)GRAMMAR",
                   kClosing});
}

// BasicScript sets skipeol to "0" and has rules that ask for the end of a line: statements is a
// loop of empty lines and of statement lists, each list followed by a line end, or err3. Within a
// line a colon separates statements. A block closes with words of its own, such as "end if" or
// "wend", so several error numbers differ from the other languages and err21 to err28 exist only
// here. A do loop adds inverse for "while" and nothing for "until", as the shared do body does.
QString basicGrammar()
{
    // After "then" a line end selects the block form, which needs "end if"; otherwise the
    // statements on the same line are the branch. An elseif becomes an ifstmt inside the elsestmt
    // of the one before and reads no "end if" itself, so a chain of them ends with the single one
    // that thenstmt reads. In caseselector the setconstructor has no err, unlike in the braced
    // languages: for "case else" the selector reads "case", fails at "else" without that error,
    // and the optional branch after the loop takes the line.
    return joined({opening(u"BasicScript"), uR"GRAMMAR(    <commentline1 text="'"/>
    <commentline2 text="rem"/>
    <commentblock1 text="/\,/\"/>
    <commentblock2 text="/\,/\"/>
    <stringquotes text="&#34;"/>
    <hexsequence text="0x"/>
    <declarevars text="0"/>
    <skipeol text="0"/>
    <skipchar text="_"/>
    <keywords>
      <addressof/><and/><as/><byref/><byval/><case/><catch/><delete/><dim/><do/>
      <else/><elseif/><end/><endif/><exit/><finally/><for/><function/><if/><imports/>
      <is/><loop/><mod/><new/><next/><not/><or/><rem/><return/><select/>
      <set/><step/><sub/><then/><to/><try/><wend/><while/><with/><xor/>
    </keywords>
)GRAMMAR",
                   kErrorsOpen, uR"GRAMMAR(      <err3 text="End of line expected"/>
)GRAMMAR",
                   kPunctuationErrors, uR"GRAMMAR(      <err10 text="'TO' expected"/>
      <err11 text="'END' expected"/>
      <err12 text="'(' expected"/>
      <err13 text="'THEN' expected"/>
)GRAMMAR",
                   kWhileError, uR"GRAMMAR(      <err15 text="'CASE' expected"/>
      <err16 text="'SELECT' expected"/>
      <err17 text="'FINALLY' or 'CATCH' expected"/>
)GRAMMAR",
                   kBracketErrors, uR"GRAMMAR(      <err21 text="'WEND' expected"/>
      <err22 text="'NEXT' expected"/>
      <err23 text="'WITH' expected"/>
      <err24 text="'TRY' expected"/>
      <err25 text="'SUB' expected"/>
      <err26 text="'FUNCTION' expected"/>
      <err27 text="'ELSE' expected"/>
      <err28 text="'IF' expected"/>
)GRAMMAR",
                   kErrorsClose, uR"GRAMMAR(  <types>
    <decimal type="extended"/>
  </types>
  <empty/>
  <program><statements/></program>
)GRAMMAR",
                   kExpressionRules, uR"GRAMMAR(  <statements node="compoundstmt"><loop><switch><eol/><sequence><statementlist/><eol err="err3"/></sequence></switch></loop></statements>
  <statementlist><loop text=":"><statement/></loop></statementlist>
  <importstmt node="uses"><keyword text="imports"/><loop text=","><string add="file" err="err1"/></loop></importstmt>
  <dimstmt><keyword text="dim"/><loop text=","><vardecl/></loop></dimstmt>
  <vardecl node="var"><ident add="ident" err="err1" term="1"/><optional><array/></optional><optional><asclause/></optional><optional><initvalue/></optional></vardecl>
  <asclause><keyword text="as"/><ident add="type" err="err1"/></asclause>
  <array node="array"><char text="["/><loop text=","><arraydim err="err2"/></loop><char text="]" err="err8"/></array>
)GRAMMAR",
                   kListRules, kFactorOpen, kWordNotFactor, kSetFactor, kNewFactor, kFactorClose, kWordRelop,
                   switchRule(u"addop", {kPlusOp, kMinusOp, uR"GRAMMAR(<char text="&" add="op" addtext="strcat"/>)GRAMMAR", kOrWord, kXorWord}),
                   switchRule(u"mulop", {kTimesOp, kSlashOp, uR"GRAMMAR(<char text="\" add="op" addtext="div"/>)GRAMMAR", kModWord, kAndWord}),
                   uR"GRAMMAR(  <designator node="dsgn">
    <optional><keyword text="addressof" add="addr"/></optional>
)GRAMMAR",
                   kDesignatorSelectors, uR"GRAMMAR(  <statement>
    <switch>
      <breakstmt/><casestmt/><continuestmt/><deletestmt/><dimstmt/><dostmt/><exitstmt/><forstmt/><funcstmt/><ifstmt/>
      <importstmt/><procstmt/><returnstmt/><setstmt/><trystmt/><whilestmt/><withstmt/><assignstmt/><callstmt/>
    </switch>
  </statement>
)GRAMMAR",
                   kBreakContinueRules, uR"GRAMMAR(  <exitstmt><keyword text="exit" node="exit"/></exitstmt>
)GRAMMAR",
                   kSimpleStatementRules, uR"GRAMMAR(  <setstmt node="assignstmt"><keyword text="set"/><assignstmt err="err2"/></setstmt>
  <ifstmt node="ifstmt"><keyword text="if"/><expression err="err2"/><keyword text="then" err="err13"/><thenstmt/></ifstmt>
  <thenstmt>
    <switch>
      <sequence>
        <eol/>
        <optional><statements node="thenstmt"/></optional>
        <optionalswitch><elseifstmt node="elsestmt"/><elsestmt node="elsestmt"/></optionalswitch>
        <keyword text="end" err="err11"/>
        <keyword text="if" err="err28"/>
      </sequence>
      <statementlist node="thenstmt"/>
    </switch>
  </thenstmt>
  <elseifstmt node="ifstmt">
    <keyword text="elseif"/><expression err="err2"/><keyword text="then" err="err13"/>
    <switch>
      <sequence>
        <eol/>
        <optional><statements node="thenstmt"/></optional>
        <optionalswitch><elseifstmt node="elsestmt"/><elsestmt node="elsestmt"/></optionalswitch>
      </sequence>
      <statement node="thenstmt"/>
    </switch>
  </elseifstmt>
  <elsestmt><keyword text="else"/><switch><sequence><eol/><optional><statements/></optional></sequence><statement/></switch></elsestmt>
  <casestmt node="casestmt">
    <keyword text="select"/><keyword text="case" err="err15"/><expression err="err2"/><eol/>
    <loop><caseselector/></loop>
    <optional><keyword text="case"/><keyword text="else" err="err27"/><char text=":" err="err4"/><statements/></optional>
    <keyword text="end" err="err11"/><keyword text="select" err="err16"/>
  </casestmt>
  <caseselector node="caseselector"><keyword text="case"/><setconstructor/><char text=":" err="err4"/><statements/></caseselector>
  <dostmt node="repeatstmt">
    <keyword text="do"/><optional><statements/></optional><keyword text="loop"/>
    <switch>
      <sequence><keyword text="until"/><expression err="err2"/></sequence>
      <sequence><keyword text="while" err="err14"/><expression err="err2"/><empty add="inverse"/></sequence>
    </switch>
  </dostmt>
  <whilestmt node="whilestmt"><keyword text="while"/><expression err="err2"/><optional><statements/></optional><keyword text="wend" err="err21"/></whilestmt>
  <forstmt node="vbforstmt">
    <keyword text="for"/><ident add="ident" err="err1"/><char text="=" err="err9"/><expression err="err2"/>
    <keyword text="to" err="err10"/><expression err="err2"/>
    <optional><keyword text="step"/><expression err="err2"/></optional>
    <eol/><optional><statements/></optional><keyword text="next" err="err22"/>
  </forstmt>
  <trystmt node="trystmt">
    <keyword text="try"/><statements/>
    <switch err="err17">
      <sequence><keyword text="finally"/><optional><statements node="finallystmt"/></optional></sequence>
      <sequence><keyword text="catch"/><optional><statements node="exceptstmt"/></optional></sequence>
    </switch>
    <keyword text="end"/><keyword text="try" err="err24"/>
  </trystmt>
  <withstmt node="with"><keyword text="with"/><designator err="err2"/><eol/><statements/><keyword text="end"/><keyword text="with" err="err23"/></withstmt>
  <procstmt node="procedure">
    <keyword text="sub"/><ident add="name" err="err1"/><optional><formalparameters/></optional><eol/>
    <optional><statements/></optional><keyword text="end" err="err11"/><empty node="exit"/><keyword text="sub" err="err25"/>
  </procstmt>
  <funcstmt node="function">
    <keyword text="function"/><ident add="name" err="err1"/><optional><formalparameters/></optional><optional><asclause/></optional><eol/>
    <optional><statements/></optional><keyword text="end" err="err11"/><empty node="exit"/><keyword text="function" err="err26"/>
  </funcstmt>
  <formalparam><optionalswitch><keyword text="byref" node="varparams"/><keyword text="byval"/></optionalswitch><vardecl/></formalparam>
)GRAMMAR",
                   kClosing});
}

} // namespace

// Hands the registry functions, not texts, so no document is put together here and a language that
// is never asked for costs only its entry. The flag is a plain bool with no lock around the test
// and the setting, so the first call has to be over before other threads may call this.
void vpRegisterBuiltinLanguages()
{
    // Registering a name again replaces its document, so without this flag a second call would
    // also undo a replacement that a program had made for one of the four names.
    static bool done = false;
    if (done)
        return;
    // Set before the registrations, so a call that came back here while they run would return at
    // once.
    done = true;
    // The name given here and the one passed to opening() inside the function are written
    // separately; a change to one has to be made in the other as well. The order of the four calls
    // is the one the header promises.
    RegisterLanguageGrammar(QStringLiteral("PascalScript"), &pascalGrammar);
    RegisterLanguageGrammar(QStringLiteral("C++Script"), &cppGrammar);
    RegisterLanguageGrammar(QStringLiteral("JScript"), &jscriptGrammar);
    RegisterLanguageGrammar(QStringLiteral("BasicScript"), &basicGrammar);
}

} // namespace tarmin::script
