/*
 * Turns the editor's text and per-character formats into one HTML string. The page builder cuts
 * the text where the format changes, asks for the CSS of each run, and writes the run escaped,
 * inside a span only when that CSS is not empty. Text and formats are walked with the same index,
 * so both must have equal length.
 */
#include "HtmlPage.h"

#include "TextEncoding.h"

#include <cstdio>

namespace NewKolParse {

namespace {

void AppendEscaped(std::string& out, std::string_view text)
{
    for (char c : text) {
        switch (c) {
        case '&': out += "&amp;"; break;
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        case '"': out += "&quot;"; break;
        default: out += c;
        }
    }
}

std::string SpanStyle(const CharFormat& f)
{
    std::string style;
    auto add = [&style](std::string_view part) {
        if (!style.empty()) style += ';';
        style += part;
    };
    if (f.Bold) add("font-weight:bold");
    if (f.Italic) add("font-style:italic");
    if (f.Underline) add("text-decoration:underline");
    if (f.Colour != 0) {
        char colour[16];
        // The lowest byte is red, then green, then blue: 0x8000FF gives "color:#ff0080". That is
        // 13 characters and the terminator, which fit in the 16 bytes.
        std::snprintf(colour, sizeof colour, "color:#%02x%02x%02x", f.Colour & 0xFF, (f.Colour >> 8) & 0xFF,
                      (f.Colour >> 16) & 0xFF);
        add(colour);
    }
    return style;
}

} // namespace

std::string HtmlPage(const MemoryRichEdit& editor, std::string_view title)
{
    std::string out = "<!DOCTYPE html>\n<html>\n<head>\n<meta charset=\"utf-8\">\n<title>";
    AppendEscaped(out, title);
    out += "</title>\n</head>\n<body>\n<pre>";
    const std::u16string& text = editor.Text16();
    const auto& formats = editor.Formats();
    std::size_t runStart = 0;
    // The index runs one past the last character so that the final run is written too; with empty
    // text the loop is never entered.
    for (std::size_t i = 1; i <= text.size(); ++i) {
        if (i < text.size() && formats[i] == formats[runStart]) continue;
        const std::string style = SpanStyle(formats[runStart]);
        const std::string run = Utf16ToUtf8(std::u16string_view(text).substr(runStart, i - runStart));
        if (style.empty()) {
            AppendEscaped(out, run);
        } else {
            out += "<span style=\"" + style + "\">";
            AppendEscaped(out, run);
            out += "</span>";
        }
        runStart = i;
    }
    out += "</pre>\n</body>\n</html>\n";
    return out;
}

} // namespace NewKolParse
