/*
 * Turns the XML intermediate form of a parsed script into the statements, expressions and
 * designators that a TvpScript holds. ParseILScript starts the walk, and buildProgram goes over a
 * program twice: routine headers are declared first, then statements and routine bodies are built,
 * so a call may stand before the routine it names. Statements pull in expressions, expressions
 * pull in designators, and a designator's indexes and arguments are expressions again. The walk
 * shares state in the builder: FErrorPos follows the element being read, FUnitName the unit,
 * FProgRoot the program whose types apply, and FWithList the open with blocks. Errors travel as
 * exceptions up to ParseILScript, which reports them with the last position and unit noted. A
 * designator whose type is not known yet keeps a copy of its IL, and BuildDesignator can build it
 * once values exist.
 */
#include "script/vp_ilbuilder.h"

#include "common/namematch.h"
#include "script/vp_errors.h"
#include "script/vp_host.h"
#include "script/vp_limits.h"
#include "script/vp_messages.h"
#include "script/vp_script.h"
#include "script/vp_tools.h"
#include "script/vp_xml.h"

#include <QBuffer>

#include <algorithm>

namespace tarmin::script {

namespace {

// Nesting of the intermediate form that the builder follows before it gives up (a hostile or
// broken form must not overflow the stack).
constexpr int kMaxBuildDepth = 400;

// Names are literals: their length is known without counting.
template <size_t N> bool named(const TvpXMLItem *item, const char (&name)[N])
{
    // The comparison folds one character at a time, so a name of another length never matches:
    // most tests end on the length. An ASCII name is compared here, letters in either case.
    const QString &have = item->Name();
    if (have.size() != qsizetype(N - 1))
        return false;
    const QLatin1String wanted(name, qsizetype(N - 1));
    const auto lower = [](char16_t c) { return c >= u'A' && c <= u'Z' ? char16_t(c + (u'a' - u'A')) : c; };
    for (qsizetype i = 0; i < have.size(); ++i) {
        const char16_t c = have[i].unicode();
        // A character beyond ASCII can still fold to an ASCII letter, as the Kelvin sign folds to
        // k, so Qt's full comparison decides instead of the quick one.
        if (c >= 0x80)
            return have.compare(wanted, Qt::CaseInsensitive) == 0;
        if (lower(c) != lower(char16_t(uchar(name[i]))))
            return false;
    }
    return true;
}

// A name as an error quotes it: a runaway identifier is cut to a readable head.
QString quoted(const QString &name) { return QLatin1Char('\'') + QuotedText(name) + QLatin1Char('\''); }

const QString kTextProp = QStringLiteral("text");

// An element's text attribute where it stands, or its unescaped copy in spare: most such texts
// are only looked up or read once, and a string of their own cost more than the reading.
QStringView textOf(const TvpXMLItem *item, QString &spare)
{
    // The view returned here points at text that is not its own, and the one below points into
    // spare, so the caller must keep both item and spare alive and unchanged while it uses the
    // view.
    if (const std::optional<QStringView> text = item->PropView(kTextProp))
        return *text;
    spare = item->GetProp(kTextProp);
    return spare;
}

// Whether lowering the text would leave it as it is.
bool isLowerAscii(QStringView text)
{
    // Empty text counts as lower case. Any character beyond ASCII answers false, which sends the
    // caller to the full toLower.
    return std::all_of(text.begin(), text.end(), [](QChar c) { return c.unicode() < 0x80 && !(c >= u'A' && c <= u'Z'); });
}

// Counts the nested build calls for as long as it lives, through a reference to the builder's
// FDepth. One level of source can cost several counts: an index inside a designator passes
// DoDesignator, buildExpression and feedExpression, so about 133 such levels reach the limit of
// 400.
struct DepthGuard {
    int &depth;
    explicit DepthGuard(int &d) : depth(d)
    {
        // The 400th nested guard still passes and the 401st throws. The count is taken back by
        // hand because the destructor does not run for an object whose constructor throws.
        if (++depth > kMaxBuildDepth || vpStackLow()) {
            --depth;
            throw Exception(QStringLiteral("Program too deeply nested"));
        }
    }
    ~DepthGuard() { --depth; }
};

// Keeps the designator's IL for building at its first use; until then it is a general
// Variant designator whose steps so far are the ones already made.
void makeLate(TvpDesignator *d, const TvpXMLItem *node)
{
    // Finalize comes before the assignments below, so that the type, name and kind they set are
    // the ones that stand.
    d->Finalize();
    // The node is copied because its tree may not outlive the build: the document that buildUses
    // loads is gone when that method returns. The copy can also be changed, as resolveWith does,
    // without touching the tree being walked.
    auto copy = std::make_shared<TvpXMLItem>();
    copy->Assign(node);
    d->FLateBindingXmlSource = copy;
    d->FTyp = fvtVariant;
    d->FTypeName.clear();
    // What the designator will reach is not known yet, so the read-only checks made while building
    // must let an assignment to it pass.
    d->FIsReadOnly = false;
    d->FKind = dkOther;
    d->FRefItem = nullptr;
}

} // namespace

TvpILBuilder::TvpILBuilder(TvpScript *program) : FProgram(program) {}

// Notes the element's position as the place to blame for an error. An element without a position
// leaves the previous one standing, so an error then points at the nearest place read before it.
// The return value is the element's own position, which may be empty.
QString TvpILBuilder::setPos(const TvpXMLItem *item)
{
    QString pos = item->GetProp(QStringLiteral("pos"));
    if (!pos.isEmpty())
        FErrorPos = pos;
    return pos;
}

// Builds the whole script into FProgram and turns a failure into a false result. On failure
// FProgram holds the message, the last position noted and the unit being built; on success its
// error position is cleared. Only exceptions of the type Exception are caught here.
bool TvpILBuilder::ParseILScript(TvpXMLItem *root)
{
    FWithList.clear();
    FProgram->FErrorUnit.clear();
    FUnitName.clear();
    FILRoot = root;
    try {
        buildProgram(root, FProgram);
        FProgram->FErrorPos.clear();
        return true;
    } catch (const Exception &e) {
        FProgram->FErrorMsg = e.message();
        FProgram->FErrorPos = FErrorPos;
        FProgram->FErrorUnit = FUnitName;
        // The with scopes point at variables of the program that failed, so none may stay behind.
        FWithList.clear();
        return false;
    }
}

// Builds one program, the main one, a unit's or a routine's, into s. The headers come first, so
// that statements and bodies can refer to routines declared further down. FProgRoot is switched
// for the duration because mapTypeName looks at the types of the current program before those of
// the whole script.
void TvpILBuilder::buildProgram(TvpXMLItem *e, TvpScript *s)
{
    DepthGuard guard(FDepth);
    TvpXMLItem *savedRoot = FProgRoot;
    FProgRoot = e;
    try {
        declareRoutines(e, s);
        buildStatements(e, 0, s->Statement(), s);
    } catch (...) {
        FProgRoot = savedRoot;
        throw;
    }
    FProgRoot = savedRoot;
}

// Declares the routines that stand directly under e or inside its compound statements, at any
// depth of those. Routines inside another routine are left alone: they are declared when
// buildStatement hands that routine's element to buildProgram. The same goes for units, which
// buildUses builds.
void TvpILBuilder::declareRoutines(TvpXMLItem *e, TvpScript *s)
{
    DepthGuard guard(FDepth);
    for (int i = 0; i < e->Count(); ++i) {
        TvpXMLItem *c = e->Items(i);
        if (named(c, "procedure") || named(c, "function"))
            declareRoutine(c, s);
        else if (named(c, "compoundstmt"))
            declareRoutines(c, s);
    }
}

// Only a variable, a string variable or a parameter found under the name counts as a clash. A name
// that finds something else, such as a routine, is not refused here.
void TvpILBuilder::checkDeclare(const QString &name, TvpScript *s)
{
    TvpCustomVariable *found = s->FindLocal(name);
    if (found && (found->FItemKind == TvpCustomVariable::ikVariable || found->FItemKind == TvpCustomVariable::ikStringVariable
                  || found->FItemKind == TvpCustomVariable::ikParam))
        throw Exception(SIdRedeclared() + quoted(name));
}

// Gives the item a name stands for and never null. When FNeedDeclareVars is off, an unknown name
// becomes a new Variant variable instead of an error.
TvpCustomVariable *TvpILBuilder::lookupVariable(QStringView name, TvpScript *s)
{
    if (TvpCustomVariable *v = s->Find(name))
        return v;
    const QString text = name.toString();
    if (FNeedDeclareVars)
        throw Exception(SIdUndeclared() + quoted(text));
    auto *v = new TvpVariable(text, fvtVariant, QStringLiteral("Variant"));
    v->FOnGetVarValue = FProgram->FOnGetVarValue;
    // The new variable goes into the main program even when the name was used inside a routine, so
    // it does not end up as a local of s.
    FProgram->Add(text, v);
    return v;
}

// Never gives null: an unknown class raises. Callers use the result without a test, and
// typeOfTypeName calls it for the exception alone.
TvpClassVariable *TvpILBuilder::lookupClass(const QString &name, TvpScript *s)
{
    if (TvpClassVariable *c = s->FindClass(name))
        return c;
    throw Exception(SUnknownType() + quoted(name));
}

// Translates a type name through up to three tables, and the first one with a non-empty answer
// wins: the types of the current program, those of the whole script, then those of the grammar. A
// name that none of them knows comes back as it was, so the result is never emptier than the
// question.
QString TvpILBuilder::mapTypeName(const QString &name) const
{
    auto lookIn = [&](const TvpXMLItem *root) -> QString {
        if (!root)
            return QString();
        // A program's types come after all its routines: looked for once per program.
        auto cached = FTypesOf.find(root);
        if (cached == FTypesOf.end()) {
            const int t = root->Find(QStringLiteral("types"));
            // A program without a types element is stored too, as null, so that its search is not
            // repeated either.
            cached = FTypesOf.emplace(root, t < 0 ? nullptr : root->Items(t)).first;
        }
        const TvpXMLItem *types = cached->second;
        if (!types)
            return QString();
        const int k = types->Find(name);
        return k < 0 ? QString() : types->Items(k)->GetProp(QStringLiteral("type"));
    };
    QString mapped = lookIn(FProgRoot);
    // In the main program both roots are the same element, and a second look would find nothing
    // new.
    if (mapped.isEmpty() && FILRoot != FProgRoot)
        mapped = lookIn(FILRoot);
    if (mapped.isEmpty() && FGrammarTypes) {
        const int k = FGrammarTypes->Find(name);
        if (k >= 0)
            mapped = FGrammarTypes->Items(k)->GetProp(QStringLiteral("type"));
    }
    return mapped.isEmpty() ? name : mapped;
}

// A name that stands for a class must also be a known class: lookupClass raises otherwise, so a
// bad type is reported at the declaration and not at a later use.
TvpVarType TvpILBuilder::typeOfTypeName(const QString &name, TvpScript *s)
{
    const TvpVarType t = VarTypeOfTypeName(mapTypeName(name), s);
    if (t == fvtClass)
        lookupClass(mapTypeName(name), s);
    return t;
}

void TvpILBuilder::checkAssignable(TvpCustomVariable *target, TvpCustomVariable *source, TvpScript *s)
{
    if (!VariablesAssignable(target, source, s))
        throw Exception(SIncompatibleTypes() + QStringLiteral(": ") + quoted(target->GetFullTypeName()) + QStringLiteral(", ")
                        + quoted(source->GetFullTypeName()));
}

template <class T> T *TvpILBuilder::newStatement(TvpXMLItem *n, TvpStatement *list, TvpScript *s)
{
    return newStatementAt<T>(n->GetProp(QStringLiteral("pos")), list, s);
}

// Makes a statement, links it into list and registers its line with the main program. The
// statement is in the list before the caller builds its parts, so callers fill in an object that
// is already linked.
template <class T> T *TvpILBuilder::newStatementAt(const QString &pos, TvpStatement *list, TvpScript *s)
{
    auto *stmt = new T(s, FUnitName, pos);
    list->Add(stmt);
    FProgram->AddCodeLine(FUnitName, pos);
    return stmt;
}

// Builds the children of e from index from onward. Callers skip a condition or a loop header that
// way, and a start at or past the count builds nothing.
void TvpILBuilder::buildStatements(TvpXMLItem *e, int from, TvpStatement *list, TvpScript *s)
{
    for (int i = from; i < e->Count(); ++i)
        buildStatement(e->Items(i), list, s);
}

// Builds what one element stands for, chosen by its name. That may be one statement, several (a
// return with a value gives an assignment and an exit), or none, as for a constant, which only
// declares a name.
void TvpILBuilder::buildStatement(TvpXMLItem *n, TvpStatement *list, TvpScript *s)
{
    DepthGuard guard(FDepth);
    // Read once: the statements made here all stand at the element's own place.
    const QString pos = setPos(n);
    const int count = n->Count();
    if (named(n, "assignstmt")) {
        buildAssignment(n, pos, list, s, 0);
    } else if (named(n, "callstmt")) {
        if (count < 1)
            throw Exception(SVarRequired());
        auto *stmt = newStatementAt<TvpCallStmt>(pos, list, s);
        stmt->FDesignator = DoDesignator(n->Items(0), s, emNone);
        // A second child is a modifier on the target, of which only the first character is kept:
        // "++" becomes "+". The target is then written to, so a read-only one is refused.
        if (count > 1) {
            setPos(n->Items(1));
            stmt->FModificator = n->Items(1)->GetProp(QStringLiteral("text")).left(1);
            if (stmt->FDesignator->FIsReadOnly)
                throw Exception(SLeftCantAssigned());
        }
    } else if (named(n, "ifstmt")) {
        auto *stmt = newStatementAt<TvpIfStmt>(pos, list, s);
        stmt->FCondition = buildExpression(n->Items(0), s);
        for (int i = 1; i < count; ++i) {
            TvpXMLItem *c = n->Items(i);
            // The statements of the then branch go into the if statement itself, which is a list;
            // those of the else branch go into its separate FElseStmt.
            if (named(c, "thenstmt"))
                buildStatements(c, 0, stmt, s);
            else if (named(c, "elsestmt"))
                buildStatements(c, 0, stmt->FElseStmt, s);
        }
    } else if (named(n, "casestmt")) {
        auto *stmt = newStatementAt<TvpCaseStmt>(pos, list, s);
        // In these two languages a break inside a case belongs to the case and not to a loop
        // around it. The language name is compared without regard to letter case.
        stmt->FBreakEndsCase = FLangName.compare(QLatin1String("C++Script"), Qt::CaseInsensitive) == 0
                            || FLangName.compare(QLatin1String("JScript"), Qt::CaseInsensitive) == 0;
        stmt->FCondition = buildExpression(n->Items(0), s);
        for (int i = 1; i < count; ++i) {
            TvpXMLItem *c = n->Items(i);
            if (named(c, "caseselector")) {
                // A selector is used only when it has exactly two children: the set of values and
                // the statement to run for them.
                if (c->Count() != 2)
                    continue;
                setPos(c);
                auto *sel = new TvpCaseSelector(s, FUnitName, c->GetProp(QStringLiteral("pos")));
                stmt->Add(sel);
                sel->FSetExpression = buildSet(c->Items(0), s);
                buildStatement(c->Items(1), sel, s);
            } else if (i == count - 1) {
                buildStatement(c, stmt->FElseStmt, s);
            }
        }
    } else if (named(n, "forstmt") || named(n, "vbforstmt")) {
        const bool vb = named(n, "vbforstmt");
        if (count < 3)
            throw Exception(SForError());
        setPos(n->Items(0));
        // Where declarations are not required, this lookup may create the loop variable as a
        // Variant, which the test below accepts.
        TvpCustomVariable *var = lookupVariable(n->Items(0)->GetProp(QStringLiteral("text")), s);
        // The loop variable must be a plain variable of an integer, float or Variant type.
        // Parameters and string variables have other item kinds and are refused.
        if (!(var->FItemKind == TvpCustomVariable::ikVariable
              && (var->FTyp == fvtInt || var->FTyp == fvtFloat || var->FTyp == fvtVariant || var->FTyp == fvtInt64)))
            throw Exception(SForError());
        TvpExpression *begin = nullptr, *end = nullptr, *step = nullptr;
        TvpStatement *stmt;
        int next;
        if (vb) {
            auto *f = newStatementAt<TvpVbForStmt>(pos, list, s);
            f->FVariable = var;
            f->FBeginValue = begin = buildExpression(n->Items(1), s);
            f->FEndValue = end = buildExpression(n->Items(2), s);
            next = 3;
            // The fourth child is a step only when it is an expression. Otherwise it is the first
            // statement of the body, the step stays null and no step is checked.
            if (count > 3 && named(n->Items(3), "expr")) {
                f->FStep = step = buildExpression(n->Items(3), s);
                next = 4;
            }
            stmt = f;
        } else {
            auto *f = newStatementAt<TvpForStmt>(pos, list, s);
            f->FVariable = var;
            f->FBeginValue = begin = buildExpression(n->Items(1), s);
            next = 2;
            // The marker shifts the rest by one. With variable, start, downto, end and body, the
            // end value is child 3 and the body starts at child 4; without the marker these are 2
            // and 3. A downto with nothing after it raises.
            if (named(n->Items(2), "downto")) {
                f->FDown = true;
                next = 3;
            }
            if (next >= count)
                throw Exception(SForError());
            f->FEndValue = end = buildExpression(n->Items(next), s);
            ++next;
            stmt = f;
        }
        // The bounds are checked against the variable only once they are both built, and before
        // the body is, so a type error in the header is met first.
        checkAssignable(var, begin, s);
        checkAssignable(var, end, s);
        if (step)
            checkAssignable(var, step, s);
        buildStatements(n, next, stmt, s);
    } else if (named(n, "cppforstmt")) {
        // The children count by place: first statement, condition, step statement, then the body
        // from index 3. A second child that is not an expression stands for no condition, and
        // FExpression is then left as the constructor set it.
        auto *stmt = newStatementAt<TvpCppForStmt>(pos, list, s);
        if (count > 0)
            buildStatement(n->Items(0), stmt->FFirstStmt, s);
        if (count > 1 && named(n->Items(1), "expr"))
            stmt->FExpression = buildExpression(n->Items(1), s);
        if (count > 2)
            buildStatement(n->Items(2), stmt->FSecondStmt, s);
        buildStatements(n, 3, stmt, s);
    } else if (named(n, "whilestmt")) {
        auto *stmt = newStatementAt<TvpWhileStmt>(pos, list, s);
        stmt->FCondition = buildExpression(n->Items(0), s);
        buildStatements(n, 1, stmt, s);
    } else if (named(n, "repeatstmt")) {
        auto *stmt = newStatementAt<TvpRepeatStmt>(pos, list, s);
        // The condition is the last child, or the last but one when an "inverse" marker follows
        // it. With two statements, an expression and the marker, cond goes from 3 to 2 and the
        // body is children 0 and 1.
        int cond = count - 1;
        if (cond >= 0 && named(n->Items(cond), "inverse")) {
            stmt->FInverseCondition = true;
            --cond;
        }
        if (cond < 0)
            throw Exception(QStringLiteral("Expression expected"));
        // The body is built before the condition, so a variable that the body brings into being is
        // known when the condition names it.
        for (int i = 0; i < cond; ++i)
            buildStatement(n->Items(i), stmt, s);
        stmt->FCondition = buildExpression(n->Items(cond), s);
    } else if (named(n, "trystmt")) {
        auto *stmt = newStatementAt<TvpTryStmt>(pos, list, s);
        for (int i = 0; i < count; ++i) {
            TvpXMLItem *c = n->Items(i);
            // Both kinds of handler fill the same FExceptStmt, and FIsExcept alone tells them
            // apart. Any other child belongs to the guarded body.
            if (named(c, "exceptstmt")) {
                stmt->FIsExcept = true;
                buildStatements(c, 0, stmt->FExceptStmt, s);
            } else if (named(c, "finallystmt")) {
                buildStatements(c, 0, stmt->FExceptStmt, s);
            } else {
                buildStatement(c, stmt, s);
            }
        }
    } else if (named(n, "break")) {
        newStatementAt<TvpBreakStmt>(pos, list, s);
    } else if (named(n, "continue")) {
        newStatementAt<TvpContinueStmt>(pos, list, s);
    } else if (named(n, "exit")) {
        newStatementAt<TvpExitStmt>(pos, list, s);
    } else if (named(n, "return")) {
        // A return with a value is built as an assignment to Result followed by an exit. With any
        // other number of children only the exit is made.
        if (count == 1) {
            TvpXMLItem *e = n->Items(0);
            auto *stmt = newStatementAt<TvpAssignmentStmt>(pos, list, s);
            TvpCustomVariable *result = lookupVariable(QStringLiteral("Result"), s);
            auto *d = new TvpDesignator(s);
            stmt->FDesignator = d;
            auto *item = new TvpDesignatorItem;
            item->FRef = result;
            item->FSourcePos = e->GetProp(QStringLiteral("pos"));
            d->Add(item);
            d->Finalize();
            if (d->FKind == dkVariable) {
                auto *vd = new TvpVariableDesignator(s);
                // d is deleted on the next line, so vd must have all it needs when Borrow returns.
                vd->Borrow(d);
                delete d;
                stmt->FDesignator = vd;
            }
            stmt->FExpression = buildExpression(e, s);
            if (stmt->FDesignator->FIsReadOnly)
                throw Exception(SLeftCantAssigned());
            checkAssignable(stmt->FDesignator, stmt->FExpression, s);
            stmt->Optimize();
        }
        newStatementAt<TvpExitStmt>(pos, list, s);
    } else if (named(n, "with")) {
        buildWith(n, list, s);
    } else if (named(n, "delete")) {
        auto *stmt = newStatementAt<TvpCallStmt>(pos, list, s);
        // With emFree the designator gets a call of TObject's Free as its last step, so an
        // ordinary call statement does the deleting.
        stmt->FDesignator = DoDesignator(n->Items(0), s, emFree);
    } else if (named(n, "compoundstmt")) {
        buildStatements(n, 0, list, s);
    } else if (named(n, "uses")) {
        buildUses(n, s);
    } else if (named(n, "var")) {
        buildVar(n, list, s, nullptr, false);
    } else if (named(n, "const")) {
        buildConst(n, s);
    } else if (named(n, "procedure") || named(n, "function")) {
        const int k = n->Find(QStringLiteral("name"));
        if (k < 0)
            throw Exception(SIdUndeclared() + quoted(QString()));
        setPos(n->Items(k));
        const QString name = n->Items(k)->GetProp(QStringLiteral("text"));
        // The routine itself was made by declareRoutine in the first pass. Here it is only looked
        // up, and its body is built into its own program.
        TvpCustomVariable *found = s->Find(name);
        if (!found || found->FItemKind != TvpCustomVariable::ikProc)
            throw Exception(SIdUndeclared() + quoted(name));
        auto *routine = static_cast<TvpProcVariable *>(found);
        std::vector<WithScope> savedWith;
        // A routine's body must not resolve names through the with blocks that are open around its
        // declaration, so the scopes are set aside and put back on both ways out.
        savedWith.swap(FWithList);
        try {
            buildProgram(n, routine->FProgram);
        } catch (...) {
            FWithList.swap(savedWith);
            throw;
        }
        FWithList.swap(savedWith);
    }
    // Other elements (types, empty, name, parameters, type, markers) build nothing.
}

// Reads the children from firstChild on as a target, an optional modifier and a value, and picks
// the statement class from the operator. Target and value stay in unique pointers until the
// statement exists, so an error on the way frees them.
void TvpILBuilder::buildAssignment(TvpXMLItem *n, const QString &pos, TvpStatement *list, TvpScript *s, int firstChild)
{
    const int count = n->Count();
    if (count < firstChild + 2)
        throw Exception(QStringLiteral("Expression expected"));
    std::unique_ptr<TvpDesignator> d(DoDesignator(n->Items(firstChild), s, emNone));
    int k = firstChild + 1;
    QString op;
    if (named(n->Items(k), "modificator")) {
        // Only the first character counts, so "+=" gives "+".
        op = n->Items(k)->GetProp(QStringLiteral("text")).left(1);
        ++k;
    }
    if (k >= count)
        throw Exception(QStringLiteral("Expression expected"));
    std::unique_ptr<TvpExpression> expr(buildExpression(n->Items(k), s));
    // Building the value moved FErrorPos into it. The errors below concern the assignment as a
    // whole, so the position goes back to the statement.
    if (!pos.isEmpty())
        FErrorPos = pos;
    if (d->FIsReadOnly)
        throw Exception(SLeftCantAssigned());
    checkAssignable(d.get(), expr.get(), s);
    if (op.isEmpty()) {
        // Asked only when the script wrote no modifier. The expression may answer with an
        // operator, which turns a plain assignment into one of the compound ones below; an empty
        // answer or a single space keeps it plain.
        op = expr->Optimize(d.get());
        if (op == QLatin1String(" "))
            op.clear();
    }
    // A tree of Double steps gets a statement that starts with it.
    const bool steps = (op.isEmpty() || op == QLatin1String("+")) && TvpAssignmentStmt::LaysSteps(expr.get());
    TvpAssignmentStmt *stmt;
    if (op == QLatin1String("+"))
        stmt = steps ? newStatementAt<TvpFloatAssignPlusStmt>(pos, list, s) : newStatementAt<TvpAssignPlusStmt>(pos, list, s);
    else if (op == QLatin1String("-"))
        stmt = newStatementAt<TvpAssignMinusStmt>(pos, list, s);
    else if (op == QLatin1String("*"))
        stmt = newStatementAt<TvpAssignMulStmt>(pos, list, s);
    else if (op == QLatin1String("/"))
        stmt = newStatementAt<TvpAssignDivStmt>(pos, list, s);
    else if (steps)
        stmt = newStatementAt<TvpFloatAssignmentStmt>(pos, list, s);
    else
        stmt = newStatementAt<TvpAssignmentStmt>(pos, list, s);
    stmt->FDesignator = d.release();
    stmt->FExpression = expr.release();
    stmt->Optimize();
}

// The value a variable starts with. Strings start empty, and a class starts at 0, which
// DoDesignator reads as no object. A Variant starts as null, which is what makes DoDesignator put
// off resolving its members. Int64 starts as null as well, unlike the types that take the default
// of 0.
static TvpValue initialValue(TvpVarType t)
{
    switch (t) {
    case fvtBool: return TvpValue(false);
    case fvtChar:
    case fvtString: return TvpValue(QString());
    case fvtArray:
    case fvtVariant:
    case fvtEnum:
    case fvtConstructor: return TvpValue::null();
    case fvtInt64: return TvpValue::null();
    default: return TvpValue(0);
    }
}

// Declares the names of one group, either as variables or, when routine is given, as its
// parameters. An initialiser becomes an assignment in list for a variable and a stored default for
// a parameter, which is why declareRoutine may pass no list.
void TvpILBuilder::buildVar(TvpXMLItem *v, TvpStatement *list, TvpScript *s, TvpProcVariable *routine, bool byRef)
{
    const int count = v->Count();
    const int typeIndex = v->Find(QStringLiteral("type"));
    const QString typeName = typeIndex >= 0 ? v->Items(typeIndex)->GetProp(QStringLiteral("text")) : QStringLiteral("Variant");
    // The place of the type decides who owns an array or initialiser part. When the type follows
    // the names, all names share the parts: a, b, type, init gives both the value. When it comes
    // first or is absent, a part belongs to the name before it: type, a, init, b gives the value
    // to a only.
    const bool perName = typeIndex <= 0;
    setPos(typeIndex >= 0 ? v->Items(typeIndex) : v);
    const TvpVarType declared = typeOfTypeName(typeName, s);
    bool nextByRef = false;
    for (int i = 0; i < count; ++i) {
        TvpXMLItem *c = v->Items(i);
        if (named(c, "varparam")) {
            // The marker counts for the next name only and is cleared once that name is made,
            // whereas byRef holds for the whole group.
            nextByRef = true;
            continue;
        }
        if (!named(c, "ident"))
            continue;
        const QString pos = setPos(c);
        const QString name = c->GetProp(QStringLiteral("text"));
        checkDeclare(name, s);
        int end = count;
        // The parts of this name end at the next name or at the marker that belongs to the next
        // name.
        if (perName)
            for (end = i + 1; end < count && !named(v->Items(end), "ident") && !named(v->Items(end), "varparam"); ++end) {
            }
        TvpVarType typ = declared;
        TvpValue value = initialValue(typ);
        TvpArrayHelper *helper = nullptr;
        TvpXMLItem *init = nullptr;
        for (int k = i + 1; k < end; ++k) {
            TvpXMLItem *x = v->Items(k);
            if (named(x, "array")) {
                setPos(x);
                std::vector<TvpArrayBounds> bounds;
                for (int d = 0; d < x->Count(); ++d) {
                    TvpXMLItem *dim = x->Items(d);
                    if (!named(dim, "dim"))
                        continue;
                    std::vector<int64_t> limits;
                    for (int j = 0; j < dim->Count(); ++j) {
                        if (!named(dim->Items(j), "expr"))
                            continue;
                        std::unique_ptr<TvpExpression> e(buildExpression(dim->Items(j), s));
                        // Array bounds are worked out now, while the program is being built, so a
                        // bound has the value its expression gives at this moment.
                        limits.push_back(e->GetValue().toInt64());
                    }
                    // Checked in 64 bits before they are narrowed to the array's own bounds.
                    if (limits.size() >= 2) {
                        vpDimensionLength(limits[0], limits[1]);
                        bounds.push_back({int(limits[0]), int(limits[1])});
                    } else if (limits.size() == 1) {
                        // A single limit is a number of elements, counted from 0: 10 gives 0 to 9.
                        // Zero or a negative number gives 0 to -1.
                        const int64_t high = std::max<int64_t>(limits[0], 0) - 1;
                        vpDimensionLength(0, high);
                        bounds.push_back({0, int(high)});
                    }
                }
                // An array without any limits gets one dimension from 0 to 0, which is one
                // element.
                if (bounds.empty())
                    bounds.push_back({0, 0});
                if (bounds.size() > 3)
                    throw Exception(QStringLiteral("Arrays have at most three dimensions"));
                helper = new TvpArrayHelper(QString(), int(bounds.size()), fvtVariant, QStringLiteral("Variant"));
                // The helper has no name and is reached through the variable's FRefItem, which
                // DoDesignator follows when the variable is indexed. Its elements are Variants
                // whatever type was declared.
                s->Add(QString(), helper);
                value = TvpValue::array(bounds);
                // Only this name's type changes; declared still holds the group's type for the
                // names that follow.
                typ = fvtArray;
            } else if (named(x, "init")) {
                init = x;
            }
        }
        TvpCustomVariable *item;
        if (routine) {
            auto *p = new TvpParamItem(name, typ, typeName, init != nullptr, byRef || nextByRef);
            item = p;
        } else if (typ == fvtChar || typ == fvtString) {
            item = new TvpStringVariable(name, typ, typeName);
        } else {
            item = new TvpVariable(name, typ, typeName);
        }
        nextByRef = false;
        // A string variable keeps its text in FStr, so the start value does not go through FValue.
        if (item->FItemKind == TvpCustomVariable::ikStringVariable)
            static_cast<TvpStringVariable *>(item)->FStr.clear();
        else
            item->FValue = value;
        item->FRefItem = helper;
        item->FSourcePos = pos;
        item->FSourceUnit = FUnitName;
        item->FOnGetVarValue = FProgram->FOnGetVarValue;
        if (typ == fvtArray)
            item->FTypeName = QStringLiteral("Array");
        // The name is entered before its initialiser is built, so the initialiser can already
        // refer to it.
        s->Add(name, item);
        if (routine) {
            routine->Add(item);
            if (init) {
                setPos(init);
                const int e = init->Find(QStringLiteral("expr"));
                std::unique_ptr<TvpExpression> expr(buildExpression(e >= 0 ? init->Items(e) : init, s));
                checkAssignable(item, expr.get(), s);
                // The default is computed once, at the declaration. checkArguments copies it into
                // calls that leave the argument out.
                static_cast<TvpParamItem *>(item)->FDefValue = expr->GetValue();
                item->FValue = static_cast<TvpParamItem *>(item)->FDefValue;
            }
        } else if (init) {
            setPos(init);
            const int e = init->Find(QStringLiteral("expr"));
            std::unique_ptr<TvpExpression> expr(buildExpression(e >= 0 ? init->Items(e) : init, s));
            checkAssignable(item, expr.get(), s);
            // The statement is made only after the value was built and found to fit, so a bad
            // initialiser leaves nothing in the list. It carries the position of the whole
            // declaration, not that of the name.
            auto *stmt = new TvpAssignmentStmt(s, FUnitName, v->GetProp(QStringLiteral("pos")));
            auto *d = new TvpVariableDesignator(s);
            auto *step = new TvpDesignatorItem;
            step->FRef = item;
            d->Add(step);
            d->Finalize();
            stmt->FDesignator = d;
            stmt->FExpression = expr.release();
            stmt->Optimize();
            list->Add(stmt);
            FProgram->AddCodeLine(FUnitName, stmt->FSourcePos);
        }
    }
}

// A constant is a read-only variable that takes its type and value from the expression, which is
// worked out here and not when the script runs. The read-only mark is what makes a later
// assignment to it fail.
void TvpILBuilder::buildConst(TvpXMLItem *n, TvpScript *s)
{
    if (n->Count() < 2)
        throw Exception(QStringLiteral("Expression expected"));
    TvpXMLItem *id = n->Items(0);
    const QString pos = setPos(id);
    const QString name = id->GetProp(QStringLiteral("text"));
    checkDeclare(name, s);
    std::unique_ptr<TvpExpression> expr(buildExpression(n->Items(1), s));
    auto *v = new TvpVariable(name, expr->FTyp, expr->FTypeName);
    v->FValue = expr->GetValue();
    v->FIsReadOnly = true;
    v->FSourcePos = pos;
    v->FSourceUnit = FUnitName;
    s->Add(name, v);
}

// Makes the routine's variable, its own program and its parameters, but not the body, which
// buildStatement builds in the second pass.
void TvpILBuilder::declareRoutine(TvpXMLItem *e, TvpScript *s)
{
    const QString pos = setPos(e);
    const bool isFunction = named(e, "function");
    const int nameIndex = e->Find(QStringLiteral("name"));
    if (nameIndex < 0)
        throw Exception(SIdUndeclared() + quoted(QString()));
    TvpXMLItem *nameItem = e->Items(nameIndex);
    QString typeName = QStringLiteral("Variant");
    TvpVarType typ = fvtVariant;
    bool isFunc = false;
    if (isFunction) {
        const int t = e->Find(QStringLiteral("type"));
        if (t >= 0) {
            setPos(e->Items(t));
            typeName = e->Items(t)->GetProp(QStringLiteral("text"));
            if (typeName.compare(QLatin1String("void"), Qt::CaseInsensitive) != 0)
                typ = typeOfTypeName(typeName, s);
        }
        // A function declared void counts as a procedure, and its result type stays Variant. A
        // function without a type keeps the name Variant and so still returns a value.
        isFunc = typeName.compare(QLatin1String("void"), Qt::CaseInsensitive) != 0;
    }
    setPos(nameItem);
    const QString name = nameItem->GetProp(QStringLiteral("text"));
    checkDeclare(name, s);
    auto *routine = new TvpProcVariable(name, typ, typeName, s, isFunc);
    routine->FSourcePos = pos;
    routine->FSourceUnit = FUnitName;
    s->Add(name, routine);
    const int p = e->Find(QStringLiteral("parameters"));
    if (p < 0)
        return;
    TvpXMLItem *params = e->Items(p);
    bool byRef = false;
    for (int i = 0; i < params->Count(); ++i) {
        TvpXMLItem *c = params->Items(i);
        // The marker makes the whole next group of parameters by-reference and is used up by that
        // group. The similar "varparam" inside a group covers one name.
        if (named(c, "varparams")) {
            byRef = true;
        } else if (named(c, "var")) {
            buildVar(c, nullptr, routine->FProgram, routine, byRef);
            byRef = false;
        }
    }
}

// Opens one scope for each leading designator, then builds the body. A hidden variable in s
// receives the object through a TvpWithStmt, and the body's statements follow in the same list,
// not inside that statement. Each scope is open before the next designator is read, so in "with A,
// B" the name B may be a member of A.
void TvpILBuilder::buildWith(TvpXMLItem *n, TvpStatement *list, TvpScript *s)
{
    const size_t opened = FWithList.size();
    try {
        int i = 0;
        for (; i < n->Count() && named(n->Items(i), "dsgn"); ++i) {
            TvpXMLItem *c = n->Items(i);
            setPos(c);
            std::unique_ptr<TvpDesignator> d(DoDesignator(c, s, emNone));
            if (d->FTyp != fvtClass && d->FTyp != fvtVariant)
                throw Exception(SClassRequired());
            QString name;
            // The number must be free both in s and among the open scopes. The variables stay in s
            // after their block, so two with blocks in a row get _WithList_0 and _WithList_1.
            for (int k = 0;; ++k) {
                name = QStringLiteral("_WithList_%1").arg(k);
                bool taken = s->FindLocal(name) != nullptr;
                for (const WithScope &w : FWithList)
                    taken = taken || w.name.compare(name, Qt::CaseInsensitive) == 0;
                if (!taken)
                    break;
            }
            auto *var = new TvpVariable(name, d->FTyp, d->FTypeName);
            s->Add(name, var);
            auto *stmt = newStatement<TvpWithStmt>(c, list, s);
            stmt->FVariable = var;
            stmt->FDesignator = d.release();
            FWithList.push_back({name, var});
        }
        buildStatements(n, i, list, s);
    } catch (...) {
        // Cutting back to the former size closes only the scopes opened here and keeps those of
        // the blocks around it.
        FWithList.resize(opened);
        throw;
    }
    FWithList.resize(opened);
}

// Builds a unit straight into s, so its declarations land in the program that uses it. The host's
// FOnGetILUnit is asked for the unit's IL first; when there is no handler or it gives no text, the
// children of the element are built instead.
void TvpILBuilder::buildUses(TvpXMLItem *n, TvpScript *s)
{
    const QString unit = n->GetProp(QStringLiteral("unit"));
    for (const QString &u : FUsesList)
        if (u.compare(unit, Qt::CaseInsensitive) == 0)
            return;
    // The unit is listed before it is built, so two units that use each other come to an end
    // instead of recursing.
    FUsesList << unit;
    const QString savedUnit = FUnitName;
    // The name is put back only on the normal ways out. When an exception passes through, it still
    // names the unit, and ParseILScript reports it from there.
    FUnitName = unit;
    if (FProgram->FOnGetILUnit) {
        QString text;
        FProgram->FOnGetILUnit(FProgram, unit, text);
        if (!text.isEmpty()) {
            TvpXMLDocument doc;
            QByteArray bytes = text.toUtf8();
            QBuffer buffer(&bytes);
            buffer.open(QIODevice::ReadOnly);
            doc.LoadFromStream(buffer);
            buildProgram(doc.Root(), s);
            FUnitName = savedUnit;
            return;
        }
    }
    for (int i = 0; i < n->Count(); ++i)
        buildProgram(n->Items(i), s);
    FUnitName = savedUnit;
}

// ---- expressions ----

QString TvpILBuilder::sourceBetween(QStringView pos, QStringView pos1) const
{
    // FSourceText is not the text of a unit, so inside a unit, or without both positions, the
    // expression has no source text.
    if (FSourceText.isEmpty() || pos.isEmpty() || pos1.isEmpty() || !FUnitName.isEmpty())
        return QString();
    QPoint a, b;
    try {
        a = SourcePosToPoint(pos);
        b = SourcePosToPoint(pos1);
    } catch (const Exception &) {
        // The text is an extra: a position that cannot be read costs only the text and not the
        // build.
        return QString();
    }
    // Where each line starts, found once per build: every expression asks for its text.
    if (FLineStarts.empty()) {
        FLineStarts.push_back(0);
        for (qsizetype i = FSourceText.indexOf(QLatin1Char('\n')); i >= 0; i = FSourceText.indexOf(QLatin1Char('\n'), i + 1))
            FLineStarts.push_back(i + 1);
    }
    auto offsetOf = [&](QPoint p) -> qsizetype {
        const size_t line = p.y() < 1 ? 0 : size_t(p.y() - 1);
        if (line >= FLineStarts.size())
            return -1;
        return FLineStarts[line] + p.x() - 1;
    };
    const qsizetype from = offsetOf(a), to = offsetOf(b);
    if (from < 0 || to < from || to > FSourceText.size())
        return QString();
    // The end position is not part of the text.
    return FSourceText.mid(from, to - from).trimmed();
}

// Builds a finished expression that the caller then owns. An error anywhere in the children frees
// the half-made one.
TvpExpression *TvpILBuilder::buildExpression(TvpXMLItem *e, TvpScript *s)
{
    DepthGuard guard(FDepth);
    const QString pos = setPos(e);
    auto expr = std::make_unique<TvpExpression>(s);
    feedExpression(expr.get(), e, s, 0);
    // Only read for the expression's text: looked at where it stands.
    static const QString pos1Name = QStringLiteral("pos1");
    if (const std::optional<QStringView> pos1 = e->PropView(pos1Name))
        expr->FSource = sourceBetween(pos, *pos1);
    else
        expr->FSource = sourceBetween(pos, e->GetProp(pos1Name));
    // Finalize answers with the position of a type error, or with empty text when the expression
    // fits together, so the error can be reported at the operand and not at the start.
    const QString bad = expr->Finalize();
    if (!bad.isEmpty()) {
        FErrorPos = bad;
        throw Exception(SIncompatibleTypes());
    }
    return expr.release();
}

// Feeds the children to expr in the order they stand. A nested expression goes into the same expr
// instead of becoming one of its own, so the operators and operands arrive as one flat run.
void TvpILBuilder::feedExpression(TvpExpression *expr, TvpXMLItem *e, TvpScript *s, int depth)
{
    DepthGuard guard(FDepth);
    const int count = e->Count();
    for (int i = 0; i < count; ++i) {
        TvpXMLItem *c = e->Items(i);
        expr->FSourcePos = setPos(c);
        if (named(c, "op")) {
            // Both strings are declared out here because text may point into either of them until
            // AddOperator has returned.
            QString spare, lowered;
            QStringView text = textOf(c, spare);
            if (!isLowerAscii(text)) {
                lowered = text.toString().toLower();
                text = lowered;
            }
            // An operator without its right operand is an error at the operator, not a
            // shorter expression.
            if (i == count - 1 && text != QLatin1String(")"))
                throw Exception(QStringLiteral("Expression expected"));
            expr->AddOperator(text);
        } else if (named(c, "number") || named(c, "string")) {
            QString spare;
            expr->AddConst(LiteralToVariant(textOf(c, spare)));
        } else if (named(c, "dsgn")) {
            expr->AddDesignator(DoDesignator(c, s, emNone));
        } else if (named(c, "set")) {
            expr->AddSet(buildSet(c, s));
        } else if (named(c, "new")) {
            if (c->Count() < 1)
                throw Exception(SClassRequired());
            // The designator starts at the class, and emCreate adds its Create method as the
            // second step.
            expr->AddDesignator(DoDesignator(c->Items(0), s, emCreate));
        } else if (named(c, "expr")) {
            feedExpression(expr, c, s, depth + 1);
        }
    }
    // Only an outermost expression without children is an error; an empty nested one adds nothing.
    if (count == 0 && depth == 0)
        throw Exception(QStringLiteral("Expression expected"));
}

// A range is written as a null item between its two ends: 1, 3..5 becomes 1, 3, null, 5. Code that
// walks the set must expect the null.
TvpSetExpression *TvpILBuilder::buildSet(TvpXMLItem *e, TvpScript *s)
{
    auto set = std::make_unique<TvpSetExpression>();
    for (int i = 0; i < e->Count(); ++i) {
        TvpXMLItem *c = e->Items(i);
        if (named(c, "expr"))
            set->AddItem(buildExpression(c, s));
        else if (named(c, "range"))
            set->AddItem(nullptr);
    }
    return set.release();
}

// ---- designators ----

bool TvpILBuilder::resolveWith(TvpDesignator *d, TvpDesignatorItem *head, const QString &name, TvpXMLItem *node, TvpScript *prog)
{
    for (auto it = FWithList.rbegin(); it != FWithList.rend(); ++it) {
        TvpVariable *var = it->variable;
        // A scope counts only where its hidden variable is the one that prog itself finds under
        // that name; scopes of another program are passed over.
        if (prog->FindLocal(it->name) != var)
            continue;
        // The members of a Variant are not known here, so a name that the program already knows
        // goes first. Only an unknown name is taken as a member and put off until it is used.
        if (var->FTyp == fvtVariant) {
            if (TvpCustomVariable *found = prog->Find(name)) {
                head->FRef = found;
                return true;
            }
            head->FRef = var;
            makeLate(d, node);
            TvpXMLItem *first = new TvpXMLItem;
            first->SetName(QStringLiteral("node"));
            first->SetProp(QStringLiteral("text"), it->name);
            first->SetProp(QStringLiteral("pos"), head->FSourcePos);
            // The copy gets the hidden variable as its first part, so Foo.Bar is kept as
            // _WithList_0.Foo.Bar. It can then be built later without the list of open scopes.
            d->FLateBindingXmlSource->InsertItem(0, first);
            return true;
        }
        TvpClassVariable *cls = prog->FindClass(var->FTypeName);
        TvpCustomHelper *member = cls ? cls->Find(name, true) : nullptr;
        if (member) {
            auto *varItem = new TvpDesignatorItem;
            varItem->FRef = var;
            varItem->FSourcePos = head->FSourcePos;
            // The variable goes in front of head, so the path reads object first, then member.
            d->Insert(0, varItem);
            head->FRef = member;
            return true;
        }
    }
    return false;
}

// Checks the arguments of each step that refers to an item and completes them. For three
// parameters of which one is required, a call with one argument gets two more expressions made
// from the defaults; a call with none or with four raises.
void TvpILBuilder::checkArguments(TvpDesignator *d)
{
    for (int k = 0; k < d->Count(); ++k) {
        TvpDesignatorItem *item = d->GetItem(k);
        TvpCustomVariable *r = item->FRef;
        if (!r || r->FItemKind == TvpCustomVariable::ikDesignator)
            continue;
        // The walk has moved on to the end of the designator by now, so the position returns to
        // the step being checked.
        if (!item->FSourcePos.isEmpty())
            FErrorPos = item->FSourcePos;
        if (item->Count() < r->GetNumberOfRequiredParams())
            throw Exception(SNotEnoughParams());
        if (item->Count() > r->ParamCount())
            throw Exception(STooManyParams());
        for (int i = item->Count(); i < r->ParamCount(); ++i) {
            TvpParamItem *p = r->GetParam(i);
            auto *e = new TvpExpression(d->FProgram);
            e->AddConstWithType(p->FDefValue, p->FTyp);
            item->Add(e);
            e->Finalize();
        }
        for (int i = 0; i < item->Count(); ++i) {
            // A macro function receives the argument's text: the type of a value it may never
            // work out is not checked.
            if (!r->FIsMacro)
                checkAssignable(r->GetParam(i), item->GetItem(i), d->FProgram);
            // One by-reference parameter is enough to mark the step, and later parameters do not
            // clear the mark.
            item->FWriteBack = item->FWriteBack || r->GetParam(i)->FIsVarParam;
        }
    }
}

// Builds a path such as A.B[1].C from left to right, where the type of one step decides how the
// next part is looked up. The caller owns the result, which may be a late-bound designator that
// still has its IL to resolve. The emit operation adds a call of Create after the first name or of
// Free at the end.
TvpDesignator *TvpILBuilder::DoDesignator(TvpXMLItem *node, TvpScript *prog, TvpEmitOp emitOp)
{
    DepthGuard guard(FDepth);
    auto d = std::make_unique<TvpDesignator>(prog);
    const int count = node->Count();
    // The first part's position replaces the designator's at once: the designator's is noted
    // only where that part has none.
    if (count == 0)
        setPos(node);
    bool late = false;
    // After a value that is an automation object, every member is found only when it runs.
    bool automation = false;
    // Once a step is put off, the rest of the parts are not read here: the copy made by makeLate
    // holds them all.
    for (int i = 0; i < count && !late; ++i) {
        TvpXMLItem *c = node->Items(i);
        const QString pos = setPos(c);
        if (i == 0 && pos.isEmpty())
            setPos(node);
        if (named(c, "node")) {
            QString spare;
            const QStringView word = textOf(c, spare);
            if (d->Count() == 0) {
                auto *item = new TvpDesignatorItem;
                item->FSourcePos = pos;
                d->Add(item);
                // Open with blocks are asked before the ordinary lookup, so a member of a with
                // object hides an outer name.
                if (!FWithList.empty() && resolveWith(d.get(), item, word.toString(), node, prog)) {
                    late = d->FLateBindingXmlSource != nullptr;
                    continue;
                }
                item->FRef = lookupVariable(word, prog);
                if (emitOp == emCreate) {
                    if (item->FRef->FItemKind != TvpCustomVariable::ikClass)
                        throw Exception(SClassRequired());
                    TvpCustomHelper *create = static_cast<TvpClassVariable *>(item->FRef)->Find(QStringLiteral("Create"), false);
                    if (!create)
                        throw Exception(SIdUndeclared() + quoted(QStringLiteral("Create")));
                    // Create becomes the last step, so argument expressions that follow attach to
                    // it and not to the class.
                    auto *ctor = new TvpDesignatorItem;
                    ctor->FRef = create;
                    ctor->FSourcePos = pos;
                    d->Add(ctor);
                }
                continue;
            }
            const QString text = word.toString();
            TvpDesignatorItem *prev = d->LastItem();
            TvpCustomVariable *r = prev->FRef;
            const bool bracket = text == QLatin1String("[");
            if (automation) {
                if (bracket)
                    throw Exception(SArrayRequired());
                auto *step = new TvpDesignatorItem;
                step->FSourcePos = pos;
                step->FRef = new TvpOLEHelper(text);
                FProgram->Add(QString(), step->FRef);
                d->Add(step);
                continue;
            }
            // For a method read by index, the bracket makes no step of its own: it only sets
            // FFlag, and the index that follows attaches to the method. In Cells[1][2] the first
            // bracket is used up this way, and the second, with the flag set, goes on to make a
            // new step.
            if (r->FItemKind == TvpCustomVariable::ikHelper && dynamic_cast<TvpMethodHelper *>(r)
                && static_cast<TvpMethodHelper *>(r)->FIndexMethod && !prev->FFlag) {
                prev->FFlag = true;
                if (!bracket)
                    throw Exception(SIndexRequired());
                continue;
            }
            auto item = std::make_unique<TvpDesignatorItem>();
            item->FSourcePos = pos;
            TvpVarType typ = r->FTyp;
            QString className = r->FTypeName;
            if (typ == fvtVariant) {
                TvpValue v = TvpValue::null();
                // Only stored values are looked at: a routine or host function is never
                // called while the program is being built.
                const auto kind = r->FItemKind;
                if (kind == TvpCustomVariable::ikVariable || kind == TvpCustomVariable::ikStringVariable
                    || kind == TvpCustomVariable::ikParam || kind == TvpCustomVariable::ikPlain)
                    v = r->GetValue();
                // A Variant without a value says nothing about its members, so the whole
                // designator is put off. This is the usual case for a variable while the script is
                // being built.
                if (v.isNull() || v.isEmpty()) {
                    makeLate(d.get(), node);
                    late = true;
                    continue;
                }
                if (v.type() == varDispatch && !bracket) {
                    automation = true;
                    // The helper only carries the member's name. It is entered in the main program
                    // without a name of its own.
                    item->FRef = new TvpOLEHelper(text);
                    FProgram->Add(QString(), item->FRef);
                    d->Add(item.release());
                    continue;
                }
                if (v.isString()) {
                    typ = fvtString;
                } else if (v.isArray()) {
                    if (!bracket)
                        throw Exception(SIndexRequired());
                    TvpCustomVariable *helper = prog->Find(QStringLiteral("__ArrayHelper"));
                    if (!helper)
                        throw Exception(SIdUndeclared() + quoted(QStringLiteral("__ArrayHelper")));
                    item->FRef = helper;
                    d->Add(item.release());
                    continue;
                } else {
                    // Any other value is taken as the handle of an object, and vpClassNameOf names
                    // its class. Without that hook, or without an answer from it, the class stays
                    // unknown and the step raises.
                    typ = fvtClass;
                    className = vpClassNameOf && !v.isNull() ? vpClassNameOf(v.toInt()) : QString();
                    if (className.isEmpty())
                        throw Exception(SClassRequired());
                }
            }
            if (typ == fvtString || typ == fvtChar) {
                if (!bracket)
                    throw Exception(SStringError());
                TvpCustomVariable *helper = prog->Find(QStringLiteral("__StringHelper"));
                if (!helper)
                    throw Exception(SIdUndeclared() + quoted(QStringLiteral("__StringHelper")));
                item->FRef = helper;
            } else if (typ == fvtClass) {
                TvpClassVariable *cls = lookupClass(className, prog);
                if (bracket) {
                    if (!cls->DefProperty())
                        throw Exception(QString(SClassError()).replace(QLatin1String("%s"), className));
                    // The bracket has been read already. Without the flag, the index test above
                    // could wait for a second one when the next part comes.
                    item->FFlag = true;
                    item->FRef = cls->FDefProperty;
                } else {
                    TvpCustomHelper *member = cls->Find(text, false);
                    if (!member) {
                        const bool isValue = r->FItemKind == TvpCustomVariable::ikVariable || r->FItemKind == TvpCustomVariable::ikParam;
                        const TvpValue v = isValue ? r->FValue : TvpValue::null();
                        // No object means null, empty or the ordinal 0 that initialValue gives a
                        // class variable. An item that is neither a variable nor a parameter
                        // counts as none too, since its value is not looked at.
                        const bool nil = v.isNull() || v.isEmpty() || (v.isOrdinal() && v.rawInt() == 0);
                        if (!nil)
                            member = cls->ComponentMember(v.toInt(), text);
                        if (!member && nil && !prog->FIsRunning && d->FMainProg && d->FMainProg->FUseClassLateBinding) {
                            // Only the first step is kept, since the copied IL starts again from
                            // the first part.
                            while (d->Count() > 1) {
                                TvpDesignatorItem *extra = d->LastItem();
                                d->Remove(extra);
                                delete extra;
                            }
                            makeLate(d.get(), node);
                            late = true;
                            continue;
                        }
                        if (!member)
                            throw Exception(SIdUndeclared() + quoted(text));
                    }
                    item->FRef = member;
                }
            } else if (typ == fvtArray) {
                if (!r->FRefItem)
                    throw Exception(SArrayRequired());
                // An array made by buildVar brings its own helper along, and that helper does the
                // indexing.
                item->FRef = r->FRefItem;
            } else {
                throw Exception(SArrayRequired());
            }
            d->Add(item.release());
        } else if (named(c, "expr")) {
            TvpDesignatorItem *last = d->LastItem();
            if (!last)
                throw Exception(SVarRequired());
            last->Add(buildExpression(c, prog));
            // An automation member has no declared parameters. One is added for each argument, so
            // that the count test in checkArguments holds.
            if (auto *ole = dynamic_cast<TvpOLEHelper *>(last->FRef))
                ole->Add(new TvpParamItem(QString(), fvtVariant, QStringLiteral("Variant"), false, false));
        } else if (named(c, "addr")) {
            // An address is made of exactly two parts, the marker and a name, and becomes a
            // read-only string holding that name. The name is not looked up here.
            if (i != 0 || count != 2 || !named(node->Items(1), "node"))
                throw Exception(SVarRequired());
            auto *holder = new TvpStringVariable(QString(), fvtString, QStringLiteral("String"));
            holder->FStr = node->Items(1)->GetProp(QStringLiteral("text"));
            holder->FIsReadOnly = true;
            FProgram->Add(QString(), holder);
            auto *item = new TvpDesignatorItem;
            item->FRef = holder;
            item->FSourcePos = pos;
            d->Add(item);
            // Skips the name, which would otherwise be read as a further step.
            ++i;
        }
    }
    if (d->Count() == 0)
        throw Exception(SVarRequired());
    // makeLate has run Finalize already and set the kind to dkOther, so only the arguments remain
    // to be dealt with.
    if (late) {
        checkArguments(d.get());
        return d.release();
    }
    if (emitOp == emFree) {
        TvpCustomVariable *r = d->LastItem()->FRef;
        if (!r || (r->FTyp != fvtClass && r->FTyp != fvtVariant))
            throw Exception(SClassRequired());
        // Free is taken from TObject whatever class the last step has, so the object's own class
        // need not be known.
        TvpClassVariable *object = prog->FindClass(QStringLiteral("TObject"));
        TvpCustomHelper *freeMethod = object ? object->Find(QStringLiteral("Free"), false) : nullptr;
        if (!freeMethod)
            throw Exception(SIdUndeclared() + quoted(QStringLiteral("Free")));
        auto *item = new TvpDesignatorItem;
        item->FRef = freeMethod;
        item->FSourcePos = d->LastItem()->FSourcePos;
        d->Add(item);
    }
    d->Finalize();
    TvpDesignator *result = d.get();
    std::unique_ptr<TvpDesignator> special;
    // Plain variables, string characters and array elements get a designator class of their own,
    // which takes over the steps of the general one.
    switch (d->FKind) {
    case dkVariable: special = std::make_unique<TvpVariableDesignator>(prog); break;
    case dkStringArray: special = std::make_unique<TvpStringDesignator>(prog); break;
    case dkArray: special = std::make_unique<TvpArrayDesignator>(prog); break;
    default: break;
    }
    if (special) {
        special->Borrow(d.get());
        special->FNeedResult = d->FNeedResult;
        d = std::move(special);
        // The general designator was destroyed by the move above, so result must point at its
        // replacement before the arguments are checked.
        result = d.get();
    }
    checkArguments(result);
    return d.release();
}

// Builds a designator from kept IL with a builder of its own, when the values it depends on should
// be there. One that would have to be put off again raises instead, so the caller gets a resolved
// designator, which it owns.
TvpDesignator *TvpILBuilder::BuildDesignator(TvpXMLItem *node, TvpScript *prog)
{
    TvpILBuilder builder(prog);
    TvpDesignator *d = builder.DoDesignator(node, prog, emNone);
    if (d->FLateBindingXmlSource) {
        delete d;
        throw variantError(QStringLiteral("Invalid variant operation"));
    }
    return d;
}

} // namespace tarmin::script
