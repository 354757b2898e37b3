/*
 * Feeds bytes to Qt's MD5 hash and reads a whole device through it in blocks. The digest is filled
 * only by Finalize, which has to follow the last Update.
 */
#include "report/base/md5.h"

namespace tarmin::report {

namespace {
constexpr qint64 kBlock = 256;
}

void TqnvMD5::Init()
{
    state_.reset();
    digest_.clear();
}

void TqnvMD5::Update(const char *Bytes, qsizetype Length) { state_.addData(QByteArrayView(Bytes, Length)); }

void TqnvMD5::Finalize()
{
    // The result is taken before the reset, which discards the hashed bytes.
    digest_ = state_.result();
    state_.reset();
}

QString StreamMD5Hex(QIODevice &Stream)
{
    const qint64 pos = Stream.pos();
    struct Restore {
        QIODevice &s;
        qint64 pos;
        ~Restore() { s.seek(pos); }
    } restore{Stream, pos};
    TqnvMD5 md5;
    Stream.seek(0);
    char block[kBlock];
    for (;;) {
        const qint64 got = Stream.read(block, kBlock);
        if (got <= 0)
            break;
        md5.Update(block, got);
    }
    md5.Finalize();
    return QString::fromLatin1(md5.Digest().toHex());
}

} // namespace tarmin::report
