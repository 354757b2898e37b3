// text: the report's text layout of one memo text, as preparation measures and wraps it.
#include "common/rounding.h"
#include "report/canvas/fontmetrics.h"
#include "report/text/drawtext.h"

#include <QStringList>
#include <QTextStream>

using namespace tarmin::report;

// Lays out one text and prints either its character advances or its wrapped lines. parseArgs fills
// a TextArgs and reports bad input itself, so cmd_text only turns its false into status 2. The
// font face is looked up for both outputs, and a missing font ends the command with status 1
// before anything is laid out.
extern const char cmd_text_help[]; // commandhelp.cpp

namespace {

// Size 0 and width -1 mean "not given", as neither passes the range checks. A width of 0 and an
// empty text are valid input, hence the negative default and the separate hasText.
struct TextArgs {
    QString font;
    int size = 0;
    double width = -1;
    bool advances = false;
    QString text;
    bool hasText = false;
};

bool parseArgs(const QStringList &args, TextArgs &a, QTextStream &err)
{
    for (qsizetype i = 0; i < args.size(); ++i) {
        const QString &arg = args[i];
        // An option that comes last without its value matches no branch above the final else and
        // is reported as unexpected.
        const bool hasValue = i + 1 < args.size();
        bool ok = true;
        if (arg == QLatin1String("--font") && hasValue) {
            a.font = args[++i];
        } else if (arg == QLatin1String("--size") && hasValue) {
            a.size = args[++i].toInt(&ok);
            ok = ok && a.size > 0 && a.size <= 1000;
        } else if (arg == QLatin1String("--width") && hasValue) {
            a.width = args[++i].toDouble(&ok);
            ok = ok && a.width >= 0 && a.width <= 1e6;
        } else if (arg == QLatin1String("--advances")) {
            a.advances = true;
        } else if (!arg.startsWith(QLatin1String("--")) && !a.hasText) {
            a.text = arg;
            a.hasText = true;
        } else {
            err << "tarmin-report text: unexpected argument " << arg << "\n";
            return false;
        }
        // arg still refers to the option although i has moved on to its value, so the message
        // names the option.
        if (!ok) {
            err << "tarmin-report text: bad value for " << arg << "\n";
            return false;
        }
    }
    // The width is required only for wrapping; with --advances it may be missing and is not used.
    if (a.font.isEmpty() || a.size == 0 || !a.hasText || (!a.advances && a.width < 0)) {
        err << "usage: tarmin-report text " << cmd_text_help << "\n";
        return false;
    }
    return true;
}

} // namespace

int cmd_text(const QStringList &args, QTextStream &out, QTextStream &err)
{
    TextArgs a;
    if (!parseArgs(args, a, err))
        return 2;
    TqnvDrawText layout;
    TextFont font;
    font.Name = a.font;
    font.Size = a.size;
    layout.SetFont(font);
    // Points become units of 600 per inch: 12 pt gives 12 * 600 / 72 = 100.
    const FontFace &face = fontFace(a.font, tarmin::roundToInt(a.size * 600.0 / 72), 0);
    if (face.familyName().isEmpty()) {
        err << "tarmin-report text: no font file for " << a.font << " (" << substituteFontFamily(a.font) << ")\n";
        return 1;
    }
    if (a.advances) {
        // One slot for each UTF-16 unit, so a character outside the basic plane takes two.
        std::vector<int> adv(static_cast<size_t>(a.text.size()));
        face.advances(a.text, adv.data());
        QStringList numbers;
        for (int v : adv)
            numbers << QString::number(v);
        out << numbers.join(u' ') << "\n";
        return 0;
    }
    layout.SetOptions(true, false, false, false, false, true, 0);
    layout.SetGaps(0, 0, 0);
    const int w = tarmin::roundToInt(a.width);
    layout.SetDimensions(1, 1, 1, {0, 0, w, 100}, {0, 0, w, 100});
    // Only LF splits the text; a CR before it stays in its line.
    layout.SetText(a.text.split(u'\n'));
    for (const TqnvWrappedLine &l : layout.Text())
        out << l.Flags << "\t" << l.Text << "\n";
    return 0;
}
