#pragma once
// Registers every picture format of the program in the order that decides lookups: SVG,
// GIF, PNG, JPEG, ICO, the metafiles (WMF, EMF, QVEMF)
// and BMP; unregistering goes the other way.
namespace tarmin::report {

void initPictureFormats();
void donePictureFormats();

// Registers the formats for the lifetime of a scope (tools and tests).
class PictureFormatsScope {
public:
    PictureFormatsScope() { initPictureFormats(); }
    ~PictureFormatsScope() { donePictureFormats(); }
    PictureFormatsScope(const PictureFormatsScope &) = delete;
    PictureFormatsScope &operator=(const PictureFormatsScope &) = delete;
};

} // namespace tarmin::report
