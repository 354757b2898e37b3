#pragma once
// The device catalogue: the XML file beside the program that names every block type with its
// signal counts, the parameters of blocks, signals and the control unit, and the fault texts.
// Every block-type and fault lookup sees the file as it stands (it is parsed again whenever it
// has changed); the parameter listings read the document the last lookup left loaded.
//
// A matched element that lacks an attribute the lookups read throws XmlConversionError
// (common/xmldom.h); the command that runs the lookup shows its message.
#include "app/core/mainmodel.h"
#include "blocks/nodes.h"
#include "common/xmldom.h"

#include <QString>

#include <array>
#include <cstdint>

namespace tarmin {

inline QString catalogueFileName() { return QStringLiteral("kestrin_devs.xml"); }

class DeviceCatalogue {
public:
    // The catalogue beside the program.
    DeviceCatalogue();
    explicit DeviceCatalogue(const QString &path);

    const QString &path() const { return path_; }
    void setPath(const QString &path) { path_ = path; }

    // Loads the catalogue and fills `result` from the first "device" whose "code" equals the
    // type code. False without a message when the type is not listed; false after the
    // catalogue's own message when the file is missing or unreadable.
    bool FindDeviceType(uint8_t typeCode, sDDFdevice &result);
    // Loads the catalogue and fills `result` from the first entry of an "errors" element whose
    // "Ecode" equals `code` exactly.
    bool FindFaultText(const QString &code, sDDFError &result);

    // The document as the last lookup left it (null root when none is loaded).
    const XmlDocument &document() const { return doc_; }
    void close()
    {
        doc_.close();
        loadedStamp_.clear();
    }

    // Reports the failures of the catalogue ("Error" caption, error icon).
    static void reportMissing();
    static void reportUnreadable();

private:
    bool load();

    QString path_;
    XmlDocument doc_;
    QString loadedStamp_; // path, size and time of the file the document was parsed from
};

// Fills the model's paramRows with the grid's four fixed rows of the block at `canAddress`
// followed by the catalogue's rows for the type (kParamRows in all at most; the rest are
// dropped). `typeCode` is the block's bus type when `byBusType`, else its configured type.
// Returns the number of rows, also stored in paramRowCount; 0 after the catalogue's message
// when no catalogue could be loaded.
int ListBlockParameters(DeviceCatalogue &catalogue, MainModel &model, uint8_t typeCode, int canAddress,
                        bool byBusType);

// The signal's fixed row followed by the catalogue's rows of the first "input" (or "output")
// whose "number" is slot + 1 (slot 0-based). Reads the document the last lookup left loaded.
int ListSignalParameters(DeviceCatalogue &catalogue, MainModel &model, int canAddress, bool byBusType, bool output,
                         int slot);

} // namespace tarmin
