// An editor held in memory: text, a format per character, the selection, the insertion
// point's format, the enabled flag, the no-repaint counter and the change handler. The core's
// tests and the command-line tool use it in place of the Qt widget.
#pragma once

#include "CharFormat.h"
#include "RichEdit.h"

#include <string>
#include <vector>

namespace NewKolParse {

class MemoryRichEdit : public RichEdit {
public:
    void ClearText() override;
    void AppendText(std::string_view text) override;
    void SuspendRedraw() override { ++NoRepaint; }
    void ResumeRedraw() override;
    void SetEditorEnabled(bool enabled) override { Enabled = enabled; }
    void FocusEditor() override { Focused = true; }
    void SetSelBold(bool on) override;
    void SetSelItalic(bool on) override;
    void SetSelUnderline(bool on) override;
    void SetSelColour(Colour colour) override;
    std::int32_t GetSelectionStart() const override { return SelStart; }
    void SetSelectionStart(std::int32_t position) override;
    std::int32_t GetSelectionLength() const override { return SelLength; }
    void SetSelectionLength(std::int32_t length) override;
    std::int32_t LineFromPosition(std::int32_t position) const override;
    std::int32_t LineStartPosition(std::int32_t line) const override;
    std::int32_t LineLengthAt(std::int32_t position) const override;
    std::string LineText(std::int32_t line) const override;

    // ---- What a user does: typing replaces the selection and reports the change ----------
    /// Replaces the selection with `text` (UTF-8) in the insertion point's format and puts the
    /// caret after it, as typing or pasting does; then reports the change.
    void UserInsert(std::string_view text);
    /// Deletes the selection, or the character before the caret when nothing is selected, as
    /// Backspace does; then reports the change.
    void UserBackspace();

    // ---- Inspection ---------------------------------------------------------------------
    std::string Text() const;
    const std::u16string& Text16() const { return Chars; }
    const std::vector<CharFormat>& Formats() const { return CharFormats; }
    CharFormat InsertionFormat() const { return Pending; }
    bool IsEnabled() const { return Enabled; }
    bool HasFocus() const { return Focused; }
    int RedrawSuspensions() const { return NoRepaint; }
    int Repaints() const { return RepaintCount; }
    /// Takes the focus away, as clicking elsewhere would.
    void LoseFocus() { Focused = false; }

private:
    template <class Change> void ChangeSelectionFormat(Change change);
    void PlaceCaret(std::int32_t position);
    std::int32_t Size() const { return static_cast<std::int32_t>(Chars.size()); }

    std::u16string Chars;
    std::vector<CharFormat> CharFormats;
    std::int32_t SelStart = 0;
    std::int32_t SelLength = 0;
    CharFormat Pending; // the insertion point's format
    bool Enabled = true;
    bool Focused = false;
    int NoRepaint = 0;
    int RepaintCount = 0;
};

} // namespace NewKolParse
