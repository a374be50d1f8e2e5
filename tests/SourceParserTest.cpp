// The token rules of both languages, case by case.
#include "TokenTestSupport.h"

#include <gtest/gtest.h>

using namespace NewKolParse;
using namespace NewKolParse::testing;

namespace {

// Checks how source text is split into tokens under the Pascal and VBScript rules. Tables pair an
// input with the tokens expected from it, and one loop runs each table through the Tokens helper,
// which drops the closing end token. The tests after the tables use a reader directly, or the
// helper that keeps the end token, to pin down what is reported at the end of the input.
struct Case {
    std::string_view Name;
    std::string Input;
    std::vector<Tok> Want;
};

// These are std::string objects so that + can join them to literals. They stand above the tables
// because namespace-scope objects in one file are initialised in order, and the tables read them.
const std::string LF = "\n", CR = "\r", Q = "\"";

// Each expected token is kind, text, then the blanks before it. Words are 1, strings 2, numbers 3
// and comments 6; other symbols carry their byte value, so ":" is 58. Inputs holding a NUL pass an
// explicit length, since a plain literal would stop there. In the six bytes of 'ab\0c' the NUL
// closes the string "ab", c is a word, and the last quote opens a new, empty string.
const std::vector<Case> PascalCases = {
    {"assignment with a doubled quote and a comment", "x := 'It''s';  { note }",
     {{1, "x", ""}, {58, ":", " "}, {61, "=", ""}, {2, "It's", " "}, {59, ";", ""}, {6, "{ note }", "  "}}},
    {"(*) is a whole comment", "(*)x*)", {{6, "(*)", ""}, {1, "x", ""}, {42, "*", ""}, {41, ")", ""}}},
    {"comments do not nest", "{ a { b } c }", {{6, "{ a { b }", ""}, {1, "c", " "}, {125, "}", " "}}},
    {"lone slash and a line comment", "a/b//c" + CR + LF + "d",
     {{1, "a", ""}, {1, "/", ""}, {1, "b", ""}, {6, "//c", ""}, {1, "d", "\n"}}},
    {"lone parenthesis is a word", "f(x)", {{1, "f", ""}, {1, "(", ""}, {1, "x", ""}, {41, ")", ""}}},
    {"point between words", "a.b", {{1, "a", ""}, {46, ".", ""}, {1, "b", ""}}},
    {"range is one number", "a[1..10]", {{1, "a", ""}, {91, "[", ""}, {3, "1..10", ""}, {93, "]", ""}}},
    {"no prefixes or exponents", "#13 $FF 1e5",
     {{35, "#", ""}, {3, "13", ""}, {36, "$", " "}, {1, "FF", ""}, {3, "1", " "}, {1, "e5", ""}}},
    {"empty string", "''", {{2, "", ""}}},
    {"doubled quote alone", "''''", {{2, "'", ""}}},
    {"string continued after a line break", "'ab" + LF + "'cd'", {{2, "abcd", ""}}},
    {"string ended by CR LF", "'ab" + CR + LF + "x", {{2, "ab", ""}, {1, "x", "\n"}}},
    {"string swallows a bare line feed", "'ab" + LF + "x", {{2, "ab", ""}, {1, "x", ""}}},
    {"open brace comment at the end", "{ open", {{6, "{ open", ""}}},
    {"open paren comment at the end", "(*", {{6, "(*", ""}}},
    {"directive is a comment", "{$R *.res}", {{6, "{$R *.res}", ""}}},
    {"multi-line brace comment", "{a" + LF + "b}c", {{6, "{a\nb}", ""}, {1, "c", ""}}},
    {"underscore starts a word", "_begin begin1", {{1, "_begin", ""}, {1, "begin1", " "}}},
    {"tab dropped, control bytes become spaces", "a\tb\x01\x0e\x1f" "c", {{1, "a", ""}, {1, "b", ""}, {1, "c", "  "}}},
    {"NUL ends a word and is skipped", std::string("abc\0def", 7), {{1, "abc", ""}, {1, "def", ""}}},
    {"NUL ends a string", std::string("'ab\0c'", 6), {{2, "ab", ""}, {1, "c", ""}, {2, "", ""}}},
    {"NUL ends a comment", std::string("{ab\0c}", 6), {{6, "{ab", ""}, {1, "c", ""}, {125, "}", ""}}},
    {"high bytes are single tokens", "caf\xe9", {{1, "caf", ""}, {233, "\xe9", ""}}},
};

// The same input can differ from Pascal: "(" is symbol 40 here but a word there, and a point may
// begin a word, so .5 is one word and not a number.
const std::vector<Case> VBScriptCases = {
    {"doubled quotation mark", Q + "a" + Q + Q + "b" + Q, {{2, "a\"b", ""}}},
    {"comment to the end of the line", "x = 1 ' note", {{1, "x", ""}, {61, "=", " "}, {3, "1", " "}, {6, "' note", " "}}},
    {"words may start with a point", "obj.Name = .5", {{1, "obj", ""}, {1, ".Name", ""}, {61, "=", " "}, {1, ".5", " "}}},
    {"comma inside a number", "x = Array(1,2)",
     {{1, "x", ""}, {61, "=", " "}, {1, "Array", " "}, {40, "(", ""}, {3, "1,2", ""}, {41, ")", ""}}},
    {"Rem is a word", "Rem note", {{1, "Rem", ""}, {1, "note", " "}}},
    {"hex literal is not a number", "x = &H1F", {{1, "x", ""}, {61, "=", " "}, {38, "&", " "}, {1, "H1F", ""}}},
    {"open string ended by CR LF", Q + "abc" + CR + LF + "b", {{2, "abc", ""}, {1, "b", "\n"}}},
    {"byte 233 is a token of its own", "caf\xe9", {{1, "caf", ""}, {233, "\xe9", ""}}},
    {"parenthesis is a symbol", "f(x)", {{1, "f", ""}, {40, "(", ""}, {1, "x", ""}, {41, ")", ""}}},
    {"NUL ends a comment", std::string("'ab\0c", 5), {{6, "'ab", ""}, {1, "c", ""}}},
};

void RunCases(const TokenRules& rules, const std::vector<Case>& cases)
{
    for (const Case& c : cases) {
        // Adds the case name to a failure message, as all cases share one assertion.
        SCOPED_TRACE(c.Name);
        // Compares the whole list, so a missing, extra or reordered token fails too. EXPECT lets
        // the remaining cases run.
        EXPECT_EQ(Tokens(rules, c.Input), c.Want);
    }
}

TEST(TokenRules, PascalCases) { RunCases(PascalRules, PascalCases); }
TEST(TokenRules, VBScriptCases) { RunCases(VBScriptRules, VBScriptCases); }

TEST(SourceParser, EmptyStreamGivesTheEndAtOnce)
{
    MemoryStream stream("");
    auto reader = NewSourceParser(PascalRules, stream);
    // No ReadToken has been called yet: a new reader already stands on its first token.
    EXPECT_EQ(reader->Kind, KindEnd);
    EXPECT_EQ(reader->Blanks, "");
    EXPECT_EQ(reader->TokenText(), "");
    EXPECT_EQ(reader->ReadToken(), KindEnd);
}

TEST(SourceParser, WhiteSpaceOnlyStream)
{
    const std::string input = "  \r\n\t \n";
    auto all = AllTokens(PascalRules, input);
    // Stops the test here if the count is wrong, before all[0] is used.
    ASSERT_EQ(all.size(), 1u);
    EXPECT_EQ(all[0].Kind, KindEnd);
    // The end token carries the trailing white space: CR LF becomes one line feed and the tab is
    // dropped, while BlankSource keeps the original bytes.
    EXPECT_EQ(all[0].Blanks, "  \n \n");
    EXPECT_EQ(all[0].BlankSource, input);
}

TEST(SourceParser, EndIsFinal)
{
    MemoryStream stream(std::string("abc\0def", 7));
    auto reader = NewSourceParser(VBScriptRules, stream);
    EXPECT_EQ(reader->TokenText(), "abc");
    EXPECT_EQ(reader->ReadToken(), KindWord);
    EXPECT_EQ(reader->TokenText(), "def");
    // The skipped NUL still shows in the raw blanks; the explicit length keeps the view from being
    // empty.
    EXPECT_EQ(reader->BlankSource(), std::string_view("\0", 1));
    // Repeated reads must stay at the end without bringing back the text or blanks of "def".
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(reader->ReadToken(), KindEnd);
        EXPECT_EQ(reader->Blanks, "");
        EXPECT_EQ(reader->TokenText(), "");
    }
}

} // namespace
