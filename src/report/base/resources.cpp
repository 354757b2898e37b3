#include "report/base/resources.h"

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
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPainter>

namespace tarmin::report {

namespace embedded {
extern const unsigned char kEnglishPack[];
extern const unsigned kEnglishPack_size;
} // namespace embedded

namespace {

constexpr int kBasePPI = 96;
constexpr int kPPIStep = 24;
constexpr int kSmallCell = 16;
constexpr int kLargeCell = 32;

struct HelpPage {
    const char *className;
    const char *page;
};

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
    return text.startsWith(QLatin1Char('!')) ? text.mid(1) : text;
}

int scaled(int size, int ppi) { return int(roundHalfEven(double(ppi) / kBasePPI * size)); }

QStringList languageFiles()
{
    QStringList names;
    const QDir dir(ModuleFolder());
    for (const QString &file : dir.entryList({QStringLiteral("*.qvc")}, QDir::Files)) {
        QString name = file.toLower();
        if (!name.isEmpty())
            name[0] = name[0].toUpper();
        const qsizetype ext = name.indexOf(QLatin1String(".qvc"));
        if (ext >= 0)
            name.remove(ext, 4);
        names << name;
    }
    names.sort();
    return names;
}

} // namespace

// Without an application object there is no program folder to look into.
TqnvResources::TqnvResources() : FHasProgramFolder(QCoreApplication::instance() != nullptr) {}

const QStringList &TqnvResources::Languages() const
{
    std::call_once(FLanguagesRead, [this] {
        if (FHasProgramFolder)
            FLanguages = languageFiles();
    });
    return FLanguages;
}

QString TqnvResources::Get(const QString &StrName) const
{
    const auto it = names_.find(StrName);
    return stripMark(it == names_.end() ? StrName : FValues.Get(it->second));
}

void TqnvResources::Add(const QString &Ref, const QString &Str)
{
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
    if (!QFileInfo::exists(FileName))
        return;
    QFile file;
    OpenFileForReading(FileName, file);
    LoadFromStream(file);
}

void TqnvResources::LoadFromStream(QIODevice &Stream)
{
    TqnvXMLDocument doc;
    doc.LoadFromStream(Stream);
    TqnvXMLItem *root = doc.Root();
    if (root->Name() == QLatin1String("Resources")) {
        const QString cp = root->GetProp(QStringLiteral("CodePage"));
        const std::optional<int32_t> code = strToInt(cp);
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
    names_.clear();
    FValues.Clear();
}

QString TqnvResources::HelpPath(const QString &SenderClassName) const
{
    QString topic;
    for (const HelpPage &p : kHelpPages)
        if (SenderClassName.compare(QLatin1String(p.className), Qt::CaseInsensitive) == 0)
            topic = QStringLiteral("::/") + QLatin1String(p.page);
    return ModuleFolder() + FHelpFile + topic;
}

void TqnvResources::Help(const QString &SenderClassName) const { OpenHelpTopic(HelpPath(SenderClassName)); }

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
            QImage c = src.copy(x, y, cell, cell);
            QImage grey = c;
            for (int py = 0; py < cell; ++py)
                for (int px = 0; px < cell; ++px) {
                    const QRgb p = c.pixel(px, py);
                    if ((p & 0xFFFFFF) == (key & 0xFFFFFF)) {
                        c.setPixel(px, py, 0);
                        grey.setPixel(px, py, 0);
                    } else {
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

void TqnvResources::SetWizardImages(const QImage &Images, bool Clear)
{
    QList<QImage> &l = list(QStringLiteral("WizardImages"));
    if (Clear)
        l.clear();
    cut(l, Images, scaled(kLargeCell, FImagesPPI), nullptr);
}

void TqnvResources::SetImagesPPI(int Value)
{
    // Lists stay cached under their old PPI; the new value builds (or finds) its own.
    FImagesPPI = Value / kPPIStep * kPPIStep;
}

TqnvResources &ReportEnvironment::resources() { return get<TqnvResources>(); }

QByteArray EnglishPack()
{
    return QByteArray::fromRawData(reinterpret_cast<const char *>(embedded::kEnglishPack), qsizetype(embedded::kEnglishPack_size));
}

void InitStringResources() { GlobalResources().AddXML(EnglishPack()); }

void FreeStringResources() { ReportEnvironment::current().remove<TqnvResources>(); }

void ErrorMessageBox(const QString &Message)
{
    showMessage(GlobalResources().Get(QStringLiteral("mbError")), MsgIcon::Error, Message);
}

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
