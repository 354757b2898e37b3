#pragma once
#include "script/vp_helpers.h"
#include "script/vp_stmt.h"

#include <QStringList>
#include <unordered_map>

namespace tarmin::script {

class TvpXMLItem;
class TvpScript;

enum TvpEmitOp { emNone, emCreate, emFree };

// Builds the executable program (name table entries and statement tree) of a script from its
// intermediate form. Every compile error is raised inside as tarmin::Exception and reported
// by ParseILScript through the script's ErrorMsg, ErrorPos and ErrorUnit.
class TvpILBuilder {
public:
    explicit TvpILBuilder(TvpScript *program);

    // True when the build succeeded; on failure the script's error fields are set.
    bool ParseILScript(TvpXMLItem *root);
    TvpDesignator *DoDesignator(TvpXMLItem *node, TvpScript *prog, TvpEmitOp emitOp);
    // The steps of a designator bound late, built against the run-time situation.
    static TvpDesignator *BuildDesignator(TvpXMLItem *node, TvpScript *prog);

    // Set by the caller before ParseILScript.
    bool FNeedDeclareVars = true;
    QString FLangName;
    // The selected grammar's type map (may be null).
    const TvpXMLItem *FGrammarTypes = nullptr;
    // The source text the positions refer to (empty for IL loaded from a stream).
    QString FSourceText;
    QStringList FUsesList;

private:
    struct WithScope {
        QString name;
        TvpVariable *variable;
    };

    void buildProgram(TvpXMLItem *e, TvpScript *s);
    void declareRoutines(TvpXMLItem *e, TvpScript *s);
    void declareRoutine(TvpXMLItem *e, TvpScript *s);
    void buildStatements(TvpXMLItem *e, int from, TvpStatement *list, TvpScript *s);
    void buildStatement(TvpXMLItem *n, TvpStatement *list, TvpScript *s);
    void buildAssignment(TvpXMLItem *n, const QString &pos, TvpStatement *list, TvpScript *s, int firstChild);
    void buildVar(TvpXMLItem *v, TvpStatement *list, TvpScript *s, TvpProcVariable *routine, bool byRef);
    void buildConst(TvpXMLItem *n, TvpScript *s);
    void buildWith(TvpXMLItem *n, TvpStatement *list, TvpScript *s);
    void buildUses(TvpXMLItem *n, TvpScript *s);
    TvpExpression *buildExpression(TvpXMLItem *e, TvpScript *s);
    void feedExpression(TvpExpression *expr, TvpXMLItem *e, TvpScript *s, int depth);
    TvpSetExpression *buildSet(TvpXMLItem *e, TvpScript *s);
    bool resolveWith(TvpDesignator *d, TvpDesignatorItem *head, const QString &name, TvpXMLItem *node, TvpScript *prog);
    void checkArguments(TvpDesignator *d);

    // Makes the item's position the one a compile error names; returns it.
    QString setPos(const TvpXMLItem *item);
    void checkDeclare(const QString &name, TvpScript *s);
    TvpCustomVariable *lookupVariable(QStringView name, TvpScript *s);
    TvpClassVariable *lookupClass(const QString &name, TvpScript *s);
    QString mapTypeName(const QString &name) const;
    TvpVarType typeOfTypeName(const QString &name, TvpScript *s);
    void checkAssignable(TvpCustomVariable *target, TvpCustomVariable *source, TvpScript *s);
    QString sourceBetween(QStringView pos, QStringView pos1) const;
    template <class T> T *newStatement(TvpXMLItem *n, TvpStatement *list, TvpScript *s);
    template <class T> T *newStatementAt(const QString &pos, TvpStatement *list, TvpScript *s);

    TvpScript *FProgram;
    QString FErrorPos;
    TvpXMLItem *FProgRoot = nullptr;
    TvpXMLItem *FILRoot = nullptr;
    QString FUnitName;
    std::vector<WithScope> FWithList;
    int FDepth = 0;
    // Offsets in FSourceText where its lines start (made at the first use).
    mutable std::vector<qsizetype> FLineStarts;
    // The `types` element of each program element met so far (null when it has none).
    mutable std::unordered_map<const TvpXMLItem *, const TvpXMLItem *> FTypesOf;
};

} // namespace tarmin::script
