/*
 * Works out how source bytes are encoded and converts between UTF-8, UTF-16 and Windows-1252.
 * DetectEncoding names the encoding and the length of any byte-order mark; the matching converter
 * then produces UTF-8. AppendCodePoint is the shared encoder behind those converters, and
 * DecodeUtf8 the shared decoder behind validation and Utf8ToUtf16. Malformed UTF-8 or UTF-16 does
 * not stop a conversion: U+FFFD takes its place.
 */
#include "TextEncoding.h"

#include <array>

namespace NewKolParse {

// Picks the shortest form by range, then spreads the bits six to a byte from the top down: U+20AC
// gives E2 82 AC. The value is not checked, so callers must replace lone surrogates and keep to
// 0x10FFFF or below.
void AppendCodePoint(std::string& out, char32_t cp)
{
    if (cp < 0x80) {
        out.push_back(static_cast<char>(cp));
    } else if (cp < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else if (cp < 0x10000) {
        out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    }
}

// Decodes one UTF-8 sequence at `i`; returns its length, or 0 if it is malformed.
static std::size_t DecodeUtf8(std::string_view s, std::size_t i, char32_t& cp)
{
    const auto b0 = static_cast<unsigned char>(s[i]);
    if (b0 < 0x80) {
        cp = b0;
        return 1;
    }
    std::size_t n;
    char32_t min;
    // C0 and C1 could only start overlong forms, and F5 upwards only values past 0x10FFFF, so they
    // are refused here along with stray continuation bytes.
    if (b0 >= 0xC2 && b0 <= 0xDF) { n = 2; cp = b0 & 0x1F; min = 0x80; }
    else if (b0 >= 0xE0 && b0 <= 0xEF) { n = 3; cp = b0 & 0x0F; min = 0x800; }
    else if (b0 >= 0xF0 && b0 <= 0xF4) { n = 4; cp = b0 & 0x07; min = 0x10000; }
    else return 0;
    // A sequence cut off by the end of the text is malformed; this also keeps the loop below
    // inside `s`.
    if (i + n > s.size()) return 0;
    for (std::size_t k = 1; k < n; ++k) {
        const auto b = static_cast<unsigned char>(s[i + k]);
        if ((b & 0xC0) != 0x80) return 0;
        cp = (cp << 6) | (b & 0x3F);
    }
    // `min` catches overlong forms the lead byte lets through: E0 80 80 decodes to 0, below 0x800.
    // ED A0 80 gives 0xD800, a surrogate, which UTF-8 may not carry.
    if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return 0;
    return n;
}

bool IsValidUtf8(std::string_view s)
{
    std::size_t i = 0;
    while (i < s.size()) {
        // Runs of ASCII are the common case; skip them a byte at a time without decoding.
        if (static_cast<unsigned char>(s[i]) < 0x80) {
            ++i;
            continue;
        }
        char32_t cp;
        std::size_t n = DecodeUtf8(s, i, cp);
        if (n == 0) return false;
        i += n;
    }
    return true;
}

// Empty and pure ASCII input count as UTF-8. `bomLength` is the number of leading bytes the caller
// has to skip before converting.
SourceEncoding DetectEncoding(std::string_view bytes, std::size_t& bomLength)
{
    bomLength = 0;
    if (bytes.size() >= 2) {
        const auto b0 = static_cast<unsigned char>(bytes[0]), b1 = static_cast<unsigned char>(bytes[1]);
        // The UTF-16 marks are tested first because FF and FE never occur in valid UTF-8; the
        // validity test would send such input to Windows-1252.
        if (b0 == 0xFF && b1 == 0xFE) { bomLength = 2; return SourceEncoding::Utf16LE; }
        if (b0 == 0xFE && b1 == 0xFF) { bomLength = 2; return SourceEncoding::Utf16BE; }
    }
    if (!IsValidUtf8(bytes)) return SourceEncoding::Windows1252;
    // Reached only when the whole input is valid, so one malformed byte later on makes it
    // Windows-1252 with no mark to skip, even if it starts with EF BB BF.
    if (bytes.starts_with("\xEF\xBB\xBF")) bomLength = 3;
    return SourceEncoding::Utf8;
}

std::string Utf16ToUtf8(std::string_view bytes, bool bigEndian)
{
    std::string out;
    // Only a first estimate: a two-byte unit can become three bytes of UTF-8, and the string then
    // grows.
    out.reserve(bytes.size());
    const std::size_t units = bytes.size() / 2;
    auto unit = [&](std::size_t k) -> char16_t {
        const auto a = static_cast<unsigned char>(bytes[2 * k]), b = static_cast<unsigned char>(bytes[2 * k + 1]);
        return static_cast<char16_t>(bigEndian ? (a << 8 | b) : (b << 8 | a));
    };
    for (std::size_t k = 0; k < units; ++k) {
        char16_t u = unit(k);
        if (u >= 0xD800 && u <= 0xDBFF && k + 1 < units) {
            char16_t v = unit(k + 1);
            if (v >= 0xDC00 && v <= 0xDFFF) {
                // Each half carries ten bits: D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 =
                // 0x1F600. The extra `++k` steps over the low half.
                AppendCodePoint(out, 0x10000 + ((char32_t(u) - 0xD800) << 10) + (v - 0xDC00));
                ++k;
                continue;
            }
        }
        // A surrogate without its partner is replaced alone; the unit after it is still read on
        // its own next time round.
        AppendCodePoint(out, (u >= 0xD800 && u <= 0xDFFF) ? 0xFFFD : u);
    }
    // A last odd byte is half a unit and shows as one replacement character.
    if (bytes.size() % 2) AppendCodePoint(out, 0xFFFD);
    return out;
}

// Windows-1252's bytes 0x80 to 0x9F; the undefined ones keep their own number.
static constexpr std::array<char16_t, 32> Windows1252High = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};

void AppendWindows1252AsUtf8(std::string& out, std::string_view bytes)
{
    for (char ch : bytes) {
        const auto b = static_cast<unsigned char>(ch);
        if (b < 0x80) out.push_back(ch);
        else if (b < 0xA0) AppendCodePoint(out, Windows1252High[b - 0x80]);
        else AppendCodePoint(out, b);
    }
}

// Counts without decoding: one for each byte that starts a character, one more for a four-byte
// lead. It needs valid UTF-8 to agree with Utf8ToUtf16, which turns a stray 0x80 into one unit
// where this counts none.
std::int32_t Utf16Length(std::string_view utf8)
{
    std::int32_t n = 0;
    for (char ch : utf8) {
        const auto b = static_cast<unsigned char>(ch);
        n += (b & 0xC0) != 0x80;
        n += b >= 0xF0; // a character beyond the BMP takes two code units
    }
    return n;
}

std::u16string Utf8ToUtf16(std::string_view s)
{
    std::u16string out;
    // Enough for any input, as no sequence yields more units than it has bytes.
    out.reserve(s.size());
    std::size_t i = 0;
    while (i < s.size()) {
        char32_t cp;
        std::size_t n = DecodeUtf8(s, i, cp);
        if (n == 0) {
            cp = 0xFFFD;
            // Skipping just one byte lets decoding pick up at the next possible start: E2 82
            // followed by `a` gives two U+FFFD and then `a`.
            n = 1;
        }
        i += n;
        if (cp >= 0x10000) {
            // The reverse of the pairing in Utf16ToUtf8: 0x1F600 less 0x10000 is 0xF600, whose
            // upper bits 0x3D give D83D and lower ten bits 0x200 give DE00.
            out.push_back(static_cast<char16_t>(0xD800 + ((cp - 0x10000) >> 10)));
            out.push_back(static_cast<char16_t>(0xDC00 + ((cp - 0x10000) & 0x3FF)));
        } else {
            out.push_back(static_cast<char16_t>(cp));
        }
    }
    return out;
}

std::string Utf16ToUtf8(std::u16string_view text)
{
    std::string out;
    out.reserve(text.size());
    for (std::size_t k = 0; k < text.size(); ++k) {
        char16_t u = text[k];
        // The length test comes before `text[k + 1]` is read, so a high surrogate at the very end
        // falls to the replacement branch.
        if (u >= 0xD800 && u <= 0xDBFF && k + 1 < text.size() && text[k + 1] >= 0xDC00 && text[k + 1] <= 0xDFFF) {
            AppendCodePoint(out, 0x10000 + ((char32_t(u) - 0xD800) << 10) + (text[k + 1] - 0xDC00));
            ++k;
        } else {
            AppendCodePoint(out, (u >= 0xD800 && u <= 0xDFFF) ? 0xFFFD : u);
        }
    }
    return out;
}

} // namespace NewKolParse
