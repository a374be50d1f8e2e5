#include "TokenScanners.h"

namespace NewKolParse {

char PeekByte(SourceParser& r)
{
    while (*r.Cursor == 0 && r.ExtendWindow()) {
    }
    return *r.Cursor;
}

void TakeWhileAcrossRefills(SourceParser& r, std::uint8_t classes)
{
    while (*r.Cursor == 0 && r.ExtendWindow()) {
        const char* p = r.Cursor;
        // The NUL sentinel stops this loop: NUL is in none of the classes taken here.
        while (HasClass(*p, classes)) ++p;
        r.Cursor = p;
    }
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

void CopyLongText(std::string& into, std::string_view text) { into.assign(text); }

void StringContent(std::string_view s, char quote, std::string& into)
{
    into.clear();
    std::size_t i = 1; // past the opening quote
    for (;;) {
        // Content runs to a quote or a line break; each run is appended whole.
        std::size_t end = i;
        while (end < s.size() && s[end] != quote && s[end] != '\n' && s[end] != '\r') ++end;
        into.append(s.data() + i, end - i);
        if (end + 1 >= s.size() || s[end + 1] != quote) return; // the literal ends here
        // After a quote, a second quote is one quote of content; after a line break a quote
        // opens the next part.
        if (s[end] == quote) into.push_back(quote);
        i = end + 2;
    }
}

} // namespace NewKolParse
