// `kolparse tokens`, run as a program: its line format and escapes, standard input, and its
// exit codes and messages for unreadable files, wrong usage and a failed write.
#include "TokenTestSupport.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <sys/wait.h>

using namespace NewKolParse;
using namespace NewKolParse::testing;
namespace fs = std::filesystem;
using namespace std::string_literals;

namespace {

// Reads in binary so that CR LF and NUL bytes come back as they are on disk. A file that is
// missing or cannot be opened gives "", with no error; Run relies on that when standard output
// went elsewhere and its "stdout" file was never made.
std::string ReadFile(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

// The stream's destructor flushes and closes the file on return, so a program started afterwards
// sees all the bytes. Binary mode keeps "\n" and "\r\n" as given.
void WriteFile(const fs::path& path, const std::string& bytes)
{
    std::ofstream out(path, std::ios::binary);
    out << bytes;
}

// Makes one shell word of any text without NUL. Inside single quotes the shell takes everything
// literally except the quote itself, so that one closes the word, adds an escaped quote and opens
// it again: it's becomes 'it'\''s'. An empty argument becomes '' and is still passed on.
std::string Quoted(const std::string& arg)
{
    std::string q = "'";
    for (char c : arg) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return q + "'";
}

struct Result {
    // Stays -1 when there is no exit status to report, which no expected value in these tests
    // equals.
    int Exit = -1;
    std::string Out, Err;
};

class KolparseTool : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The process id and the test's name keep tests that run at the same time, in one build
        // directory or several, from sharing files.
        Dir = fs::path(::testing::TempDir()) /
              ("kolparse-tool-" + std::to_string(::getpid()) + "-" +
               ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::create_directories(Dir);
    }
    void TearDown() override { fs::remove_all(Dir); }

    // Runs kolparse with `args` through the shell; `redirect` may feed standard input or send
    // standard output elsewhere.
    Result Run(const std::vector<std::string>& args, const std::string& before = "",
               const std::string& redirect = "") const
    {
        // `before` goes in unquoted because it is shell text, such as "cat 'f' | " or "cd 'dir' &&
        // ". The caller has to quote the paths inside it.
        std::string command = before + Quoted(KOLPARSE_EXE);
        for (const std::string& a : args) command += " " + Quoted(a);
        const fs::path out = Dir / "stdout", err = Dir / "stderr";
        // A non-empty `redirect` replaces the default one, so a caller that only wants to feed
        // standard input must also send the output to Dir/"stdout" to see it in Out. With output
        // sent elsewhere, Out is empty or holds what an earlier run in the same test left there.
        // After a pipe in `before`, both redirections belong to kolparse alone.
        command += " " + (redirect.empty() ? "> " + Quoted(out.string()) : redirect) + " 2> " + Quoted(err.string());
        const int status = std::system(command.c_str());
        Result r;
        // For a pipeline the status is that of its last command, which is kolparse and not cat. A
        // shell ended by a signal has no exit status and gives -1; a shell that outlives a program
        // killed by a signal reports 128 plus the signal number. Neither can pass for 0, 1 or 2.
        r.Exit = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        r.Out = ReadFile(out);
        r.Err = ReadFile(err);
        return r;
    }

    // Returns the full path, ready to be an argument of Run. An existing file of that name is
    // replaced.
    fs::path Write(const std::string& name, const std::string& bytes) const
    {
        WriteFile(Dir / name, bytes);
        return Dir / name;
    }

    // Also holds the "stdout" and "stderr" files that each Run overwrites, so input files need
    // other names.
    fs::path Dir;
};

// Undoes the tool's escapes; fails on any other escape, on upper-case hex, and on a byte that
// should have been escaped.
::testing::AssertionResult Unescape(std::string_view field, std::string& out)
{
    out.clear();
    for (std::size_t i = 0; i < field.size(); ++i) {
        // Where char is signed, byte 0xE9 would be negative; as unsigned it is 233, and the
        // message shows that number.
        const auto b = static_cast<unsigned char>(field[i]);
        if (b < 32 || b >= 127) return ::testing::AssertionFailure() << "unescaped byte " << int(b);
        if (b != '\\') {
            out += field[i];
            continue;
        }
        // Moves on to the character after the backslash, which the switch then reads.
        if (++i == field.size()) return ::testing::AssertionFailure() << "a lone backslash at the end";
        switch (field[i]) {
        case '\\': out += '\\'; break;
        case 'n': out += '\n'; break;
        case 'r': out += '\r'; break;
        case 't': out += '\t'; break;
        case 'x': {
            // `i` is at the x, so i + 1 is at most the field's length and substr cannot throw. A
            // field that ends early, as in \x4, gives a shorter view, which the size check
            // refuses.
            const std::string_view hex = field.substr(i + 1, 2);
            if (hex.size() != 2 || hex.find_first_not_of("0123456789abcdef") != std::string_view::npos)
                return ::testing::AssertionFailure() << "bad \\x escape in " << field;
            const int value = std::stoi(std::string(hex), nullptr, 16);
            // Each byte may have only one spelling: \x41 is refused because A stands for itself.
            // The backslash is printable too but is left to the next check, so that \x5c gets the
            // message about the short escape.
            if (value >= 32 && value < 127 && value != '\\')
                return ::testing::AssertionFailure() << "a printable byte escaped as \\x" << hex;
            if (value == '\n' || value == '\r' || value == '\t' || value == '\\')
                return ::testing::AssertionFailure() << "\\x" << hex << " where a short escape is due";
            out += static_cast<char>(value);
            // Leaves `i` on the second hex digit; the loop's own step then passes it.
            i += 2;
            break;
        }
        default: return ::testing::AssertionFailure() << "unknown escape \\" << field[i];
        }
    }
    return ::testing::AssertionSuccess();
}

// Parses the tool's output back into tokens.
::testing::AssertionResult Decode(const std::string& output, std::vector<FullTok>& toks)
{
    toks.clear();
    // With a line feed certain at the end, the search below finds one for every line and `end` is
    // never npos.
    if (output.empty() || output.back() != '\n') return ::testing::AssertionFailure() << "output does not end a line";
    std::size_t start = 0;
    while (start < output.size()) {
        const std::size_t end = output.find('\n', start);
        const std::string line = output.substr(start, end - start);
        start = end + 1;
        std::vector<std::string> fields;
        std::size_t from = 0;
        for (std::size_t tab; (tab = line.find('\t', from)) != std::string::npos; from = tab + 1)
            fields.push_back(line.substr(from, tab - from));
        // The loop stops at the last tab, so the rest of the line is added here. Empty fields
        // count: "0" followed by four tabs gives five fields, the last four empty.
        fields.push_back(line.substr(from));
        if (fields.size() != 5) return ::testing::AssertionFailure() << "line with " << fields.size() << " fields: " << line;
        // Letting only digits through keeps std::stoi from throwing on letters or an empty field,
        // and refuses a sign.
        if (fields[0].empty() || fields[0].find_first_not_of("0123456789") != std::string::npos)
            return ::testing::AssertionFailure() << "kind is not decimal: " << line;
        FullTok t{std::stoi(fields[0]), "", "", "", ""};
        for (auto [field, into] : {std::pair{&fields[1], &t.Blanks}, std::pair{&fields[2], &t.Text},
                                   std::pair{&fields[3], &t.BlankSource}, std::pair{&fields[4], &t.TokenSource}}) {
            // On failure the whole line is added to Unescape's own message, since that names only
            // the byte or escape.
            if (auto r = Unescape(*field, *into); !r) return r << " in line: " << line;
        }
        toks.push_back(std::move(t));
    }
    return ::testing::AssertionSuccess();
}

TEST_F(KolparseTool, PrintsFiveEscapedFieldsPerToken)
{
    // A tab and CR LF in the white space, a backslash and a doubled quote in a string, control
    // and high bytes in a comment, a NUL between tokens, no final line feed.
    const fs::path file = Write("sample.pas", "x\t:='a''\\'\r\n{\x01\x7f\xe9}\0z"s);
    const Result r = Run({"tokens", "--language", "pascal", file.string()});
    EXPECT_EQ(r.Exit, 0);
    EXPECT_EQ(r.Err, "");
    // The second and third fields hold the blanks and text as the reader gives them, the last two
    // their source. So the tab before ":" is empty in the second field but \t in the fourth, CR LF
    // is \n in one and \r\n in the other, and the NUL shows only as \x00 in the source. The
    // string's text has one quote where its source has two. A line of kind 0 with four empty
    // fields closes the output.
    EXPECT_EQ(r.Out, "1\t\tx\t\tx\n"
                     "58\t\t:\t\\t\t:\n"
                     "61\t\t=\t\t=\n"
                     "2\t\ta'\\\\\t\t'a''\\\\'\n"
                     "6\t\\n\t{\\x01\\x7f\\xe9}\t\\r\\n\t{\\x01\\x7f\\xe9}\n"
                     "1\t\tz\t\\x00\tz\n"
                     "0\t\t\t\t\n");
}

// Runs each input under both languages, whatever its extension, decodes the printed lines and
// compares them with what AllTokens gives for the same bytes inside this process.
TEST_F(KolparseTool, OutputDecodesToTheReadersTokens)
{
    std::vector<fs::path> inputs;
    for (const auto& entry : fs::directory_iterator(KOL_FIXTURES))
        if (entry.is_regular_file()) inputs.push_back(entry.path());
    // Without this, an empty fixture directory would leave only the big file to check and go
    // unnoticed.
    ASSERT_FALSE(inputs.empty());
    // Output of several hundred kilobytes, written in more than one piece.
    std::string big;
    for (int i = 0; i < 20; ++i) big += ReadFile(fs::path(KOL_FIXTURES) / "multiline-comment.pas");
    inputs.push_back(Write("big.pas", big));

    for (const fs::path& path : inputs) {
        const std::string bytes = ReadFile(path);
        for (auto [name, rules] : {std::pair{"pascal", &PascalRules}, std::pair{"vbscript", &VBScriptRules}}) {
            SCOPED_TRACE(path.filename().string() + " as " + name);
            const Result r = Run({"tokens", "--language", name, path.string()});
            // A failed run has no output worth decoding, so the test stops here.
            ASSERT_EQ(r.Exit, 0) << r.Err;
            std::vector<FullTok> toks;
            ASSERT_TRUE(Decode(r.Out, toks));
            EXPECT_EQ(toks, AllTokens(*rules, bytes));
        }
    }
}

TEST_F(KolparseTool, DashReadsStandardInput)
{
    const fs::path file = fs::path(KOL_FIXTURES) / "crlf.vbs";
    const Result fromFile = Run({"tokens", "--language", "vbscript", file.string()});
    ASSERT_EQ(fromFile.Exit, 0);
    // Through a pipe, which hands the bytes out in pieces, and from a redirected file.
    const Result piped = Run({"tokens", "--language", "vbscript", "-"}, "cat " + Quoted(file.string()) + " | ");
    // The redirect names the "stdout" file itself, because Run adds its default only when none is
    // given. `fromFile` holds its own copy of the earlier output, so overwriting that file does no
    // harm.
    const Result redirected = Run({"tokens", "--language", "vbscript", "-"}, "",
                                  "< " + Quoted(file.string()) + " > " + Quoted((Dir / "stdout").string()));
    for (const Result* r : {&piped, &redirected}) {
        EXPECT_EQ(r->Exit, 0);
        EXPECT_EQ(r->Err, "");
        EXPECT_EQ(r->Out, fromFile.Out);
    }
}

TEST_F(KolparseTool, UnreadableFileIsOneLineNamingItAndTheReason)
{
    struct Unreadable {
        std::string Path;
        std::string Reason;
    };
    // Linux lets a directory be opened for reading and fails the read with EISDIR, so the second
    // case covers an error that can come after a successful open.
    const Unreadable cases[] = {
        {(Dir / "no such file.pas").string(), std::strerror(ENOENT)},
        {Dir.string(), std::strerror(EISDIR)},
    };
    for (const Unreadable& c : cases) {
        SCOPED_TRACE(c.Path);
        const Result r = Run({"tokens", "--language", "pascal", c.Path});
        EXPECT_EQ(r.Exit, 1);
        EXPECT_EQ(r.Out, "");
        // Must come before the next check: for an empty string find gives npos and size() - 1
        // wraps to the same value, so the two would compare equal.
        ASSERT_FALSE(r.Err.empty());
        EXPECT_EQ(r.Err.find('\n'), r.Err.size() - 1) << "one line: " << r.Err;
        EXPECT_NE(r.Err.find(c.Path), std::string::npos) << r.Err;
        EXPECT_NE(r.Err.find(c.Reason), std::string::npos) << r.Err;
    }
}

TEST_F(KolparseTool, WrongUsageShowsTheUsageAndExitsWith2)
{
    const std::string file = (fs::path(KOL_FIXTURES) / "nul.pas").string();
    // `file` is a fixture, so that the arguments alone are at fault. Each case breaks one thing or
    // leaves something out: missing parts, an unknown language, a misspelt option or command, one
    // file too many.
    const std::vector<std::vector<std::string>> cases = {
        {},
        {"tokens"},
        {"tokens", file},
        {"tokens", "--language", "pascal"},
        {"tokens", "--language"},
        {"tokens", "--language", "cobol", file},
        {"tokens", "--lang", "pascal", file},
        {"tokens", "--language", "pascal", file, file},
        {"tokenz", "--language", "pascal", file},
    };
    for (const auto& args : cases) {
        std::string shown;
        for (const auto& a : args) shown += " " + a;
        SCOPED_TRACE("kolparse" + shown);
        const Result r = Run(args);
        EXPECT_EQ(r.Exit, 2);
        EXPECT_EQ(r.Out, "");
        EXPECT_NE(r.Err.find("usage: kolparse tokens --language pascal|vbscript FILE"), std::string::npos) << r.Err;
    }
}

TEST_F(KolparseTool, HelpDescribesTheTokensCommand)
{
    // Help that was asked for goes to standard output with status 0, whereas the same usage line
    // after a mistake goes to standard error with status 2.
    for (const auto& args : {std::vector<std::string>{"--help"}, std::vector<std::string>{"tokens", "--help"}}) {
        const Result r = Run(args);
        EXPECT_EQ(r.Exit, 0);
        EXPECT_EQ(r.Err, "");
        for (const char* part : {"kolparse tokens --language pascal|vbscript FILE", "standard input",
                                 "tab-separated", "\\\\ \\n \\r \\t", "\\xhh", "Exit status"})
            EXPECT_NE(r.Out.find(part), std::string::npos) << "no \"" << part << "\" in:\n" << r.Out;
    }
}

TEST_F(KolparseTool, FailedWriteIsReported)
{
    const std::string file = (fs::path(KOL_FIXTURES) / "multiline-comment.pas").string();
    // On Linux every write to /dev/full fails with ENOSPC. When output is buffered, the error may
    // appear only at the last flush, so a tool that ignored that flush would exit with 0 here.
    const Result r = Run({"tokens", "--language", "pascal", file}, "", "> /dev/full");
    EXPECT_EQ(r.Exit, 1);
    EXPECT_NE(r.Err.find("standard output"), std::string::npos) << r.Err;
    EXPECT_NE(r.Err.find(std::strerror(ENOSPC)), std::string::npos) << r.Err;
}


// kolparse html writes the page of the golden file for each golden source, from a file and
// from standard input, and fails as tokens does.
TEST_F(KolparseTool, HtmlWritesTheViewersPage)
{
    const fs::path golden = KOL_GOLDEN;
    for (const char* name : {"showcase.pas", "crlf.vbs"}) {
        SCOPED_TRACE(name);
        const std::string language = fs::path(name).extension() == ".pas" ? "pascal" : "vbscript";
        // Run from inside the golden directory with a bare file name, so that no path of this
        // machine can get into a page that is compared byte for byte.
        const Result r = Run({"html", "--language", language, name}, "cd " + Quoted(golden.string()) + " && ");
        EXPECT_EQ(r.Exit, 0) << r.Err;
        EXPECT_EQ(r.Out, ReadFile(golden / (std::string(name) + ".html")));
        const Result piped = Run({"html", "--language", language, "-"}, "", "< " + Quoted((golden / name).string()) +
                                                                          " > " + Quoted((Dir / "stdout").string()));
        EXPECT_EQ(piped.Exit, 0) << piped.Err;
        EXPECT_NE(piped.Out.find("<title>standard input</title>"), std::string::npos);
        // The titles differ, as the piped page has no file name, so only the part from <pre> on is
        // compared. If either page lacks <pre>, substr throws and the test fails.
        EXPECT_EQ(piped.Out.substr(piped.Out.find("<pre>")), r.Out.substr(r.Out.find("<pre>")));
    }
    const Result missing = Run({"html", "--language", "pascal", (Dir / "none.pas").string()});
    EXPECT_EQ(missing.Exit, 1);
    EXPECT_EQ(missing.Out, "");
    EXPECT_NE(missing.Err.find(std::strerror(ENOENT)), std::string::npos) << missing.Err;
    // The file name is missing, which is wrong usage and not a failed read, hence 2 and not 1.
    EXPECT_EQ(Run({"html", "--language", "pascal"}).Exit, 2);
    const Result full = Run({"html", "--language", "pascal", (golden / "showcase.pas").string()}, "", "> /dev/full");
    EXPECT_EQ(full.Exit, 1);
    EXPECT_NE(full.Err.find("standard output"), std::string::npos) << full.Err;
}

} // namespace
