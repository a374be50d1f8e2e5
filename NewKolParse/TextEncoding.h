// Byte-level text conversions the highlighter needs, without any GUI library.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace NewKolParse {

/// How a file's bytes are shown.
enum class SourceEncoding { Utf8, Utf16LE, Utf16BE, Windows1252 };

/// The encoding of a file's bytes: a UTF-16 byte-order mark wins, then valid UTF-8 (with or
/// without its byte-order mark), and anything else is Windows-1252. `bomLength` receives the
/// number of leading bytes that are a byte-order mark and not text.
SourceEncoding DetectEncoding(std::string_view bytes, std::size_t& bomLength);

/// True if `bytes` is well-formed UTF-8 (no overlong forms, surrogates or code points past
/// U+10FFFF).
bool IsValidUtf8(std::string_view bytes);

/// UTF-16 text (without its byte-order mark) as UTF-8; unpaired surrogates and a final odd
/// byte become U+FFFD.
std::string Utf16ToUtf8(std::string_view bytes, bool bigEndian);

/// Appends the Windows-1252 bytes as UTF-8. The five bytes the code page leaves undefined map
/// to the control characters of the same number, as web browsers do.
void AppendWindows1252AsUtf8(std::string& out, std::string_view bytes);

/// Appends one code point as UTF-8.
void AppendCodePoint(std::string& out, char32_t cp);

/// The number of UTF-16 code units that the UTF-8 bytes stand for. Counts lead bytes only
/// (a four-byte sequence counts two), so it adds up correctly over pieces that split a
/// character; a stray continuation byte counts nothing.
std::int32_t Utf16Length(std::string_view utf8);

/// UTF-8 to UTF-16 and back, for editors that keep UTF-16 text. Invalid bytes become U+FFFD.
std::u16string Utf8ToUtf16(std::string_view utf8);
std::string Utf16ToUtf8(std::u16string_view text);

} // namespace NewKolParse
