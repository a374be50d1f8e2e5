#include "TokenScanners.h"

#include "ByteClasses.h"

namespace NewKolParse {

char PeekByte(SourceParser& r)
{
    while (*r.Cursor == 0 && r.ExtendWindow()) {
    }
    return *r.Cursor;
}

// Takes bytes while they are in `classes`; goes on after a refill at the sentinel.
static void TakeWhile(SourceParser& r, std::uint8_t classes)
{
    do {
        const char* p = r.Cursor;
        // The NUL sentinel stops this loop: NUL is in none of the classes taken here.
        while (HasClass(*p, classes)) ++p;
        r.Cursor = p;
    } while (*r.Cursor == 0 && r.ExtendWindow());
}

TokenKind ScanWordTail(SourceParser& r)
{
    TakeWhile(r, ClassWord);
    return r.Kind = KindWord;
}

TokenKind ScanNumberTail(SourceParser& r)
{
    TakeWhile(r, ClassNumberTail);
    return r.Kind = KindNumber;
}

TokenKind ScanLineCommentTail(SourceParser& r)
{
    do {
        const char* p = r.Cursor;
        // Stops at NUL (the sentinel included), line feed and carriage return.
        while (!HasClass(*p, ClassLineEnd)) ++p;
        r.Cursor = p;
    } while (*r.Cursor == 0 && r.ExtendWindow());
    return r.Kind = KindComment;
}

TokenKind ScanString(SourceParser& r, char quote)
{
    ++r.Cursor; // the opening quote
    for (;;) {
        const char* p = r.Cursor;
        // Content runs to a quote, a line break or a NUL (the sentinel included).
        while (*p != quote && !HasClass(*p, ClassLineEnd)) ++p;
        r.Cursor = p;
        const char c = *p;
        if (c == 0) {
            if (r.ExtendWindow()) continue;
            break; // the end of the input or a NUL ends an open literal
        }
        ++r.Cursor; // take the quote or the line break
        if (c == quote) {
            if (PeekByte(r) != quote) break; // the closing quote
            ++r.Cursor;                      // a doubled quote stands for one
            continue;
        }
        // A line break is dropped; the literal goes on only if a quote follows at once.
        if (PeekByte(r) != quote) break;
        ++r.Cursor;
    }
    return r.Kind = KindString;
}

std::string StringContent(std::string_view s, char quote)
{
    std::string out;
    out.reserve(s.size());
    std::size_t i = 1; // past the opening quote
    while (i < s.size()) {
        const char c = s[i++];
        if (c == quote || c == '\n' || c == '\r') {
            // After a quote, a second quote is one quote of content; after a line break a
            // quote opens the next part. Anything else ends the literal.
            if (i < s.size() && s[i] == quote) {
                if (c == quote) out.push_back(quote);
                ++i;
                continue;
            }
            break;
        }
        out.push_back(c);
    }
    return out;
}

} // namespace NewKolParse
