// Real Pascal text of a given size in a temporary file, for benchmarks of loading from disk
// (LoadFile reads the file itself). The file is removed again when the process ends.
#pragma once

#include "BenchData.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <unistd.h>

namespace KolBench {

class BenchFile {
public:
    /// About `megabytes` MiB of Pascal from LoadPascalText, written to /tmp.
    explicit BenchFile(std::size_t megabytes)
    {
        BenchText text = LoadPascalText(megabytes << 20);
        Origin = text.Origin;
        if (text.Bytes.empty()) {
            Error = text.Error;
            return;
        }
        char name[] = "/tmp/kolbench-XXXXXX.pas";
        const int fd = ::mkstemps(name, 4);
        if (fd < 0) {
            Error = std::string("cannot create a file in /tmp: ") + std::strerror(errno);
            return;
        }
        std::size_t written = 0;
        while (written < text.Bytes.size()) {
            const ssize_t n = ::write(fd, text.Bytes.data() + written, text.Bytes.size() - written);
            if (n <= 0) break;
            written += std::size_t(n);
        }
        ::close(fd);
        if (written != text.Bytes.size()) {
            Error = std::string("cannot write ") + name + ": " + std::strerror(errno);
            std::remove(name);
            return;
        }
        Path = name;
        Size = written;
    }
    ~BenchFile()
    {
        if (!Path.empty()) std::remove(Path.c_str());
    }
    BenchFile(const BenchFile&) = delete;
    BenchFile& operator=(const BenchFile&) = delete;

    bool Ok() const { return !Path.empty(); }

    std::string Path;   // empty when the file could not be made; Error says why
    std::size_t Size = 0;
    std::string Origin; // where the text came from
    std::string Error;
};

/// The file of `megabytes` MiB, made on first use and kept for the rest of the run.
inline const BenchFile& PascalFile(std::size_t megabytes)
{
    static std::map<std::size_t, std::unique_ptr<BenchFile>> files;
    std::unique_ptr<BenchFile>& file = files[megabytes];
    if (!file) file = std::make_unique<BenchFile>(megabytes);
    return *file;
}

} // namespace KolBench
