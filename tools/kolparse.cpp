// kolparse: the command-line face of the tokenizer and highlighter.
//
//   kolparse tokens --language pascal|vbscript FILE   one line per token
//   kolparse html --language pascal|vbscript FILE     the highlighted file as an HTML page
#include "NewKolParse.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <optional>
#include <string>
#include <string_view>
#include <unistd.h>

using namespace NewKolParse;

namespace {

constexpr const char* Usage =
    "usage: kolparse tokens --language pascal|vbscript FILE\n"
    "       kolparse html --language pascal|vbscript FILE\n"
    "\n"
    "  tokens   print the tokens of FILE (\"-\" for standard input), one per line, the\n"
    "           final end token included, as five tab-separated fields: the kind in\n"
    "           decimal, the white space before the token as the reader normalises it,\n"
    "           the token's text, the exact source bytes of that white space, and the\n"
    "           exact source bytes of the token. Bytes are escaped: \\\\ \\n \\r \\t, any\n"
    "           other byte below 32 or from 127 up as \\xhh (lower-case hex).\n"
    "\n"
    "  html     load FILE as the viewer does and write a standalone HTML page of what\n"
    "           it shows to standard output: the text in one <pre>, one styled <span>\n"
    "           per run of equal format.\n"
    "\n"
    "Exit status: 0 on success, 1 when FILE cannot be read, 2 on wrong usage.\n";

// Escaping keeps a raw tab or newline from a token out of the output, so in the printed lines
// those two bytes occur only as separators and each record stays on one line. The backslash is
// doubled so that an escape can be told from source text that looks like one.
void AppendEscaped(std::string& out, std::string_view bytes)
{
    static const char Hex[] = "0123456789abcdef";
    for (char ch : bytes) {
        // Plain char may be signed; without the cast a byte such as 0xE9 would be negative and
        // give a negative index into Hex.
        const auto b = static_cast<unsigned char>(ch);
        switch (b) {
        case '\\': out += "\\\\"; break;
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        case '\t': out += "\\t"; break;
        default:
            if (b < 32 || b >= 127) {
                // The high four bits come first, then the low four: 0xE9 gives 14 and 9, written
                // as \xe9.
                out += "\\x";
                out += Hex[b >> 4];
                out += Hex[b & 15];
            } else {
                out += ch;
            }
        }
    }
}

struct Options {
    std::string Command;
    // Points at one of the shared rule tables and owns nothing. It stays null until --language is
    // seen, and PrintHtml compares this address to choose the highlighter.
    const TokenRules* Rules = nullptr;
    std::string File;
};

// The command must come first; after it the option and the file may stand in either order. A
// repeated --language overrides the earlier one, while a second file name is rejected.
std::optional<Options> ParseArguments(int argc, char** argv)
{
    if (argc < 2) return std::nullopt;
    Options o;
    o.Command = argv[1];
    if (o.Command != "tokens" && o.Command != "html") return std::nullopt;
    bool haveFile = false;
    for (int i = 2; i < argc; ++i) {
        std::string_view a = argv[i];
        // When --language is the last argument it fails this test, then the file test because of
        // its leading dash, and so ends as wrong usage.
        if (a == "--language" && i + 1 < argc) {
            std::string_view l = argv[++i];
            if (l == "pascal") o.Rules = &PascalRules;
            else if (l == "vbscript") o.Rules = &VBScriptRules;
            else return std::nullopt;
        } else if (!haveFile && (a == "-" || !a.starts_with("-"))) {
            o.File = std::string(a);
            haveFile = true;
        } else {
            return std::nullopt;
        }
    }
    if (!o.Rules || !haveFile) return std::nullopt;
    return o;
}

// Reads all of standard input; false (with the reason) if a read fails.
bool ReadStandardInput(std::string& bytes, std::string& reason)
{
    FileStream in = FileStream::FromDescriptor(STDIN_FILENO);
    char chunk[1 << 16];
    while (std::size_t n = in.Read(chunk, sizeof chunk)) bytes.append(chunk, n);
    // Read gives 0 at the end of input as well as on failure, so only the stream's state tells the
    // two apart.
    reason = in.ErrorText();
    return !in.Failed();
}

// Flushes standard output; a write that failed on the way is told, and gives exit status 1.
int FinishOutput()
{
    // The ferror test also catches earlier fwrite calls whose results were not checked.
    if (std::fflush(stdout) == 0 && !std::ferror(stdout)) return 0;
    std::fprintf(stderr, "kolparse: cannot write standard output: %s\n", std::strerror(errno));
    return 1;
}

int PrintTokens(const Options& o)
{
    std::optional<FileStream> file;
    if (o.File == "-") file.emplace(FileStream::FromDescriptor(STDIN_FILENO));
    else file.emplace(o.File);
    if (file->Failed()) {
        std::fprintf(stderr, "kolparse: cannot read %s: %s\n", o.File.c_str(), file->ErrorText().c_str());
        return 1;
    }
    std::string out;
    auto reader = NewSourceParser(*o.Rules, *file);
    // The reader already holds its first token when created, so each pass prints before it
    // advances. Testing for KindEnd after printing gets the end token, with any white space before
    // it, into the output.
    for (;;) {
        out += std::to_string(reader->Kind);
        out += '\t';
        AppendEscaped(out, reader->Blanks);
        out += '\t';
        AppendEscaped(out, reader->TokenText());
        out += '\t';
        AppendEscaped(out, reader->BlankSource());
        out += '\t';
        AppendEscaped(out, reader->TokenSource());
        out += '\n';
        // Output is gathered and written once it passes 65536 bytes, so memory use does not grow
        // with the number of tokens.
        if (out.size() > (1 << 16)) {
            if (std::fwrite(out.data(), 1, out.size(), stdout) != out.size()) return FinishOutput();
            out.clear();
        }
        if (reader->Kind == KindEnd) break;
        reader->ReadToken();
    }
    if (file->Failed()) { // a read failed part-way: what was printed is not the whole file
        // Tokens gathered since the last write still go out, but the exit status is 1 even if this
        // write succeeds.
        std::fwrite(out.data(), 1, out.size(), stdout);
        std::fprintf(stderr, "kolparse: cannot read %s: %s\n", o.File.c_str(), file->ErrorText().c_str());
        return 1;
    }
    std::fwrite(out.data(), 1, out.size(), stdout);
    return FinishOutput();
}

int PrintHtml(const Options& o)
{
    MemoryRichEdit editor;
    auto highlighter = o.Rules == &PascalRules ? NewPascalHighlighter(editor) : NewVBScriptHighlighter(editor);
    LoadResult result;
    if (o.File == "-") {
        std::string bytes;
        // On success the whole result is replaced by that of LoadBytes; on failure Reason is
        // already filled in and only Status remains to be set.
        if (ReadStandardInput(bytes, result.Reason)) result = highlighter->LoadBytes(std::move(bytes));
        else result.Status = LoadStatus::Failed;
    } else {
        result = highlighter->LoadFile(o.File);
    }
    if (!result.Ok()) {
        std::fprintf(stderr, "kolparse: cannot read %s: %s\n", o.File.c_str(), result.Reason.c_str());
        return 1;
    }
    const std::string page = HtmlPage(editor, o.File == "-" ? "standard input" : o.File);
    std::fwrite(page.data(), 1, page.size(), stdout);
    return FinishOutput();
}

} // namespace

int main(int argc, char** argv)
{
    // This scan runs before any parsing, so a help flag in any position wins, even beside
    // otherwise wrong arguments.
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "-h") == 0) {
            std::fputs(Usage, stdout);
            return 0;
        }
    }
    auto options = ParseArguments(argc, argv);
    if (!options) {
        std::fputs(Usage, stderr);
        return 2;
    }
    // ParseArguments lets only two commands through, so anything but tokens is html here.
    return options->Command == "tokens" ? PrintTokens(*options) : PrintHtml(*options);
}
