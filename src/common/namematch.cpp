#include "common/namematch.h"

#include <algorithm>
#include <cstdlib>
#include <vector>

namespace tarmin {

int NameEdits(QStringView A, QStringView B)
{
    const qsizetype n = A.size(), m = B.size();
    // Three rows of the table: the one before last for swaps, the last, and the one being made.
    std::vector<int> before(size_t(m + 1)), row(size_t(m + 1)), now(size_t(m + 1));
    for (qsizetype j = 0; j <= m; ++j)
        row[size_t(j)] = int(j);
    const auto same = [&](qsizetype i, qsizetype j) { return A[i].toCaseFolded() == B[j].toCaseFolded(); };
    for (qsizetype i = 1; i <= n; ++i) {
        now[0] = int(i);
        for (qsizetype j = 1; j <= m; ++j) {
            int d = std::min({row[size_t(j)] + 1, now[size_t(j - 1)] + 1, row[size_t(j - 1)] + (same(i - 1, j - 1) ? 0 : 1)});
            if (i > 1 && j > 1 && same(i - 1, j - 2) && same(i - 2, j - 1))
                d = std::min(d, before[size_t(j - 2)] + 1);
            now[size_t(j)] = d;
        }
        std::swap(before, row);
        std::swap(row, now);
    }
    return row[size_t(m)];
}

QString NearestName(QStringView Name, const QStringList &Names, int MostEdits)
{
    QString best;
    int bestEdits = MostEdits + 1;
    for (const QString &candidate : Names)
        // Names whose lengths differ by more than the edits allowed are that many edits apart at least.
        if (std::abs(candidate.size() - Name.size()) < bestEdits)
            if (const int d = NameEdits(Name, candidate); d < bestEdits) {
                best = candidate;
                bestEdits = d;
            }
    return best;
}

QString QuotedText(QStringView Text, qsizetype Head)
{
    if (Text.size() <= Head)
        return Text.toString();
    qsizetype cut = std::max<qsizetype>(Head, 0);
    // Half a character pair would show as a broken character.
    if (cut > 0 && Text[cut - 1].isHighSurrogate())
        --cut;
    return Text.first(cut).toString() + QStringLiteral("... (%1 characters)").arg(Text.size());
}

QString NearestName(QStringView Name, const QStringList &Names)
{
    constexpr qsizetype kLongestName = 64;
    if (Name.size() > kLongestName)
        return QString();
    return NearestName(Name, Names, Name.size() <= 5 ? 1 : Name.size() <= 10 ? 2 : 3);
}

} // namespace tarmin
