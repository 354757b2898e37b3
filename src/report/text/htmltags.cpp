#include "report/text/htmltags.h"

#include "common/rounding.h"
#include "report/canvas/fontmetrics.h"

#include <atomic>

namespace tarmin::report {

namespace {

enum TagKind : int { tkBold, tkItalic, tkUnderline, tkStrike, tkSub, tkSup, tkNoWrap, tkFont };

struct TagName {
    const char *open;
    const char *close;
    TagKind kind;
};

constexpr TagName kTags[] = {
    {"<b>", "</b>", tkBold},         {"<i>", "</i>", tkItalic},     {"<u>", "</u>", tkUnderline},
    {"<strike>", "</strike>", tkStrike}, {"<sub>", "</sub>", tkSub}, {"<sup>", "</sup>", tkSup},
    {"<nowrap>", "</nowrap>", tkNoWrap},
};

// A text of far more nested tags than anyone writes: past it, tags still change the style but
// are no longer remembered for reopening, so that hostile text cannot make closing tags cost
// the square of its length.
constexpr size_t kMaxOpenTags = 512;

bool startsWithAt(const QString &s, qsizetype at, const char *what)
{
    const QLatin1String w(what);
    return s.size() - at >= w.size() && QStringView(s).mid(at, w.size()).compare(w, Qt::CaseInsensitive) == 0;
}

// The text from `at` to the end is a start of `what`, shorter than it.
bool cutShortAt(const QString &s, qsizetype at, const char *what)
{
    const QLatin1String w(what);
    const qsizetype rest = s.size() - at;
    return rest < w.size() && QStringView(s).mid(at).compare(w.left(rest), Qt::CaseInsensitive) == 0;
}

constexpr char kFontOpen[] = "<font color";
constexpr char kFontClose[] = "</font>";

std::atomic<quint64> g_recordsMade{0};

int styleBit(int kind)
{
    switch (kind) {
    case tkBold: return fsBold;
    case tkItalic: return fsItalic;
    case tkUnderline: return fsUnderline;
    case tkStrike: return fsStrikeOut;
    default: return 0;
    }
}

} // namespace

void TqnvHTMLTag::Assign(const TqnvHTMLTag &tag)
{
    Position = tag.Position;
    Size = tag.Size;
    AddY = tag.AddY;
    Style = tag.Style;
    Color = tag.Color;
    Default = tag.Default;
    Small = tag.Small;
    SubType = tag.SubType;
}

std::optional<Color> tagColor(const QString &value)
{
    if (value.isEmpty())
        return std::nullopt;
    if (value.startsWith(u'#')) {
        bool ok = false;
        const uint v = value.mid(1).toUInt(&ok, 16);
        if (!ok || value.size() < 2)
            return std::nullopt;
        // Written red first; kept with red in the low byte.
        return Color(((v >> 16) & 0xFF) | (v & 0xFF00) | ((v & 0xFF) << 16));
    }
    return colorFromName(QStringLiteral("cl") + value);
}

// A few emptied entries of ordinary length are kept: one long text must not hold its room.
constexpr size_t kSpareLines = 4;
constexpr size_t kSpareRecords = 1024;

TqnvHTMLTags &TqnvHTMLTagsList::newLine()
{
    if (spare_.empty())
        return FItems.emplace_back();
    FItems.push_back(std::move(spare_.back()));
    spare_.pop_back();
    return FItems.back();
}

void TqnvHTMLTagsList::dropLinesFrom(size_t index)
{
    for (size_t i = index; i < FItems.size(); ++i) {
        TqnvHTMLTags &line = FItems[i];
        if (spare_.size() >= kSpareLines || line.capacity() == 0 || line.capacity() > kSpareRecords)
            continue;
        if (spare_.capacity() == 0)
            spare_.reserve(kSpareLines);
        line.clear();
        spare_.push_back(std::move(line));
    }
    if (index < FItems.size())
        FItems.resize(index);
}

void TqnvHTMLTagsList::Clear() { dropLinesFrom(0); }

void TqnvHTMLTagsList::Truncate(int index)
{
    if (index >= 0)
        dropLinesFrom(size_t(index));
}

void TqnvHTMLTagsList::SetDefaults(Color DefColor, int DefSize, int DefStyle)
{
    FDefColor = FColor = DefColor;
    FDefSize = FSize = DefSize;
    FDefStyle = FStyle = DefStyle;
    FAddY = 0;
    FDontWRAP = false;
    FPosition = 1;
    FSubStyle = ssNormal;
    FUniform = true;
    dropLinesFrom(0);
}

void TqnvHTMLTagsList::NewLine()
{
    if (!FItems.empty())
        newLine();
}

bool TqnvHTMLTagsList::parseTag(const QString &s, qsizetype at, ParsedTag &tag) const
{
    for (const TagName &t : kTags) {
        if (startsWithAt(s, at, t.open)) {
            tag = ParsedTag{t.kind, false, int(qstrlen(t.open)), clBlack, {}};
            return true;
        }
        if (startsWithAt(s, at, t.close)) {
            tag = ParsedTag{t.kind, true, int(qstrlen(t.close)), clBlack, {}};
            return true;
        }
    }
    if (startsWithAt(s, at, kFontClose)) {
        tag = ParsedTag{tkFont, true, int(qstrlen(kFontClose)), clBlack, {}};
        return true;
    }
    if (!startsWithAt(s, at, kFontOpen))
        return false;
    const qsizetype name = at + qsizetype(qstrlen(kFontOpen));
    const qsizetype eq = s.indexOf(u'=', name);
    const qsizetype end = s.indexOf(u'>', name);
    if (eq < 0 || end < 0 || eq > end)
        return false;
    qsizetype from = eq + 1;
    while (from < end && s[from] == u' ')
        ++from;
    QString value = s.mid(from, end - from);
    const QString written = value;
    if (value.size() > 3 && value.startsWith(u'"') && value.endsWith(u'"'))
        value = value.mid(1, value.size() - 2);
    const std::optional<Color> c = tagColor(value);
    if (!c)
        return false;
    tag = ParsedTag{tkFont, false, int(end - at + 1), *c, written};
    return true;
}

bool TqnvHTMLTagsList::tagCutShort(const QString &s, qsizetype at)
{
    for (const TagName &t : kTags)
        if (cutShortAt(s, at, t.open) || cutShortAt(s, at, t.close))
            return true;
    if (cutShortAt(s, at, kFontClose) || cutShortAt(s, at, kFontOpen))
        return true;
    // A font tag ends at the first '>' after its name; one the text lacks may come later.
    return startsWithAt(s, at, kFontOpen) && s.indexOf(u'>', at + qsizetype(qstrlen(kFontOpen))) < 0;
}

quint64 TqnvHTMLTagsList::RecordsMade() { return g_recordsMade.load(std::memory_order_relaxed); }

void TqnvHTMLTagsList::applyOpen(int kind, Color color)
{
    switch (kind) {
    case tkSub:
    case tkSup:
        FSize = roundToInt(FDefSize / 1.5);
        FAddY = kind == tkSub ? 1 : 0;
        FSubStyle = kind == tkSub ? ssSubscript : ssSuperscript;
        break;
    case tkNoWrap: FDontWRAP = true; break;
    case tkFont: FColor = color; break;
    default: FStyle |= styleBit(kind); break;
    }
}

void TqnvHTMLTagsList::applyClose(int kind)
{
    switch (kind) {
    case tkSub:
    case tkSup:
        FSize = FDefSize;
        FAddY = 0;
        FSubStyle = ssNormal;
        break;
    case tkNoWrap: FDontWRAP = false; break;
    case tkFont: FColor = FDefColor; break;
    default: FStyle &= ~styleBit(kind); break;
    }
}

void TqnvHTMLTagsList::reopen(const OpenTag &t)
{
    Color c = clBlack;
    if (t.kind == tkFont) {
        QString value = t.attr;
        if (value.size() > 3 && value.startsWith(u'"') && value.endsWith(u'"'))
            value = value.mid(1, value.size() - 2);
        c = tagColor(value).value_or(FDefColor);
    }
    applyOpen(t.kind, c);
}

// Closing a tag never ends the tags opened inside it: those are reopened right after it (and
// so is an outer tag of the same name), which comes to re-applying their state in the order
// they were opened and keeping them on the stack in that order.
void TqnvHTMLTagsList::close(int kind, std::vector<OpenTag> &stack)
{
    applyClose(kind);
    auto own = std::find_if(stack.rbegin(), stack.rend(), [&](const OpenTag &t) { return t.kind == kind; });
    if (own == stack.rend()) {
        for (const OpenTag &t : stack)
            reopen(t);
        return;
    }
    const size_t ownIndex = size_t(stack.rend() - own) - 1;
    std::vector<OpenTag> above(stack.begin() + ptrdiff_t(ownIndex) + 1, stack.end());
    stack.resize(ownIndex);
    std::vector<OpenTag> reopened;
    auto outer = std::find_if(stack.rbegin(), stack.rend(), [&](const OpenTag &t) { return t.kind == kind; });
    if (outer != stack.rend()) {
        const size_t outerIndex = size_t(stack.rend() - outer) - 1;
        reopened.push_back(stack[outerIndex]);
        stack.erase(stack.begin() + ptrdiff_t(outerIndex));
    }
    reopened.insert(reopened.end(), above.begin(), above.end());
    for (const OpenTag &t : reopened) {
        reopen(t);
        stack.push_back(t);
    }
}

void TqnvHTMLTagsList::AddRecord()
{
    if (FItems.empty())
        newLine();
    const TqnvHTMLTag *previous = nullptr;
    for (auto it = FItems.rbegin(); it != FItems.rend() && !previous; ++it)
        if (!it->empty())
            previous = &it->back();
    TqnvHTMLTag r;
    r.Position = FPosition;
    r.Size = FSize;
    r.AddY = FAddY;
    r.Style = FStyle;
    r.Color = FColor;
    r.DontWRAP = FDontWRAP;
    r.SubType = FSubStyle;
    r.Small = FSize != FDefSize;
    if (!FAllowTags)
        r.Default = true;
    else if (previous)
        r.Default = r.Style == previous->Style && r.Color == previous->Color && r.Size == previous->Size &&
                    r.AddY == previous->AddY && r.DontWRAP == previous->DontWRAP;
    else
        r.Default = r.Style == FDefStyle && r.Color == FDefColor && r.Size == FDefSize;
    FItems.back().push_back(r);
}

void TqnvHTMLTagsList::AddRecords(qsizetype count)
{
    AddRecord();
    ++FPosition;
    // Every record after the first follows one of the same look.
    TqnvHTMLTags &line = FItems.back();
    TqnvHTMLTag next = line.back();
    next.Default = true;
    for (qsizetype i = 1; i < count; ++i) {
        next.Position = FPosition++;
        line.push_back(next);
    }
}

void TqnvHTMLTagsList::ExpandHTMLTags(QString &s, qsizetype *cutShort)
{
    if (cutShort)
        *cutShort = s.size();
    if (s.isEmpty())
        return;
    // A record a character: room for them at once.
    if (FItems.empty())
        newLine();
    FItems.back().reserve(FItems.back().size() + size_t(s.size()));
    const size_t before = FItems.back().size();
    // Most lines have no tag: the text stays as it is, and the style in force holds for all of it.
    if (!FAllowTags || !s.contains(u'<')) {
        AddRecords(s.size());
        g_recordsMade.fetch_add(FItems.back().size() - before, std::memory_order_relaxed);
        return;
    }
    FUniform = false;
    qsizetype undecided = -1;
    std::vector<OpenTag> stack;
    QString plain;
    plain.reserve(s.size());
    qsizetype i = 0;
    while (i < s.size()) {
        ParsedTag tag;
        if (FAllowTags && s[i] == u'<' && parseTag(s, i, tag)) {
            if (tag.closing) {
                close(tag.kind, stack);
            } else {
                applyOpen(tag.kind, tag.color);
                if (stack.size() < kMaxOpenTags)
                    stack.push_back(OpenTag{tag.kind, tag.attr});
            }
            i += tag.length;
            FPosition += tag.length;
            continue;
        }
        if (cutShort && undecided < 0 && s[i] == u'<' && tagCutShort(s, i))
            undecided = plain.size();
        AddRecord();
        plain += s[i];
        ++i;
        ++FPosition;
    }
    if (plain.isEmpty()) {
        AddRecord();
        plain = QStringLiteral(" ");
    }
    g_recordsMade.fetch_add(FItems.back().size() - before, std::memory_order_relaxed);
    if (cutShort)
        *cutShort = undecided < 0 ? plain.size() : undecided;
    s = plain;
}

void TqnvHTMLTagsList::SplitTags(const std::vector<Cut> &cuts)
{
    if (FItems.empty() || cuts.empty())
        return;
    TqnvHTMLTags all = std::move(FItems.back());
    FItems.pop_back();
    size_t from = 0;
    for (const Cut &cut : cuts) {
        // A cut at or past the end leaves the line whole.
        if (cut.kept < 0 || all.size() - from <= size_t(cut.kept))
            continue;
        const size_t end = from + size_t(cut.kept);
        TqnvHTMLTags &line = newLine();
        line.reserve(size_t(cut.kept) + (cut.hyphen ? 1 : 0));
        line.insert(line.end(), all.begin() + ptrdiff_t(from), all.begin() + ptrdiff_t(end));
        TqnvHTMLTag &next = all[end];
        if (cut.hyphen && !line.empty()) {
            line.push_back(line.back());
        } else if (!cut.hyphen && next.Default && !line.empty()) {
            // The moved record looks like the last kept one, but keeps its own text position: a
            // word cut without a hyphen must not start the next page with the last kept letter.
            const int own = next.Position;
            const bool wrap = next.DontWRAP;
            next.Assign(line.back());
            next.Position = own;
            next.DontWRAP = wrap;
        }
        from = end;
    }
    if (from == 0) {
        FItems.push_back(std::move(all));
        return;
    }
    FItems.emplace_back(all.begin() + ptrdiff_t(from), all.end());
}

} // namespace tarmin::report
