// The editor contract (NewKolParse/RichEdit.h), run against both editors: the in-memory one
// and the Qt adapter on a real QPlainTextEdit, offscreen, with the user's typing sent to the
// widget as key events. After the shared suite, tests of the Qt adapter alone: it agrees with
// the in-memory editor on every fixture, and its fast loading path gives a document that
// behaves as one Qt built itself.
#include <unistd.h>

#include "HighlightTestSupport.h"
#include "QtRichEdit.h"

#include <QApplication>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QTest>
#include <QTextDocument>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <ostream>
#include <random>

namespace NewKolParse {
// GoogleTest finds this by argument-dependent lookup, so it has to stand in CharFormat's
// namespace; failed comparisons of format lists then print readably, bold red as "bold #ff". The
// stream is set back to decimal because the caller goes on writing to it.
void PrintTo(const CharFormat& f, std::ostream* os)
{
    *os << (f.Bold ? "bold " : "") << (f.Italic ? "italic " : "") << (f.Underline ? "underline " : "") << std::hex
        << "#" << f.Colour << std::dec;
}
} // namespace NewKolParse

using namespace NewKolParse;
using namespace NewKolParse::testing;

namespace {

constexpr Colour Red = 0x0000FF;

// One letter per character for the formats the contract cases use, "?" for any other.
std::string Letters(const std::vector<CharFormat>& formats)
{
    // Capitals stand for one property, the lower-case letters for two: b is bold red, k bold
    // italic. The entries all differ, so at most one matches a character.
    static const std::pair<char, CharFormat> legend[] = {
        {'P', {}},
        {'B', {true, false, false, 0}},
        {'I', {false, true, false, 0}},
        {'U', {false, false, true, 0}},
        {'R', {false, false, false, Red}},
        {'b', {true, false, false, Red}},
        {'k', {true, true, false, 0}},
    };
    std::string out;
    for (const CharFormat& f : formats) {
        // Stays "?" when no entry matches, so a format outside the legend fails the comparison
        // instead of passing for a neighbour's letter.
        char letter = '?';
        for (const auto& [l, format] : legend)
            if (format == f) letter = l;
        out += letter;
    }
    return out;
}

// Counts the editor's change notices. The slot holds this object's address, so the counter must
// stay alive and in place for as long as the slot is installed.
struct ChangeCounter {
    int Calls = 0;
    std::string FirstLine; // line 0 as the handler saw it
    EventSlot Slot() { return {this, &Count}; }
    static void Count(void* receiver, RichEdit& sender)
    {
        auto* self = static_cast<ChangeCounter*>(receiver);
        ++self->Calls;
        self->FirstLine = sender.LineText(0);
    }
};

// ---- The probes: what a case needs of an editor, beyond the editor operations ------------

class MemoryProbe {
public:
    static constexpr const char* Name = "Memory";
    static constexpr bool HasUndo = false;

    // Gives the concrete editor, as the tests of the Qt adapter need; the shared fixture narrows
    // it to RichEdit.
    MemoryRichEdit& Editor() { return E; }
    std::string Text() { return E.Text(); }
    std::vector<CharFormat> Formats() { return E.Formats(); }
    bool Enabled() { return E.IsEnabled(); }
    bool Focused() { return E.HasFocus(); }
    void LoseFocus() { E.LoseFocus(); }
    // The whole string goes in as one user insertion, while the Qt probe sends a key per
    // character. Cases that count change notices therefore type one character at a time.
    void Type(const std::string& text) { E.UserInsert(text); }
    void Backspace() { E.UserBackspace(); }
    // These two let the shared cases compile for an editor without undo; such cases ask HasUndo at
    // run time before relying on them.
    bool UndoAvailable() { return false; }
    void Undo() {}
    int Repaints() { return E.Repaints(); }
    int Suspensions() { return E.RedrawSuspensions(); }

private:
    MemoryRichEdit E;
};

// Counts the paint events a widget receives.
class PaintCounter : public QObject {
public:
    int Count = 0;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Paint) ++Count;
        // The base class returns false, so a counted paint still reaches the widget and is carried
        // out.
        return QObject::eventFilter(watched, event);
    }
};

// The adapter in a shown, active window beside a line edit that can take the focus.
class QtProbe {
public:
    static constexpr const char* Name = "Qt";
    static constexpr bool HasUndo = true;

    // Builds the window with both widgets before showing it, then waits until it is active: a
    // widget in an inactive window does not report having the focus, so the focus cases could not
    // hold.
    QtProbe()
    {
        auto* layout = new QVBoxLayout(&Window);
        Elsewhere = new QLineEdit(&Window);
        layout->addWidget(Elsewhere);
        E = std::make_unique<QtRichEdit>(&Window);
        layout->addWidget(E->Widget());
        // QPlainTextEdit paints its text on the viewport, so the paint events go there and not to
        // the edit widget itself.
        E->Widget()->viewport()->installEventFilter(&Paints);
        Window.resize(400, 300);
        Window.show();
        Window.activateWindow();
        // EXPECT and not ASSERT, since ASSERT returns from the function, which a constructor does
        // not allow.
        EXPECT_TRUE(QTest::qWaitForWindowActive(&Window));
        // Each case starts with the focus outside the editor and with the first paints already
        // handled.
        Elsewhere->setFocus();
        QCoreApplication::processEvents();
    }

    QtRichEdit& Editor() { return *E; }
    QPlainTextEdit* Widget() { return E->Widget(); }
    std::string Text() { return E->Text(); }
    std::vector<CharFormat> Formats() { return E->Formats(); }
    bool Enabled() { return E->Widget()->isEnabled(); }
    bool Focused() { return E->Widget()->hasFocus(); }
    void LoseFocus() { Elsewhere->setFocus(); }
    // One key event per character, as a keyboard sends them (a character beyond the BMP is
    // one event with both halves).
    void Type(const std::string& text)
    {
        const QString chars = QString::fromStdString(text);
        for (qsizetype i = 0; i < chars.size(); ++i) {
            // A line break is a key of its own to the widget, as it is to a user, and not text
            // carried by an event.
            if (chars[i] == u'\n') {
                QTest::keyClick(E->Widget(), Qt::Key_Return);
                continue;
            }
            // Counts the units of this character: U+1F600 is two, so both go in one event and i
            // moves on by one more below. A high half with nothing after it is sent alone.
            const qsizetype n = chars[i].isHighSurrogate() && i + 1 < chars.size() ? 2 : 1;
            QTest::sendKeyEvent(QTest::Click, E->Widget(), Qt::Key_unknown, chars.mid(i, n), Qt::NoModifier);
            i += n - 1;
        }
    }
    void Backspace() { QTest::keyClick(E->Widget(), Qt::Key_Backspace); }
    bool UndoAvailable() { return E->Widget()->document()->isUndoAvailable(); }
    // Goes through the widget's own key handling, as the user's shortcut does, instead of calling
    // undo on the document.
    void Undo() { QTest::keyClick(E->Widget(), Qt::Key_Z, Qt::ControlModifier); }
    int Repaints()
    {
        // Qt queues repaints and merges them; without handling the queue first, a repaint already
        // asked for would be missed here and counted in a later call.
        QCoreApplication::processEvents();
        return Paints.Count;
    }
    int Suspensions() { return E->RedrawSuspensions(); }

private:
    QWidget Window;
    // Belongs to Window, its parent, which deletes it.
    QLineEdit* Elsewhere = nullptr;
    PaintCounter Paints;
    std::unique_ptr<QtRichEdit> E; // destroyed first: it owns a widget inside Window
};

// The fixture of the shared suite, instantiated once per probe type. GoogleTest makes a new one
// for each test, so every case starts with an empty editor. As the base is a template, the cases
// must reach its members through this->.
template <class Probe> class EditorContract : public ::testing::Test {
protected:
    Probe P;
    // Narrowed to the base class, so that the shared cases use the contract's operations and go
    // through P for anything else.
    RichEdit& E() { return P.Editor(); }
    std::string Formats() { return Letters(P.Formats()); }
    // The highlighter's style letters, "\n" for a line break.
    std::string Styles()
    {
        // Formats come one per UTF-16 code unit, so the UTF-8 text is converted before the two are
        // read side by side. A list of formats longer than the text makes at() throw.
        const std::u16string text = Utf8ToUtf16(P.Text());
        const std::vector<CharFormat> formats = P.Formats();
        std::string out;
        for (std::size_t i = 0; i < formats.size(); ++i) out += text.at(i) == u'\n' ? '\n' : StyleLetter(formats[i]);
        return out;
    }
};

// Supplies the probe's name for the test names, which would otherwise end in the bare index of the
// type.
struct EditorName {
    template <class Probe> static std::string GetName(int) { return Probe::Name; }
};

using Editors = ::testing::Types<MemoryProbe, QtProbe>;
TYPED_TEST_SUITE(EditorContract, Editors, EditorName);

// ---- Appending ---------------------------------------------------------------------------

TYPED_TEST(EditorContract, AppendTakesTheInsertionFormatAndKeepsEarlierFormatting)
{
    RichEdit& e = this->E();
    e.SetSelBold(true);
    e.AppendText("ab");
    e.SetSelColour(Red); // the caret is still at the end: the insertion point is bold red
    e.AppendText("c\nd");
    e.SetSelBold(false);
    e.AppendText("e");
    EXPECT_EQ(this->P.Text(), "abc\nde");
    // Two bold characters, then bold red for "c", the line break and "d", then "e", which keeps
    // the red and drops the bold. The break has a format of its own.
    EXPECT_EQ(this->Formats(), "BBbbbR");

    // Moving the caret forgets the insertion point's format; appending moves the caret to the
    // end, where it takes the format of the last character.
    e.SetSelUnderline(true);
    // Had the move not dropped the underline, "f" would be underlined red and show as "?"; it
    // takes the red of "e" instead.
    e.SetSelectionStart(1);
    e.AppendText("f");
    // The selected characters are bold and stay as they are: "g" is not put in their place and
    // does not take their format, but goes to the end in red.
    e.SetSelectionStart(0);
    e.SetSelectionLength(2);
    e.AppendText("g");
    EXPECT_EQ(this->Formats(), "BBbbbRRR");
    EXPECT_EQ(e.GetSelectionStart(), 8);
    EXPECT_EQ(e.GetSelectionLength(), 0);

    // So does placing the caret where it already is.
    e.SetSelBold(true);
    // Position 8 is where the caret already stood. Were the call skipped as a move to the same
    // place, "h" would come out bold red, "b".
    e.SetSelectionStart(8);
    e.AppendText("h");
    EXPECT_EQ(this->Formats(), "BBbbbRRRR");
}

TYPED_TEST(EditorContract, AppendKeepsEveryCharacterAsGiven)
{
    RichEdit& e = this->E();
    // Byte-order marks stand at the start of the first piece, where a decoder may drop them, and
    // at the end of the last. The no-break space is one that QPlainTextEdit's own plain text
    // returns as an ordinary space. The literal is split before "a" because a hex escape would
    // take the letter as a further digit, and the NUL needs an explicit length.
    const std::string pieces[] = {"\xEF\xBB\xBF" "a", std::string("\0b", 2), "\xC2\xA0\xEF\xBB\xBF"};
    for (const bool suspended : {false, true}) {
        SCOPED_TRACE(suspended ? "redraw suspended" : "redrawing");
        e.ClearText();
        if (suspended) e.SuspendRedraw();
        for (const std::string& piece : pieces) e.AppendText(piece);
        if (suspended) e.ResumeRedraw();
        EXPECT_EQ(this->P.Text(), pieces[0] + pieces[1] + pieces[2]) << "a byte-order mark is a character";
        // Two units from each piece: mark and "a", NUL and "b", no-break space and mark.
        EXPECT_EQ(e.LineLengthAt(0), 6);
    }
}

TYPED_TEST(EditorContract, AnEmptyAppendChangesNothing)
{
    RichEdit& e = this->E();
    e.SetSelItalic(true);
    e.AppendText("ab");
    ChangeCounter counter;
    // Installed after the first append, so the count covers the empty one alone.
    e.ChangeHandler = counter.Slot();
    e.SetSelectionStart(0);
    e.SetSelectionLength(1);
    // A real append would move the caret to the end and drop the selection; the empty one must
    // leave both.
    e.AppendText("");
    EXPECT_EQ(this->P.Text(), "ab");
    EXPECT_EQ(e.GetSelectionStart(), 0);
    EXPECT_EQ(e.GetSelectionLength(), 1);
    EXPECT_EQ(counter.Calls, 0);

    // Nor does it forget the insertion point's format.
    e.SetSelectionStart(2);
    // The caret has taken the italic of "b", and bold is added to it. The "k" expected for "c"
    // shows that the pending format came through the empty append.
    e.SetSelBold(true);
    e.AppendText("");
    e.AppendText("c");
    EXPECT_EQ(this->Formats(), "IIk");
}

// Each string in Appends is one call of AppendText; Shown is the text expected after all of them.
struct BreakCase {
    std::string_view Name;
    std::vector<std::string> Appends;
    std::string Shown;
};

// Breaks are recognised within one append, with nothing carried over to the next: "\r\r\n" is a
// lone CR and a CR LF, so two breaks, and a CR LF split over two calls is two as well. Literals
// are split before "b" because it would be read as a hex digit of the escape.
const std::vector<BreakCase> BreakCases = {
    {"LF", {"a\nb"}, "a\nb"},
    {"CR LF", {"a\r\nb"}, "a\nb"},
    {"a lone CR", {"a\rb"}, "a\nb"},
    {"LF CR is two breaks", {"a\n\rb"}, "a\n\nb"},
    {"CR CR LF is two breaks", {"\r\r\n"}, "\n\n"},
    {"a CR at the end", {"a\r"}, "a\n"},
    {"a CR LF cut between two appends is two breaks", {"a\r", "\nb"}, "a\n\nb"},
    {"a paragraph separator is a line break", {"a\xE2\x80\xA9" "b"}, "a\nb"},
    {"so are the two frame characters of Qt", {"a\xEF\xB7\x90" "b\xEF\xB7\x91"}, "a\nb\n"},
    {"a line separator is not", {"a\xE2\x80\xA8" "b"}, "a\xE2\x80\xA8" "b"},
};

TYPED_TEST(EditorContract, EachLineBreakBecomesOneBreakWithRedrawingOrNot)
{
    RichEdit& e = this->E();
    for (const BreakCase& c : BreakCases) {
        for (const bool suspended : {false, true}) {
            SCOPED_TRACE(std::string(c.Name) + (suspended ? ", redraw suspended" : ""));
            e.ClearText();
            if (suspended) e.SuspendRedraw();
            for (const std::string& piece : c.Appends) e.AppendText(piece);
            if (suspended) e.ResumeRedraw();
            EXPECT_EQ(this->P.Text(), c.Shown);
            const auto lines = std::int32_t(std::count(c.Shown.begin(), c.Shown.end(), '\n')) + 1;
            EXPECT_NE(e.LineStartPosition(lines - 1), -1);
            EXPECT_EQ(e.LineStartPosition(lines), -1);
            // A break counts as one character with one format. The text with the line separator
            // has 3 formats for its 5 bytes.
            EXPECT_EQ(this->P.Formats().size(), std::size_t(Utf16Length(c.Shown)));
        }
    }
}

// ---- Formats and the selection -----------------------------------------------------------

TYPED_TEST(EditorContract, SetSelChangesTheSelectionOrElseTheInsertionPoint)
{
    RichEdit& e = this->E();
    e.AppendText("abcd");
    e.SetSelectionStart(1);
    e.SetSelectionLength(2);
    e.SetSelBold(true);
    e.SetSelColour(Red);
    EXPECT_EQ(this->Formats(), "PbbP");
    // Takes one property off the selection and leaves the rest, so bold red becomes red and not
    // plain.
    e.SetSelBold(false); // the colour stays
    EXPECT_EQ(this->Formats(), "PRRP");
    EXPECT_EQ(e.GetSelectionStart(), 1);
    EXPECT_EQ(e.GetSelectionLength(), 2);

    // With nothing selected no character changes; what comes next takes the format.
    e.SetSelectionStart(4);
    e.SetSelItalic(true);
    EXPECT_EQ(this->Formats(), "PRRP");
    e.AppendText("e");
    EXPECT_EQ(this->Formats(), "PRRPI");
    e.SetSelectionStart(1);
    // The caret stands after the plain "a", so "x" comes out underlined only, without the red of
    // the "b" that follows it.
    e.SetSelUnderline(true);
    this->P.Type("x");
    EXPECT_EQ(this->P.Text(), "axbcde");
    EXPECT_EQ(this->Formats(), "PURRPI");
}

TYPED_TEST(EditorContract, SelectionIsCutShortAtTheEndOfTheText)
{
    RichEdit& e = this->E();
    e.AppendText("abc");
    struct Case {
        std::int32_t Start, Length, WantStart, WantLength;
    };
    // In a text of 3, start 10 becomes 3 and start -5 becomes 0. Length 10 from position 1 is cut
    // to the 2 characters left, and a negative length selects nothing.
    for (const Case c : {Case{10, 0, 3, 0}, Case{-5, 0, 0, 0}, Case{1, 10, 1, 2}, Case{1, -1, 1, 0}, Case{3, 1, 3, 0},
                         Case{0, 3, 0, 3}}) {
        SCOPED_TRACE(::testing::Message() << "start " << c.Start << ", length " << c.Length);
        e.SetSelectionStart(c.Start);
        e.SetSelectionLength(c.Length);
        EXPECT_EQ(e.GetSelectionStart(), c.WantStart);
        EXPECT_EQ(e.GetSelectionLength(), c.WantLength);
    }
}

// ---- Lines -------------------------------------------------------------------------------

TYPED_TEST(EditorContract, LinesArePositionedInUtf16CodeUnits)
{
    RichEdit& e = this->E();
    // Lines: "first" 0-4, "" 6, NBSP "x" 7-8, U+1F600 (two units) "y" 10-12, "last" 14-17.
    e.AppendText("first\n\n\xC2\xA0x\n\xF0\x9F\x98\x80y\nlast");
    const std::pair<std::int32_t, std::int32_t> lineOf[] = {{0, 0},  {5, 0},  {6, 1},  {7, 2},   {9, 2},
                                                            {10, 3}, {13, 3}, {14, 4}, {18, 4}, {100, 4}};
    for (const auto& [position, line] : lineOf) EXPECT_EQ(e.LineFromPosition(position), line) << "at " << position;
    const std::int32_t starts[] = {0, 6, 7, 10, 14, -1};
    for (std::int32_t line = 0; line < 6; ++line) EXPECT_EQ(e.LineStartPosition(line), starts[line]) << "line " << line;
    EXPECT_EQ(e.LineStartPosition(-1), -1);
    // Lengths leave out the break and may be asked for at any position of the line: 12 lies in the
    // fourth line, whose emoji and "y" make 3 units.
    const std::pair<std::int32_t, std::int32_t> lengthAt[] = {{0, 5}, {5, 5}, {6, 0}, {7, 2}, {12, 3}, {14, 4}, {18, 4}};
    for (const auto& [position, length] : lengthAt) EXPECT_EQ(e.LineLengthAt(position), length) << "at " << position;
    const std::string texts[] = {"first", "", "\xC2\xA0x", "\xF0\x9F\x98\x80y", "last", ""};
    for (std::int32_t line = 0; line < 6; ++line) EXPECT_EQ(e.LineText(line), texts[line]) << "line " << line;
    EXPECT_EQ(e.LineText(-1), "");

    // A final line break is followed by an empty last line.
    e.ClearText();
    e.AppendText("a\n");
    EXPECT_EQ(e.LineStartPosition(1), 2);
    EXPECT_EQ(e.LineText(1), "");
    EXPECT_EQ(e.LineFromPosition(2), 1);
    EXPECT_EQ(e.LineStartPosition(2), -1);
}

// ---- Changes -----------------------------------------------------------------------------

TYPED_TEST(EditorContract, ChangeHandlerHearsOfChangesOfTheTextOnly)
{
    RichEdit& e = this->E();
    ChangeCounter counter;
    // Installed before the first append. The counts below run on from step to step, so an extra or
    // missing notice fails the checks after it too.
    e.ChangeHandler = counter.Slot();
    e.AppendText("abc");
    EXPECT_EQ(counter.Calls, 1);
    EXPECT_EQ(counter.FirstLine, "abc") << "the handler sees the text as changed";

    e.SetSelectionStart(0);
    e.SetSelectionLength(2);
    e.SetSelBold(true);
    e.SetSelItalic(true);
    e.SetSelUnderline(true);
    e.SetSelColour(Red);
    // From here the formats go to the insertion point, which must be as silent as formatting the
    // selection was.
    e.SetSelectionStart(3);
    e.SetSelBold(false);
    e.SuspendRedraw();
    e.ResumeRedraw();
    e.SetEditorEnabled(false);
    e.SetEditorEnabled(true);
    e.FocusEditor();
    EXPECT_EQ(counter.Calls, 1) << "formats, the selection, redrawing, input and focus are not the text";

    this->P.Type("d");
    EXPECT_EQ(counter.Calls, 2);
    EXPECT_EQ(counter.FirstLine, "abcd");
    // As many characters removed as added, as a format change reports, but a text change.
    e.SetSelectionStart(0);
    e.SetSelectionLength(1);
    // Typing over the selected "a" removes one character and adds one, yet it must give one notice
    // and not two.
    this->P.Type("x");
    EXPECT_EQ(counter.Calls, 3);
    EXPECT_EQ(counter.FirstLine, "xbcd");
    this->P.Backspace();
    EXPECT_EQ(counter.Calls, 4);
    EXPECT_EQ(counter.FirstLine, "bcd");
    e.ClearText();
    EXPECT_EQ(counter.Calls, 5);
    e.ClearText();
    EXPECT_EQ(counter.Calls, 5) << "clearing an empty editor changes nothing";

    e.ChangeHandler = {};
    e.AppendText("x");
    this->P.Type("y");
    EXPECT_EQ(counter.Calls, 5) << "an empty handler calls nothing";
}

TYPED_TEST(EditorContract, ClearTextLeavesNothing)
{
    RichEdit& e = this->E();
    e.SetSelBold(true);
    e.AppendText("ab\ncd");
    // The selection spans "b" and the line break, so clearing has both a selection and a second
    // line to get rid of.
    e.SetSelectionStart(1);
    e.SetSelectionLength(2);
    e.ClearText();
    EXPECT_EQ(this->P.Text(), "");
    EXPECT_EQ(this->P.Formats().size(), 0u);
    EXPECT_EQ(e.GetSelectionStart(), 0);
    EXPECT_EQ(e.GetSelectionLength(), 0);
    // An empty text still has one line, number 0, empty and starting at 0.
    EXPECT_EQ(e.LineStartPosition(0), 0);
    EXPECT_EQ(e.LineStartPosition(1), -1);
    EXPECT_EQ(e.LineText(0), "");
    EXPECT_EQ(e.LineLengthAt(0), 0);
    e.AppendText("x");
    EXPECT_EQ(this->Formats(), "P") << "the insertion point is plain again";
}

TYPED_TEST(EditorContract, RedrawWaitsForTheLastResume)
{
    RichEdit& e = this->E();
    // Taken once the repaints already due are handled, so whatever is counted later comes from the
    // steps below.
    const int before = this->P.Repaints();
    e.SuspendRedraw();
    e.SuspendRedraw();
    e.AppendText("ab");
    EXPECT_EQ(this->P.Repaints(), before);
    // Suspensions nest: the count goes from 2 to 1 here, and drawing stays off until the second
    // resume brings it to 0.
    e.ResumeRedraw();
    EXPECT_EQ(this->P.Suspensions(), 1);
    EXPECT_EQ(e.LineText(0), "ab") << "the operations see text appended while suspended";
    e.AppendText("c");
    // Set after "abc" and before the last resume. Only "d", appended afterwards, may show it.
    e.SetSelItalic(true);
    EXPECT_EQ(this->P.Repaints(), before);
    e.ResumeRedraw();
    EXPECT_EQ(this->P.Suspensions(), 0);
    EXPECT_GT(this->P.Repaints(), before);
    e.AppendText("d");
    EXPECT_EQ(this->P.Text(), "abcd");
    EXPECT_EQ(this->Formats(), "PPPI") << "the insertion point's format outlasts the suspension";
}

TYPED_TEST(EditorContract, ADisabledEditorTakesNoInput)
{
    RichEdit& e = this->E();
    e.AppendText("ab");
    ChangeCounter counter;
    e.ChangeHandler = counter.Slot();
    e.SetEditorEnabled(false);
    EXPECT_FALSE(this->P.Enabled());
    this->P.Type("x");
    this->P.Backspace();
    EXPECT_EQ(this->P.Text(), "ab");
    EXPECT_EQ(counter.Calls, 0);
    e.SetEditorEnabled(true);
    EXPECT_TRUE(this->P.Enabled());
    // The caret has stayed at the end through the disabled spell, so the same key now gives "abx".
    this->P.Type("x");
    EXPECT_EQ(this->P.Text(), "abx");
}

TYPED_TEST(EditorContract, FocusEditorTakesTheFocusBack)
{
    RichEdit& e = this->E();
    // Takes the focus away first, so that having it below is the work of FocusEditor.
    this->P.LoseFocus();
    EXPECT_FALSE(this->P.Focused());
    e.FocusEditor();
    EXPECT_TRUE(this->P.Focused());
    // Disabling the focused editor may move the focus away; FocusEditor brings it back.
    e.SetEditorEnabled(false);
    e.SetEditorEnabled(true);
    e.FocusEditor();
    EXPECT_TRUE(this->P.Focused());
}

// ---- The highlighter through the editor --------------------------------------------------

TYPED_TEST(EditorContract, LoadFileShowsTheFileStyledAndReadyForInput)
{
    StyleTableReset reset;
    RichEdit& e = this->E();
    // Loading must replace this text, not append to it.
    e.AppendText("what was there before");
    // The file has CR LF breaks; each is one character in the expected text and one "\n" in the
    // expected styles.
    const TempFile file("program p;\r\n{ note }\r\nbegin x := 'a'; end.\r\n", ".pas");
    auto highlighter = NewPascalHighlighter(e);
    this->P.LoseFocus();
    ASSERT_TRUE(highlighter->LoadFile(file.Path).Ok());
    EXPECT_EQ(this->P.Text(), "program p;\n{ note }\nbegin x := 'a'; end.\n");
    // One letter per character: "program" is seven K, and the space, "p" and ";" after it are
    // three P. The quotes of 'a' are part of the string, hence SSS.
    EXPECT_EQ(this->Styles(), "KKKKKKKPPP\nCCCCCCCC\nKKKKKPPPPPPSSSPPKKKP\n");
    EXPECT_EQ(e.GetSelectionStart(), 0);
    EXPECT_EQ(e.GetSelectionLength(), 0);
    EXPECT_TRUE(this->P.Enabled());
    EXPECT_TRUE(this->P.Focused());
    // The load leaves the highlighter installed as the change handler, which is how later typing
    // reaches it and gets restyled.
    EXPECT_EQ(e.ChangeHandler.Receiver, highlighter.get());
    if (TypeParam::HasUndo) {
        EXPECT_FALSE(this->P.UndoAvailable()) << "loading leaves nothing to undo";
    }
}

TYPED_TEST(EditorContract, TypingRestylesTheCaretLine)
{
    StyleTableReset reset;
    RichEdit& e = this->E();
    const TempFile file("begi x\n'a' 1", ".pas");
    auto highlighter = NewPascalHighlighter(e);
    ASSERT_TRUE(highlighter->LoadFile(file.Path).Ok());
    e.SetSelectionStart(4);
    // Completes the keyword: "begi" was plain, and the line is read again as "begin" in five K.
    // The caret must end up at 5, after the "n", although restyling moves the selection about.
    this->P.Type("n");
    EXPECT_EQ(this->P.Text(), "begin x\n'a' 1");
    EXPECT_EQ(this->Styles(), "KKKKKPP\nSSSPN");
    EXPECT_EQ(e.GetSelectionStart(), 5);
    EXPECT_EQ(e.GetSelectionLength(), 0);
    EXPECT_TRUE(this->P.Enabled());
    EXPECT_TRUE(this->P.Focused());

    // A line break typed inside a string: the line it is typed on is restyled.
    e.SetSelectionStart(10);
    this->P.Type("\n");
    EXPECT_EQ(this->P.Text(), "begin x\n'a\n' 1");
    EXPECT_EQ(this->Styles(), "KKKKKPP\nSS\nSSS");
    EXPECT_EQ(e.GetSelectionStart(), 11);
}

TYPED_TEST(EditorContract, UndoTakesBackTheUsersEditNotAFormat)
{
    // The skip macro returns from the test, so nothing below runs for the in-memory editor.
    if (!TypeParam::HasUndo) GTEST_SKIP() << "the in-memory editor keeps no undo history";
    StyleTableReset reset;
    RichEdit& e = this->E();
    e.AppendText("ab");
    e.SetSelectionStart(0);
    e.SetSelectionLength(1);
    e.SetSelBold(true);
    EXPECT_FALSE(this->P.UndoAvailable()) << "appending and formatting leave nothing to undo";

    const TempFile file("begi x", ".pas");
    auto highlighter = NewPascalHighlighter(e);
    ASSERT_TRUE(highlighter->LoadFile(file.Path).Ok());
    e.SetSelectionStart(4);
    this->P.Type("n");
    EXPECT_EQ(this->Styles(), "KKKKKPP");
    EXPECT_TRUE(this->P.UndoAvailable());
    // A single undo has to remove the "n". If restyling had added steps of its own, this one would
    // take back a format and leave the text at "begin x".
    this->P.Undo();
    EXPECT_EQ(this->P.Text(), "begi x");
    EXPECT_EQ(this->Styles(), "PPPPPP") << "restyled after the undo";
    EXPECT_FALSE(this->P.UndoAvailable()) << "one step took back the edit, restyling added none";
}

TYPED_TEST(EditorContract, AFailedLoadKeepsTheTextAndItsFormats)
{
    StyleTableReset reset;
    RichEdit& e = this->E();
    const TempFile file("if x then y := 'z' { c }", ".pas");
    auto highlighter = NewPascalHighlighter(e);
    ASSERT_TRUE(highlighter->LoadFile(file.Path).Ok());
    const std::string text = this->P.Text();
    const std::vector<CharFormat> formats = this->P.Formats();
    // The path does not exist, so the load has to find that out before it clears the editor.
    const LoadResult result = highlighter->LoadFile(file.Path + ".missing");
    EXPECT_EQ(result.Status, LoadStatus::Failed);
    EXPECT_FALSE(result.Reason.empty());
    EXPECT_EQ(this->P.Text(), text);
    EXPECT_EQ(this->P.Formats(), formats);
    // The highlighter must still be listening after the failure, or typing in the kept text would
    // no longer be styled.
    EXPECT_EQ(e.ChangeHandler.Receiver, highlighter.get());
}

// ---- The Qt adapter alone ----------------------------------------------------------------

std::unique_ptr<SyntaxHighlighter> HighlighterFor(const std::filesystem::path& file, RichEdit& e)
{
    return file.extension() == ".vbs" ? NewVBScriptHighlighter(e) : NewPascalHighlighter(e);
}

// Every fixture loads, and takes a typed space at the start, end and middle of a few lines,
// exactly as in the in-memory editor, line breaks' formats included.
TEST(QtRichEdit, AgreesWithTheMemoryEditorOnEveryFixture)
{
    StyleTableReset reset;
    int files = 0;
    for (const auto& entry : std::filesystem::directory_iterator(KOL_FIXTURES)) {
        const std::filesystem::path& path = entry.path();
        if (path.extension() != ".pas" && path.extension() != ".vbs") continue;
        SCOPED_TRACE(path.filename().string());
        // Counted so that an empty fixture directory fails the test at the end instead of passing
        // with nothing compared.
        ++files;
        QtProbe qt;
        MemoryProbe memory;
        auto qtHighlighter = HighlighterFor(path, qt.Editor());
        auto memoryHighlighter = HighlighterFor(path, memory.Editor());
        ASSERT_TRUE(qtHighlighter->LoadFile(path.string()).Ok());
        ASSERT_TRUE(memoryHighlighter->LoadFile(path.string()).Ok());
        EXPECT_EQ(qt.Text(), memory.Text());
        EXPECT_EQ(qt.Formats(), memory.Formats());
        EXPECT_EQ(CheckPieceTable(*qt.Widget()->document()), "");

        for (const std::int32_t line : {0, 1, 5, 40}) {
            const std::int32_t start = memory.Editor().LineStartPosition(line);
            if (start < 0) continue;
            const std::int32_t length = memory.Editor().LineLengthAt(start);
            // The three positions are fixed before the first space goes in and are the same for
            // both editors. A line of 10 characters starting at 0 is typed into at 0, 5 and 10
            // while it grows to 13.
            for (const std::int32_t at : {start, start + length / 2, start + length}) {
                qt.Editor().SetSelectionStart(at);
                memory.Editor().SetSelectionStart(at);
                qt.Type(" ");
                memory.Type(" ");
            }
        }
        EXPECT_EQ(qt.Text(), memory.Text());
        EXPECT_EQ(qt.Formats(), memory.Formats());
        EXPECT_EQ(qt.Editor().GetSelectionStart(), memory.Editor().GetSelectionStart());
    }
    EXPECT_GT(files, 0) << "no fixtures under " << KOL_FIXTURES;
}

// Appends in alternating formats, each piece on its own; `suspended` gathers them.
void AppendAll(QtRichEdit& e, const std::vector<std::string>& pieces, bool suspended)
{
    if (suspended) e.SuspendRedraw();
    bool bold = false;
    for (const std::string& piece : pieces) {
        // Flips before use: the first piece is bold red, the second plain, and so on. Neighbouring
        // pieces thus differ and cannot merge into one run of a single format.
        e.SetSelBold(bold = !bold);
        e.SetSelColour(bold ? Red : 0);
        e.AppendText(piece);
    }
    if (suspended) e.ResumeRedraw();
}

// Compares what the user sees and also what the next edit depends on: the number of blocks and the
// format at the insertion point. The piece table is checked for `got` alone, since `want` was
// appended to through Qt's own operations.
void ExpectSameDocument(QtProbe& want, QtProbe& got)
{
    EXPECT_EQ(got.Text(), want.Text());
    EXPECT_EQ(got.Formats(), want.Formats());
    EXPECT_EQ(got.Widget()->document()->blockCount(), want.Widget()->document()->blockCount());
    EXPECT_EQ(got.Editor().InsertionFormat(), want.Editor().InsertionFormat());
    EXPECT_EQ(CheckPieceTable(*got.Widget()->document()), "");
}

struct AppendCase {
    std::string_view Name;
    std::vector<std::string> Pieces;
};

// The pieces of a case get alternating formats, so each boundary is a change of format as well.
// The invalid bytes are a stray one, a lead byte with the wrong follower and a sequence cut off at
// the end of its piece. The 70000 characters of the long line are more than 16 bits can count.
const std::vector<AppendCase> AppendCases = {
    {"runs within a line and across lines", {"ab", "c\nd", "\n", "e", "f\n\ng"}},
    {"a byte-order mark is text", {"\xEF\xBB\xBF" "x", "\xEF\xBB\xBF"}},
    {"invalid UTF-8", {"a\xFF", "\xC3(b", "\xE2\x82"}},
    {"a paragraph separator breaks the line, a line separator does not", {"a\xE2\x80\xA9" "b", "c\xE2\x80\xA8" "d"}},
    {"characters beyond the BMP", {"\xF0\x9F\x98\x80", "x\xF0\x9F\x98\x80\n"}},
    {"NUL", {std::string("a\0b", 3), std::string("\0", 1)}},
    {"CR LF within a piece and cut between pieces", {"a\r\nb\r", "\nc\r\r\n"}},
    {"a long line", {std::string(70000, 'x'), "y"}},
};

// The loading path (text gathered while redrawing is suspended) gives the document appending
// through Qt gives, into an empty editor (where the piece table is built) and after text.
TEST(QtRichEdit, TextAppendedWhileSuspendedEqualsTextAppendedAtOnce)
{
    for (const AppendCase& c : AppendCases) {
        for (const bool afterText : {false, true}) {
            SCOPED_TRACE(std::string(c.Name) + (afterText ? ", after text" : ""));
            QtProbe direct, gathered;
            if (afterText) {
                // Appended before the suspension starts, so the gathered text meets a document
                // that is no longer empty.
                direct.Editor().AppendText("before\n");
                gathered.Editor().AppendText("before\n");
            }
            AppendAll(direct.Editor(), c.Pieces, false);
            AppendAll(gathered.Editor(), c.Pieces, true);
            ExpectSameDocument(direct, gathered);
        }
    }
}

// A loaded document takes the user's edits and undo as one built through Qt does, at every
// size of tree the loading path builds (perfect or not, a single node, deep).
TEST(QtRichEdit, ALoadedDocumentEditsLikeOneBuiltByQt)
{
    // Each piece ends in a break and so leaves an empty last line: 7 lines make 8 blocks, 300 make
    // 301.
    for (const int lines : {1, 2, 3, 7, 8, 9, 300}) {
        SCOPED_TRACE(::testing::Message() << lines << " lines");
        std::vector<std::string> pieces;
        for (int i = 0; i < lines; ++i) pieces.push_back("line " + std::to_string(i) + (i % 3 ? "\n" : " and more\n"));
        QtProbe direct, loaded;
        AppendAll(direct.Editor(), pieces, false);
        AppendAll(loaded.Editor(), pieces, true);
        ExpectSameDocument(direct, loaded);

        // Seeded with the number of lines, so a failing size goes through the same steps on the
        // next run.
        std::mt19937 random{std::uint32_t(lines)};
        for (int step = 0; step < 40; ++step) {
            // Qt counts one character more than the text has, for the end of the last block. An
            // empty text thus gives 0, and the caret below may be anywhere from 0 to the end
            // inclusive.
            const auto length = std::uint32_t(direct.Widget()->document()->characterCount() - 1);
            const auto at = std::int32_t(random() % (length + 1));
            // About one step in four selects up to 11 characters; the editor cuts that short near
            // the end. Position and length are drawn once, outside the inner loop, so both editors
            // get the same edit.
            const auto selected = std::int32_t(random() % 4 == 0 ? random() % 12 : 0);
            for (QtProbe* p : {&direct, &loaded}) {
                p->Editor().SetSelectionStart(at);
                p->Editor().SetSelectionLength(selected);
                // The four kinds take turns, so each undo follows a typed character, a deletion
                // and a typed line break.
                switch (step % 4) {
                case 0: p->Type("x\n"); break;
                case 1: p->Backspace(); break;
                case 2: p->Type("\xF0\x9F\x98\x80"); break;
                default: p->Undo(); break;
                }
            }
            ExpectSameDocument(direct, loaded);
            // Once the documents differ, the later steps would only repeat the failure.
            if (::testing::Test::HasFailure()) return;
        }
    }
}

// Text gathered while redrawing is suspended is in the document before the user's next key.
TEST(QtRichEdit, TypingWhileSuspendedComesAfterTheAppendedText)
{
    QtProbe p;
    p.Editor().SuspendRedraw();
    p.Editor().AppendText("abc");
    // If the gathered text went in after the key, the result would be "xabc".
    p.Type("x");
    EXPECT_EQ(p.Text(), "abcx");
    // Everything gathered is already in the document, and resuming must not add it a second time.
    p.Editor().ResumeRedraw();
    EXPECT_EQ(p.Text(), "abcx");
}

// Restyling walks the selection over the line; the view must not follow it.
TEST(QtRichEdit, RestylingKeepsTheViewWhereItWas)
{
    StyleTableReset reset;
    QtProbe p;
    // The first line takes 8 characters with its break, so the long one starts at 8, which is the
    // 8 in the positions below.
    const TempFile file("x := 1;\n" + std::string(3000, 'a') + " := 'b';\ny := 2;\n", ".pas");
    auto highlighter = NewPascalHighlighter(p.Editor());
    ASSERT_TRUE(highlighter->LoadFile(file.Path).Ok());
    p.Editor().SetSelectionStart(8 + 1500); // scrolls the middle of the long line into view
    // Ten characters in from where the view stopped, so that typing one more does not scroll by
    // itself and any movement would come from restyling.
    p.Editor().SetSelectionStart(8 + 1490); // to the left of it, still in view
    QScrollBar* across = p.Widget()->horizontalScrollBar();
    const int before = across->value();
    // With the view still at the left edge the comparison below would prove nothing, so the test
    // stops here.
    ASSERT_GT(before, 0);
    p.Type("c");
    EXPECT_EQ(across->value(), before);
    EXPECT_EQ(p.Editor().GetSelectionStart(), 8 + 1491);
}

} // namespace

int main(int argc, char** argv)
{
    // Set before the QApplication, which picks its platform while it is constructed. A value from
    // the environment wins, so the tests can also be run on a real display.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    // Has to exist before the first widget and outlive the last, so it is made once here for all
    // tests and not by the probes.
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
