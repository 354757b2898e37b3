#pragma once
// MD5 (RFC 1321) of byte streams; the store of repeated data identifies contents by it.
#include <QByteArray>
#include <QCryptographicHash>
#include <QIODevice>
#include <QString>

namespace tarmin::report {

class TqnvMD5 {
public:
    TqnvMD5() { Init(); }
    void Init();
    void Update(const char *Bytes, qsizetype Length);
    // Ends the message, keeps the 16-byte digest and starts over with an empty one.
    void Finalize();
    // Valid after Finalize.
    const QByteArray &Digest() const { return digest_; }

private:
    QCryptographicHash state_{QCryptographicHash::Md5};
    QByteArray digest_;
};

// The digest of the whole stream from offset 0 (read in blocks of 256 bytes) as 32 lower-case
// hexadecimal characters; the stream's position is restored, also on failure.
QString StreamMD5Hex(QIODevice &Stream);

} // namespace tarmin::report
