// libFuzzer target for the token reader. Each input is read with both languages' rules, with
// a small buffer (2 to 64 bytes, chosen by the first input byte), the default buffer and a
// buffer that holds the whole input; the run aborts when the readings differ, when the source
// spans do not give the input back, when a token other than the end takes no bytes, when a
// NUL shows up inside a token, or when the SLineTooLong notice is not given exactly when a
// line does not fit the starting buffer.
#include "NewKolParse.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

using namespace NewKolParse;

namespace {

// A token as the comparisons need it: its spans are kept as lengths (they are checked against
// the input as they are read), its Blanks and text as hashes, so that a reading allocates little.
struct Token {
    TokenKind Kind;
    std::size_t BlankLength, TokenLength;
    std::uint64_t BlanksHash, TextHash;
    bool operator==(const Token&) const = default;
};

struct Reading {
    std::vector<Token> Tokens;
    int Notices = 0;
};

[[noreturn]] void Fail(const char* what, const char* language, std::size_t bufferSize, std::size_t token)
{
    std::fprintf(stderr, "kolparse-fuzz: %s (%s, buffer %zu, token %zu)\n", what, language, bufferSize, token);
    std::abort();
}

std::uint64_t Hash(std::string_view bytes)
{
    std::uint64_t h = 14695981039346656037ull; // FNV-1a
    for (char c : bytes) h = (h ^ static_cast<unsigned char>(c)) * 1099511628211ull;
    return h;
}

class CountingParser : public SourceParser {
public:
    using SourceParser::SourceParser;
    void ReportError(std::string_view message) override
    {
        if (message != SLineTooLong) Fail("an unknown notice", "", 0, 0);
        ++Notices;
    }
    int Notices = 0;
};

// Whether some line of `input` does not fit a starting buffer of `size` bytes: a line and its
// line feed must leave one byte for the sentinel; so must the last line without one.
bool HasLineTooLong(std::string_view input, std::size_t size)
{
    std::size_t start = 0;
    for (;;) {
        const std::size_t lf = input.find('\n', start);
        if (lf == std::string_view::npos) return input.size() - start >= size;
        if (lf + 1 - start >= size) return true;
        start = lf + 1;
    }
}

// Whether `blanks` is `source` normalised: a line feed stays, bytes 14 to 32 become a space,
// the other bytes up to 32 (and NUL) add nothing; no byte above 32 may be white space.
bool NormalisedFrom(std::string_view blanks, std::string_view source)
{
    std::size_t i = 0;
    for (char c : source) {
        const auto b = static_cast<unsigned char>(c);
        if (b > 32) return false;
        const char want = b == '\n' ? '\n' : b >= 14 ? ' ' : 0;
        if (want && (i >= blanks.size() || blanks[i++] != want)) return false;
    }
    return i == blanks.size();
}

Reading Read(const TokenRules& rules, const char* language, std::string_view input, std::size_t bufferSize)
{
    MemoryStream stream{std::string(input)};
    CountingParser reader(rules, stream, bufferSize);
    reader.ReadToken();
    Reading r;
    std::size_t at = 0; // where the current token's white space starts in the input
    for (;;) {
        const std::size_t n = r.Tokens.size();
        const std::string_view blank = reader.BlankSource(), source = reader.TokenSource();
        if (input.size() - at < blank.size() + source.size() || input.substr(at, blank.size()) != blank ||
            input.substr(at + blank.size(), source.size()) != source)
            Fail("the source spans do not give the input back", language, bufferSize, n);
        at += blank.size() + source.size();
        if (!NormalisedFrom(reader.Blanks, blank)) Fail("Blanks do not match the white space", language, bufferSize, n);
        if (source.find('\0') != std::string_view::npos) Fail("a NUL inside a token", language, bufferSize, n);
        r.Tokens.push_back({reader.Kind, blank.size(), source.size(), Hash(reader.Blanks), Hash(reader.TokenText())});
        if (reader.Kind == KindEnd) {
            if (!source.empty()) Fail("the end token has source bytes", language, bufferSize, n);
            break;
        }
        if (source.empty()) Fail("a token that takes no bytes", language, bufferSize, n);
        reader.ReadToken();
    }
    if (at != input.size()) Fail("the source spans stop short of the end of the input", language, bufferSize, r.Tokens.size());
    if (reader.ReadToken() != KindEnd || !reader.TokenSource().empty() || !reader.BlankSource().empty())
        Fail("reading on after the end gives more", language, bufferSize, r.Tokens.size());
    r.Notices = reader.Notices;
    const std::size_t startSize = bufferSize < 2 ? 2 : bufferSize;
    if (r.Notices != (HasLineTooLong(input, startSize) ? 1 : 0))
        Fail("the SLineTooLong notice is wrong", language, bufferSize, r.Tokens.size());
    return r;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    const std::size_t small = size ? 2 + data[0] % 63 : 2;
    struct Language {
        const char* Name;
        const TokenRules* Rules;
    };
    for (const Language& language : {Language{"pascal", &PascalRules}, Language{"vbscript", &VBScriptRules}}) {
        const Reading whole = Read(*language.Rules, language.Name, input, size + 1);
        for (std::size_t bufferSize : {small, ParserBufferSize}) {
            const Reading r = Read(*language.Rules, language.Name, input, bufferSize);
            if (r.Tokens != whole.Tokens) {
                std::size_t i = 0;
                while (i < r.Tokens.size() && i < whole.Tokens.size() && r.Tokens[i] == whole.Tokens[i]) ++i;
                Fail("the tokens depend on the buffer size", language.Name, bufferSize, i);
            }
        }
    }
    return 0;
}
