// Helpers for tokenizer tests: run a reader over bytes and collect what it offers per token.
#pragma once

#include "NewKolParse.h"

#include <ostream>
#include <string>
#include <vector>

namespace NewKolParse::testing {

struct Tok {
    int Kind;
    std::string Text;
    std::string Blanks;
    bool operator==(const Tok&) const = default;
};

inline std::ostream& operator<<(std::ostream& os, const Tok& t)
{
    return os << "{" << t.Kind << " \"" << t.Text << "\" blanks \"" << t.Blanks << "\"}";
}

/// Everything the reader offers for one token.
struct FullTok {
    int Kind;
    std::string Text, Blanks, BlankSource, TokenSource;
    bool operator==(const FullTok&) const = default;
};

inline std::ostream& operator<<(std::ostream& os, const FullTok& t)
{
    return os << "{" << t.Kind << " text \"" << t.Text << "\" blanks \"" << t.Blanks << "\" blank source \""
              << t.BlankSource << "\" source \"" << t.TokenSource << "\"}";
}

/// A reader that records the notices it is given.
class RecordingParser : public SourceParser {
public:
    using SourceParser::SourceParser;
    void ReportError(std::string_view message) override { Errors.emplace_back(message); }
    std::vector<std::string> Errors;
};

/// All tokens of `input`, the final kind-0 token included.
inline std::vector<FullTok> AllTokens(const TokenRules& rules, const std::string& input,
                                      std::size_t bufferSize = ParserBufferSize)
{
    MemoryStream stream(input);
    auto reader = NewSourceParser(rules, stream, bufferSize);
    std::vector<FullTok> out;
    for (;;) {
        out.push_back({reader->Kind, reader->TokenText(), reader->Blanks, std::string(reader->BlankSource()),
                       std::string(reader->TokenSource())});
        if (reader->Kind == KindEnd) break;
        reader->ReadToken();
    }
    return out;
}

/// Kind, text and Blanks of the tokens of `input`, without the final kind-0 token.
inline std::vector<Tok> Tokens(const TokenRules& rules, const std::string& input,
                               std::size_t bufferSize = ParserBufferSize)
{
    std::vector<Tok> out;
    for (const FullTok& t : AllTokens(rules, input, bufferSize))
        if (t.Kind != KindEnd) out.push_back({t.Kind, t.Text, t.Blanks});
    return out;
}

} // namespace NewKolParse::testing
