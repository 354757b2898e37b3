/*
 * Resetting assigns into the one shared object, so references stay valid.
 */
#include "common/formatsettings.h"

namespace tarmin {

static FormatSettings g_settings;

FormatSettings &formatSettings() { return g_settings; }
void resetFormatSettings() { g_settings = FormatSettings(); }

} // namespace tarmin
