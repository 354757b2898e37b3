#pragma once
// What views on prepared pages see of the picture cache: pictures go in as graphics and come
// back by image index, either as a new graphic or as a decoded graphic shared by every view
// that shows the same index (decoded once, freed when the last holder lets go).
#include "report/base/packedres.h"
#include "report/pictures/graphic.h"

#include <QSize>
#include <cstdint>
#include <memory>

namespace tarmin::report {

// A decoded graphic of the cache, shared by its holders.
class IqnvCachedGraphic {
public:
    virtual ~IqnvCachedGraphic() = default;
    // The graphic held, whatever the kind asked for.
    virtual const TGraphic *GetGraphic(TqnvCachedGraphicType Kind) const = 0;
    virtual TqnvCachedGraphicType CacheType() const = 0;
    virtual void SetCacheType(TqnvCachedGraphicType Value) = 0;
    // The picture's size when it was stored (a thumbnail is smaller).
    virtual QSize OriginalSize() const = 0;
};

class IqnvPictureCache {
public:
    virtual ~IqnvPictureCache() = default;
    // Stores a graphic; its 1-based image index, 0 for none or an empty graphic.
    virtual int AddPicture(const TGraphic *Graphic) = 0;
    // Loads the original of an index into the given graphic; false when it cannot.
    virtual bool GetGraphic(TGraphic &Graphic, int Index) = 0;
    // A new graphic decoded from the original of an index; null when absent or undecodable.
    virtual std::unique_ptr<TGraphic> GetGraphic(int Index) = 0;
    virtual bool GetPicture(TPicture &Picture, int Index) = 0;
    virtual std::shared_ptr<IqnvCachedGraphic> GetCachedBitmap(TqnvCachedGraphicType Kind, int Index) = 0;
    virtual bool UsesThumbnails() const = 0;
    virtual QSize OriginalSize(int Index) const = 0;
    // Changes whenever the indexes handed out before stop meaning the same pictures (the cache
    // is cleared or another cache is asked): a view stores its picture again then.
    virtual uint64_t Generation() const = 0;
};

} // namespace tarmin::report
