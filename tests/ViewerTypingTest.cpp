// Typing into the viewer: the real window (offscreen) with its highlighter, keys sent to the
// editor widget as key events, and every character's format read back from the QTextDocument.
// Pascal text is opened through the Pascal button (the dialog seam answers a file); VBScript
// text goes through the start-up highlighter.
#include <unistd.h>

#include "FileDialog.h"
#include "HighlightTestSupport.h"
#include "MainForm.h"
#include "QtRichEdit.h"

#include <QApplication>
#include <QClipboard>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTextBlock>
#include <QtTest>

#include <climits>
#include <cstdlib>
#include <memory>
#include <optional>
#include <vector>

using namespace KolTintwell;
using NewKolParse::SyntaxHighlighter;
using NewKolParse::testing::TempFile;

namespace {

const QString Fixtures = QStringLiteral(KOL_FIXTURES);

// ---- Formats as the document holds them --------------------------------------------------

struct Style {
    bool Bold = false, Italic = false, Underline = false;
    QRgb Colour = 0; // 0xRRGGBB; no foreground brush is black
    bool operator==(const Style&) const = default;
};

Style StyleOf(const QTextCharFormat& f)
{
    const QRgb colour = f.foreground().style() == Qt::NoBrush ? 0 : f.foreground().color().rgb() & 0xFFFFFF;
    return {f.fontWeight() >= QFont::Bold, f.fontItalic(), f.fontUnderline(), colour};
}

// Every character's style (UTF-16 code units), line by line, line breaks left out.
std::vector<std::vector<Style>> Styles(const QTextDocument& doc)
{
    std::vector<std::vector<Style>> lines;
    for (QTextBlock block = doc.begin(); block.isValid(); block = block.next()) {
        std::vector<Style>& line = lines.emplace_back();
        for (auto it = block.begin(); !it.atEnd(); ++it)
            line.insert(line.end(), std::size_t(it.fragment().length()), StyleOf(it.fragment().charFormat()));
    }
    return lines;
}

// One letter per character: P plain, K keyword (bold), C comment (italic navy), S string
// (green), N number (red), ? anything else; lines joined by "\n".
char Letter(const Style& s)
{
    if (s.Underline) return '?';
    if (s.Colour == 0x000000 && !s.Italic) return s.Bold ? 'K' : 'P';
    if (s.Colour == 0x000080 && s.Italic && !s.Bold) return 'C';
    if (s.Bold || s.Italic) return '?';
    if (s.Colour == 0x008000) return 'S';
    if (s.Colour == 0xFF0000) return 'N';
    return '?';
}

QString Letters(const QTextDocument& doc)
{
    QStringList lines;
    for (const std::vector<Style>& line : Styles(doc)) {
        QString letters;
        for (const Style& s : line) letters += QChar::fromLatin1(Letter(s));
        lines << letters;
    }
    return lines.join(u'\n');
}

// The text as the blocks hold it (toPlainText would turn U+00A0 into a space).
QString Text(const QTextDocument& doc)
{
    QStringList lines;
    for (QTextBlock block = doc.begin(); block.isValid(); block = block.next()) lines << block.text();
    return lines.join(u'\n');
}

// ---- Keys ----------------------------------------------------------------------------------

// One key event per character, as a keyboard sends them: "\n" is Return, "\t" Tab, "\b"
// Backspace and "\x7f" Delete; a character beyond the BMP is one event with both halves.
void Type(QWidget* w, const QString& keys)
{
    for (qsizetype i = 0; i < keys.size(); ++i) {
        const char16_t c = keys[i].unicode();
        switch (c) {
        case u'\n': QTest::keyClick(w, Qt::Key_Return); continue;
        case u'\t': QTest::keyClick(w, Qt::Key_Tab); continue;
        case u'\b': QTest::keyClick(w, Qt::Key_Backspace); continue;
        case 0x7F: QTest::keyClick(w, Qt::Key_Delete); continue;
        default: break;
        }
        if (c < 0x80) {
            QTest::keyClick(w, char(c));
            continue;
        }
        const qsizetype n = keys[i].isHighSurrogate() && i + 1 < keys.size() ? 2 : 1;
        QTest::sendKeyEvent(QTest::Click, w, Qt::Key_unknown, keys.mid(i, n), Qt::NoModifier);
        i += n - 1;
    }
}

// Shift+Right `count` times, or Shift+Left for a negative count.
void Select(QWidget* w, int count)
{
    const Qt::Key key = count > 0 ? Qt::Key_Right : Qt::Key_Left;
    for (int i = 0; i < std::abs(count); ++i) QTest::keyClick(w, key, Qt::ShiftModifier);
}

// ---- The window ----------------------------------------------------------------------------

class ScriptedDialogs : public FileDialogRunner {
public:
    std::vector<QString> Answers; // answered in turn; a cancel once they run out
    std::optional<QString> OpenFile(QWidget*, const QString&) override
    {
        if (Answers.empty()) return std::nullopt;
        const QString path = Answers.front();
        Answers.erase(Answers.begin());
        return path;
    }
};

class RecordedErrors : public ErrorReporter {
public:
    QStringList Shown;
    void ShowError(QWidget*, const QString&, const QString& text) override { Shown << text; }
};

// A window with its highlighter, freed in the order the program frees them.
struct Viewer {
    ScriptedDialogs Dialogs;
    RecordedErrors Errors;
    std::unique_ptr<SyntaxHighlighter> Highlighter;
    std::unique_ptr<MainForm> Form;

    Viewer() : Form(std::make_unique<MainForm>(Highlighter, Dialogs, Errors))
    {
        Form->show();
        Form->activateWindow();
        Active = QTest::qWaitForWindowActive(Form.get());
    }
    ~Viewer()
    {
        Form.reset();
        Highlighter.reset();
    }
    QPlainTextEdit* View() const { return Form->Editor->Widget(); }
    QtRichEdit& Editor() const { return *Form->Editor; }
    const QTextDocument& Doc() const { return *View()->document(); }

    /// Shows the file: Pascal through the Pascal button and the dialog, VBScript with the
    /// start-up highlighter. True when it was shown without an error.
    bool Open(const QString& path, bool pascal)
    {
        if (!pascal) return Highlighter->LoadFile(QFile::encodeName(path).toStdString()).Ok();
        Dialogs.Answers.push_back(path);
        QTest::mouseClick(Form->PascalButton, Qt::LeftButton);
        return Errors.Shown.isEmpty() && Form->StatusLabel->text().contains(path);
    }

    /// Every character bold and italic in an odd colour ("?"), through the editor adapter, so
    /// that neither an undo step nor a restyle follows; then the caret at `caret`.
    void PaintOdd(int caret)
    {
        QtRichEdit& e = Editor();
        e.SetSelectionStart(0);
        e.SetSelectionLength(INT32_MAX);
        e.SetSelBold(true);
        e.SetSelItalic(true);
        e.SetSelColour(0x123456);
        e.SetSelectionStart(caret);
    }

    void PlaceCaret(int position)
    {
        QTextCursor c = View()->textCursor();
        c.setPosition(position);
        View()->setTextCursor(c);
    }

    bool Active = false;
};

// What every restyle leaves behind: the caret where the edit put it with nothing selected,
// the editor enabled, focused and still listening to the highlighter.
void CheckEditorReady(const Viewer& v, int caret)
{
    QCOMPARE(v.View()->textCursor().position(), caret);
    QVERIFY(!v.View()->textCursor().hasSelection());
    QVERIFY(v.View()->isEnabled());
    QCOMPARE(QApplication::focusWidget(), v.View());
    QCOMPARE(v.Editor().ChangeHandler.Receiver, static_cast<void*>(v.Highlighter.get()));
}

QString LongLine()
{
    QString line;
    while (line.size() < 10000) line += QStringLiteral("begin x := 12; ");
    return line;
}

QString Repeated(const QString& unit, qsizetype length)
{
    QString s;
    while (s.size() < length) s += unit;
    return s;
}

} // namespace

class ViewerTypingTest : public QObject {
    Q_OBJECT

private slots:
    void init() { NewKolParse::StyleTable = NewKolParse::InitialStyles; }
    void cleanup() { NewKolParse::StyleTable = NewKolParse::InitialStyles; }

    // Text already in the editor is painted "?" first, so the letters show exactly which
    // characters the restyle reached: the caret's line, and all of it.
    void typing_data()
    {
        QTest::addColumn<bool>("pascal");
        QTest::addColumn<QString>("before");
        QTest::addColumn<int>("at");
        QTest::addColumn<int>("select"); // Shift+Right presses from `at`, negative for Shift+Left
        QTest::addColumn<QString>("keys");
        QTest::addColumn<QString>("after");
        QTest::addColumn<QString>("letters");
        QTest::addColumn<int>("caret");

        // name, language, text before, caret, selection, keys, text after, letters after, caret after
        const auto row = [](const char* name, bool pascal, const char* before, int at, int select, const char* keys,
                            const char* after, const char* letters, int caret) {
            QTest::newRow(name) << pascal << QString::fromUtf8(before) << at << select << QString::fromUtf8(keys)
                                << QString::fromUtf8(after) << QString::fromUtf8(letters) << caret;
        };
        constexpr bool Pas = true, Vbs = false;

        // Line breaks and white space.
        row("Enter at the end of a line", Pas, "x := 1\ny", 6, 0, "\n", "x := 1\n\ny", "??????\n\n?", 7);
        row("Enter at the end of the text", Pas, "begin", 5, 0, "\n", "begin\n", "?????\n", 6);
        row("a word on the new empty line", Pas, "x", 1, 0, "\nend", "x\nend", "?\nKKK", 5);
        row("Enter inside a word makes a reserved word of its tail",
            Pas, "begin", 3, 0, "\n", "beg\nin", "???\nKK", 4);
        row("spaces only", Pas, "x\n\ny", 2, 0, "   ", "x\n   \ny", "?\nPPP\n?", 5);
        row("spaces after a reserved word are plain", Pas, "begin", 5, 0, "  ", "begin  ", "KKKKKPP", 7);

        // The styles of the two languages.
        row("a VBScript string, quotes included",
            Vbs, "y\n", 2, 0, "x = \"abc\"", "y\nx = \"abc\"", "?\nPPPPSSSSS", 11);
        row("Pascal numbers and a brace comment",
            Pas, "", 0, 0, "a := 1; { note } b := 2;", "a := 1; { note } b := 2;", "PPPPPNPPCCCCCCCCPPPPPPNP", 24);
        row("a VBScript comment to the end of the line", Vbs, "", 0, 0, "x ' note", "x ' note", "PPCCCCCC", 8);
        row("a Pascal line comment", Pas, "", 0, 0, "x // note", "x // note", "PPCCCCCCC", 9);
        row("an open brace comments out the rest of the line",
            Pas, "x := 1; y", 8, 0, "{", "x := 1; {y", "PPPPPNPPCC", 9);

        // Reserved words made and unmade around the caret, in any letter case.
        row("begi, then N", Pas, "", 0, 0, "begiN", "begiN", "KKKKK", 5);
        row("the last letter of a reserved word", Pas, "begi x", 4, 0, "N", "begiN x", "KKKKKPP", 5);
        row("a letter inside a word makes it reserved", Pas, "BgIN x", 1, 0, "e", "BegIN x", "KKKKKPP", 2);
        row("a letter inside a reserved word", Pas, "end;", 1, 0, "x", "exnd;", "PPPPP", 2);
        row("a letter after a reserved word", Pas, "END", 3, 0, "x", "ENDx", "PPPP", 4);
        row("a VBScript reserved word in mixed case", Vbs, "dI x", 2, 0, "m", "dIm x", "KKKPP", 3);
        row("Backspace makes a reserved word", Pas, "beginx", 6, 0, "\b", "begin", "KKKKK", 5);
        row("Delete unmakes one", Pas, "begin", 0, 0, "\x7f", "egin", "PPPP", 0);

        // A selection when the change comes.
        row("typing over a selection within a line", Pas, "x := 12;", 5, 2, "3", "x := 3;", "PPPPPNP", 6);
        row("typing over a selection made leftwards", Pas, "ab end", 6, -3, "begin", "ab begin", "PPPKKKKK", 8);
        row("typing over a selection across lines", Pas, "begin x\nend y", 6, 5, "z", "begin z y", "KKKKKPPPP", 7);
        row("Enter over a selection", Pas, "x := 1; y := 2;", 7, 1, "\n", "x := 1;\ny := 2;", "???????\nPPPPPNP", 8);
        row("Backspace on a selection across lines", Pas, "'a\nb' 1", 1, 3, "\b", "'' 1", "SSPN", 1);

        // Tabs, doubled quotes, unclosed strings.
        row("tabs before tokens", Pas, "", 0, 0, "\tx\t:= 12", "\tx\t:= 12", "PPPPPPNN", 8);
        row("a tab inside a string", Pas, "", 0, 0, "s := 'a\tb'", "s := 'a\tb'", "PPPPPSSSSS", 10);
        row("Pascal doubled quotes",
            Pas, "s := 'It''s' + 1", 16, 0, "0", "s := 'It''s' + 10", "PPPPPSSSSSSSPPPNN", 17);
        row("VBScript doubled quotes", Vbs, "", 0, 0, "x = \"a\"\"b\"", "x = \"a\"\"b\"", "PPPPSSSSSS", 10);
        row("a Pascal unclosed string", Pas, "x := 'abc", 9, 0, "d", "x := 'abcd", "PPPPPSSSSS", 10);
        row("a VBScript unclosed string", Vbs, "", 0, 0, "x = \"ab", "x = \"ab", "PPPPSSS", 7);
        row("closing a string", Pas, "x := 'ab", 8, 0, "' + 1", "x := 'ab' + 1", "PPPPPSSSSPPPN", 13);

        // Characters beyond ASCII: one editor character each, two beyond the BMP.
        row("characters beyond ASCII before a number",
            Pas, "'déjà' € 1", 10, 0, "2", "'déjà' € 12", "SSSSSSPPPNN", 11);
        row("characters beyond ASCII typed", Pas, "", 0, 0, "é:=1 {€} 7", "é:=1 {€} 7", "PPPNPCCCPN", 10);
        row("a character beyond the BMP counts two", Pas, "'😀' 1", 6, 0, "2", "'😀' 12", "SSSSPNN", 7);
        row("VBScript typed beyond the BMP", Vbs, "", 0, 0, "😀 = \"😀\" ' 😀", "😀 = \"😀\" ' 😀", "PPPPPSSSSPCCCC", 14);
    }
    void typing()
    {
        QFETCH(bool, pascal);
        QFETCH(QString, before);
        QFETCH(int, at);
        QFETCH(int, select);
        QFETCH(QString, keys);
        QFETCH(QString, after);
        QFETCH(QString, letters);
        QFETCH(int, caret);
        Viewer v;
        QVERIFY(v.Active);
        const TempFile file(before.toStdString(), pascal ? ".pas" : ".vbs");
        QVERIFY(v.Open(QString::fromStdString(file.Path), pascal));
        QCOMPARE(Text(v.Doc()), before);
        v.PaintOdd(at);
        Select(v.View(), select);
        Type(v.View(), keys);
        QCOMPARE(Text(v.Doc()), after);
        QCOMPARE(Letters(v.Doc()), letters);
        CheckEditorReady(v, caret);
    }

    // Qt's own edits leave nothing selected by the time the change is reported, so the handler
    // is called here on a selection made with Shift+arrows, either way across a line break:
    // the line of its lower end is restyled, and the selection ends empty there.
    void handlerOnASelection_data()
    {
        QTest::addColumn<int>("at");
        QTest::addColumn<int>("select");
        QTest::addColumn<QString>("letters");
        QTest::addColumn<int>("caret");
        QTest::newRow("rightwards into the next line") << 2 << 8 << "PPPPPNP\n?????" << 2;
        QTest::newRow("leftwards into the line before") << 10 << -8 << "PPPPPNP\n?????" << 2;
        QTest::newRow("rightwards from a line's start") << 8 << 3 << "???????\nKKKKK" << 8;
    }
    void handlerOnASelection()
    {
        QFETCH(int, at);
        QFETCH(int, select);
        QFETCH(QString, letters);
        QFETCH(int, caret);
        Viewer v;
        QVERIFY(v.Active);
        const TempFile file("x := 1;\nbegin", ".pas");
        QVERIFY(v.Open(QString::fromStdString(file.Path), true));
        v.PaintOdd(at);
        Select(v.View(), select);
        QCOMPARE(v.View()->textCursor().selectedText().size(), std::abs(select));
        v.Highlighter->RehighlightLine(v.Editor());
        QCOMPARE(Text(v.Doc()), QStringLiteral("x := 1;\nbegin"));
        QCOMPARE(Letters(v.Doc()), letters);
        CheckEditorReady(v, caret);
    }

    // Ctrl+V of several lines: only the line the caret ends on is restyled; the pasted lines
    // before it keep the format the paste gave them.
    void paste_data()
    {
        QTest::addColumn<QString>("before");
        QTest::addColumn<int>("at");
        QTest::addColumn<int>("select");
        QTest::addColumn<QString>("clipboard");
        QTest::addColumn<QString>("after");
        QTest::addColumn<QString>("letters");
        QTest::addColumn<int>("caret");
        QTest::newRow("at the end") << "a" << 1 << 0 << "\nbegin\nend 1" << "a\nbegin\nend 1" << "?\n?????\nKKKPN" << 13;
        QTest::newRow("in the middle of a line") << "a := 1;" << 5 << 0 << "'s\nbegin 2" << "a := 's\nbegin 21;"
                                                 << "???????\nKKKKKPNNP" << 15;
        QTest::newRow("over a selection across lines") << "x := 1;\ny := 2;\nz" << 5 << 8 << "3;\nif\nend"
                                                       << "x := 3;\nif\nend2;\nz" << "???????\n??\nPPPPP\n?" << 14;
        QTest::newRow("CR LF is one line break") << "a" << 1 << 0 << "\r\nbegin" << "a\nbegin" << "?\nKKKKK" << 7;
    }
    void paste()
    {
        QFETCH(QString, before);
        QFETCH(int, at);
        QFETCH(int, select);
        QFETCH(QString, clipboard);
        QFETCH(QString, after);
        QFETCH(QString, letters);
        QFETCH(int, caret);
        Viewer v;
        QVERIFY(v.Active);
        const TempFile file(before.toStdString(), ".pas");
        QVERIFY(v.Open(QString::fromStdString(file.Path), true));
        v.PaintOdd(at);
        Select(v.View(), select);
        QApplication::clipboard()->setText(clipboard);
        QCOMPARE(QApplication::clipboard()->text(), clipboard);
        QTest::keyClick(v.View(), Qt::Key_V, Qt::ControlModifier);
        QCOMPARE(Text(v.Doc()), after);
        QCOMPARE(Letters(v.Doc()), letters);
        CheckEditorReady(v, caret);
    }

    // A line inside a multi-line comment is styled as the comment when the file is loaded;
    // once it is edited it is styled on its own, as code. The lines around it stay as loaded.
    void lineOfMultiLineCommentTypedInto_data()
    {
        QTest::addColumn<int>("line");
        QTest::addColumn<int>("column");
        QTest::addColumn<QString>("keys");
        QTest::addColumn<QString>("lineLetters");
        QTest::newRow("brace comment, at the end of a line") << 2 << 21 << " " << "PPKKKKKPPPPPPSSSPPKKKP";
        QTest::newRow("brace comment, in the middle of a line") << 2 << 8 << "y" << "PPKKKKKPPPPPPPSSSPPKKK";
        QTest::newRow("its first line stays a comment") << 1 << 16 << " " << "CCCCCCCCCCCCCCCCC";
        QTest::newRow("its last line is code") << 3 << 0 << "x" << "PPPPPPPPPPPPPP";
        QTest::newRow("paren comment") << 5 << 13 << "0" << "PPKKPPPKKKKPNN";
    }
    void lineOfMultiLineCommentTypedInto()
    {
        QFETCH(int, line);
        QFETCH(int, column);
        QFETCH(QString, keys);
        QFETCH(QString, lineLetters);
        Viewer v;
        QVERIFY(v.Active);
        QVERIFY(v.Open(Fixtures + QStringLiteral("/typing-multiline-comment.pas"), true));
        QStringList loaded = {QStringLiteral("KKKKKKKPPPPPPP"), QString(16, u'C'), QString(21, u'C'), QString(13, u'C'),
                              QString(15, u'C'), QString(13, u'C'), QStringLiteral("CC"), QStringLiteral("KKKKKPKKKP"),
                              QString()};
        QCOMPARE(Letters(v.Doc()), loaded.join(u'\n'));

        const int position = v.Doc().findBlockByNumber(line).position() + column;
        v.PlaceCaret(position);
        Type(v.View(), keys);
        loaded[line] = lineLetters;
        QCOMPARE(Letters(v.Doc()), loaded.join(u'\n'));
        CheckEditorReady(v, position + int(keys.size()));
    }

    // A line of 10,000 characters between two short ones: the whole line is restyled.
    void longLine_data()
    {
        QTest::addColumn<int>("column");
        QTest::addColumn<QString>("keys");
        QTest::addColumn<QString>("lineLetters");
        const QString line = LongLine();
        const QString letters = Repeated(QStringLiteral("KKKKKPPPPPPNNPP"), line.size());
        QTest::newRow("typed at its end") << int(line.size()) << "1" << letters + u'N';
        QTest::newRow("typed at its start") << 0 << "x" << QString(6, u'P') + letters.mid(5);
    }
    void longLine()
    {
        QFETCH(int, column);
        QFETCH(QString, keys);
        QFETCH(QString, lineLetters);
        Viewer v;
        QVERIFY(v.Active);
        const QString line = LongLine();
        const TempFile file(("a\n" + line + "\nb").toStdString(), ".pas");
        QVERIFY(v.Open(QString::fromStdString(file.Path), true));
        v.PaintOdd(2 + column);
        Type(v.View(), keys);
        QCOMPARE(Letters(v.Doc()), QStringLiteral("?\n") + lineLetters + QStringLiteral("\n?"));
        CheckEditorReady(v, 2 + column + 1);
    }

    // One Ctrl+Z takes back exactly the user's edit and leaves nothing more to undo: the
    // restyles never entered the history. The caret's line is restyled after the undo (for
    // one-line edits that is the file as loaded). Redo brings the edit back.
    void undo_data()
    {
        QTest::addColumn<QString>("before");
        QTest::addColumn<int>("at");
        QTest::addColumn<int>("select");
        QTest::addColumn<QString>("keys");      // typed, unless `clipboard` is set
        QTest::addColumn<QString>("clipboard"); // pasted with Ctrl+V
        QTest::addColumn<QString>("after");
        QTest::addColumn<QString>("undone"); // the letters after the undo
        QTest::newRow("a letter that makes a reserved word") << "begi x\n'a' 1" << 4 << 0 << "n" << "" << "begin x\n'a' 1"
                                                             << "PPPPPP\nSSSPN";
        QTest::newRow("a letter that unmakes one") << "end x" << 1 << 0 << "x" << "" << "exnd x" << "KKKPP";
        QTest::newRow("Enter inside a reserved word") << "begin" << 3 << 0 << "\n" << "" << "beg\nin" << "KKKKK";
        // The line break comes back with the caret after it: the line before keeps the bold it
        // had as part of "begin", as any line but the caret's keeps its formats.
        QTest::newRow("Backspace joining two lines") << "beg\nin x" << 4 << 0 << "\b" << "" << "begin x" << "KKK\nKKPP";
        QTest::newRow("a comment opened") << "x := 1; y" << 8 << 0 << "{" << "" << "x := 1; {y" << "PPPPPNPPP";
        QTest::newRow("typing over a selection across lines") << "begin x\nend y" << 6 << 5 << "z" << "" << "begin z y"
                                                              << "KKKKKPP\nKKKPP";
        QTest::newRow("a paste over several lines") << "x := 1;\ny := 2;" << 5 << 4 << "" << "'a'\nend 3"
                                                    << "x := 'a'\nend 3 := 2;" << "PPPPPNP\nPPPPPNP";
    }
    void undo()
    {
        QFETCH(QString, before);
        QFETCH(int, at);
        QFETCH(int, select);
        QFETCH(QString, keys);
        QFETCH(QString, clipboard);
        QFETCH(QString, after);
        QFETCH(QString, undone);
        Viewer v;
        QVERIFY(v.Active);
        const TempFile file(before.toStdString(), ".pas");
        QVERIFY(v.Open(QString::fromStdString(file.Path), true));
        const QString loaded = Letters(v.Doc());
        QVERIFY(!v.Doc().isUndoAvailable());

        v.PlaceCaret(at);
        Select(v.View(), select);
        if (clipboard.isEmpty()) {
            Type(v.View(), keys);
        } else {
            QApplication::clipboard()->setText(clipboard);
            QTest::keyClick(v.View(), Qt::Key_V, Qt::ControlModifier);
        }
        QCOMPARE(Text(v.Doc()), after);
        const QString edited = Letters(v.Doc());
        QVERIFY(edited != loaded);

        QTest::keyClick(v.View(), Qt::Key_Z, Qt::ControlModifier);
        QCOMPARE(Text(v.Doc()), before);
        QCOMPARE(Letters(v.Doc()), undone);
        QVERIFY(!v.Doc().isUndoAvailable());
        QTest::keyClick(v.View(), Qt::Key_Z, Qt::ControlModifier); // nothing left: no change
        QCOMPARE(Text(v.Doc()), before);
        QCOMPARE(Letters(v.Doc()), undone);

        QTest::keySequence(v.View(), QKeySequence(QKeySequence::Redo));
        QCOMPARE(Text(v.Doc()), after);
        QCOMPARE(Letters(v.Doc()), edited);
        QVERIFY(!v.Doc().isRedoAvailable());
        QVERIFY(v.View()->isEnabled());
        QCOMPARE(QApplication::focusWidget(), v.View());
    }

    // For files whose tokens each stay on one line, restyling every line, by a keystroke
    // taken back at the end of each or by the change handler called on each, leaves every
    // character as loading styled it.
    void restylingEveryLineMatchesLoading_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<bool>("byKeys");
        for (const char* name : {"typing-invariance.pas", "typing-invariance.vbs", "ui-sample.pas", "ui-sample.vbs"}) {
            QTest::addRow("%s, typing at each line's end", name) << Fixtures + u'/' + QLatin1String(name) << true;
            QTest::addRow("%s, the handler on each line", name) << Fixtures + u'/' + QLatin1String(name) << false;
        }
    }
    void restylingEveryLineMatchesLoading()
    {
        QFETCH(QString, file);
        QFETCH(bool, byKeys);
        Viewer v;
        QVERIFY(v.Active);
        QVERIFY(v.Open(file, file.endsWith(QStringLiteral(".pas"))));
        const QString text = Text(v.Doc());
        const auto loaded = Styles(v.Doc());
        QVERIFY(v.Doc().blockCount() > 3);

        if (byKeys) {
            QTest::keyClick(v.View(), Qt::Key_Home, Qt::ControlModifier);
            for (int line = 0; line < v.Doc().blockCount(); ++line) {
                QCOMPARE(v.View()->textCursor().blockNumber(), line);
                QTest::keyClick(v.View(), Qt::Key_End);
                Type(v.View(), QStringLiteral(" \b"));
                QTest::keyClick(v.View(), Qt::Key_Down);
            }
        } else {
            for (int line = 0; line < v.Doc().blockCount(); ++line) {
                v.Editor().SetSelectionStart(v.Doc().findBlockByNumber(line).position());
                v.Highlighter->RehighlightLine(v.Editor());
            }
        }
        QCOMPARE(Text(v.Doc()), text);
        const auto restyled = Styles(v.Doc());
        QCOMPARE(restyled.size(), loaded.size());
        for (std::size_t line = 0; line < loaded.size(); ++line)
            QVERIFY2(restyled[line] == loaded[line], qPrintable(QStringLiteral("line %1").arg(line)));
    }
};

QTEST_MAIN(ViewerTypingTest)
#include "ViewerTypingTest.moc"
