/*
 * Keeps ini-style sections and values in QSettings' native per-user store. The constructor splits
 * the key into an organisation and a group prefix, and the other methods build their group path
 * from that prefix. Each call opens its own QSettings object, so no open group carries over from
 * one call to the next. Changes are synced before their result is reported.
 */
#include "report/model/reportini.h"

#include <QSettings>

namespace tarmin::report {

namespace {

const QString kSoftware = QStringLiteral("\\Software\\");

QSettings userSettings(const QString &Organization)
{
    // QSettings can be neither copied nor moved, so it has to be returned as a temporary built in
    // the caller's variable.
    return QSettings(QSettings::NativeFormat, QSettings::UserScope, Organization);
}

} // namespace

TqnvUserSettingsIniFile::TqnvUserSettingsIniFile(const QString &Key) : CustomIniFile(Key)
{
    // Cuts by length without checking the prefix, so the caller must have matched it.
    // "\Software\Acme\Viewer\Main" leaves "Acme\Viewer\Main", giving organisation "Acme" and
    // prefix "Viewer/Main"; doubled or trailing backslashes add no parts.
    QStringList parts = Key.mid(kSoftware.size()).split(QLatin1Char('\\'), Qt::SkipEmptyParts);
    // A key of just "\Software\" has no parts and falls back to this organisation with an empty
    // prefix.
    FOrganization = parts.isEmpty() ? QStringLiteral("Software") : parts.takeFirst();
    FPrefix = parts.join(QLatin1Char('/'));
}

QString TqnvUserSettingsIniFile::group(const QString &section) const
{
    // A "/" inside a section name must not open a group of its own.
    QString name = section;
    name.replace(QLatin1Char('/'), QLatin1Char('\\'));
    return FPrefix.isEmpty() ? name : FPrefix + QLatin1Char('/') + name;
}

QString TqnvUserSettingsIniFile::readString(const QString &section, const QString &ident, const QString &fallback) const
{
    QSettings s = userSettings(FOrganization);
    s.beginGroup(group(section));
    // Testing for the key keeps a stored empty string distinct from a missing one, which alone
    // gives the fallback.
    return s.contains(ident) ? s.value(ident).toString() : fallback;
}

bool TqnvUserSettingsIniFile::writeString(const QString &section, const QString &ident, const QString &value)
{
    if (ident.isEmpty())
        return false;
    QSettings s = userSettings(FOrganization);
    s.beginGroup(group(section));
    s.setValue(ident, value);
    s.endGroup();
    // Without the sync, status() could not yet tell of a failed write.
    s.sync();
    return s.status() == QSettings::NoError;
}

QStringList TqnvUserSettingsIniFile::readSection(const QString &section) const
{
    QSettings s = userSettings(FOrganization);
    s.beginGroup(group(section));
    return s.childKeys();
}

QStringList TqnvUserSettingsIniFile::readSectionValues(const QString &section) const
{
    QSettings s = userSettings(FOrganization);
    s.beginGroup(group(section));
    QStringList lines;
    for (const QString &key : s.childKeys())
        lines << key + QLatin1Char('=') + s.value(key).toString();
    return lines;
}

QStringList TqnvUserSettingsIniFile::readSections() const
{
    QSettings s = userSettings(FOrganization);
    // With no prefix, the organisation's top-level groups are the sections.
    if (!FPrefix.isEmpty())
        s.beginGroup(FPrefix);
    return s.childGroups();
}

bool TqnvUserSettingsIniFile::eraseSection(const QString &section)
{
    QSettings s = userSettings(FOrganization);
    s.remove(group(section));
    s.sync();
    return s.status() == QSettings::NoError;
}

bool TqnvUserSettingsIniFile::deleteKey(const QString &section, const QString &ident)
{
    QSettings s = userSettings(FOrganization);
    s.beginGroup(group(section));
    s.remove(ident);
    s.endGroup();
    s.sync();
    return s.status() == QSettings::NoError;
}

bool TqnvUserSettingsIniFile::valueExists(const QString &section, const QString &ident) const
{
    QSettings s = userSettings(FOrganization);
    s.beginGroup(group(section));
    return s.contains(ident);
}

std::unique_ptr<CustomIniFile> MakeReportIniFile(const QString &Name)
{
    if (Name.startsWith(kSoftware, Qt::CaseInsensitive))
        return std::make_unique<TqnvUserSettingsIniFile>(Name);
    return std::make_unique<IniFile>(Name);
}

} // namespace tarmin::report
