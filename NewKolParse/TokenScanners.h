// The token scanners both languages share. Each starts with the cursor after the token's
// first byte, takes bytes while they belong to the token, and goes on across a refill when it
// reaches the window's sentinel; a NUL in the data ends the token.
#pragma once

#include "SourceParser.h"

#include <string>
#include <string_view>

namespace NewKolParse {

/// The byte at the cursor, after extending the window if the cursor stands on the sentinel.
char PeekByte(SourceParser& reader);

/// Takes word bytes (letters, digits, "_"). Kind 1.
TokenKind ScanWordTail(SourceParser& reader);
/// Takes digits, "," and ".". Kind 3.
TokenKind ScanNumberTail(SourceParser& reader);
/// Takes bytes up to a line feed, carriage return or NUL, which is not taken. Kind 6.
TokenKind ScanLineCommentTail(SourceParser& reader);
/// A string literal with the quote `quote` at the cursor. Kind 2.
TokenKind ScanString(SourceParser& reader, char quote);

/// The content of a string literal's source: without its quotes, a doubled quote as one,
/// line breaks between its quoted parts dropped.
std::string StringContent(std::string_view source, char quote);

} // namespace NewKolParse
