// The token reader: cuts a byte stream into tokens through one growable buffer.
#pragma once

#include "ByteStream.h"
#include "TokenRules.h"

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace NewKolParse {

/// The starting size of every reader's buffer, in bytes. The buffer grows when a line, or a
/// token that spans lines, does not fit, so no input is ever lost to its size.
constexpr std::size_t ParserBufferSize = 4096;

/// The notice a reader gives, once, when a line does not fit its starting buffer.
inline constexpr std::string_view SLineTooLong = "SLineTooLong";

/// Reads tokens from a stream with a language's TokenRules.
///
/// The buffer holds a window of the input that ends at a line start, with a NUL sentinel at
/// ScanEnd, so every scanning loop tests one byte at a time and never compares against an end
/// pointer. When a scanner meets a NUL it asks ExtendWindow whether that NUL is the sentinel
/// with more input behind it; a NUL inside the data ends the token being scanned and is then
/// passed over as white space.
///
/// For the current token the reader offers its Kind, its Blanks (the white space before it,
/// normalised), its TokenText, and the exact source bytes of both: BlankSource() and
/// TokenSource(). Concatenated over all tokens, the final kind-0 one included, the source spans
/// give back the input byte for byte. The spans and the text stay valid until the next ReadToken.
///
/// The stream is borrowed and must outlive the reader.
class SourceParser {
public:
    SourceParser(const TokenRules& rules, ByteStream& stream, std::size_t bufferSize = ParserBufferSize);
    virtual ~SourceParser() = default;
    SourceParser(const SourceParser&) = delete;
    SourceParser& operator=(const SourceParser&) = delete;

    /// Called with SLineTooLong, once, the first time a line does not fit the starting buffer.
    /// The reader enlarges its buffer and goes on; this one does nothing.
    virtual void ReportError(std::string_view message);
    /// Scans the next token and returns its kind; kind 0 is final.
    virtual TokenKind ReadToken();
    /// The current token's text, as the language's rules define it.
    virtual std::string TokenText() const;
    /// Replaces the contents of `into` with the current token's text. A reader loop that keeps
    /// one string for this allocates nothing per token once the string has grown.
    virtual void TokenText(std::string& into) const;

    std::string_view TokenSource() const { return {TokenStart, static_cast<std::size_t>(Cursor - TokenStart)}; }
    std::string_view BlankSource() const { return {BlankStart, static_cast<std::size_t>(TokenStart - BlankStart)}; }

    /// The kind of the current token.
    TokenKind Kind = KindEnd;
    /// The white space before the current token: each line feed as itself, each byte 14 to 32
    /// as one space; tabs, carriage returns, the other control bytes and NULs add nothing.
    std::string Blanks;

    // ---- The scanning state and steps, for the token rules ------------------------------
    /// The buffer has this many bytes after its last usable one, so a scanner may read a
    /// block of up to ScanSlack + 1 bytes from any position up to the sentinel.
    static constexpr std::size_t ScanSlack = 16;
    const char* Cursor = nullptr;     // scan position
    const char* TokenStart = nullptr; // first byte of the current token

    /// Skips the white space at the cursor and fills Blanks; refills the buffer as needed.
    void GatherBlanks()
    {
        BlankStart = TokenStart = Cursor;
        // Most tokens follow the one before at once or after one space. Every byte up to 32,
        // NUL included, is white space or needs a closer look.
        if (static_cast<unsigned char>(Cursor[0]) > ' ') {
            Blanks.clear();
            return;
        }
        if (Cursor[0] == ' ' && static_cast<unsigned char>(Cursor[1]) > ' ') {
            Blanks.assign(1, ' ');
            TokenStart = ++Cursor;
            return;
        }
        SkipBlanks();
    }
    /// Takes the byte at the cursor as a token of its own (kind 0 at the end of the input).
    TokenKind SingleCharToken()
    {
        Kind = static_cast<unsigned char>(*Cursor);
        if (Kind != 0) ++Cursor;
        return Kind;
    }
    /// For a scanner stopped at a NUL at the cursor: if that NUL is the sentinel and more input
    /// follows, refills (keeping the current token and its white space) and returns true, so
    /// the scanner goes on; returns false at a NUL in the data or at the end of the input.
    bool ExtendWindow();

private:
    std::size_t BufferSize() const { return Buffer.size() - ScanSlack; } // without the slack
    void SkipBlanks();
    bool RefillBuffer();
    void MoveKeptBytes(std::size_t newSize);
    void ReadFromStream();
    void CheckLineLengths();

    TokenRules Rules;
    ByteStream& Stream;
    std::vector<char> Buffer;
    std::size_t StartSize;
    char* DataEnd = nullptr;       // end of the bytes read so far
    char* ScanEnd = nullptr;       // end of the scan window; the byte here is the NUL sentinel
    const char* BlankStart = nullptr; // first byte of the white space before the current token
    char HeldByte = 0;             // the input byte that the sentinel replaced
    bool StreamEnded = false;      // the stream has returned 0
    bool LineTooLongReported = false;
};

/// Makes a reader over `stream` with the first token current.
std::unique_ptr<SourceParser> NewSourceParser(const TokenRules& rules, ByteStream& stream,
                                              std::size_t bufferSize = ParserBufferSize);

} // namespace NewKolParse
