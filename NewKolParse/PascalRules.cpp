// Pascal's token rules.
#include "ByteClasses.h"
#include "TokenScanners.h"

namespace NewKolParse {

// A comment closed by "}", the cursor past its "{".
static TokenKind ScanBraceComment(SourceParser& r)
{
    do {
        const char* p = r.Cursor;
        // Stops at the closing brace or a NUL (the sentinel included).
        while (*p != '}' && *p != 0) ++p;
        if (*p == '}') {
            r.Cursor = p + 1;
            break;
        }
        r.Cursor = p;
    } while (r.ExtendWindow());
    return r.Kind = KindComment;
}

// A comment closed by "*)", the cursor past its "(*". The "*" of "(*" may also close it, so
// "(*)" is a whole comment.
static TokenKind ScanParenComment(SourceParser& r)
{
    do {
        const char* p = r.Cursor;
        for (char c; (c = *p) != 0;) { // a NUL (the sentinel included) stops this loop
            ++p;
            if (c == ')' && p[-2] == '*') {
                r.Cursor = p;
                return r.Kind = KindComment;
            }
        }
        r.Cursor = p;
    } while (r.ExtendWindow());
    return r.Kind = KindComment;
}

static TokenKind PascalScanNext(SourceParser& r)
{
    r.GatherBlanks();
    const char first = *r.Cursor;
    if (HasClass(first, ClassLetter | ClassUnderscore)) {
        ++r.Cursor;
        return ScanWordTail(r);
    }
    if (HasClass(first, ClassDigit)) {
        ++r.Cursor;
        return ScanNumberTail(r);
    }
    switch (first) {
    case '\'':
        return ScanString(r, '\'');
    case '{':
        ++r.Cursor;
        return ScanBraceComment(r);
    case '(':
        ++r.Cursor;
        if (PeekByte(r) != '*') return r.Kind = KindWord; // a lone "(" is a word
        ++r.Cursor;
        return ScanParenComment(r);
    case '/':
        ++r.Cursor;
        if (PeekByte(r) != '/') return r.Kind = KindWord; // a lone "/" is a word
        return ScanLineCommentTail(r);
    default:
        return r.SingleCharToken();
    }
}

static void PascalExtractText(const SourceParser& r, std::string& into)
{
    if (r.Kind == KindString) return StringContent(r.TokenSource(), '\'', into);
    CopyText(into, r.TokenSource());
}

const TokenRules PascalRules{PascalScanNext, PascalExtractText};

} // namespace NewKolParse
