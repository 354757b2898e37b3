/*
 * Copies, writes and reads a picture that belongs to another object, reached through two raw
 * pointers that must outlive this one. When writing, bytes that could not be decoded take
 * precedence over the graphic; a successful read drops them.
 */
#include "report/model/picturedata.h"

#include "report/model/reflect.h"

#include <QBuffer>

namespace tarmin::report {

const ClassInfo &TqnvPictureData::staticClassInfo()
{
    static const ClassInfo info = makeClassInfo<TqnvPictureData, Persistent>("TPicture", nullptr);
    return info;
}

const ClassInfo &TqnvPictureData::classInfo() const { return staticClassInfo(); }

void TqnvPictureData::assign(const Persistent *Source)
{
    const auto *src = dynamic_cast<const TqnvPictureData *>(Source);
    if (!src || !FPicture)
        return Persistent::assign(Source);
    if (!src->FPicture || src->FPicture == FPicture)
        return;
    // The source's hook may fill its picture, so it runs before Graphic() is read.
    if (src->BeforeRead)
        src->BeforeRead();
    FPicture->SetGraphic(src->FPicture->Graphic());
    // Copied after SetGraphic, because the change handler a picture view installs clears the
    // unread bytes.
    if (FUnread && src->FUnread)
        *FUnread = *src->FUnread;
}

void TqnvPictureData::WritePropData(TqnvPropDataWriter &Writer) const
{
    if (!FPicture)
        return;
    if (BeforeRead)
        BeforeRead();
    if (FUnread && !FUnread->isEmpty()) {
        Writer.WriteBytes(QStringLiteral("Data"), *FUnread);
        return;
    }
    if (!FPicture->Graphic())
        return;
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    FPicture->WriteData(buffer);
    Writer.WriteBytes(QStringLiteral("Data"), bytes);
}

void TqnvPictureData::ReadPropData(const std::vector<TqnvPropRecord> &Records)
{
    if (!FPicture)
        return;
    for (const TqnvPropRecord &r : Records) {
        if (r.Name != QLatin1String("Data") || r.Kind != TqnvPropRecord::Bytes)
            continue;
        QByteArray bytes = r.BytesValue;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::ReadOnly);
        try {
            FPicture->ReadData(buffer);
            if (FUnread)
                FUnread->clear();
        } catch (...) {
            // Clear comes first: it may fire a change handler that empties FUnread, so the bytes
            // are kept only afterwards. The exception still reaches the caller.
            FPicture->Clear();
            if (FUnread)
                *FUnread = r.BytesValue;
            throw;
        }
    }
}

} // namespace tarmin::report
