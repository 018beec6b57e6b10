// The record tests' close(): it stands in front of the C library's for the whole test program and
// only passes the call on while no failure is armed.
#include "closefault.h"

#include <QFile>
#include <atomic>
#include <cerrno>
#include <dlfcn.h>
#include <sys/stat.h>

namespace {

std::atomic<bool> Armed{false};
dev_t ArmedDev = 0;
ino_t ArmedIno = 0;

bool IsArmedFile(int fd)
{
    struct stat st = {};
    return Armed.load() && ::fstat(fd, &st) == 0 && st.st_dev == ArmedDev && st.st_ino == ArmedIno;
}

} // namespace

bool FailNextCloseOf(const QString &path)
{
    struct stat st = {};
    if (::stat(QFile::encodeName(path).constData(), &st) != 0)
        return false;
    ArmedDev = st.st_dev;
    ArmedIno = st.st_ino;
    Armed = true;
    return true;
}

extern "C" int close(int fd)
{
    static const auto real = reinterpret_cast<int (*)(int)>(::dlsym(RTLD_NEXT, "close"));
    if (IsArmedFile(fd) && Armed.exchange(false)) {
        real(fd);
        errno = EIO;
        return -1;
    }
    return real(fd);
}
