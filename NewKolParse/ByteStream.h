// The one stream operation the token reader needs: read up to n bytes.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace NewKolParse {

/// A source of bytes. Read returns the number of bytes read into `into`, at most `count`;
/// 0 means the end of the stream or a failed read.
class ByteStream {
public:
    virtual ~ByteStream() = default;
    virtual std::size_t Read(char* into, std::size_t count) = 0;
};

/// A stream over bytes held in memory. Line restyling writes one editor line into it and
/// reads it back from position 0.
class MemoryStream : public ByteStream {
public:
    MemoryStream() = default;
    explicit MemoryStream(std::string bytes) : Bytes(std::move(bytes)) {}

    void Write(std::string_view bytes) { Bytes.append(bytes); }
    void SetPosition(std::size_t position) { Position = position < Bytes.size() ? position : Bytes.size(); }
    const std::string& Data() const { return Bytes; }

    std::size_t Read(char* into, std::size_t count) override;

private:
    std::string Bytes;
    std::size_t Position = 0;
};

/// A stream over bytes that someone else holds; they must outlive the stream.
class ViewStream : public ByteStream {
public:
    explicit ViewStream(std::string_view bytes) : Bytes(bytes) {}
    std::size_t Read(char* into, std::size_t count) override;

private:
    std::string_view Bytes;
};

/// A read-only stream over a file (or an already open descriptor such as standard input).
/// A file that cannot be opened gives a stream that reads no bytes; IsOpen and ErrorText tell
/// why, so that callers can report the failure instead of showing an empty file. A read that
/// fails also ends the stream, and is recorded the same way.
class FileStream : public ByteStream {
public:
    explicit FileStream(const std::string& path);
    /// Reads from a descriptor the caller owns (it is not closed).
    static FileStream FromDescriptor(int fd);
    FileStream(FileStream&& other) noexcept;
    FileStream& operator=(FileStream&&) = delete;
    FileStream(const FileStream&) = delete;
    ~FileStream() override;

    bool IsOpen() const { return Fd >= 0; }
    /// True once an open or a read has failed; ErrorText then says why in plain words.
    bool Failed() const { return !Error.empty(); }
    const std::string& ErrorText() const { return Error; }

    std::size_t Read(char* into, std::size_t count) override;

private:
    FileStream() = default;
    int Fd = -1;
    bool OwnsFd = false;
    std::string Error;
};

} // namespace NewKolParse
