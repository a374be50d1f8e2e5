#include "SourceParser.h"

#include "ByteClasses.h"
#include "TokenScanners.h"

#include <cassert>
#include <cstring>

namespace NewKolParse {

SourceParser::SourceParser(const TokenRules& rules, ByteStream& stream, std::size_t bufferSize)
    : Rules(rules), Stream(stream), Buffer((bufferSize < 2 ? 2 : bufferSize) + ScanSlack), StartSize(BufferSize())
{
    // The window starts empty, with the sentinel in the first byte, so the first ReadToken
    // triggers the first read.
    Buffer[0] = 0;
    Cursor = TokenStart = BlankStart = DataEnd = ScanEnd = Buffer.data();
}

std::unique_ptr<SourceParser> NewSourceParser(const TokenRules& rules, ByteStream& stream, std::size_t bufferSize)
{
    auto reader = std::make_unique<SourceParser>(rules, stream, bufferSize);
    reader->ReadToken();
    return reader;
}

void SourceParser::ReportError(std::string_view) {}

TokenKind SourceParser::ReadToken()
{
    TokenKind kind = Rules.ScanNext(*this);
    assert((kind == KindEnd || Cursor > TokenStart) && "every token but the end moves the cursor");
    assert((kind <= KindNumber || kind == KindComment || kind > 32) && "kinds 4, 5 and 7 to 32 never occur");
    assert(kind == Kind && "ScanNext returns the kind it stored");
    return kind;
}

std::string SourceParser::TokenText() const
{
    std::string text;
    TokenText(text);
    return text;
}

void SourceParser::TokenText(std::string& into) const { Rules.ExtractText(*this, into); }

// GatherBlanks for white space that is not a lone space: skips to the next token, then makes
// Blanks from the white space's bytes, which stay together in the buffer across refills.
void SourceParser::SkipBlanks()
{
    const char* p = Cursor;
    bool plain = true; // only spaces and line feeds: Blanks is then the source itself
    for (;;) {
        p = SkipSpaces(p);
        const auto c = static_cast<unsigned char>(*p);
        if (c > ' ') break; // a token starts here
        if (c == 0 && p == ScanEnd) {
            Cursor = p;
            bool more = RefillBuffer();
            p = Cursor;
            if (!more) break; // the real end of the input
            continue;
        }
        // A tab, CR, other control byte or a NUL inside the data is passed over, and Blanks
        // then differs from the source.
        plain = plain && c == '\n';
        ++p;
    }
    Cursor = TokenStart = p;
    if (plain) {
        CopyText(Blanks, BlankSource());
        return;
    }
    Blanks.clear();
    for (const char* b = BlankStart; b != p; ++b)
        if (const char c = BlankText[static_cast<unsigned char>(*b)]) Blanks.push_back(c);
}

bool SourceParser::ExtendWindow()
{
    assert(*Cursor == 0 && "a scanner asks for more input only where it sees a NUL");
    if (Cursor != ScanEnd) return false; // a NUL in the data ends the token
    return RefillBuffer();
}

// Moves the bytes still needed (the white space and token being read, and whatever waits
// behind the window) to the front of a buffer of `newSize` bytes.
void SourceParser::MoveKeptBytes(std::size_t newSize)
{
    char* base = Buffer.data();
    const std::size_t keepAt = static_cast<std::size_t>(BlankStart - base);
    const std::size_t count = static_cast<std::size_t>(DataEnd - BlankStart);
    const std::size_t tokenAt = static_cast<std::size_t>(TokenStart - BlankStart);
    const std::size_t cursorAt = static_cast<std::size_t>(Cursor - BlankStart);
    if (newSize == BufferSize()) {
        if (keepAt != 0) std::memmove(base, base + keepAt, count);
    } else {
        std::vector<char> larger(newSize + ScanSlack);
        std::memcpy(larger.data(), base + keepAt, count);
        Buffer.swap(larger);
        base = Buffer.data();
    }
    BlankStart = base;
    TokenStart = base + tokenAt;
    Cursor = base + cursorAt;
    DataEnd = base + count;
}

void SourceParser::ReadFromStream()
{
    char* limit = Buffer.data() + BufferSize();
    while (DataEnd < limit && !StreamEnded) {
        std::size_t n = Stream.Read(DataEnd, static_cast<std::size_t>(limit - DataEnd));
        if (n == 0) StreamEnded = true;
        DataEnd += n;
    }
}

// Makes more input scannable at the cursor, which stands at the end of the window. Returns
// false when there is none. The new window ends just after a line feed, so that a token on one
// line never meets its end; the bytes after that line feed wait for the next refill.
bool SourceParser::RefillBuffer()
{
    assert(Cursor == ScanEnd && "a refill happens only at the end of the window");
    *ScanEnd = HeldByte; // the buffer holds the input unchanged again
    if (StreamEnded && ScanEnd == DataEnd) {
        *ScanEnd = 0;
        return false;
    }

    // A token (or white space) that already fills half the buffer gets a larger one, so that a
    // long comment costs a few doublings rather than a move per refill. Once such a token is
    // behind, the buffer goes back to its starting size (as far as the bytes already read
    // allow), so that the window stays small and its lines are not checked for length.
    const auto kept = static_cast<std::size_t>(Cursor - BlankStart);
    const auto pending = static_cast<std::size_t>(DataEnd - BlankStart);
    std::size_t size = StartSize;
    while (kept > size / 2 || pending > size) size *= 2;
    MoveKeptBytes(size);

    for (;;) {
        ReadFromStream();
        char* limit = Buffer.data() + BufferSize();
        if (DataEnd < limit) { // the stream has ended: all of the rest is the window
            ScanEnd = DataEnd;
            break;
        }
        // Cut back to a line start: the last line feed at or after the cursor, leaving the
        // last byte of the buffer for the sentinel.
        const char* found = nullptr;
        if (limit - 1 > Cursor)
            found = static_cast<const char*>(memrchr(Cursor, '\n', static_cast<std::size_t>(limit - 1 - Cursor)));
        if (found) {
            ScanEnd = const_cast<char*>(found) + 1;
            break;
        }
        MoveKeptBytes(BufferSize() * 2); // the line does not fit: enlarge and read on
    }

    if (!LineTooLongReported && static_cast<std::size_t>(ScanEnd - Cursor) >= StartSize) CheckLineLengths();

    HeldByte = *ScanEnd;
    *ScanEnd = 0;
    assert(ScanEnd < Buffer.data() + BufferSize() && "the sentinel must lie inside the buffer");
    return ScanEnd > Cursor;
}

// Gives the SLineTooLong notice if the new window holds a line that would not have fitted the
// starting buffer: a line and its line feed need one byte less than the buffer, for the
// sentinel; the last line of the input, without a line feed, may fill all but that byte.
void SourceParser::CheckLineLengths()
{
    const char* line = Cursor;
    const char* end = ScanEnd;
    while (line < end) {
        const void* lf = std::memchr(line, '\n', static_cast<std::size_t>(end - line));
        std::size_t length = static_cast<std::size_t>((lf ? static_cast<const char*>(lf) : end) - line);
        if (lf ? length + 1 >= StartSize : length >= StartSize) {
            LineTooLongReported = true;
            ReportError(SLineTooLong);
            return;
        }
        if (!lf) return;
        line = static_cast<const char*>(lf) + 1;
    }
}

} // namespace NewKolParse
