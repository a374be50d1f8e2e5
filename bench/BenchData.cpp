/*
 * Builds benchmark input in memory from source files on disk. Each public loader first looks for
 * its environment variable: if set, that one file is read and repeated; otherwise a directory tree
 * is searched, sorted and joined file by file. Failures are not thrown but come back as an empty
 * Bytes with Error filled in, so callers test Bytes before using the text.
 */
#include "BenchData.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <system_error>
#include <vector>

namespace fs = std::filesystem;

namespace KolBench {
namespace {

bool ReadWhole(const fs::path& path, std::string& into, std::string& error)
{
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        error = "cannot read " + path.string() + ": " + std::strerror(errno);
        return false;
    }
    std::ostringstream bytes;
    bytes << in.rdbuf();
    into = bytes.str();
    return true;
}

// The regular files under `root` whose extension is one of `extensions`, in path order.
std::vector<fs::path> FilesUnder(const fs::path& root, const std::vector<std::string>& extensions)
{
    std::vector<fs::path> files;
    std::error_code ec;
    for (fs::recursive_directory_iterator it(root, fs::directory_options::skip_permission_denied, ec), end;
         !ec && it != end; it.increment(ec)) {
        std::string ext = it->path().extension().string();
        // The extension is lowered so that "A.PAS" matches ".pas"; taking unsigned char keeps
        // bytes above 127 from reaching tolower as negative values, which is undefined.
        std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return std::tolower(c); });
        if (std::find(extensions.begin(), extensions.end(), ext) != extensions.end() && it->is_regular_file(ec))
            files.push_back(it->path());
    }
    // Directory iteration order is unspecified; sorting makes the same tree give the same text on
    // each run.
    std::sort(files.begin(), files.end());
    return files;
}

// Whole files in the given order until there are at least `bytes`; with `repeat`, the files
// read are then appended again, whole, as often as needed.
BenchText Concatenate(const std::vector<fs::path>& files, std::size_t bytes, bool repeat)
{
    BenchText text;
    std::string error;
    std::size_t used = 0;
    for (const fs::path& file : files) {
        // Tested before a file is read, so the one that crosses the limit stays whole: for 100
        // bytes, files of 60, 70 and 50 give 130 and the third is not opened.
        if (text.Bytes.size() >= bytes) break;
        std::string content;
        if (!ReadWhole(file, content, error)) continue; // an unreadable file is left out
        text.Bytes += content;
        ++used;
    }
    // Without the emptiness test the loop would never end. Appending a fixed copy adds one round
    // at a time: 3 bytes towards 10 grow to 6, 9, 12.
    if (repeat && !text.Bytes.empty()) {
        const std::string once = text.Bytes;
        while (text.Bytes.size() < bytes) text.Bytes += once;
    }
    text.Origin = std::to_string(used) + " files";
    return text;
}

BenchText FromEnvironment(const char* variable, std::size_t bytes)
{
    // The variable must be set, since a path cannot be built from a null pointer; both callers
    // check first.
    const fs::path path = std::getenv(variable);
    BenchText text;
    std::string content;
    if (!ReadWhole(path, content, text.Error)) {
        text.Error = std::string(variable) + ": " + text.Error;
        return text;
    }
    if (content.empty()) {
        text.Error = std::string(variable) + ": " + path.string() + " is empty";
        return text;
    }
    while (text.Bytes.size() < bytes) text.Bytes += content;
    text.Origin = path.string() + " (" + variable + ")";
    return text;
}

} // namespace

BenchText LoadPascalText(std::size_t bytes)
{
    // A set variable is final: if its file cannot be read, the error is returned and the installed
    // sources are not tried.
    if (std::getenv("KOLPARSE_BENCH_PASCAL")) return FromEnvironment("KOLPARSE_BENCH_PASCAL", bytes);
    const fs::path root = "/usr/share/fpcsrc";
    BenchText text = Concatenate(FilesUnder(root, {".pas", ".pp", ".inc"}), bytes, false);
    if (text.Bytes.empty())
        text.Error = "no Pascal sources under " + root.string() +
                     ": install Debian's fpc-source (make bench does) or set KOLPARSE_BENCH_PASCAL to a file";
    else
        text.Origin = root.string() + ", " + text.Origin;
    return text;
}

BenchText LoadVBScriptText(std::size_t bytes)
{
    if (std::getenv("KOLPARSE_BENCH_VBSCRIPT")) return FromEnvironment("KOLPARSE_BENCH_VBSCRIPT", bytes);
    const fs::path root = fs::path(KOL_SOURCE_DIR) / ".." / "shared" / "corpus" / "vbscript";
    // Repeats the files, unlike the Pascal loader, so a small corpus still reaches the requested
    // size.
    BenchText text = Concatenate(FilesUnder(root, {".vbs"}), bytes, true);
    if (text.Bytes.empty())
        text.Error = "no *.vbs files under " + root.lexically_normal().string() +
                     ": set KOLPARSE_BENCH_VBSCRIPT to a VBScript file";
    else
        text.Origin = root.lexically_normal().string() + ", " + text.Origin;
    return text;
}

} // namespace KolBench
