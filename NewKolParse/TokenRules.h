// How one source language is cut into tokens: a pair of procedures the token reader calls.
#pragma once

#include <cstdint>
#include <string>

namespace NewKolParse {

class SourceParser;

/// Token kinds: 0 the end of the input; 1 a word (in Pascal also a lone "(" or "/");
/// 2 a string literal; 3 a number; 6 a comment; any other value is the code of the single
/// byte that forms the token, always 33 to 255.
using TokenKind = std::uint8_t;

constexpr TokenKind KindEnd = 0;
constexpr TokenKind KindWord = 1;
constexpr TokenKind KindString = 2;
constexpr TokenKind KindNumber = 3;
constexpr TokenKind KindComment = 6;

/// A language's token rules. ScanNext scans one token at the reader's cursor, stores its kind
/// in the reader's Kind and returns it; ExtractText replaces the contents of `into` with the
/// current token's text, reusing its capacity.
struct TokenRules {
    TokenKind (*ScanNext)(SourceParser& reader);
    void (*ExtractText)(const SourceParser& reader, std::string& into);
};

extern const TokenRules PascalRules;
extern const TokenRules VBScriptRules;

} // namespace NewKolParse
