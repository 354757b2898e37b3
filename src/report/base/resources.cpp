/*
 * Keeps the texts of the report engine by name, the button image lists and the paths of help
 * topics. The built-in English pack is only marked as pending at first: while it is, lookups are
 * answered from a sorted index of its raw bytes, and the first text added or pack loaded has it
 * parsed into the ordinary name map. Later packs then replace its texts name by name. Image lists
 * are cut from strips into square cells and cached under their name plus the current PPI. The free
 * functions at the end tie this store to the report environment and to error messages.
 */
#include "report/base/resources.h"

#include "common/applicationondemand.h"
#include "common/cp1251.h"
#include "common/exception.h"
#include "common/messages.h"
#include "common/rounding.h"
#include "common/strtoint.h"
#include "report/base/environment.h"
#include "report/base/packedres.h"
#include "report/base/utils.h"
#include "report/base/xml.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPainter>

#include <algorithm>

namespace tarmin::report {

namespace embedded {
extern const unsigned char kEnglishPack[];
extern const unsigned kEnglishPack_size;
} // namespace embedded

namespace {

constexpr int kBasePPI = 96;
// A step of 24 is a quarter of the base, so it adds exactly 4 pixels to a small cell and 8 to a
// large one, and cell sizes stay whole at every step.
constexpr int kPPIStep = 24;
constexpr int kSmallCell = 16;
constexpr int kLargeCell = 32;

struct HelpPage {
    const char *className;
    const char *page;
};

// Class names are matched without regard to case. The search does not stop at a match, so if a
// class were listed twice its later row would count.
const HelpPage kHelpPages[] = {
    {"TqnvDesignerForm", "Designer.htm"},
    {"TqnvOptionsEditor", "Designer_options.htm"},
    {"TqnvReportEditorForm", "Report_options.htm"},
    {"TqnvPageEditorForm", "Page_options.htm"},
    {"TqnvCrossEditorForm", "Cross_tab_reports.htm"},
    {"TqnvChartEditorForm", "Diagrams.htm"},
    {"TqnvSyntaxMemo", "Script.htm"},
    {"TqnvDialogPage", "Dialogue_forms.htm"},
    {"TqnvDialogComponent", "Data_access_components.htm"},
    {"TqnvVarEditorForm", "Variables.htm"},
    {"TqnvHighlightEditorForm", "Conditional_highlighting.htm"},
    {"TqnvSysMemoEditorForm", "Inserting_aggregate_function.htm"},
    {"TqnvFormatEditorForm", "Values_formatting.htm"},
    {"TqnvGroupEditorForm", "Report_with_groups.htm"},
    {"TqnvPictureEditorForm", "Picture_object.htm"},
    {"TqnvMemoEditorForm", "Text_object.htm"},
    {"TqnvSQLEditorForm", "TqnvADOQuery.htm"},
};

QString stripMark(const QString &text)
{
    // Only one mark is removed: "!!a" becomes "!a".
    return text.startsWith(QLatin1Char('!')) ? text.mid(1) : text;
}

// For example, 16 at 120 PPI gives 120 / 96 * 16 = 20, and at 144 PPI 24.
int scaled(int size, int ppi) { return int(roundHalfEven(double(ppi) / kBasePPI * size)); }

QStringList languageFiles()
{
    QStringList names;
    const QDir dir(ModuleFolder());
    for (const QString &file : dir.entryList({QStringLiteral("*.qvc")}, QDir::Files)) {
        // Names are brought to one form whatever the case on the disk: "GERMAN.QVC" is listed as
        // "German". The lower-casing must come first, as the extension is then looked for in lower
        // case.
        QString name = file.toLower();
        if (!name.isEmpty())
            name[0] = name[0].toUpper();
        const qsizetype ext = name.indexOf(QLatin1String(".qvc"));
        if (ext >= 0)
            name.remove(ext, 4);
        names << name;
    }
    // Sorted again because the folder's order was that of the names before their case changed.
    names.sort();
    return names;
}

} // namespace

// Without an application object there is no program folder to look into; one made on first
// need tells it when the languages are first asked for.
TqnvResources::TqnvResources() : FHasProgramFolder(applicationExpected()) {}

const QStringList &TqnvResources::Languages() const
{
    // The folder is read once even when several threads ask together; language files added later
    // are not noticed by this object.
    std::call_once(FLanguagesRead, [this] {
        if (FHasProgramFolder)
            FLanguages = languageFiles();
    });
    return FLanguages;
}

// A name without a text comes back as itself, less a leading mark, so callers get something to
// show rather than an error.
QString TqnvResources::Get(const QString &StrName) const
{
    if (FPackPending)
        return stripMark(packGet(StrName));
    const auto it = names_.find(StrName);
    return stripMark(it == names_.end() ? StrName : FValues.Get(it->second));
}

void TqnvResources::AddEnglishPack()
{
    // Deferring works only while the store is empty. With texts already present the pack is parsed
    // at once, so that its texts replace those of the same name as any later pack's would.
    if (!names_.empty() || FPackPending) {
        AddXML(EnglishPack());
        return;
    }
    FPackPending = true;
}

void TqnvResources::readEnglishPack()
{
    if (!FPackPending)
        return;
    // Must be cleared before the pack is added: AddXML goes through LoadFromStream, which calls
    // this method again and would otherwise recurse without end.
    FPackPending = false;
    AddXML(EnglishPack());
}

namespace {

char packFold(char c) { return c >= 'A' && c <= 'Z' ? char(c + ('a' - 'A')) : c; }

// Negative, zero or positive as a sorts before, with or after b, ASCII letters without case.
int comparePackNames(QByteArrayView a, QByteArrayView b)
{
    const qsizetype n = std::min(a.size(), b.size());
    for (qsizetype i = 0; i < n; ++i) {
        // Compared as unsigned bytes, so that bytes from 0x80 up sort after ASCII on platforms
        // where char is signed.
        const auto x = static_cast<unsigned char>(packFold(a[i])), y = static_cast<unsigned char>(packFold(b[i]));
        if (x != y)
            return int(x) - int(y);
    }
    return a.size() == b.size() ? 0 : (a.size() < b.size() ? -1 : 1);
}

} // namespace

// The Name and Text of each "StrRes" element of a pack, as they are written: name="value" pairs
// after blanks, the first of each attribute counting. One pass over the bytes: looking each
// attribute up on its own took as long again.
std::vector<TqnvResources::PackText> TqnvResources::packTexts(QByteArrayView bytes)
{
    // The entries are views into the given bytes, not copies, so those bytes must outlive the
    // result.
    std::vector<PackText> texts;
    const QByteArrayView element("<StrRes ");
    const qsizetype n = bytes.size();
    for (qsizetype i = 0; i < n; ++i) {
        if (bytes[i] != '<' || !bytes.sliced(i).startsWith(element))
            continue;
        // Null means "not seen yet". An attribute written as "" gives an empty view that is not
        // null, so it still counts as the first of its name.
        QByteArrayView name, text;
        qsizetype p = i + element.size();
        while (p < n && bytes[p] != '>' && bytes[p] != '/') {
            if (bytes[p] == ' ') {
                ++p;
                continue;
            }
            const qsizetype attrAt = p;
            while (p < n && bytes[p] != '=' && bytes[p] != ' ' && bytes[p] != '>')
                ++p;
            const QByteArrayView attr = bytes.sliced(attrAt, p - attrAt);
            // An attribute not followed by =" ends the reading of this element; what was collected
            // before it is kept.
            if (p + 1 >= n || bytes[p] != '=' || bytes[p + 1] != '"')
                break;
            const qsizetype valueAt = p + 2;
            // Running to the closing quote lets a value contain '>', '/' or blanks without ending
            // the element or the value.
            for (p = valueAt; p < n && bytes[p] != '"'; ++p) {
            }
            const QByteArrayView value = bytes.sliced(valueAt, p - valueAt);
            ++p;
            if (attr == "Name" && name.isNull())
                name = value;
            else if (attr == "Text" && text.isNull())
                text = value;
        }
        // An element without a Name is dropped; one without a Text is kept and reads as an empty
        // text.
        if (!name.isNull())
            texts.push_back({name, text});
        i = p;
    }
    return texts;
}

const std::vector<TqnvResources::PackText> &TqnvResources::packIndex() const
{
    // The acquire pairs with the release store below: a thread that sees the flag set also sees
    // the finished index, and takes no lock.
    if (FPackIndexed.load(std::memory_order_acquire))
        return FPackIndex;
    const std::lock_guard<std::mutex> lock(FPackLock);
    // Another thread may have built the index while this one waited for the lock; the lock itself
    // gives the ordering, so a relaxed load is enough.
    if (FPackIndexed.load(std::memory_order_relaxed))
        return FPackIndex;
    std::vector<PackText> index = packTexts(EnglishPack());
    // The sort must be stable: equal names keep the order of the pack, and packGet takes the last
    // of them, just as a later Add replaces an earlier text.
    std::stable_sort(index.begin(), index.end(), [](const PackText &a, const PackText &b) { return comparePackNames(a.name, b.name) < 0; });
    FPackIndex = std::move(index);
    FPackIndexed.store(true, std::memory_order_release);
    return FPackIndex;
}

QString TqnvResources::packGet(const QString &StrName) const
{
    const std::vector<PackText> &index = packIndex();
    // A name is unescaped once and a text twice, as a pack read whole has them.
    const auto textOf = [](const PackText &p) { return UnescapeXmlText(UnescapeXmlText(QString::fromUtf8(p.text))); };
    const bool asciiKey = std::all_of(StrName.begin(), StrName.end(), [](QChar c) { return c.unicode() < 0x80; });
    if (!asciiKey) {
        // Letters beyond ASCII may still fold to a name's; the last of its texts wins.
        for (auto it = index.rbegin(); it != index.rend(); ++it)
            if (QString::compare(UnescapeXmlText(QString::fromUtf8(it->name)), StrName, Qt::CaseInsensitive) == 0)
                return textOf(*it);
        return StrName;
    }
    // Loses nothing, since every character was found to be ASCII above.
    const QByteArray key = StrName.toLatin1();
    // Finds the place just past the run of equal names, so the entry before it is the last one
    // written. The test for begin() must come first, as there is no entry before it to look at.
    const auto past = std::upper_bound(index.begin(), index.end(), QByteArrayView(key),
                                       [](QByteArrayView k, const PackText &p) { return comparePackNames(k, p.name) < 0; });
    if (past == index.begin() || comparePackNames(std::prev(past)->name, key) != 0)
        return StrName;
    return textOf(*std::prev(past));
}

int TqnvResources::Count() const
{
    if (!FPackPending)
        return int(names_.size());
    const std::vector<PackText> &index = packIndex();
    int names = 0;
    // Equal names are neighbours after the sort, so an entry counts only when it differs from the
    // one before: "a", "A", "b" make 2, as many as the map would hold after parsing.
    for (size_t i = 0; i < index.size(); ++i)
        names += i == 0 || comparePackNames(index[i - 1].name, index[i].name) != 0;
    return names;
}

unsigned TqnvResources::CodePage() const
{
    if (!FPackPending)
        return FCP;
    // Read straight from the bytes so that asking for the code page does not force a parse. This
    // needs CodePage to be the first attribute of the root, after a single blank; anything else,
    // or a value that is not a number, gives 0.
    const QByteArrayView bytes(EnglishPack());
    const QByteArrayView attr("<Resources CodePage=\"");
    const qsizetype at = bytes.indexOf(attr);
    const qsizetype end = at < 0 ? -1 : bytes.indexOf('"', at + attr.size());
    return end < 0 ? 0u : unsigned(strToInt(QString::fromLatin1(bytes.sliced(at + attr.size(), end - at - attr.size()))).value_or(0));
}

void TqnvResources::Add(const QString &Ref, const QString &Str)
{
    // The pending pack has to go in first. Otherwise Get would keep answering from its index, and
    // parsing it later would overwrite the text added here.
    readEnglishPack();
    const auto it = names_.find(Ref);
    if (it != names_.end()) {
        FValues.Put(it->second, Str);
        return;
    }
    names_.emplace(Ref, FValues.Add(Str));
}

void TqnvResources::AddStrings(const QString &Str)
{
    TqnvWideStrings lines;
    lines.SetTextStr(Str);
    for (int i = 0; i < lines.Count(); ++i) {
        const QString line = lines.Get(i);
        const qsizetype eq = line.indexOf(QLatin1Char('='));
        // The first '=' divides the line, so "a=b=c" gives "a" the text "b=c". Lines without '=',
        // with an empty name or with an empty text are skipped, so a text cannot be emptied this
        // way.
        if (eq <= 0 || eq == line.size() - 1)
            continue;
        Add(line.left(eq), line.mid(eq + 1));
    }
}

void TqnvResources::AddXML(const QByteArray &Str)
{
    QByteArray bytes = Str;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    LoadFromStream(buffer);
}

void TqnvResources::LoadFromFile(const QString &FileName)
{
    // A missing file is no error: the texts stay as they were and a pending pack stays pending.
    if (!QFileInfo::exists(FileName))
        return;
    QFile file;
    OpenFileForReading(FileName, file);
    LoadFromStream(file);
}

void TqnvResources::LoadFromStream(QIODevice &Stream)
{
    // The built-in pack came first: its code page and texts give way to this pack's.
    readEnglishPack();
    TqnvXMLDocument doc;
    doc.LoadFromStream(Stream);
    TqnvXMLItem *root = doc.Root();
    // A document with any other root is ignored without an error.
    if (root->Name() == QLatin1String("Resources")) {
        const QString cp = root->GetProp(QStringLiteral("CodePage"));
        const std::optional<int32_t> code = strToInt(cp);
        // Checked before FCP or any text of this stream is stored, so a bad code page leaves none
        // of its content behind.
        if (!code)
            throw Exception(QStringLiteral("'%1' is not a valid integer value").arg(cp), QStringLiteral("EConvertError"));
        FCP = unsigned(*code);
        for (int i = 0; i < root->Count(); ++i) {
            TqnvXMLItem *item = root->Items(i);
            if (item->Name() != QLatin1String("StrRes"))
                continue;
            QString text = UnescapeXmlText(item->GetProp(QStringLiteral("Text")));
            // Old packs kept UTF-8 bytes inside an 8-bit file.
            if (doc.OldVersion())
                text = QString::fromUtf8(toCp1251(text));
            AddW(item->GetProp(QStringLiteral("Name")), text);
        }
    }
}

void TqnvResources::Clear()
{
    // Without this the built-in pack would still answer lookups after clearing. The code page and
    // the image lists are not touched.
    FPackPending = false;
    names_.clear();
    FValues.Clear();
}

QString TqnvResources::HelpPath(const QString &SenderClassName) const
{
    QString topic;
    for (const HelpPage &p : kHelpPages)
        if (SenderClassName.compare(QLatin1String(p.className), Qt::CaseInsensitive) == 0)
            topic = QStringLiteral("::/") + QLatin1String(p.page);
    // A class without a page gets the help file alone; "TqnvSyntaxMemo" gets it followed by
    // "::/Script.htm".
    return ModuleFolder() + FHelpFile + topic;
}

void TqnvResources::Help(const QString &SenderClassName) const { OpenHelpTopic(HelpPath(SenderClassName)); }

// Makes an empty list when the key is new. The key joins name and PPI, as in "MainButton96".
QList<QImage> &TqnvResources::list(const QString &name) { return FImagesList[name + QString::number(FImagesPPI)]; }

void TqnvResources::cut(QList<QImage> &target, const QImage &strip, int cell, QList<QImage> *greyed)
{
    if (strip.isNull() || cell <= 0)
        return;
    QImage src = strip.convertToFormat(QImage::Format_ARGB32);
    // The strip's transparent colour is its bottom-left pixel.
    const QRgb key = src.pixel(0, src.height() - 1);
    for (int y = 0; y < src.height(); y += cell)
        for (int x = 0; x < src.width(); x += cell) {
            // A cell reaching past the strip's edge still has full size, the part outside being
            // transparent: a strip 40 wide with cells of 16 gives three cells per row.
            QImage c = src.copy(x, y, cell, cell);
            QImage grey = c;
            for (int py = 0; py < cell; ++py)
                for (int px = 0; px < cell; ++px) {
                    const QRgb p = c.pixel(px, py);
                    // The alpha byte is masked out, so only the colour decides what becomes
                    // transparent.
                    if ((p & 0xFFFFFF) == (key & 0xFFFFFF)) {
                        c.setPixel(px, py, 0);
                        grey.setPixel(px, py, 0);
                    } else {
                        // A third of the mean brightness plus 150 gives a pale, low-contrast grey:
                        // black becomes 150 and white 85 + 150 = 235.
                        const int level = std::min(255, int(roundHalfEven(double((qRed(p) + qGreen(p) + qBlue(p)) / 3) / 3)) + 150);
                        grey.setPixel(px, py, qRgb(level, level, level));
                    }
                }
            target << c;
            if (greyed)
                *greyed << grey;
        }
}

QList<QImage> &TqnvResources::built(const QString &name, const char *resource, int cell)
{
    QList<QImage> &l = list(name);
    // A list filled earlier at this PPI, by a former call or by one of the setters, is returned
    // without looking for the resource.
    if (!l.isEmpty())
        return l;
    const QByteArray packed = PackedResource(QLatin1String(resource));
    QBuffer in;
    in.setData(packed);
    in.open(QIODevice::ReadOnly);
    QBuffer out;
    out.open(QIODevice::WriteOnly);
    UnpackGzipResource(in, out);
    QImage strip = QImage::fromData(out.data(), "BMP");
    // The strip grows by the same factor as the cell, which keeps the grid aligned: at 120 PPI a
    // strip of 320 becomes 400 and the cell 20, still 20 cells across.
    if (FImagesPPI > kBasePPI)
        strip = strip.scaled(scaled(strip.width(), FImagesPPI), scaled(strip.height(), FImagesPPI));
    cut(l, strip, scaled(cell, FImagesPPI), nullptr);
    return l;
}

const QList<QImage> &TqnvResources::PreviewButtonImages() { return built(QStringLiteral("PreviewImages"), "PreviewButtons", kSmallCell); }
const QList<QImage> &TqnvResources::MainButtonImages() { return built(QStringLiteral("MainButton"), "DesgnButtons", kSmallCell); }
const QList<QImage> &TqnvResources::ObjectImages() { return built(QStringLiteral("ObjectImages"), "ObjectButtons", kSmallCell); }
const QList<QImage> &TqnvResources::WizardImages() { return built(QStringLiteral("WizardImages"), "WizardButtons", kLargeCell); }

const QList<QImage> &TqnvResources::DisabledButtonImages()
{
    if (list(QStringLiteral("DisabledImages")).isEmpty())
        MainButtonImages();
    return list(QStringLiteral("DisabledImages"));
}

// Draws the normal picture in the left half and the disabled one in the right, 32 x 16 in all at
// 96 PPI. A half whose list has no such index keeps the transparent fill.
QImage TqnvResources::GlyphBitmap(int Index)
{
    const int width = scaled(2 * kSmallCell, FImagesPPI);
    QImage glyph(width, scaled(kSmallCell, FImagesPPI), QImage::Format_ARGB32);
    glyph.fill(kGlyphTransparent);
    const QList<QImage> &main = MainButtonImages();
    const QList<QImage> &disabled = DisabledButtonImages();
    QPainter p(&glyph);
    if (Index >= 0 && Index < main.size())
        p.drawImage(0, 1, main.at(Index));
    if (Index >= 0 && Index < disabled.size())
        p.drawImage(width / 2, 1, disabled.at(Index));
    return glyph;
}

// Both lists are cleared and extended together, so one index means the same button in each. Images
// is cut as it comes, without scaling, so its cells must already have the size for the current
// PPI: 24 pixels at 144.
void TqnvResources::SetButtonImages(const QImage &Images, bool Clear)
{
    QList<QImage> &main = list(QStringLiteral("MainButton"));
    QList<QImage> &disabled = list(QStringLiteral("DisabledImages"));
    if (Clear) {
        main.clear();
        disabled.clear();
    }
    cut(main, Images, scaled(kSmallCell, FImagesPPI), &disabled);
}

void TqnvResources::SetObjectImages(const QImage &Images, bool Clear)
{
    QList<QImage> &l = list(QStringLiteral("ObjectImages"));
    if (Clear)
        l.clear();
    cut(l, Images, scaled(kSmallCell, FImagesPPI), nullptr);
}

void TqnvResources::SetPreviewButtonImages(const QImage &Images, bool Clear)
{
    QList<QImage> &l = list(QStringLiteral("PreviewImages"));
    if (Clear)
        l.clear();
    cut(l, Images, scaled(kSmallCell, FImagesPPI), nullptr);
}

// Wizard pictures use the large cell, 32 pixels at 96 PPI and 40 at 120.
void TqnvResources::SetWizardImages(const QImage &Images, bool Clear)
{
    QList<QImage> &l = list(QStringLiteral("WizardImages"));
    if (Clear)
        l.clear();
    cut(l, Images, scaled(kLargeCell, FImagesPPI), nullptr);
}

// Rounds down to a multiple of 24: 100 gives 96 and 143 gives 120. Below 24 it gives 0, at which
// cells have no size and nothing is cut.
void TqnvResources::SetImagesPPI(int Value)
{
    // Lists stay cached under their old PPI; the new value builds (or finds) its own.
    FImagesPPI = Value / kPPIStep * kPPIStep;
}

TqnvResources &ReportEnvironment::resources() { return get<TqnvResources>(); }

QByteArray EnglishPack()
{
    // Wraps the embedded array without copying it. The pack index keeps views into these bytes,
    // which is sound because the array lives as long as the program.
    return QByteArray::fromRawData(reinterpret_cast<const char *>(embedded::kEnglishPack), qsizetype(embedded::kEnglishPack_size));
}

void InitStringResources() { GlobalResources().AddEnglishPack(); }

void FreeStringResources() { ReportEnvironment::current().remove<TqnvResources>(); }

void ErrorMessageBox(const QString &Message)
{
    showMessage(GlobalResources().Get(QStringLiteral("mbError")), MsgIcon::Error, Message);
}

// The mode decides whether the message is shown, dropped or raised; only simReThrow keeps the
// caller from going on.
void ReportErrorMessage(TqnvSilentMode Mode, const QString &Message)
{
    switch (Mode) {
    case simMessageBoxes:
        ErrorMessageBox(Message);
        break;
    case simSilent:
        break;
    case simReThrow:
        throw Exception(Message);
    }
}

} // namespace tarmin::report
