#pragma once
// A published picture (a picture view's, the report options'): stored as PropData, the
// graphic's class name before the graphic's own data. A picture this program cannot read is
// kept as it came, so that saving the template does not lose it.
#include "common/classinfo.h"
#include "report/model/propdata.h"
#include "report/pictures/graphic.h"

#include <QByteArray>
#include <functional>

namespace tarmin::report {

class TqnvPictureData : public Persistent, public TqnvPropDataObject {
public:
    TqnvPictureData(TPicture *Picture = nullptr, QByteArray *Unread = nullptr) : FPicture(Picture), FUnread(Unread) {}
    const ClassInfo &classInfo() const override;
    static const ClassInfo &staticClassInfo();
    void assign(const Persistent *Source) override;
    void WritePropData(TqnvPropDataWriter &Writer) const override;
    void ReadPropData(const std::vector<TqnvPropRecord> &Records) override;
    // Run before the picture is written or copied from, so that its owner can fill it in.
    std::function<void()> BeforeRead;

private:
    TPicture *FPicture;
    QByteArray *FUnread;
};

} // namespace tarmin::report
