// The fonts that text is measured with: the substitutes installed, and advances equal to
// what the font files say (read independently with fontTools).
#include "report/canvas/fontmetrics.h"
#include "support/process.h"
#include "support/testenv.h"

#include <gtest/gtest.h>

#include <QMap>

using namespace tarmin::report;
using tarmin::test::runProcess;

namespace {

// Debian's interpreter, which python3-fonttools installs for (another python3 may come first on PATH).
constexpr const char *kPython = "/usr/bin/python3";

// Layout and breaks depend on these fonts: without them every text test would fail for a
// reason it cannot name, so the whole program stops first with the one that matters.
class SubstitutedFonts : public ::testing::Environment {
public:
    // A fatal assertion in a global environment's SetUp makes googletest skip the tests
    // themselves, so a missing font gives one clear message instead of many wrong widths.
    void SetUp() override
    {
        // The format prints just the family field, without file name or style, so the answer can
        // be compared by name.
        const auto r = runProcess(QStringLiteral("fc-match"), {QStringLiteral("-f"), QStringLiteral("%{family}"), QStringLiteral("Arial")});
        ASSERT_EQ(r.code, 0) << "fc-match (fontconfig) is not installed: run scripts/deps.sh";
        // fc-match exits with 0 even when it falls back to some other font, so the name has to be
        // checked as well as the code. One font may list several family names separated by commas,
        // hence the split.
        ASSERT_TRUE(r.outText().split(u',').contains(QStringLiteral("Liberation Sans")))
            << "fc-match Arial gives \"" << r.outText().toStdString()
            << "\", not Liberation Sans: install fonts-liberation2 (scripts/deps.sh)";
    }
};

// The variable exists so that the registration runs during static initialization, before the tests
// start. Googletest takes ownership of the environment and deletes it, so it must come from new
// and must not be freed here.
const auto *const kFontCheck = ::testing::AddGlobalTestEnvironment(new SubstitutedFonts);

// Runs the script for one family and em size and returns its answer as character code to advance.
// The two ranges are hexadecimal: printable ASCII and the Cyrillic block.
QMap<int, int> fontToolsAdvances(const QString &family, int em)
{
    const auto r = runProcess(QString::fromLatin1(kPython),
                              {QStringLiteral(TEXT_ORACLE_DIR "/fonttools_advances.py"), family, QString::number(em),
                               QStringLiteral("20-7e"), QStringLiteral("400-4ff")});
    // ASSERT_* cannot be used in a function that returns a value, so a failed run still returns a
    // map; the caller's check of its size is what stops the test.
    EXPECT_EQ(r.code, 0) << "python3 with fontTools (python3-fonttools) is needed: " << r.errText().toStdString();
    QMap<int, int> advances;
    for (const QString &line : r.outLines()) {
        // A line is a hexadecimal code, a blank and a decimal advance; lines with another number
        // of fields are skipped.
        const QStringList parts = line.split(u' ');
        if (parts.size() == 2)
            advances.insert(parts[0].toInt(nullptr, 16), parts[1].toInt());
    }
    return advances;
}

} // namespace

TEST(TextFonts, EveryTemplateFontHasItsSubstitute)
{
    struct Case {
        const char *name, *family;
    };
    // The last row repeats Arial in lower case: the lookup must not depend on case.
    const Case cases[] = {{"Arial", "Liberation Sans"},       {"Courier New", "Liberation Mono"},
                          {"Times New Roman", "Liberation Serif"}, {"Tahoma", "DejaVu Sans"},
                          {"MS Sans Serif", "DejaVu Sans"},     {"arial", "Liberation Sans"}};
    for (const Case &c : cases) {
        EXPECT_EQ(substituteFontFamily(QString::fromLatin1(c.name)), QString::fromLatin1(c.family));
        // The line above checks the name lookup alone; this one checks the family of the face
        // really opened.
        EXPECT_EQ(fontFace(QString::fromLatin1(c.name), 83, 0).familyName(), QString::fromLatin1(c.family)) << c.name;
    }
    EXPECT_EQ(fontFace(QStringLiteral("Arial"), 83, fsBold).familyName(), QStringLiteral("Liberation Sans"));
    // Both faces report the same family name, so a differing advance is what shows that the bold
    // one was loaded.
    EXPECT_NE(fontFace(QStringLiteral("Arial"), 83, fsBold).advance(u'r'), fontFace(QStringLiteral("Arial"), 83, 0).advance(u'r'))
        << "bold has its own face";
}

TEST(TextFonts, AdvancesEqualTheFontFiles)
{
    for (const char *family : {"Liberation Sans", "DejaVu Sans"}) {
        const QMap<int, int> expected = fontToolsAdvances(QString::fromLatin1(family), 83);
        // 95 ASCII characters and 256 Cyrillic ones make 351. Without this check an empty or short
        // map would let the loop below pass with little or nothing compared.
        ASSERT_EQ(expected.size(), (0x7E - 0x20 + 1) + 0x100) << family;
        const FontFace &face = fontFace(QString::fromLatin1(family), 83, 0);
        // Every difference is counted but just the first four are printed, so a wrong font does
        // not flood the log.
        int differing = 0;
        for (auto it = expected.begin(); it != expected.end(); ++it)
            if (face.advance(char16_t(it.key())) != it.value() && ++differing < 5)
                ADD_FAILURE() << family << " U+" << QString::number(it.key(), 16).toStdString() << ": "
                              << face.advance(char16_t(it.key())) << " against " << it.value();
        EXPECT_EQ(differing, 0) << family;
    }
}

TEST(TextFonts, SurrogatePairsAndCache)
{
    const FontFace &face = fontFace(QStringLiteral("DejaVu Sans"), 83, 0);
    // Four UTF-16 units: a, the two halves of the surrogate pair, and b. The buffer needs one int
    // per unit, not per character, because advances() gets a bare pointer without a length.
    const QString text = QString::fromUtf8("a\U0001D400b");
    std::vector<int> adv(size_t(text.size()));
    face.advances(text, adv.data());
    ASSERT_EQ(adv.size(), 4u);
    EXPECT_EQ(adv[2], 0) << "the second unit of a pair";
    EXPECT_EQ(adv[0], face.advance(u'a'));
    // Addresses are compared, not values: a repeated request must return the very same object.
    EXPECT_EQ(&fontFace(QStringLiteral("DejaVu Sans"), 83, 0), &face) << "one face per family, size and style";
    EXPECT_EQ(&fontFace(QStringLiteral("DejaVu Sans"), 83, fsUnderline), &face) << "underline draws the same face";
}

TEST(TextFonts, WrapOracleBreaksTheCorpusAlike)
{
    const auto r = runProcess(QString::fromLatin1(kPython),
                              {QStringLiteral(TEXT_ORACLE_DIR "/wrap_oracle.py"), tarmin::test::builtProgram(QStringLiteral("tarmin-report")),
                               QStringLiteral("Arial"), QStringLiteral("10"),
                               tarmin::test::dataPath(QStringLiteral("report/text/corpus.txt")), QStringLiteral("60"),
                               QStringLiteral("120"), QStringLiteral("200"), QStringLiteral("333")},
                              {.workingDirectory = {}, .environment = {}, .timeoutMs = 600000, .standardOutputFile = {}});
    // The script's output goes into the failure message, since the exit code alone would not tell
    // what went wrong.
    EXPECT_EQ(r.code, 0) << r.outText().toStdString() << r.errText().toStdString();
    EXPECT_TRUE(r.outText().contains(QStringLiteral("0 differ"))) << r.outText().toStdString();
}
