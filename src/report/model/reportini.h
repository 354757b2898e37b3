#pragma once
// The settings store a report names in its IniFile: the per-user settings store for names
// that begin with "\Software\", otherwise an ini file of that name.
#include "common/inifile.h"

#include <QString>
#include <memory>

namespace tarmin::report {

// Sections are groups under the key the name gives ("\Software\Quillon\Preview": the
// organisation "Quillon", groups below "Preview").
class TqnvUserSettingsIniFile final : public CustomIniFile {
public:
    explicit TqnvUserSettingsIniFile(const QString &Key);

    QString readString(const QString &section, const QString &ident, const QString &fallback) const override;
    [[nodiscard]] bool writeString(const QString &section, const QString &ident, const QString &value) override;
    QStringList readSection(const QString &section) const override;
    QStringList readSectionValues(const QString &section) const override;
    QStringList readSections() const override;
    [[nodiscard]] bool eraseSection(const QString &section) override;
    [[nodiscard]] bool deleteKey(const QString &section, const QString &ident) override;
    bool valueExists(const QString &section, const QString &ident) const override;

private:
    QString group(const QString &section) const;

    QString FOrganization;
    QString FPrefix;
};

std::unique_ptr<CustomIniFile> MakeReportIniFile(const QString &Name);

} // namespace tarmin::report
