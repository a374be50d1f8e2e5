// Byte classes shared by the token reader and both languages' rules.
//
// One constexpr 256-entry table answers every "what kind of byte is this" question the
// scanners ask, so each scanning loop is a single table test per byte. Classes are ASCII
// only: bytes 128 to 255 belong to no class.
#pragma once

#include <array>
#include <cstdint>

namespace NewKolParse {

enum ByteClass : std::uint8_t {
    ClassLetter = 1 << 0,     // A-Z, a-z
    ClassDigit = 1 << 1,      // 0-9
    ClassUnderscore = 1 << 2, // _
    ClassBlank = 1 << 3,      // 1-32: white space between tokens (NUL is handled on its own)
    ClassLineEnd = 1 << 4,    // NUL, LF, CR: what stops a comment to the end of the line
    ClassNumberTail = 1 << 5, // 0-9 , . : the bytes a number continues with
};

constexpr std::uint8_t ClassWord = ClassLetter | ClassDigit | ClassUnderscore;

constexpr std::array<std::uint8_t, 256> MakeByteClasses()
{
    std::array<std::uint8_t, 256> t{};
    for (int b = 'A'; b <= 'Z'; ++b) t[b] |= ClassLetter;
    for (int b = 'a'; b <= 'z'; ++b) t[b] |= ClassLetter;
    for (int b = '0'; b <= '9'; ++b) t[b] |= ClassDigit | ClassNumberTail;
    t['_'] |= ClassUnderscore;
    t[','] |= ClassNumberTail;
    t['.'] |= ClassNumberTail;
    for (int b = 1; b <= 32; ++b) t[b] |= ClassBlank;
    t[0] |= ClassLineEnd;
    t['\n'] |= ClassLineEnd;
    t['\r'] |= ClassLineEnd;
    return t;
}

inline constexpr std::array<std::uint8_t, 256> ByteClasses = MakeByteClasses();

static_assert(ByteClasses['_'] & ClassWord, "the underscore is a word byte");
static_assert(!(ByteClasses['.'] & ClassWord), "a point is not a word byte");
static_assert(!(ByteClasses[0] & ClassBlank), "NUL is told apart from white space by its own check");
static_assert(ByteClasses[233] == 0, "bytes from 128 up are in no class");

inline bool HasClass(char byte, std::uint8_t classes)
{
    return (ByteClasses[static_cast<unsigned char>(byte)] & classes) != 0;
}

// What a byte of white space contributes to Blanks: a line feed stays a line feed, the bytes
// 14 to 32 become one space, and every other byte (tab, CR, the other control bytes, NUL) adds
// nothing.
constexpr std::array<char, 256> MakeBlankText()
{
    std::array<char, 256> t{};
    t['\n'] = '\n';
    for (int b = 14; b <= 32; ++b) t[b] = ' ';
    return t;
}

inline constexpr std::array<char, 256> BlankText = MakeBlankText();

static_assert(BlankText['\t'] == 0 && BlankText['\r'] == 0, "tab and CR are dropped from Blanks");
static_assert(BlankText[31] == ' ', "control bytes 14 to 31 become a space");

} // namespace NewKolParse
