// VBScript's token rules.
#include "ByteClasses.h"
#include "TokenScanners.h"

namespace NewKolParse {

// Gathers blanks, then picks a scanner by the token's first byte; the kind this leaves in the
// reader later tells VBScriptExtractText how to copy the text.
static TokenKind VBScriptScanNext(SourceParser& r)
{
    r.GatherBlanks();
    const char first = *r.Cursor;
    // A point may begin a word (".Name") but never stands inside one.
    if (first == '.' || HasClass(first, ClassLetter | ClassUnderscore)) {
        // ScanWordTail stops at a point, so a.b gives two words, a and .b.
        ++r.Cursor;
        return ScanWordTail(r);
    }
    if (HasClass(first, ClassDigit)) {
        ++r.Cursor;
        return ScanNumberTail(r);
    }
    switch (first) {
    case '"':
        // The cursor stays on the quote because ScanString steps over it itself.
        return ScanString(r, '"');
    case '\'':
        ++r.Cursor;
        return ScanLineCommentTail(r);
    default:
        return r.SingleCharToken();
    }
}

static void VBScriptExtractText(const SourceParser& r, std::string& into)
{
    // The source "a""b" yields a"b.
    if (r.Kind == KindString) return StringContent(r.TokenSource(), '"', into);
    CopyText(into, r.TokenSource());
}

const TokenRules VBScriptRules{VBScriptScanNext, VBScriptExtractText};

} // namespace NewKolParse
