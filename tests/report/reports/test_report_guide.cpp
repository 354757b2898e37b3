// docs/templates.md, the guide to writing report templates: every template, data file or dump
// that it quotes stands in the file of the report corpus it names, as quoted, and every file it
// links to exists; the corpus test prepares each of those reports, so the guide cannot go stale.
#include "support/files.h"
#include "support/testenv.h"

#include <QDir>
#include <QRegularExpression>

#include <gtest/gtest.h>

namespace {

using namespace tarmin::test;

// A fenced block of the guide and the file it says it quotes.
struct Quotation {
    int line = 0; // of the opening fence, from 1
    QString kind; // the fence's language: xml, json or text
    QString source; // relative to the guide's folder
    QStringList lines;
};

const QRegularExpression kCorpusLink(QStringLiteral("\\]\\((\\.\\./tests/data/report/reports/[^)#]+)\\)"));

QString guidePath() { return QDir(dataDir()).filePath(QStringLiteral("../../docs/templates.md")); }

// The fenced blocks, each with the last corpus link of the text between it and the block or
// heading before it (the sentence that introduces it).
std::vector<Quotation> quotations(const QStringList &guide)
{
    std::vector<Quotation> found;
    QString lastLink;
    for (int i = 0; i < guide.size(); ++i) {
        const QString &line = guide[i];
        if (line.startsWith(QLatin1String("```"))) {
            Quotation q;
            q.line = i + 1;
            q.kind = line.mid(3).trimmed();
            q.source = lastLink;
            for (++i; i < guide.size() && !guide[i].startsWith(QLatin1String("```")); ++i)
                q.lines << guide[i];
            found.push_back(q);
            lastLink.clear();
            continue;
        }
        if (line.startsWith(QLatin1Char('#')))
            lastLink.clear();
        for (auto it = kCorpusLink.globalMatch(line); it.hasNext();)
            lastLink = it.next().captured(1);
    }
    return found;
}

// Where the quoted lines (each compared without its indentation) stand in the file in order,
// consecutive quoted lines on consecutive lines of the file, a line "..." standing for any run
// of lines; empty when they do not.
QString mismatch(const QStringList &quoted, const QStringList &file)
{
    QStringList text;
    for (const QString &l : file)
        text << l.trimmed();
    qsizetype at = 0; // where the search for the next run of lines starts
    for (qsizetype q = 0; q < quoted.size();) {
        if (quoted[q].trimmed() == QLatin1String("...")) {
            ++q;
            continue;
        }
        qsizetype end = q;
        while (end < quoted.size() && quoted[end].trimmed() != QLatin1String("..."))
            ++end;
        bool placed = false;
        for (qsizetype start = at; start + (end - q) <= text.size() && !placed; ++start) {
            qsizetype k = 0;
            while (q + k < end && text[start + k] == quoted[q + k].trimmed())
                ++k;
            if (q + k == end) {
                placed = true;
                at = start + k;
            }
        }
        if (!placed)
            return QStringLiteral("not in the file as quoted, from: ") + quoted[q].trimmed();
        q = end;
    }
    return QString();
}

TEST(ReportGuide, QuotesTheCorpusAsItStands)
{
    const QString guideFile = guidePath();
    const QString guide = readFileText(guideFile);
    ASSERT_FALSE(guide.isEmpty()) << guideFile.toStdString();
    const QDir docs = QFileInfo(guideFile).dir();
    const std::vector<Quotation> found = quotations(guide.split(QLatin1Char('\n')));
    ASSERT_GE(found.size(), 10u);
    for (const Quotation &q : found) {
        SCOPED_TRACE(QStringLiteral("templates.md line %1").arg(q.line).toStdString());
        // Templates and data are always quoted from the corpus; a text block without a source
        // draws the shape of something rather than quoting a file.
        if (q.source.isEmpty()) {
            EXPECT_EQ(q.kind.toStdString(), "text") << "a block of " << q.kind.toStdString() << " that names no report of the corpus";
            continue;
        }
        const QString file = readFileText(docs.filePath(q.source));
        ASSERT_FALSE(file.isEmpty()) << "no file " << q.source.toStdString();
        EXPECT_EQ(mismatch(q.lines, file.split(QLatin1Char('\n'))).toStdString(), "") << q.source.toStdString();
    }
}

TEST(ReportGuide, LinksOnlyToFilesThatExist)
{
    const QString guideFile = guidePath();
    const QString guide = readFileText(guideFile);
    const QDir docs = QFileInfo(guideFile).dir();
    int links = 0;
    for (auto it = kCorpusLink.globalMatch(guide); it.hasNext(); ++links) {
        const QString target = it.next().captured(1);
        EXPECT_TRUE(QFileInfo::exists(docs.filePath(target))) << target.toStdString();
    }
    EXPECT_GT(links, 10);
}

// The blocks of a mismatch's own rules: "..." skips lines, indentation does not count, and a
// line out of its order or place is found out.
TEST(ReportGuide, QuotationRules)
{
    const QStringList file{QStringLiteral("<a>"), QStringLiteral("  <b/>"), QStringLiteral("  <c/>"), QStringLiteral("</a>")};
    EXPECT_EQ(mismatch({QStringLiteral("<b/>"), QStringLiteral("<c/>")}, file), QString());
    EXPECT_EQ(mismatch({QStringLiteral("<a>"), QStringLiteral("..."), QStringLiteral("</a>")}, file), QString());
    EXPECT_NE(mismatch({QStringLiteral("<a>"), QStringLiteral("<c/>")}, file), QString());
    EXPECT_NE(mismatch({QStringLiteral("<c/>"), QStringLiteral("..."), QStringLiteral("<b/>")}, file), QString());
    EXPECT_NE(mismatch({QStringLiteral("<d/>")}, file), QString());
}

} // namespace
