#pragma once
// The ini-file binding module: TCustomIniFile, the file-backed TIniFile and the in-memory
// TMemIniFile, on the program's ini files.
#include "common/classinfo.h"
#include "script/vp_binding.h"
#include "common/inifile.h"
#include "script/vp_script.h"

#include <memory>

namespace tarmin::script {

// An ini file in a script. The class that the script names decides which kind the
// constructor makes.
class TvpCustomIniFile : public Object {
public:
    TVP_CLASS_INFO
    // Raises when no constructor has run on the object yet.
    CustomIniFile &ini() const;
    std::unique_ptr<CustomIniFile> FIni;
};

class TvpIniFile : public TvpCustomIniFile {
public:
    TVP_CLASS_INFO
};

class TvpMemIniFile : public TvpCustomIniFile {
public:
    TVP_CLASS_INFO
};

// The binding module (entry 1 of the module list).
namespace vp_iinirtti {
class TFunctions : public TvpRTTIModule {
public:
    explicit TFunctions(TvpScript *script);
    static TvpRTTIModule *Make(TvpScript *script) { return new TFunctions(script); }
};
} // namespace vp_iinirtti

// Dates and times as ini files and scripts write them: the process-wide short date and long
// time formats. The readers give nothing for a text that is no date or time.
QString vpDateToText(double value);
QString vpTimeToText(double value);
std::optional<double> vpTextToDate(const QString &text);
std::optional<double> vpTextToTime(const QString &text);
std::optional<double> vpTextToDateTime(const QString &text);

} // namespace tarmin::script
