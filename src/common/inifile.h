#pragma once
// Ini files with the semantics of the desktop platform's profile files: "[Section]" headers,
// "Key=Value" lines, section and key names compared without regard to case, values as text
// (surrounding blanks trimmed, one pair of matching quotes removed), the first of duplicate
// sections or keys wins, and comment lines (";") and everything a write does not touch kept
// as they stand.
//
// CustomIniFile is the common base; IniFile reads and writes its file on every operation,
// MemIniFile works on a memory image of the file until updateFile().
#include <QByteArray>
#include <QString>
#include <QStringList>

#include <cstdint>

namespace tarmin {

// The lines of an ini text and the operations on them, shared by both kinds of ini file.
class IniText {
public:
    enum class Encoding { Ansi, Utf8, Utf8Bom, Utf16 };

    // A byte-order mark decides the encoding; without one, text that is valid UTF-8 is read
    // as UTF-8 and anything else as Windows-1251.
    static IniText fromBytes(const QByteArray &bytes);
    // UTF-8 and UTF-16 files keep their encoding; an ANSI file stays Windows-1251 while every
    // character fits, and is written as UTF-8 with a byte-order mark otherwise (never lossy).
    // Lines end with CR LF.
    QByteArray toBytes() const;

    QStringList lines() const { return lines_; }
    void setLines(const QStringList &lines) { lines_ = lines; }
    void clear() { lines_.clear(); }

    bool find(const QString &section, const QString &ident, QString *value) const;
    QStringList sectionKeys(const QString &section) const;
    QStringList sectionValues(const QString &section) const;
    QStringList sections() const;
    // False when the name or value cannot be stored in an ini line (empty or malformed
    // names, line breaks); nothing is changed then.
    bool write(const QString &section, const QString &ident, const QString &value);
    void eraseSection(const QString &section);
    void deleteKey(const QString &section, const QString &ident);

private:
    // Header line of the first section with this name and the end of its lines; -1 if none.
    qsizetype sectionHeader(const QString &section, qsizetype *end) const;

    QStringList lines_;
    Encoding encoding_ = Encoding::Ansi;
};

class CustomIniFile {
public:
    explicit CustomIniFile(const QString &fileName) : fileName_(fileName) {}
    virtual ~CustomIniFile() = default;
    CustomIniFile(const CustomIniFile &) = delete;
    CustomIniFile &operator=(const CustomIniFile &) = delete;

    const QString &fileName() const { return fileName_; }

    virtual QString readString(const QString &section, const QString &ident, const QString &fallback) const = 0;
    // Writes return false when the file cannot be written or the name or value cannot be
    // stored in an ini line.
    [[nodiscard]] virtual bool writeString(const QString &section, const QString &ident, const QString &value) = 0;
    // The key names of a section, its "name=value" lines, and the names of all sections.
    virtual QStringList readSection(const QString &section) const = 0;
    virtual QStringList readSectionValues(const QString &section) const = 0;
    virtual QStringList readSections() const = 0;
    [[nodiscard]] virtual bool eraseSection(const QString &section) = 0;
    [[nodiscard]] virtual bool deleteKey(const QString &section, const QString &ident) = 0;
    virtual bool valueExists(const QString &section, const QString &ident) const = 0;

    bool sectionExists(const QString &section) const;
    // Integers with the program's conversion (decimal, "$" or "0x" hexadecimal); text that is
    // no number reads as the fallback.
    int32_t readInteger(const QString &section, const QString &ident, int32_t fallback) const;
    [[nodiscard]] bool writeInteger(const QString &section, const QString &ident, int32_t value);
    bool readBool(const QString &section, const QString &ident, bool fallback) const;
    [[nodiscard]] bool writeBool(const QString &section, const QString &ident, bool value);

    // A string list in a section: keys "Items0", "Items1", ... with the lines and "Count" with
    // their number. writeStrings erases the section first when `clear` is set; readStrings
    // empties `list` first when `clear` is set and appends Count lines (empty where an Items
    // key is missing).
    [[nodiscard]] bool writeStrings(const QString &section, const QStringList &list, bool clear = true);
    void readStrings(const QString &section, QStringList &list, bool clear = true) const;

private:
    QString fileName_;
};

// Reads the file at every read and rewrites it (through a save file, so a failed write leaves
// the old file whole) at every write.
class IniFile final : public CustomIniFile {
public:
    explicit IniFile(const QString &fileName) : CustomIniFile(fileName) {}

    QString readString(const QString &section, const QString &ident, const QString &fallback) const override;
    [[nodiscard]] bool writeString(const QString &section, const QString &ident, const QString &value) override;
    QStringList readSection(const QString &section) const override;
    QStringList readSectionValues(const QString &section) const override;
    QStringList readSections() const override;
    [[nodiscard]] bool eraseSection(const QString &section) override;
    [[nodiscard]] bool deleteKey(const QString &section, const QString &ident) override;
    bool valueExists(const QString &section, const QString &ident) const override;

private:
    IniText load() const;
    bool save(const IniText &text);
};

// Loads the file (if there is one) when created; changes stay in memory until updateFile().
class MemIniFile final : public CustomIniFile {
public:
    explicit MemIniFile(const QString &fileName);

    QString readString(const QString &section, const QString &ident, const QString &fallback) const override;
    [[nodiscard]] bool writeString(const QString &section, const QString &ident, const QString &value) override;
    QStringList readSection(const QString &section) const override;
    QStringList readSectionValues(const QString &section) const override;
    QStringList readSections() const override;
    [[nodiscard]] bool eraseSection(const QString &section) override;
    [[nodiscard]] bool deleteKey(const QString &section, const QString &ident) override;
    bool valueExists(const QString &section, const QString &ident) const override;

    // The memory image as text lines, and replacing it.
    QStringList strings() const { return text_.lines(); }
    void setStrings(const QStringList &lines) { text_.setLines(lines); }
    void clear() { text_.clear(); }
    [[nodiscard]] bool updateFile() const;

private:
    IniText text_;
};

// An ini file is read whole at every read of a value: one larger than this (64 MB, a file of
// settings many times over) is refused as one that cannot be read.
constexpr qint64 kMaxIniFileBytes = qint64(64) << 20;

// Reads the file's bytes; a missing file is empty. False when it exists but cannot be read, is
// no regular file (a FIFO or a device, which is not waited for) or is larger than the limit.
bool readIniBytes(const QString &fileName, QByteArray *bytes);
// Writes through a save file; false on any failure (the old file then stays whole).
bool writeIniBytes(const QString &fileName, const QByteArray &bytes);

} // namespace tarmin
