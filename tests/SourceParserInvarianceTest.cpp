// What the reader keeps true for every input: the tokens do not depend on the buffer size or
// on how the stream hands out its bytes, the source spans give the input back byte for byte,
// a NUL ends a token and is then white space, and the SLineTooLong notice is given once, for
// lines only. Checked on the fixtures and on seeded random inputs.
#include "TokenTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>

using namespace NewKolParse;
using namespace NewKolParse::testing;

namespace {

struct Language {
    const char* Name;
    const TokenRules* Rules;
};
const Language Languages[] = {{"pascal", &PascalRules}, {"vbscript", &VBScriptRules}};

std::string ReadFile(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    EXPECT_TRUE(in) << "cannot open " << path;
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

std::string ReadFixture(const std::string& name) { return ReadFile(std::filesystem::path(KOL_FIXTURES) / name); }

// Bytes in a printable form for failure messages, cut after `limit` bytes.
std::string Shown(std::string_view bytes, std::size_t limit = 160)
{
    static const char Hex[] = "0123456789abcdef";
    std::string out;
    for (std::size_t i = 0; i < bytes.size() && i < limit; ++i) {
        const auto b = static_cast<unsigned char>(bytes[i]);
        if (b == '\n') out += "\\n";
        else if (b == '\r') out += "\\r";
        else if (b == '\\') out += "\\\\";
        else if (b < 32 || b >= 127) (out += "\\x") += {Hex[b >> 4], Hex[b & 15]};
        else out += static_cast<char>(b);
    }
    if (bytes.size() > limit) out += "... (" + std::to_string(bytes.size()) + " bytes)";
    return out;
}

std::string Shown(const FullTok& t)
{
    return "{kind " + std::to_string(t.Kind) + " text \"" + Shown(t.Text) + "\" blanks \"" + Shown(t.Blanks) +
           "\" blank source \"" + Shown(t.BlankSource) + "\" source \"" + Shown(t.TokenSource) + "\"}";
}

// White space as the reader must normalise it: a line feed stays, bytes 14 to 32 become a
// space, everything else (tab, CR, the other control bytes, NUL) is dropped.
std::string NormalisedBlanks(std::string_view source)
{
    std::string out;
    for (char c : source) {
        const auto b = static_cast<unsigned char>(c);
        if (b == '\n') out += '\n';
        else if (b >= 14 && b <= 32) out += ' ';
    }
    return out;
}

bool IsKnownKind(int kind) { return kind <= KindNumber || kind == KindComment || kind > 32; }

// The tokens of one reading, checked on their own: the end comes last and only there, every
// other token has source bytes, none holds a NUL, the white space is white space and
// normalised by the rule, and the spans put back together give the input.
::testing::AssertionResult WellFormed(const std::vector<FullTok>& toks, const std::string& input)
{
    std::string joined;
    for (std::size_t i = 0; i < toks.size(); ++i) {
        const FullTok& t = toks[i];
        const bool last = i + 1 == toks.size();
        auto fail = [&](const char* what) {
            return ::testing::AssertionFailure() << "token " << i << " of " << toks.size() << " " << what << ": "
                                                 << Shown(t) << "\n  input: " << Shown(input);
        };
        if ((t.Kind == KindEnd) != last) return fail("breaks the rule that kind 0 comes last and only last");
        if (!IsKnownKind(t.Kind)) return fail("has a kind that never occurs");
        if (t.TokenSource.empty() != last) return fail("has source bytes only if it is not the end");
        if (t.TokenSource.find('\0') != std::string::npos) return fail("holds a NUL");
        if (std::any_of(t.BlankSource.begin(), t.BlankSource.end(),
                        [](char c) { return static_cast<unsigned char>(c) > 32; }))
            return fail("has a byte above 32 in its white space");
        if (t.Blanks != NormalisedBlanks(t.BlankSource)) return fail("has Blanks that do not match its white space");
        joined += t.BlankSource;
        joined += t.TokenSource;
    }
    if (joined != input) {
        const auto diff = std::mismatch(joined.begin(), joined.end(), input.begin(), input.end());
        return ::testing::AssertionFailure() << "the spans give back " << joined.size() << " bytes of "
                                             << input.size() << ", differing from offset "
                                             << (diff.second - input.begin()) << "\n  input: " << Shown(input);
    }
    return ::testing::AssertionSuccess();
}

// Reads all tokens of `input` with each buffer size and compares them with a reading whose
// buffer holds the whole input at once, which must itself be well formed.
::testing::AssertionResult SameAtAllSizes(const TokenRules& rules, const std::string& input,
                                          const std::vector<std::size_t>& sizes)
{
    const auto want = AllTokens(rules, input, input.size() + 1);
    if (auto result = WellFormed(want, input); !result) return result;
    for (std::size_t size : sizes) {
        const auto got = AllTokens(rules, input, size);
        if (got == want) continue;
        std::size_t i = 0;
        while (i < got.size() && i < want.size() && got[i] == want[i]) ++i;
        auto failure = ::testing::AssertionFailure() << "with a buffer of " << size << " bytes, token " << i;
        if (i < got.size()) failure << " is " << Shown(got[i]);
        else failure << " is missing";
        if (i < want.size()) failure << "; with the whole input in the buffer it is " << Shown(want[i]);
        else failure << "; with the whole input in the buffer there is none";
        return failure << "\n  input: " << Shown(input);
    }
    return ::testing::AssertionSuccess();
}

// Every small size (so that a window boundary falls on every position of a short input), a
// few larger ones, the default, and sizes around the input's own length.
std::vector<std::size_t> SweepSizes(const std::string& input)
{
    std::vector<std::size_t> sizes;
    for (std::size_t s = 2; s <= 64; ++s) sizes.push_back(s);
    for (std::size_t s : {100u, 1000u, 4096u}) sizes.push_back(s);
    if (input.size() > 1) sizes.push_back(input.size() - 1);
    sizes.push_back(input.size());
    return sizes;
}

std::vector<std::size_t> QuickSizes(const std::string& input)
{
    return {2, 3, 5, 8, 13, 21, 64, 4096, std::max<std::size_t>(input.size(), 2)};
}

/// A stream that hands out its bytes a few at a time, as a pipe may.
class TricklingStream : public ByteStream {
public:
    explicit TricklingStream(std::string bytes) : Bytes(std::move(bytes)) {}
    std::size_t Read(char* into, std::size_t count) override
    {
        std::size_t n = std::min({count, Bytes.size() - Position, std::size_t{1} + Calls++ % 7});
        Bytes.copy(into, n, Position);
        Position += n;
        return n;
    }

private:
    std::string Bytes;
    std::size_t Position = 0;
    std::size_t Calls = 0;
};

// All tokens from a reader over `stream`, and the notices it gave.
struct Reading {
    std::vector<FullTok> Tokens;
    std::vector<std::string> Notices;
};

Reading ReadAll(const TokenRules& rules, ByteStream& stream, std::size_t bufferSize = ParserBufferSize)
{
    RecordingParser reader(rules, stream, bufferSize);
    reader.ReadToken();
    Reading out;
    for (;;) {
        out.Tokens.push_back({reader.Kind, reader.TokenText(), reader.Blanks, std::string(reader.BlankSource()),
                              std::string(reader.TokenSource())});
        if (reader.Kind == KindEnd) break;
        reader.ReadToken();
    }
    out.Notices = reader.Errors;
    return out;
}

Reading ReadAll(const TokenRules& rules, const std::string& input, std::size_t bufferSize = ParserBufferSize)
{
    MemoryStream stream(input);
    return ReadAll(rules, stream, bufferSize);
}

// The offset in the input at which each token's own bytes start.
std::vector<std::size_t> TokenOffsets(const std::vector<FullTok>& toks)
{
    std::vector<std::size_t> out;
    std::size_t at = 0;
    for (const FullTok& t : toks) {
        at += t.BlankSource.size();
        out.push_back(at);
        at += t.TokenSource.size();
    }
    return out;
}

std::vector<std::filesystem::path> FixturePaths()
{
    std::vector<std::filesystem::path> paths;
    for (const auto& entry : std::filesystem::directory_iterator(KOL_FIXTURES))
        if (entry.is_regular_file()) paths.push_back(entry.path());
    std::sort(paths.begin(), paths.end());
    return paths;
}

// ---- Buffer sizes and streams do not change the tokens ---------------------------------

TEST(ReaderInvariance, FixturesReadTheSameAtEveryBufferSize)
{
    const auto paths = FixturePaths();
    ASSERT_FALSE(paths.empty()) << "no fixtures in " << KOL_FIXTURES;
    for (const auto& path : paths) {
        const std::string input = ReadFile(path);
        for (const Language& language : Languages)
            EXPECT_TRUE(SameAtAllSizes(*language.Rules, input, SweepSizes(input)))
                << path.filename() << " read as " << language.Name;
    }
}

TEST(ReaderInvariance, RandomBytesReadTheSameAtEveryBufferSize)
{
    std::mt19937 random(20240611);
    std::uniform_int_distribution<int> byte(0, 255);
    for (int n = 0; n < 300; ++n) {
        // Mostly short inputs, where the small buffers put boundaries everywhere; now and then
        // one of a few kilobytes, with lines (line feeds are rare here) longer than the default
        // buffer.
        const std::size_t length = n % 10 == 9 ? 3000 + random() % 6000 : random() % 200;
        std::string input;
        for (std::size_t i = 0; i < length; ++i) input += static_cast<char>(byte(random));
        for (const Language& language : Languages) {
            ASSERT_TRUE(SameAtAllSizes(*language.Rules, input, QuickSizes(input)))
                << "random input " << n << " read as " << language.Name;
        }
    }
}

TEST(ReaderInvariance, RandomTokenFragmentsReadTheSameAtEveryBufferSize)
{
    // The bytes and pairs the scanners decide on, mixed at random: quotes, comment openers and
    // closers, line breaks, NULs, words, numbers and white space.
    const std::vector<std::string> fragments = {
        "'", "''", "\"", "\"\"", "{", "}", "(*", "*)", "(", ")", "*", "//", "/", "\r", "\n", "\r\n",
        std::string(1, '\0'), "abc", "x", "_", "Begin", "7", "12", "1.5", ",", ".", ".a", " ", "  ", "\t",
        "\x01", "\x1f", ";", ":=", "\xe9", "\x7f",
    };
    std::mt19937 random(77001);
    for (int n = 0; n < 400; ++n) {
        std::string input;
        const std::size_t count = n % 20 == 19 ? 2000 : 1 + random() % 120;
        for (std::size_t i = 0; i < count; ++i) {
            const std::string& f = fragments[random() % fragments.size()];
            // Sometimes a long run of one fragment: a long word, comment or line.
            const std::size_t repeat = random() % 40 == 0 ? 50 + random() % 300 : 1;
            for (std::size_t r = 0; r < repeat; ++r) input += f;
        }
        for (const Language& language : Languages) {
            ASSERT_TRUE(SameAtAllSizes(*language.Rules, input, QuickSizes(input)))
                << "fragment input " << n << " read as " << language.Name;
        }
    }
}

TEST(ReaderInvariance, ShortReadsFromTheStreamGiveTheSameTokens)
{
    std::vector<std::string> inputs;
    for (const auto& path : FixturePaths()) inputs.push_back(ReadFile(path));
    inputs.push_back(std::string(9000, 'w') + "\n" + std::string(5000, ' ') + "x");
    for (const std::string& input : inputs) {
        for (const Language& language : Languages) {
            for (std::size_t size : {2u, 13u, 4096u}) {
                TricklingStream stream(input);
                EXPECT_EQ(ReadAll(*language.Rules, stream, size).Tokens, AllTokens(*language.Rules, input, size))
                    << language.Name << ", buffer " << size << ", input " << Shown(input, 60);
            }
        }
    }
}

// ---- NUL bytes -------------------------------------------------------------------------

TEST(NulBytes, EndTheTokenAndAddNothingToTheWhiteSpace)
{
    const std::string Z(1, '\0');
    struct NulCase {
        std::string_view Name;
        std::string Input;
        std::vector<FullTok> Want; // the final kind-0 token included
    };
    const std::vector<NulCase> cases = {
        {"a NUL between two words", "abc" + Z + "def",
         {{1, "abc", "", "", "abc"}, {1, "def", "", Z, "def"}, {0, "", "", "", ""}}},
        {"a NUL among white space", "a \t" + Z + "\n b",
         {{1, "a", "", "", "a"}, {1, "b", " \n ", " \t" + Z + "\n ", "b"}, {0, "", "", "", ""}}},
        {"NULs at the start and the end", Z + Z + "a" + Z,
         {{1, "a", "", Z + Z, "a"}, {0, "", "", Z, ""}}},
        {"only NULs", Z + Z + Z, {{0, "", "", Z + Z + Z, ""}}},
        {"a NUL after ( stops a comment from opening", "(" + Z + "*",
         {{1, "(", "", "", "("}, {42, "*", "", Z, "*"}, {0, "", "", "", ""}}},
        {"a NUL after / stops a line comment from opening", "/" + Z + "/x",
         {{1, "/", "", "", "/"}, {1, "/", "", Z, "/"}, {1, "x", "", "", "x"}, {0, "", "", "", ""}}},
        {"a NUL in a line comment", "//a" + Z + "b",
         {{6, "//a", "", "", "//a"}, {1, "b", "", Z, "b"}, {0, "", "", "", ""}}},
        {"a NUL after a doubled quote's first half", "'a'" + Z + "'",
         {{2, "a", "", "", "'a'"}, {2, "", "", Z, "'"}, {0, "", "", "", ""}}},
    };
    for (const NulCase& c : cases) {
        SCOPED_TRACE(c.Name);
        // Every buffer size, so that the NUL also falls where the sentinel stands.
        for (std::size_t size = 2; size <= c.Input.size() + 1; ++size)
            EXPECT_EQ(AllTokens(PascalRules, c.Input, size), c.Want) << "buffer " << size;
    }
}

TEST(NulBytes, NulFixture)
{
    // nul.pas has NULs at its first and last byte, inside a word, a brace comment, a paren
    // comment, a string, in a pair at a line start, and between "(" and "*".
    const std::string input = ReadFixture("nul.pas");
    const auto toks = AllTokens(PascalRules, input);
    ASSERT_TRUE(WellFormed(toks, input));
    const std::string Z(1, '\0');

    EXPECT_EQ(toks.front(), (FullTok{1, "program", "", Z, "program"}));
    EXPECT_EQ(toks.back(), (FullTok{0, "", "\n", "\n" + Z, ""}));

    auto at = [&](std::string_view source) {
        auto it = std::find_if(toks.begin(), toks.end(), [&](const FullTok& t) { return t.TokenSource == source; });
        EXPECT_NE(it, toks.end()) << "no token " << Shown(source);
        return it == toks.end() ? std::size_t{0} : static_cast<std::size_t>(it - toks.begin());
    };
    const std::size_t abc = at("abc");
    EXPECT_EQ(toks[abc + 1], (FullTok{1, "def", "", Z, "def"}));
    const std::size_t brace = at("{ a comment ");
    EXPECT_EQ(toks[brace].Kind, KindComment);
    EXPECT_EQ(toks[brace + 1], (FullTok{1, "cut", " ", Z + " ", "cut"}));
    EXPECT_EQ(toks[at("(* and another")].Kind, KindComment);
    const std::size_t half = at("'half");
    EXPECT_EQ(toks[half], (FullTok{2, "half", " ", " ", "'half"}));
    EXPECT_EQ(toks[half + 1], (FullTok{1, "way", "", Z, "way"}));
    // The pair of NULs at the start of a line adds nothing to the white space after it.
    auto second = std::find_if(toks.begin() + static_cast<std::ptrdiff_t>(abc) + 2, toks.end(),
                               [](const FullTok& t) { return t.TokenSource == "def"; });
    ASSERT_NE(second, toks.end());
    EXPECT_EQ(second->BlankSource, Z + Z + "  ");
    EXPECT_EQ(second->Blanks, "  ");
    // "(" NUL "*" is a lone parenthesis and a star, no comment.
    auto paren = std::find_if(second, toks.end(), [](const FullTok& t) { return t.TokenSource == "("; });
    ASSERT_NE(paren, toks.end());
    EXPECT_EQ(paren[1], (FullTok{42, "*", "", Z, "*"}));
}

// ---- The SLineTooLong notice -----------------------------------------------------------

// `length` bytes of words and spaces, with no line feed.
std::string Line(std::size_t length)
{
    std::string s;
    while (s.size() < length) s += "word ";
    s.resize(length);
    return s;
}

TEST(LineTooLongNotice, GivenOnceWhenALineDoesNotFitTheStartingBuffer)
{
    struct NoticeCase {
        std::string_view Name;
        std::string Input;
        bool Notice;
    };
    // A line and its line feed fit in one byte less than the buffer (the last byte holds the
    // sentinel); so does a last line without a line feed.
    const std::vector<NoticeCase> cases = {
        {"4095 bytes without a line feed", Line(4095), false},
        {"4096 bytes without a line feed", Line(4096), true},
        {"4094 bytes and a line feed", Line(4094) + "\n", false},
        {"4095 bytes and a line feed", Line(4095) + "\n", true},
        {"a full line, then a full last line", Line(4094) + "\n" + Line(4095), false},
        {"a long line after short ones", Line(100) + "\n" + Line(50) + "\n" + Line(10000) + "\nend", true},
        {"three long lines", Line(5000) + "\n" + Line(6000) + "\n" + Line(7000), true},
        {"many short lines, far more than the buffer", [] {
             std::string s;
             while (s.size() < 100000) s += Line(70) + "\n";
             return s;
         }(), false},
        {"a long comment of short lines", "{" + [] {
             std::string s;
             while (s.size() < 20000) s += Line(70) + "\n";
             return s;
         }() + "}", false},
        {"a long comment on one line", "{" + Line(20000) + "}", true},
    };
    for (const NoticeCase& c : cases) {
        SCOPED_TRACE(c.Name);
        const Reading r = ReadAll(PascalRules, c.Input);
        EXPECT_EQ(r.Notices, c.Notice ? std::vector<std::string>{std::string(SLineTooLong)} : std::vector<std::string>{});
        // The notice changes nothing: the tokens are those of a buffer that holds everything.
        EXPECT_EQ(r.Tokens, AllTokens(PascalRules, c.Input, c.Input.size() + 1));
    }
}

TEST(LineTooLongNotice, FollowsTheStartingBufferSize)
{
    const std::string input = "ab\nabcdef\nabc\n";
    EXPECT_TRUE(ReadAll(VBScriptRules, input, 8).Notices.empty()); // "abcdef\n" is 7 bytes
    EXPECT_EQ(ReadAll(VBScriptRules, input, 7).Notices, std::vector<std::string>{std::string(SLineTooLong)});
}

// ---- The fixtures' own edges -----------------------------------------------------------

TEST(Fixtures, LongLineComesOutWhole)
{
    // long-line.pas has one line of 5000 bytes: a table "Ramp: array[0..K] ... = (0, 1, ..., K);"
    // and a line comment that pads it to length.
    const std::string input = ReadFixture("long-line.pas");
    const Reading r = ReadAll(PascalRules, input);
    EXPECT_EQ(r.Notices, std::vector<std::string>{std::string(SLineTooLong)});
    ASSERT_TRUE(WellFormed(r.Tokens, input));

    const auto& toks = r.Tokens;
    auto ramp = std::find_if(toks.begin(), toks.end(), [](const FullTok& t) { return t.Text == "Ramp"; });
    ASSERT_NE(ramp, toks.end());
    const std::size_t lineStart = input.rfind('\n', TokenOffsets(toks)[static_cast<std::size_t>(ramp - toks.begin())]) + 1;
    const std::size_t lineEnd = input.find('\n', lineStart);
    ASSERT_EQ(lineEnd - lineStart, 5000u) << "the fixture's long line";

    ASSERT_EQ(ramp[4].Kind, KindNumber);
    ASSERT_TRUE(ramp[4].Text.starts_with("0.."));
    const int last = std::stoi(ramp[4].Text.substr(3));
    auto t = std::find_if(ramp, toks.end(), [](const FullTok& x) { return x.Text == "("; });
    ASSERT_NE(t, toks.end());
    // A number takes the comma after it.
    for (int n = 0; n <= last; ++n) {
        const std::string number = std::to_string(n) + (n < last ? "," : "");
        ++t;
        ASSERT_EQ(*t, (FullTok{KindNumber, number, n ? " " : "", n ? " " : "", number}));
    }
    ASSERT_EQ((++t)->Text, ")");
    ASSERT_EQ((++t)->Text, ";");
    ++t;
    EXPECT_EQ(t->Kind, KindComment);
    EXPECT_EQ(TokenOffsets(toks)[static_cast<std::size_t>(t - toks.begin())] + t->TokenSource.size(), lineEnd)
        << "the line comment runs to the end of the long line";
}

TEST(Fixtures, MultiLineCommentsAcrossWindowBoundariesAreOneToken)
{
    // multiline-comment.pas has a brace comment that runs past the end of the first window of
    // a 4096-byte buffer, and a paren comment longer than the buffer; no line is long.
    const std::string input = ReadFixture("multiline-comment.pas");
    const std::size_t braceAt = input.find("{ How"), braceEnd = input.find('}', braceAt) + 1;
    const std::size_t parenAt = input.find("(* Change"), parenEnd = input.find("*)", parenAt) + 2;
    ASSERT_NE(braceAt, std::string::npos);
    ASSERT_NE(parenAt, std::string::npos);
    // The first window ends after the last line feed that leaves a byte for the sentinel.
    const std::size_t firstWindowEnd = input.rfind('\n', ParserBufferSize - 2) + 1;
    ASSERT_LT(braceAt, firstWindowEnd);
    ASSERT_GT(braceEnd, firstWindowEnd);
    ASSERT_GT(parenEnd - parenAt, ParserBufferSize);

    const Reading r = ReadAll(PascalRules, input);
    EXPECT_TRUE(r.Notices.empty()) << "the buffer grows for the comment, but no line is too long";
    ASSERT_TRUE(WellFormed(r.Tokens, input));
    const auto offsets = TokenOffsets(r.Tokens);
    for (auto [start, end] : {std::pair{braceAt, braceEnd}, std::pair{parenAt, parenEnd}}) {
        auto it = std::find(offsets.begin(), offsets.end(), start);
        ASSERT_NE(it, offsets.end()) << "no token starts at offset " << start;
        const FullTok& t = r.Tokens[static_cast<std::size_t>(it - offsets.begin())];
        EXPECT_EQ(t.Kind, KindComment);
        EXPECT_EQ(t.TokenSource, input.substr(start, end - start));
        EXPECT_EQ(t.Text, t.TokenSource);
    }
}

TEST(Fixtures, ContinuedStringLongerThanTheBufferIsOneToken)
{
    // continued-string.pas has one literal of about 5 KB, left open at each line end and
    // continued by a quote at the start of the next line.
    const std::string input = ReadFixture("continued-string.pas");
    const std::size_t start = input.find("\n'") + 1, end = input.find("';") + 1;
    ASSERT_GT(end - start, ParserBufferSize);

    const Reading r = ReadAll(PascalRules, input);
    ASSERT_TRUE(WellFormed(r.Tokens, input));
    std::vector<FullTok> strings;
    std::copy_if(r.Tokens.begin(), r.Tokens.end(), std::back_inserter(strings),
                 [](const FullTok& t) { return t.Kind == KindString; });
    ASSERT_EQ(strings.size(), 1u);
    EXPECT_EQ(strings[0].TokenSource, input.substr(start, end - start));
    // The text is the parts one after another, the line feeds and quotes between them gone.
    std::string parts = strings[0].TokenSource.substr(1, strings[0].TokenSource.size() - 2);
    for (std::size_t at; (at = parts.find("\n'")) != std::string::npos;) parts.erase(at, 2);
    EXPECT_EQ(strings[0].Text, parts);
}

TEST(Fixtures, CrLfLineEndsGiveOneLineFeedInBlanks)
{
    // crlf.vbs ends every line in CR LF and holds no literal left open at a line end.
    const std::string input = ReadFixture("crlf.vbs");
    ASSERT_NE(input.find("\r\n"), std::string::npos);
    const auto toks = AllTokens(VBScriptRules, input);
    ASSERT_TRUE(WellFormed(toks, input));

    auto find = [&](std::string_view text) {
        return *std::find_if(toks.begin(), toks.end(), [&](const FullTok& t) { return t.Text == text; });
    };
    EXPECT_EQ(find("Option"), (FullTok{1, "Option", "\n", "\r\n", "Option"}));
    EXPECT_EQ(find("Dim"), (FullTok{1, "Dim", "\n\n", "\r\n\r\n", "Dim"}));
    EXPECT_EQ(find("If"), (FullTok{1, "If", "\n", "\r\n\t", "If"}));
    EXPECT_EQ(toks.back(), (FullTok{0, "", "\n", "\r\n", ""}));
    for (const FullTok& t : toks) {
        if (t.Kind == KindComment) {
            EXPECT_EQ(t.TokenSource.find('\r'), std::string::npos) << Shown(t);
        }
    }

    // The same file with bare line feeds gives the same tokens; only the white space's source
    // bytes differ.
    std::string lf = input;
    for (std::size_t at; (at = lf.find("\r\n")) != std::string::npos;) lf.erase(at, 1);
    auto lfToks = AllTokens(VBScriptRules, lf);
    ASSERT_EQ(lfToks.size(), toks.size());
    for (std::size_t i = 0; i < toks.size(); ++i) {
        EXPECT_EQ((Tok{lfToks[i].Kind, lfToks[i].Text, lfToks[i].Blanks}), (Tok{toks[i].Kind, toks[i].Text, toks[i].Blanks}))
            << "token " << i;
    }
}

TEST(Fixtures, NoFinalNewlineKeepsTheLastToken)
{
    // no-final-newline.pas ends in "end." with no line feed after it.
    const std::string input = ReadFixture("no-final-newline.pas");
    ASSERT_TRUE(input.ends_with("end."));
    for (std::size_t size : {std::size_t{2}, std::size_t{13}, input.size() - 1, input.size(), ParserBufferSize}) {
        SCOPED_TRACE(size);
        const auto toks = AllTokens(PascalRules, input, size);
        ASSERT_GE(toks.size(), 3u);
        EXPECT_EQ(toks[toks.size() - 3], (FullTok{1, "end", "\n", "\n", "end"}));
        EXPECT_EQ(toks[toks.size() - 2], (FullTok{46, ".", "", "", "."}));
        EXPECT_EQ(toks.back(), (FullTok{0, "", "", "", ""}));
    }
}

} // namespace
