// The editor operations on a Qt QPlainTextEdit. The plain widget lays out only the lines it
// shows (a QTextEdit lays out the whole document), which keeps large files usable.
//
// Positions are QTextDocument positions: UTF-16 code units, a line break counts one. Colours
// are 0x00BBGGRR. Formats the adapter applies never enter the undo history and are never
// reported as changes of the text.
//
// Loading is fast because text appended while redrawing is suspended is not inserted piece by
// piece: it is gathered here, already cut into the runs and lines of Qt's piece table, and the
// whole table is handed to the document in one step when anything needs the real document
// (any other editor operation, ResumeRedraw, or the user's input).
#pragma once

#include "CharFormat.h"
#include "RichEdit.h"

#include <QMetaObject>
#include <QPointer>
#include <QTextCursor>

#include <cstdint>
#include <functional>
#include <future>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

class QPlainTextEdit;
class QTextCharFormat;
class QTextCursor;
class QTextDocument;
class QWidget;

class QtRichEdit final : public NewKolParse::RichEdit {
public:
    /// Creates the widget, a child of `parent`: no line wrap, scroll bars as needed, undo on.
    /// The adapter owns the widget and deletes it when it is destroyed; the widget must not be
    /// deleted before the adapter, nor its document replaced.
    explicit QtRichEdit(QWidget* parent = nullptr);
    /// Detaches from the widget first, so that its destruction reports no change.
    ~QtRichEdit() override;
    QtRichEdit(const QtRichEdit&) = delete;
    QtRichEdit& operator=(const QtRichEdit&) = delete;

    QPlainTextEdit* Widget() const { return Edit; }

    /// Does the slow part of handing text gathered during a load to the document on another
    /// thread, calling `pump` about every 10 ms until it is done, so that the window can go on
    /// answering. Nothing else may use the editor meanwhile. Does nothing if nothing is gathered.
    void PrepareGathered(const std::function<void()>& pump);

    void ClearText() override;
    void AppendText(std::string_view text) override;
    void SuspendRedraw() override;
    void ResumeRedraw() override;
    void SetEditorEnabled(bool enabled) override;
    void FocusEditor() override;
    void SetSelBold(bool on) override;
    void SetSelItalic(bool on) override;
    void SetSelUnderline(bool on) override;
    void SetSelColour(NewKolParse::Colour colour) override;
    std::int32_t GetSelectionStart() const override;
    void SetSelectionStart(std::int32_t position) override;
    std::int32_t GetSelectionLength() const override;
    void SetSelectionLength(std::int32_t length) override;
    std::int32_t LineFromPosition(std::int32_t position) const override;
    std::int32_t LineStartPosition(std::int32_t line) const override;
    std::int32_t LineLengthAt(std::int32_t position) const override;
    std::string LineText(std::int32_t line) const override;

    // ---- Inspection, read from the document -------------------------------------------------
    /// The whole text as UTF-8, each line break as LF.
    std::string Text() const;
    /// The format of every character (UTF-16 code unit), line breaks included.
    std::vector<NewKolParse::CharFormat> Formats() const;
    /// The format the next appended character would take.
    NewKolParse::CharFormat InsertionFormat() const;
    int RedrawSuspensions() const { return NoRepaint; }

    /// Qt's character format for `format`, as the adapter stores it, and back.
    static QTextCharFormat ToQt(const NewKolParse::CharFormat& format);
    static NewKolParse::CharFormat FromQt(const QTextCharFormat& format);

private:
    class Gathering;
    class InputWatch;
    class QuietEdit;

    void Flush() const;
    // While the editor is disabled (a restyle or a load runs), the selection is kept in Held
    // and format changes go into one open edit block (Batch), instead of through the widget's
    // own cursor, which lays the line out and measures it on screen at every move. Settle
    // hands both to the widget; it runs when the editor is enabled again.
    QTextCursor Current() const;
    void Place(const QTextCursor& c);
    void Settle() const;
    void MergeIntoSelection(const QTextCharFormat& change);
    QTextCursor CaretAtEnd() const;
    std::int32_t TextLength() const;
    QTextDocument* Document() const;
    void OnContentsChange(int charsRemoved, int charsAdded);
    void OnContentsChanged();

    QPointer<QPlainTextEdit> Edit;
    std::unique_ptr<InputWatch> Watch;
    std::vector<QMetaObject::Connection> Connections;
    int NoRepaint = 0;
    // Above zero while the adapter itself changes the document: those changes are its own to
    // report (text) or not to report (formats).
    mutable int Quiet = 0;
    bool TextChanged = false; // the document reported a change of text not yet handed on

    // Text appended while redrawing is suspended, not yet in the document, and the format of
    // the insertion point at its end. Handing it over changes nothing the operations can see,
    // so the const operations do it too.
    mutable std::unique_ptr<Gathering> Gathered;
    std::shared_future<void> Linking; // Gathered being linked on another thread
    mutable NewKolParse::CharFormat Pending;
    mutable std::unique_ptr<QTextCursor> Held;
    mutable std::unique_ptr<QuietEdit> Batch;
};

/// For tests of the loading path: "" when the document's fragment and block trees are
/// well-formed red-black trees whose sizes add up to the text, else the first fault found.
std::string CheckPieceTable(const QTextDocument& document);
