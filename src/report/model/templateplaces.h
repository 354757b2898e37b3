#pragma once
// Where the objects of a template file stand, for messages that point their reader at the line
// to change. The objects keep no lines of their own (a large template's objects stay small):
// the file is read again when a message first needs a line, which only a mistake asks for.
#include <QHash>
#include <QString>

#include <vector>

namespace tarmin::report {

class TqnvTemplatePlaces {
public:
    // An unreadable or damaged file gives no places.
    explicit TqnvTemplatePlaces(const QString &FileName);

    // The line (from 1) of the element whose Name is Name; 0 when the file has none.
    int LineOf(const QString &Name) const;
    // The line of the file on which line LineInScript (from 1) of the report's script stands;
    // 0 when the file holds no script text or the script has no such line.
    int ScriptLine(int LineInScript) const;

private:
    void findScript(const QByteArray &Bytes, qsizetype RootOffset);
    void takeScriptLines(const QByteArray &Bytes, qsizetype At, char Quote);
    int lineAt(qint64 Offset) const;

    std::vector<qint64> FLineStarts;
    QHash<QString, int> FLines;
    std::vector<int> FScriptLines;
};

// The routine (procedure or function) of a script in Language whose text holds line Line (from
// 1), found from the text alone, so that a script that does not compile has one too; empty
// outside every routine (in the main block).
QString ScriptRoutineAt(const QStringList &Lines, const QString &Language, int Line);

} // namespace tarmin::report
