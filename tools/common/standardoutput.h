#pragma once
// A tool's standard output checked to its end: what could not be written (a full disk behind a
// redirection, /dev/full) fails the command with the system's reason instead of ending it well
// with its output lost.
#include <QIODevice>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <unistd.h>

// Standard output as a device that keeps the reason of its first failed write.
class StandardOutput : public QIODevice {
public:
    StandardOutput() { QIODevice::open(WriteOnly | Unbuffered); }
    bool isSequential() const override { return true; }
    // The errno of the first write that failed, 0 when none did.
    int failure() const { return failure_; }

protected:
    qint64 readData(char *, qint64) override { return -1; }
    qint64 writeData(const char *data, qint64 size) override
    {
        for (qint64 done = 0; done < size;) {
            const ssize_t n = ::write(STDOUT_FILENO, data + done, size_t(size - done));
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0) {
                if (!failure_)
                    failure_ = n < 0 ? errno : EIO;
                return -1;
            }
            done += n;
        }
        return size;
    }

private:
    int failure_ = 0;
};

// The reason of the first flush of the C library's standard output that failed: the library
// keeps only a flag once a failed flush has dropped its buffer.
inline int &StandardOutputFailure()
{
    static int failure = 0;
    return failure;
}

// Flushes the C library's standard output, keeping the reason when that fails.
inline void FlushStandardOutput()
{
    errno = 0;
    if (std::fflush(stdout) != 0 && !StandardOutputFailure())
        StandardOutputFailure() = errno ? errno : EIO;
}

// The exit status of a tool whose command ended with `code`, once what it wrote through the C
// library's standard output is out; `earlier` is the reason of a write that already failed.
// A failed write turns success into 1 and says why on standard error.
inline int EndStandardOutput(const char *toolName, int code, int earlier = 0)
{
    FlushStandardOutput();
    int failure = earlier ? earlier : StandardOutputFailure();
    if (!failure && std::ferror(stdout))
        failure = EIO;
    if (!failure)
        return code;
    std::fprintf(stderr, "%s: cannot write the standard output: %s\n", toolName, std::strerror(failure));
    return code == 0 ? 1 : code;
}
