// Helpers for highlighter tests on the in-memory editor: formats written as one letter per
// character, so that a test states where each style lands in a readable line.
#pragma once

#include "NewKolParse.h"

#include <cstdio>
#include <fstream>
#include <string>

namespace NewKolParse::testing {

/// One letter per character: P plain, K keyword, C comment, S string, N number, and ? for
/// any format that is none of the five styles; a line break shows as "\n".
inline char StyleLetter(const CharFormat& f)
{
    const char letters[] = "PKCSN";
    for (int slot = 0; slot < StyleSlotCount; ++slot) {
        const TextStyle& s = StyleTable[slot];
        if (f.Bold == (s.Bold != 0) && f.Italic == (s.Italic != 0) && f.Underline == (s.Underline != 0) &&
            f.Colour == s.Colour)
            return letters[slot];
    }
    return '?';
}

inline std::string StyleLetters(const MemoryRichEdit& e)
{
    std::string out;
    for (std::size_t i = 0; i < e.Formats().size(); ++i) out += e.Text16()[i] == u'\n' ? '\n' : StyleLetter(e.Formats()[i]);
    return out;
}

/// Puts the style table back as the program starts it, for tests that change a colour.
struct StyleTableReset {
    StyleTableReset() { StyleTable = InitialStyles; }
    ~StyleTableReset() { StyleTable = InitialStyles; }
};

/// A file in the temporary directory, removed again at the end of the test.
class TempFile {
public:
    explicit TempFile(const std::string& bytes, const std::string& suffix = ".txt")
    {
        char name[] = "/tmp/koltest-XXXXXX";
        int fd = mkstemp(name);
        close(fd);
        Path = std::string(name) + suffix;
        std::rename(name, Path.c_str());
        std::ofstream(Path, std::ios::binary) << bytes;
    }
    ~TempFile() { std::remove(Path.c_str()); }
    std::string Path;
};

} // namespace NewKolParse::testing
