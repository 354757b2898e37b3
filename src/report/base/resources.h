#pragma once
// The report engine's string table: every caption, hint and message of the engine is a key
// looked up here; a key without a text shows the key itself. Texts come from string packs
// (library XML: root "Resources" with "StrRes" elements); the built-in English pack is added
// by InitStringResources. The table also cuts the tool-bar image strips into image lists.
#include "report/base/environment.h"
#include "report/base/widestrings.h"

#include <QByteArray>
#include <QHash>
#include <QImage>
#include <QIODevice>
#include <QList>
#include <QString>
#include <QStringList>
#include <atomic>
#include <map>
#include <memory>
#include <mutex>
#include <vector>

namespace tarmin::report {

// How a report's errors reach the user (the engine option SilentMode).
enum TqnvSilentMode { simMessageBoxes = 0, simSilent = 1, simReThrow = 2 };

class TqnvResources {
public:
    TqnvResources();

    // The text of the key (ignoring case); a missing key gives the key itself. Either way one
    // leading "!" is removed.
    QString Get(const QString &StrName) const;
    QString ResourceById(int Id) const { return Get(QString::number(Id)); }
    // A new key is appended; an existing one (ignoring case) gets the new text in place.
    void Add(const QString &Ref, const QString &Str);
    void AddW(const QString &Ref, const QString &Str) { Add(Ref, Str); }
    // Lines "key=value", cut at the first "="; an empty key or value skips the line.
    void AddStrings(const QString &Str);
    // A whole pack as bytes.
    void AddXML(const QByteArray &Str);
    // The built-in English pack, as AddXML would add it. Its texts are found in the compiled-in
    // bytes through an index made at the first Get; whatever else reads or changes the table
    // reads the pack whole first. Reading it whole at every start cost the tools more than
    // anything else the report engine sets up.
    void AddEnglishPack();
    // A missing file does nothing.
    void LoadFromFile(const QString &FileName);
    // Reads one pack: texts are unescaped twice; in an old 8-bit file they are UTF-8 bytes and
    // decoded as such; the last text of a repeated key wins. A pack that is not library XML
    // raises "Invalid file format", one without a numeric CodePage EConvertError (the texts
    // read before stay).
    void LoadFromStream(QIODevice &Stream);
    // Removes every key and text.
    void Clear();
    int Count() const;
    unsigned CodePage() const;

    // Language files "*.qvc" beside the program, as names ("german.qvc" gives "German"), listed
    // when first asked for (every report environment listed the folder, for nothing but the
    // language menu); none when the table was made without an application object.
    const QStringList &Languages() const;
    const QString &HelpFile() const { return FHelpFile; }
    void SetHelpFile(const QString &Value) { FHelpFile = Value; }
    // The help path for a sender class (program folder, HelpFile, "::/" and the page of the
    // class, when it has one); Help opens it.
    QString HelpPath(const QString &SenderClassName) const;
    void Help(const QString &SenderClassName) const;

    // Image lists built on first use for ImagesPPI. Only the preview strip is carried by this
    // program; the others raise EResNotFound unless a strip was given to their setter.
    const QList<QImage> &PreviewButtonImages();
    const QList<QImage> &MainButtonImages();
    const QList<QImage> &DisabledButtonImages();
    const QList<QImage> &ObjectImages();
    const QList<QImage> &WizardImages();
    // Cut a strip into a list (Clear empties it first; for the main buttons also the disabled
    // list, which receives greyed copies).
    void SetButtonImages(const QImage &Images, bool Clear);
    void SetObjectImages(const QImage &Images, bool Clear);
    void SetPreviewButtonImages(const QImage &Images, bool Clear);
    void SetWizardImages(const QImage &Images, bool Clear);
    // A speed button's two-state glyph of main button Index: the button at (0, 1) and its
    // greyed copy at (half the width, 1), on olive, the glyph's transparent colour.
    QImage GlyphBitmap(int Index);
    int ImagesPPI() const { return FImagesPPI; }
    // Lowered to a multiple of 24; a change makes the lists build again for the new value.
    void SetImagesPPI(int Value);

private:
    struct CiLess {
        bool operator()(const QString &a, const QString &b) const { return QString::compare(a, b, Qt::CaseInsensitive) < 0; }
    };
    QList<QImage> &list(const QString &name);
    QList<QImage> &built(const QString &name, const char *resource, int cell);
    void cut(QList<QImage> &target, const QImage &strip, int cell, QList<QImage> *greyed);

    // A name and its text as they stand in the bytes of the built-in pack.
    struct PackText {
        QByteArrayView name;
        QByteArrayView text;
    };
    static std::vector<PackText> packTexts(QByteArrayView bytes);
    // Reads the built-in pack into the table when it is still kept as bytes.
    void readEnglishPack();
    // The built-in pack's texts in the order of their names ignoring case (those of one name in
    // the pack's order); made once, also when threads ask at the same time.
    const std::vector<PackText> &packIndex() const;
    QString packGet(const QString &StrName) const;

    std::map<QString, int, CiLess> names_;
    // Whether the built-in pack is kept as bytes and not yet in names_ (which is empty then).
    bool FPackPending = false;
    mutable std::mutex FPackLock;
    mutable std::atomic<bool> FPackIndexed{false};
    mutable std::vector<PackText> FPackIndex;
    TqnvWideStrings FValues;
    // Whether there is a program folder to list the languages of.
    bool FHasProgramFolder = false;
    mutable std::once_flag FLanguagesRead;
    mutable QStringList FLanguages;
    std::map<QString, QList<QImage>> FImagesList;
    QString FHelpFile = QStringLiteral("QVUser.chm");
    unsigned FCP = 0;
    int FImagesPPI = 96;
};

// The colour a glyph leaves transparent.
inline constexpr QRgb kGlyphTransparent = 0xFF808000;

// The current environment's table, created on first use.
inline TqnvResources &GlobalResources() { return ReportEnvironment::current().resources(); }
// A text of the current environment's string table.
inline QString ResourceText(const char *Name) { return GlobalResources().Get(QLatin1String(Name)); }
// Adds the built-in English pack (once, at program start) and frees the table at the end.
void InitStringResources();
void FreeStringResources();
// The built-in English pack's bytes.
QByteArray EnglishPack();

// Shows the message in the message box (caption: the text of "mbError", error icon).
void ErrorMessageBox(const QString &Message);
// By the report's silent mode: a message box, nothing, or a general exception.
void ReportErrorMessage(TqnvSilentMode Mode, const QString &Message);

} // namespace tarmin::report
