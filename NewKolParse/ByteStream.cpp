/*
 * Gives the token reader bytes from memory or from a descriptor through one Read call, which
 * callers repeat until it returns 0. The memory streams advance past what they hand out, so the
 * next call goes on from there. The file stream keeps its failures as text, set while opening or
 * reading, and a zero count alone does not tell a failure from the end.
 */
#include "ByteStream.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace NewKolParse {

std::size_t MemoryStream::Read(char* into, std::size_t count)
{
    std::size_t n = Bytes.size() - Position;
    if (n > count) n = count;
    std::memcpy(into, Bytes.data() + Position, n);
    Position += n;
    return n;
}

std::size_t ViewStream::Read(char* into, std::size_t count)
{
    std::size_t n = Bytes.size() < count ? Bytes.size() : count;
    std::memcpy(into, Bytes.data(), n);
    Bytes.remove_prefix(n);
    return n;
}

FileStream::FileStream(const std::string& path)
{
    if (path.empty()) {
        Error = "no file name was given";
        return;
    }
    Fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (Fd < 0) {
        Error = std::strerror(errno);
        return;
    }
    OwnsFd = true;
    struct stat info {};
    if (::fstat(Fd, &info) == 0 && S_ISDIR(info.st_mode)) {
        // A directory can be opened read-only, so it is turned away here; with Fd at -1, Read
        // returns 0 and the destructor closes nothing.
        Error = std::strerror(EISDIR);
        ::close(Fd);
        Fd = -1;
    }
}

FileStream FileStream::FromDescriptor(int fd)
{
    FileStream s;
    s.Fd = fd;
    return s;
}

FileStream::FileStream(FileStream&& other) noexcept
    : Fd(other.Fd), OwnsFd(other.OwnsFd), Error(std::move(other.Error))
{
    other.Fd = -1;
    other.OwnsFd = false;
}

FileStream::~FileStream()
{
    if (OwnsFd && Fd >= 0) ::close(Fd);
}

std::size_t FileStream::Read(char* into, std::size_t count)
{
    if (Fd < 0 || count == 0) return 0;
    for (;;) {
        ssize_t n = ::read(Fd, into, count);
        if (n >= 0) return static_cast<std::size_t>(n);
        // A signal interrupted the call before any byte arrived, so the read is simply repeated.
        if (errno == EINTR) continue;
        Error = std::strerror(errno);
        return 0;
    }
}

} // namespace NewKolParse
