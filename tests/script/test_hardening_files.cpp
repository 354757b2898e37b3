// Files a script names are read through the program's bounded readers: a FIFO without a writer,
// which would keep the script waiting for ever, and a device without end, which would fill the
// memory, are refused at once by every class that reads a file; an ini file there reads as
// empty. Bounded by the bytes read: the devices give as much as is asked of them.
#include "exec_support.h"

#include "script/forms/vp_iformsrtti.h"
#include "common/rasterdecode.h"
#include "support/files.h"
#include "support/jpegscans.h"
#include "support/testenv.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <sys/stat.h>

using namespace tarmin::script;
using namespace tarmin::script::test;

namespace {

TEST(ScriptFiles, FifosAndDevicesAreRefusedWithoutWaiting)
{
    // The pictures' classes come with the forms' bindings.
    vpRegisterFormsBindings();
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString fifo = dir.filePath(QStringLiteral("fifo.txt"));
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    QStringList targets{fifo};
    for (const char *device : {"/dev/zero", "/dev/urandom"}) {
        const QString link = dir.filePath(QLatin1String(device).mid(5) + QStringLiteral(".txt"));
        ASSERT_TRUE(QFile::link(QLatin1String(device), link));
        targets << link;
    }
    const struct {
        int line;
        const char *source; // %1: the file; prints what the read gave, or the error's class
    } reads[] = {
        {__LINE__, "var L: TStringList; begin L := TStringList.Create; try L.LoadFromFile('%1'); Print(L.Count); finally L.Free; end; end."},
        {__LINE__, "var M: TMemoryStream; begin M := TMemoryStream.Create; try M.LoadFromFile('%1'); Print(M.Size); finally M.Free; end; end."},
        {__LINE__, "var F: TFileStream; s: String; begin F := TFileStream.Create('%1', fmOpenRead); Print(F.Read(s, 100)); F.Free; end."},
        {__LINE__, "var F: TFileStream; begin F := TFileStream.Create('%1', fmOpenReadWrite); F.Free; end."},
        {__LINE__, "var D: TvpXMLDocument; begin D := TvpXMLDocument.Create; try D.LoadFromFile('%1'); finally D.Free; end; end."},
        {__LINE__, "var B: TBitmap; begin B := TBitmap.Create; try B.LoadFromFile('%1'); finally B.Free; end; end."},
        {__LINE__, "var P: TPicture; begin P := TPicture.Create; try P.LoadFromFile('%1'); finally P.Free; end; end."},
    };
    const struct {
        int line;
        const char *source;
        const char *printed;
    } inis[] = {
        {__LINE__, "var I: TIniFile; begin I := TIniFile.Create('%1'); Print(I.ReadString('s', 'k', 'none')); I.Free; end.", "none"},
        {__LINE__, "var I: TMemIniFile; begin I := TMemIniFile.Create('%1'); Print(I.ReadString('s', 'k', 'none')); I.Free; end.", "none"},
    };
    for (const QString &target : targets) {
        SCOPED_TRACE(target.toStdString());
        const qint64 before = tarmin::test::bytesReadSoFar();
        for (const auto &c : reads) {
            SCOPED_TRACE(c.line);
            const ScriptRun r = runScript(QStringLiteral("PascalScript"), QString::fromUtf8(c.source).arg(target));
            ASSERT_TRUE(r.compiled) << r.error.toStdString();
            EXPECT_EQ(r.errorClass, QStringLiteral("EFOpenError")) << r.error.toStdString() << " " << r.out.join(',').toStdString();
            EXPECT_TRUE(r.error.contains(QStringLiteral("not a regular file"), Qt::CaseInsensitive)) << r.error.toStdString();
        }
        for (const auto &c : inis) {
            SCOPED_TRACE(c.line);
            const ScriptRun r = runScript(QStringLiteral("PascalScript"), QString::fromUtf8(c.source).arg(target));
            EXPECT_TRUE(r.error.isEmpty()) << r.error.toStdString();
            EXPECT_EQ(r.out, QStringList{QLatin1String(c.printed)});
        }
        if (before >= 0) {
            EXPECT_LT(tarmin::test::bytesReadSoFar() - before, tarmin::test::kHostileReadLimitBytes);
        }
    }
}

// A script's picture file is decoded within the limits of every picture of the program: a JPEG
// past the scan limit is refused with the decoder's reason, after no more work than one scan
// more; at the limit it loads.
TEST(ScriptFiles, AJpegPastTheScanLimitIsRefused)
{
    vpRegisterFormsBindings();
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QByteArray jpeg = tarmin::test::readFileBytes(tarmin::test::dataPath(QStringLiteral("report/pictures/progressive.jpg")));
    for (const int scans : {tarmin::kMaxJpegScans, tarmin::kMaxJpegScans + 1, 100000}) {
        SCOPED_TRACE(scans);
        const QString file = dir.filePath(QStringLiteral("scans%1.jpg").arg(scans));
        ASSERT_TRUE(tarmin::test::writeFileBytes(file, tarmin::test::jpegWithScans(jpeg, scans)));
        for (const char *source : {"var B: TBitmap; begin B := TBitmap.Create; try B.LoadFromFile('%1'); Print(B.Width); finally B.Free; end; end.",
                                   "var P: TPicture; begin P := TPicture.Create; try P.LoadFromFile('%1'); Print(P.Width); finally P.Free; end; end."}) {
            const ScriptRun r = runScript(QStringLiteral("PascalScript"), QString::fromUtf8(source).arg(file));
            ASSERT_TRUE(r.compiled) << r.error.toStdString();
            if (scans <= tarmin::kMaxJpegScans) {
                EXPECT_TRUE(r.error.isEmpty()) << r.error.toStdString();
                EXPECT_EQ(r.out, QStringList{QStringLiteral("16")});
                continue;
            }
            EXPECT_EQ(r.errorClass, QStringLiteral("EJPEG")) << r.error.toStdString();
            EXPECT_TRUE(r.error.contains(QStringLiteral("JPEG image has more than %1 scans").arg(tarmin::kMaxJpegScans))) << r.error.toStdString();
        }
    }
}

} // namespace
