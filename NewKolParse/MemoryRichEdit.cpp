/*
 * Models a rich text editor on two parallel sequences, UTF-16 units and their formats, which every
 * edit must change together. Selection and format calls act on the current selection, or on the
 * insertion point's format when nothing is selected, and inserted text takes that format. Moving
 * the caret derives the insertion format anew, so a caller places the caret first, sets the format
 * next and inserts last. Edits report the change once text, formats and caret agree again.
 */
#include "MemoryRichEdit.h"

#include "TextEncoding.h"

#include <algorithm>
#include <cassert>

namespace NewKolParse {

namespace {

// CR LF and a lone CR each become one line feed, as the Qt widget does on insertion; so do
// the paragraph separator and the two characters Qt keeps for frames, which it takes as line
// breaks too.
std::u16string NormaliseLineBreaks(std::string_view utf8)
{
    std::u16string text = Utf8ToUtf16(utf8);
    std::u16string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == u'\r') {
            out.push_back(u'\n');
            // The LF of a pair is skipped here, so "a\r\nb" becomes "a\nb" and not two line
            // breaks.
            if (i + 1 < text.size() && text[i + 1] == u'\n') ++i;
        } else if (text[i] == u'\u2029' || text[i] == u'\uFDD0' || text[i] == u'\uFDD1') {
            out.push_back(u'\n');
        } else {
            out.push_back(text[i]);
        }
    }
    return out;
}

} // namespace

void MemoryRichEdit::ClearText()
{
    // Clearing an editor that is already empty reports no change.
    const bool hadText = !Chars.empty();
    Chars.clear();
    CharFormats.clear();
    SelStart = SelLength = 0;
    Pending = CharFormat{};
    if (hadText) NotifyChange();
}

// The caret moves to `position` with nothing selected; the insertion point takes the format
// of the character before it, or of the one after it at the start of a non-empty line.
void MemoryRichEdit::PlaceCaret(std::int32_t position)
{
    SelStart = std::clamp(position, 0, Size());
    SelLength = 0;
    // In "a\nb" a caret at 2 follows a line feed, so it takes the format of "b"; on an empty line
    // the preceding line feed's format is used instead.
    if (SelStart > 0 && Chars[SelStart - 1] != u'\n') Pending = CharFormats[SelStart - 1];
    else if (SelStart < Size() && Chars[SelStart] != u'\n') Pending = CharFormats[SelStart];
    else if (SelStart > 0) Pending = CharFormats[SelStart - 1];
    else Pending = CharFormat{};
}

void MemoryRichEdit::AppendText(std::string_view text)
{
    if (text.empty()) return;
    // The caret is moved only when it is not already at the end, because PlaceCaret would
    // overwrite a format just set for the text to be appended.
    if (SelStart != Size() || SelLength != 0) PlaceCaret(Size());
    const std::u16string add = NormaliseLineBreaks(text);
    Chars += add;
    CharFormats.insert(CharFormats.end(), add.size(), Pending);
    SelStart = Size();
    NotifyChange();
}

void MemoryRichEdit::ResumeRedraw()
{
    assert(NoRepaint > 0 && "ResumeRedraw without SuspendRedraw");
    // Suspensions nest: only the call that brings the counter back to zero counts as a repaint.
    if (--NoRepaint == 0) ++RepaintCount;
}

// With an empty selection the change goes to the insertion point's format and no existing
// character is altered.
template <class Change> void MemoryRichEdit::ChangeSelectionFormat(Change change)
{
    if (SelLength == 0) {
        change(Pending);
        return;
    }
    for (std::int32_t i = SelStart; i < SelStart + SelLength; ++i) change(CharFormats[i]);
}

void MemoryRichEdit::SetSelBold(bool on) { ChangeSelectionFormat([on](CharFormat& f) { f.Bold = on; }); }
void MemoryRichEdit::SetSelItalic(bool on) { ChangeSelectionFormat([on](CharFormat& f) { f.Italic = on; }); }
void MemoryRichEdit::SetSelUnderline(bool on) { ChangeSelectionFormat([on](CharFormat& f) { f.Underline = on; }); }
void MemoryRichEdit::SetSelColour(Colour c) { ChangeSelectionFormat([c](CharFormat& f) { f.Colour = c; }); }

void MemoryRichEdit::SetSelectionStart(std::int32_t position) { PlaceCaret(position); }

void MemoryRichEdit::SetSelectionLength(std::int32_t length)
{
    const std::int32_t start = SelStart;
    // Even a length of 0 passes through PlaceCaret, which replaces any insertion format set
    // before. The length is then cut at the end of the text.
    PlaceCaret(start);
    SelLength = std::clamp(length, 0, Size() - start);
}

std::int32_t MemoryRichEdit::LineFromPosition(std::int32_t position) const
{
    const auto end = Chars.begin() + std::clamp(position, 0, Size());
    return static_cast<std::int32_t>(std::count(Chars.begin(), end, u'\n'));
}

std::int32_t MemoryRichEdit::LineStartPosition(std::int32_t line) const
{
    if (line < 0) return -1;
    std::int32_t position = 0;
    for (std::int32_t l = 0; l < line; ++l) {
        const auto lf = Chars.find(u'\n', static_cast<std::size_t>(position));
        // The text has fewer lines than asked for. A text ending in a line feed still has an empty
        // last line, which starts at the text's end.
        if (lf == std::u16string::npos) return -1;
        position = static_cast<std::int32_t>(lf) + 1;
    }
    return position;
}

std::int32_t MemoryRichEdit::LineLengthAt(std::int32_t position) const
{
    position = std::clamp(position, 0, Size());
    // The search begins one unit earlier, so a position on a line feed belongs to the line it
    // ends: in "ab\ncd" position 2 gives length 2. Position 0 has nothing before it, and
    // subtracting 1 there would wrap round and search the whole text.
    const auto before = position == 0 ? std::u16string::npos : Chars.rfind(u'\n', static_cast<std::size_t>(position - 1));
    const std::size_t start = before == std::u16string::npos ? 0 : before + 1;
    const auto after = Chars.find(u'\n', start);
    const std::size_t end = after == std::u16string::npos ? Chars.size() : after;
    return static_cast<std::int32_t>(end - start);
}

std::string MemoryRichEdit::LineText(std::int32_t line) const
{
    const std::int32_t start = LineStartPosition(line);
    if (start < 0) return {};
    return Utf16ToUtf8(std::u16string_view(Chars).substr(static_cast<std::size_t>(start),
                                                          static_cast<std::size_t>(LineLengthAt(start))));
}

void MemoryRichEdit::UserInsert(std::string_view text)
{
    if (!Enabled) return; // a disabled editor takes no input
    const CharFormat format = Pending;
    // The selection is removed from both sequences before the insertion, so SelStart is still the
    // right place for the new text.
    Chars.erase(static_cast<std::size_t>(SelStart), static_cast<std::size_t>(SelLength));
    CharFormats.erase(CharFormats.begin() + SelStart, CharFormats.begin() + SelStart + SelLength);
    const std::u16string add = NormaliseLineBreaks(text);
    Chars.insert(static_cast<std::size_t>(SelStart), add);
    CharFormats.insert(CharFormats.begin() + SelStart, add.size(), format);
    SelStart += static_cast<std::int32_t>(add.size());
    SelLength = 0;
    Pending = format;
    NotifyChange();
}

void MemoryRichEdit::UserBackspace()
{
    if (!Enabled) return;
    if (SelLength == 0) {
        // At the start of the text there is nothing to delete, and no change is reported.
        if (SelStart == 0) return;
        --SelStart;
        SelLength = 1;
    }
    Chars.erase(static_cast<std::size_t>(SelStart), static_cast<std::size_t>(SelLength));
    CharFormats.erase(CharFormats.begin() + SelStart, CharFormats.begin() + SelStart + SelLength);
    // Unlike typing, which keeps the insertion format, deleting takes it anew from the characters
    // now around the caret.
    PlaceCaret(SelStart);
    NotifyChange();
}

std::string MemoryRichEdit::Text() const { return Utf16ToUtf8(Chars); }

} // namespace NewKolParse
