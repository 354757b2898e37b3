// Arbitrary bytes as a logic transfer file, as a block's parameter and versions files, and as
// an ini file. Besides not crashing, every result must keep its bounds, and a parameter file
// rewritten by the dialog's operations must carry valid checksums whatever it held before.
#include "app/core/blockfiles.h"
#include "app/core/logicfile.h"
#include "common/inifile.h"

#include <QByteArray>

#include <cstdint>
#include <cstdlib>

using namespace tarmin;

namespace {

void check(bool ok)
{
    if (!ok)
        std::abort();
}

void fuzzTmd(const QByteArray &bytes)
{
    (void)isTmdText(bytes);
    const TmdFile f = parseTmd(bytes);
    check(f.units.size() <= size_t(kMaxTmdBlocks));
    for (const sUnitZDZ &u : f.units) {
        check(u.unitLength <= kUnitDataSize && u.unitLength % 2 == 0);
        (void)unitListItem(u);
    }
}

void fuzzParam(const QByteArray &bytes)
{
    for (DriveGeneration g : {DriveGeneration::L2, DriveGeneration::L6}) {
        ParamFile p(g, bytes);
        (void)p.checksumsValid();
        (void)modelName(p.modelCode());
        (void)bitRateItem(p.bitRate());
        (void)p.compatibility();
        for (const UnitModel &m : UnitName()) {
            ParamFile q = p;
            q.setModel(m.code);
            q.setAddress(uint8_t(bytes.isEmpty() ? 1 : bytes[0]));
            q.applyFamilySettings(bytes.size() % 2 == 1, bitRateOfItem(int(bytes.size() % 4) - 1));
            q.seal();
            check(q.checksumsValid());
            check(q.toByteArray().size() == kParamFileSize);
            check(ParamFile(g, q.toByteArray()).modelCode() == q.modelCode());
        }
    }
    const BlockVersions v = parseVersions(bytes);
    check(v.hardware.size() <= 4 && v.software.size() <= 4 && v.date.size() <= 16);
}

void fuzzIni(const QByteArray &bytes)
{
    IniText t = IniText::fromBytes(bytes);
    const QStringList sections = t.sections();
    for (const QString &s : sections) {
        const QStringList keys = t.sectionKeys(s);
        check(t.sectionValues(s).size() == keys.size());
        for (const QString &k : keys)
            check(t.find(s, k, nullptr));
    }
    // What is written reads back, and the rest of the text survives the round trip.
    if (t.write(QStringLiteral("MainParams"), QStringLiteral("DevFilesPath"), QStringLiteral(" /media/блок/ "))) {
        const IniText again = IniText::fromBytes(t.toBytes());
        QString v;
        check(again.find(QStringLiteral("mainparams"), QStringLiteral("devfilespath"), &v));
        check(v == QStringLiteral(" /media/блок/ "));
        check(again.sections().size() >= sections.size());
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    fuzzTmd(bytes);
    fuzzParam(bytes);
    fuzzIni(bytes);
    return 0;
}
