#pragma once
// The picture cache of prepared pages: pictures are kept once, as their saved bytes, and
// views on prepared pages refer to them by a 1-based image index (0: no picture). The cache
// goes into the prepared-report document as "picturecache", one "item" per picture with its
// bytes in hexadecimal and its original size.
#include "report/base/xml.h"

#include <QByteArray>
#include <QHash>
#include <QImage>
#include <QSize>
#include <vector>

namespace tarmin::report {

class TqnvPictureCache {
public:
    // With CalculateHash a picture whose bytes were stored before gives the earlier index.
    bool CalculateHash = true;

    // Stores a picture given as its saved bytes and its size in pixels; empty bytes or a
    // 0 x 0 size give 0.
    int AddPicture(const QByteArray &Bytes, int Width, int Height);
    // Saves the image as PNG and stores that.
    int AddImage(const QImage &Image);
    int Count() const { return int(items_.size()); }
    // The stored bytes of an index (empty outside 1..Count).
    QByteArray Bytes(int Index) const;
    QSize OriginalSize(int Index) const;
    // The picture decoded; a null image when the index or the bytes are bad.
    QImage GetGraphic(int Index) const;
    // Forgets the pictures and what they hashed to, so that a picture added after a clear is
    // stored again rather than answered with an index into the emptied store.
    void Clear();

    void SaveToXML(TqnvXMLItem *Root) const;
    // Reads "picturecache" when the root has one; problems go to Errors.
    void LoadFromXML(TqnvXMLItem *Root, QStringList &Errors);

private:
    struct Entry {
        QByteArray bytes;
        int width = 0;
        int height = 0;
    };
    std::vector<Entry> items_;
    QHash<QByteArray, int> byDigest_;
};

// The stored form of picture bytes: upper-case hexadecimal, two digits per byte, read back up
// to the first character that is no hexadecimal digit (an odd last digit is dropped).
QString BytesToHexText(const QByteArray &Bytes);
QByteArray HexTextToBytes(const QString &Text);

} // namespace tarmin::report
