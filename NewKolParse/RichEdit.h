// The editor operations the highlighter works through. The highlighter knows the editor only
// as this interface: the Qt widget adapter provides it in the viewer, MemoryRichEdit in the
// tests and the command-line tool.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace NewKolParse {

/// A colour: red in the lowest byte, then green, then blue; the highest byte is 0.
using Colour = std::uint32_t;

class RichEdit;

/// An event slot: a receiver and a procedure called with the receiver and the sending editor.
/// An empty slot (no procedure) calls nothing.
struct EventSlot {
    void* Receiver = nullptr;
    void (*Procedure)(void* receiver, RichEdit& sender) = nullptr;
    bool IsEmpty() const { return Procedure == nullptr; }
};

/// A multi-line rich-text editor that never wraps lines.
///
/// Positions are character positions counted from 0, as the editor counts characters (UTF-16
/// code units; a line break is one character); lines are counted from 0; lengths are in the
/// same characters. Text goes in and comes out as UTF-8.
class RichEdit {
public:
    virtual ~RichEdit() = default;

    /// Called after every change of the editor's text, never for a change of formatting alone.
    EventSlot ChangeHandler;

    /// Afterwards the editor holds no text.
    virtual void ClearText() = 0;
    /// Moves the caret to the end with nothing selected, then inserts `text` there. The new
    /// characters take the insertion point's format: the one last set by the SetSel* operations
    /// with nothing selected, kept when the caret already was at the end. A line break (CR LF,
    /// LF or a lone CR) becomes one line break. An empty string changes nothing.
    virtual void AppendText(std::string_view text) = 0;
    /// Increments the no-repaint counter; while it is above zero the editor does not repaint.
    virtual void SuspendRedraw() = 0;
    /// Decrements the counter; on reaching zero the whole editor is repainted.
    virtual void ResumeRedraw() = 0;
    /// false: the editor takes no user input; true: it takes input again.
    virtual void SetEditorEnabled(bool enabled) = 0;
    /// The editor takes the keyboard focus.
    virtual void FocusEditor() = 0;

    /// Set or clear one effect, or set the colour, on every selected character; with nothing
    /// selected, on the insertion point's format. Other attributes stay as they are.
    virtual void SetSelBold(bool on) = 0;
    virtual void SetSelItalic(bool on) = 0;
    virtual void SetSelUnderline(bool on) = 0;
    virtual void SetSelColour(Colour colour) = 0;

    /// The lower end of the selection (the caret when nothing is selected).
    virtual std::int32_t GetSelectionStart() const = 0;
    /// The selection becomes empty at `position` (clamped to the text).
    virtual void SetSelectionStart(std::int32_t position) = 0;
    /// The number of selected characters.
    virtual std::int32_t GetSelectionLength() const = 0;
    /// Selects `length` characters from the selection start, cut short at the end of the text.
    virtual void SetSelectionLength(std::int32_t length) = 0;

    /// The number of the line that holds `position`.
    virtual std::int32_t LineFromPosition(std::int32_t position) const = 0;
    /// The position of the first character of `line`, or -1 if there is no such line.
    virtual std::int32_t LineStartPosition(std::int32_t line) const = 0;
    /// The number of characters of the line that holds `position`, its line break not counted.
    virtual std::int32_t LineLengthAt(std::int32_t position) const = 0;
    /// The characters of `line` without its line break; empty for an empty or missing line.
    virtual std::string LineText(std::int32_t line) const = 0;

protected:
    /// Implementations call this after each change of their text.
    void NotifyChange()
    {
        if (!ChangeHandler.IsEmpty()) ChangeHandler.Procedure(ChangeHandler.Receiver, *this);
    }
};

} // namespace NewKolParse
