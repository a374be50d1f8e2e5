// The token scanners both languages share. Each starts with the cursor after the token's
// first byte, takes bytes while they belong to the token, and goes on across a refill when it
// reaches the window's sentinel; a NUL in the data ends the token.
//
// Some steps test a block of 8 or copy one of 15 bytes at once, where a byte at a time would
// take a branch per byte and mispredict where the run ends. A block may run past the sentinel
// into the buffer's slack (SourceParser::ScanSlack), never past the buffer.
#pragma once

#include "ByteClasses.h"
#include "SourceParser.h"

#include <bit>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

namespace NewKolParse {

/// The byte at the cursor, after extending the window if the cursor stands on the sentinel.
char PeekByte(SourceParser& reader);

// ---- Blocks of 8 bytes ----------------------------------------------------------------------

/// For a block of 8 bytes read with memcpy and a mask of it with a bit set in each marked
/// byte (one at least): the index of the first marked byte in memory order.
inline unsigned FirstMarkedByte(std::uint64_t mask)
{
    if constexpr (std::endian::native == std::endian::little) return std::countr_zero(mask) / 8;
    else return std::countl_zero(mask) / 8;
}

/// For each byte of `x7`, all below 128: the high bit set where the byte lies in [lo, hi].
/// Adding 128 - lo to such a byte sets its high bit when it is at least lo, and the sum stays
/// below 256, so no carry crosses into the next byte.
constexpr std::uint64_t ByteRange(std::uint64_t x7, unsigned lo, unsigned hi)
{
    constexpr std::uint64_t Ones = 0x0101010101010101;
    return (x7 + Ones * (128 - lo)) & ~(x7 + Ones * (127 - hi)) & (Ones * 0x80);
}

/// The high bit set in each of the 8 bytes at `p` that is no word byte (letter, digit, "_").
inline std::uint64_t WordEnds(const char* p)
{
    constexpr std::uint64_t Ones = 0x0101010101010101, Highs = Ones * 0x80;
    std::uint64_t x;
    std::memcpy(&x, p, 8);
    const std::uint64_t x7 = x & ~Highs; // a byte from 128 up is kept out by the `& ~x` below
    const std::uint64_t letter = ByteRange(x7 | Ones * 0x20, 'a', 'z'); // either case
    const std::uint64_t word = (letter | ByteRange(x7, '0', '9') | ByteRange(x7, '_', '_')) & ~x;
    return ~word & Highs;
}

/// The first byte at or after `p` that is not a space. The NUL sentinel is no space, so the
/// run ends within the window; an indentation takes a test or two rather than one per space.
inline const char* SkipSpaces(const char* p)
{
    static_assert(SourceParser::ScanSlack >= 7, "a block of 8 bytes may start at the sentinel");
    constexpr std::uint64_t Spaces = 0x2020202020202020;
    for (;; p += 8) {
        std::uint64_t x;
        std::memcpy(&x, p, 8);
        if (x != Spaces) return p + FirstMarkedByte(x ^ Spaces);
    }
}

// ---- Scanners -------------------------------------------------------------------------------

/// TakeWhile's way on from a NUL at the cursor: across refills while the window goes on.
void TakeWhileAcrossRefills(SourceParser& reader, std::uint8_t classes);

/// Takes bytes while they are in `classes`, which must not hold NUL.
inline void TakeWhile(SourceParser& r, std::uint8_t classes)
{
    const char* p = r.Cursor;
    // The NUL sentinel stops this loop: NUL is in none of the classes taken here.
    while (HasClass(*p, classes)) ++p;
    r.Cursor = p;
    if (*p == 0) TakeWhileAcrossRefills(r, classes);
}

/// Takes word bytes (letters, digits, "_"). Kind 1.
inline TokenKind ScanWordTail(SourceParser& r)
{
    static_assert(SourceParser::ScanSlack >= 7, "a block of 8 bytes may start at the sentinel");
    const char* p = r.Cursor;
    // Eight bytes at a time: most words end within the first block, found without a branch
    // per byte. The NUL sentinel is no word byte, so the word ends within the window.
    for (;;) {
        if (const std::uint64_t ends = WordEnds(p)) {
            p += FirstMarkedByte(ends);
            break;
        }
        p += 8;
    }
    r.Cursor = p;
    if (*p == 0) TakeWhileAcrossRefills(r, ClassWord);
    return r.Kind = KindWord;
}

/// Takes digits, "," and ".". Kind 3.
inline TokenKind ScanNumberTail(SourceParser& r)
{
    TakeWhile(r, ClassNumberTail);
    return r.Kind = KindNumber;
}

/// Takes bytes up to a line feed, carriage return or NUL, which is not taken. Kind 6.
TokenKind ScanLineCommentTail(SourceParser& reader);
/// A string literal with the quote `quote` at the cursor. Kind 2.
TokenKind ScanString(SourceParser& reader, char quote);

// ---- Texts ----------------------------------------------------------------------------------

/// The longest text CopyText copies as one block.
constexpr std::size_t ShortText = 15;

/// CopyText for a text longer than ShortText: a plain assignment.
void CopyLongText(std::string& into, std::string_view text);

/// Replaces the contents of `into` with `text`, whose bytes lie in the reader's buffer. A short
/// text is copied as a block of ShortText bytes and the string then cut to its length: a copy
/// of the exact length would branch on it, and mispredict on most tokens. A string's own small
/// buffer holds ShortText bytes, so nothing is allocated.
inline void CopyText(std::string& into, std::string_view text)
{
    static_assert(SourceParser::ScanSlack >= ShortText, "a block of 15 bytes may start at the sentinel");
    if (text.size() > ShortText || into.capacity() < ShortText) return CopyLongText(into, text);
    into.assign(ShortText, '\0'); // the string's size covers the block
    std::memcpy(into.data(), text.data(), ShortText);
    into.erase(text.size());
}

/// Replaces the contents of `into` with the content of a string literal's source: without its
/// quotes, a doubled quote as one, line breaks between its quoted parts dropped.
void StringContent(std::string_view source, char quote, std::string& into);

} // namespace NewKolParse
