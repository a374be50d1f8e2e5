// The viewer's window driven as a user would: real widgets under QT_QPA_PLATFORM=offscreen,
// with the open-file dialog answered through its seam.
#include "FileDialog.h"
#include "MainForm.h"
#include "QtRichEdit.h"
#include "StyleTable.h"
#include "SyntaxHighlighter.h"

#include <QApplication>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QProgressDialog>
#include <QTemporaryDir>
#include <QPushButton>
#include <QScreen>
#include <QTextBlock>
#include <QTimer>
#include <QtTest>

#include <cerrno>
#include <cstring>
#include <functional>
#include <memory>
#include <vector>

using namespace KolTintwell;
using NewKolParse::SyntaxHighlighter;

namespace {

const QString Fixtures = QStringLiteral(KOL_FIXTURES);
const QString PascalFixture = Fixtures + QStringLiteral("/ui-sample.pas");
const QString VBScriptFixture = Fixtures + QStringLiteral("/ui-sample.vbs");

// Answers each dialog with the next queued path (or a cancel) and records how it was asked.
class ScriptedDialogs : public FileDialogRunner {
public:
    struct Call {
        QWidget* Parent;
        QString Filter;
    };
    std::vector<std::optional<QString>> Answers;
    std::vector<Call> Calls;
    std::function<void()> WhileShown; // runs where the real dialog would be on screen

    std::optional<QString> OpenFile(QWidget* parent, const QString& filter) override
    {
        Calls.push_back({parent, filter});
        if (WhileShown) WhileShown();
        if (Answers.empty()) return std::nullopt;
        const bool cancel = !Answers.front().has_value();
        const QString path = cancel ? QString() : *Answers.front();
        Answers.erase(Answers.begin());
        if (cancel) return std::nullopt;
        return path;
    }
};

class RecordedErrors : public ErrorReporter {
public:
    struct Shown {
        QWidget* Parent;
        QString Title, Text;
    };
    std::vector<Shown> Errors;
    void ShowError(QWidget* parent, const QString& title, const QString& text) override
    {
        Errors.push_back({parent, title, text});
    }
};

// One letter per character of the editor, from the format actually in the widget:
// P plain, K keyword (bold), C comment (italic navy), S string (green), N number (red),
// V number after VBScript was chosen (purple), ? anything else. Lines end in "\n".
QString StyleLetters(const QPlainTextEdit& view)
{
    QString out;
    for (QTextBlock block = view.document()->begin(); block.isValid(); block = block.next()) {
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            const QTextCharFormat f = fragment.charFormat();
            const QColor c = f.foreground().style() == Qt::NoBrush ? QColor(Qt::black) : f.foreground().color();
            const bool bold = f.fontWeight() >= QFont::Bold, italic = f.fontItalic();
            const QRgb rgb = c.rgb() & 0xFFFFFF;
            char letter = '?';
            if (f.fontUnderline()) letter = '?';
            else if (rgb == 0x000000 && !italic) letter = bold ? 'K' : 'P';
            else if (rgb == 0x000080 && italic && !bold) letter = 'C';
            else if (rgb == 0x008000 && !italic && !bold) letter = 'S';
            else if (rgb == 0xFF0000 && !italic && !bold) letter = 'N';
            else if (rgb == 0x800080 && !italic && !bold) letter = 'V';
            out += QString(fragment.length(), QChar::fromLatin1(letter));
        }
        out += u'\n';
    }
    return out;
}

QString Text(const QPlainTextEdit& view) { return view.toPlainText(); }

// The two fixtures as the viewer should style them (numbers: N red, V purple).
const QString PascalLetters = QStringLiteral("CCCCCCCCCCCCCCCCCC\n" // { a comment line }
                                             "SSSSSSSSSSSSSSS\n"    // 'a string line'
                                             "NNNNNNNNNN\n"         // 1234567890
                                             "KKKKK\n"              // begin
                                             "PPPPPPPPPPPNNPPCCCCCCC\n" //   Count := 42; // done
                                             "KKKP\n"               // end.
                                             "\n");                // the empty line after the final line break
const QString VBScriptLetters = QStringLiteral("CCCCCCCCCCCCCCCC\n" // ' a comment line
                                               "PPPPSSSSSSSSSS\n"   // s = "a string"
                                               "PPPPVVVVV\n"        // n = 12345
                                               "KKKPP\n"            // Dim t
                                               "\n");

// A window with its highlighter, freed in the order the program frees them.
struct Viewer {
    ScriptedDialogs Dialogs;
    RecordedErrors Errors;
    std::unique_ptr<SyntaxHighlighter> Highlighter;
    std::unique_ptr<MainForm> Form;

    Viewer() : Form(std::make_unique<MainForm>(Highlighter, Dialogs, Errors)) {}
    ~Viewer()
    {
        Form.reset();
        Highlighter.reset();
    }
    QPlainTextEdit& View() const { return *Form->Editor->Widget(); }
    bool ShowAndActivate()
    {
        Form->show();
        Form->activateWindow();
        return QTest::qWaitForWindowActive(Form.get());
    }
    void Click(QPushButton* button) { QTest::mouseClick(button, Qt::LeftButton); }
    /// Types at the end of the text, as a user who clicked there would; "\n" is Return.
    void TypeAtEnd(const QString& keys)
    {
        View().moveCursor(QTextCursor::End);
        const QStringList lines = keys.split(u'\n');
        for (qsizetype i = 0; i < lines.size(); ++i) {
            if (i > 0) QTest::keyClick(&View(), Qt::Key_Return);
            QTest::keyClicks(&View(), lines[i]);
        }
    }
};

constexpr qint64 MiB = qint64(1) << 20;

// A Pascal file of a few MB in a temporary directory: enough pieces for a load to report its
// progress several times. Its last line is "end.".
struct LargeFile {
    QTemporaryDir Dir;
    QString Path, Text;
    LargeFile()
    {
        const QString unit = QStringLiteral("{ part } procedure P; begin x := 'abc' + 12; end;\n");
        while (Text.size() < 3 * MiB) Text += unit;
        Text += QStringLiteral("end.");
        Path = Dir.filePath(QStringLiteral("large.pas"));
        QFile f(Path);
        if (f.open(QIODevice::WriteOnly)) f.write(Text.toUtf8());
    }
};

QString LastLine(const QString& s)
{
    QString t = s;
    if (t.endsWith(u'\n')) t.chop(1);
    return t.mid(t.lastIndexOf(u'\n') + 1);
}

} // namespace

class MainFormTest : public QObject {
    Q_OBJECT

private slots:
    void init() { NewKolParse::StyleTable = NewKolParse::InitialStyles; }
    void cleanup() { NewKolParse::StyleTable = NewKolParse::InitialStyles; }

    // ---- Geometry ------------------------------------------------------------------------

    void centring_data()
    {
        QTest::addColumn<QRect>("screen");
        QTest::addColumn<QPoint>("topLeft");
        QTest::newRow("1920x1080") << QRect(0, 0, 1920, 1080) << QPoint(560, 240);
        QTest::newRow("1366x768") << QRect(0, 0, 1366, 768) << QPoint(283, 84);
        QTest::newRow("640x480, larger than the screen") << QRect(0, 0, 640, 480) << QPoint(-80, -60);
        QTest::newRow("odd spare room rounds down") << QRect(0, 0, 1365, 767) << QPoint(282, 83);
        QTest::newRow("odd negative rounds down too") << QRect(0, 0, 799, 597) << QPoint(-1, -2);
        QTest::newRow("exact fit") << QRect(0, 0, 800, 600) << QPoint(0, 0);
        QTest::newRow("screen not at the origin") << QRect(1920, -200, 1280, 1024) << QPoint(2160, 12);
    }
    void centring()
    {
        QFETCH(QRect, screen);
        QFETCH(QPoint, topLeft);
        QCOMPARE(CentredTopLeft(screen, QSize(800, 600)), topLeft);
    }

    void layout_data()
    {
        QTest::addColumn<QSize>("client");
        QTest::addColumn<QRect>("editor");
        QTest::addColumn<QRect>("panel");
        QTest::newRow("800x600") << QSize(800, 600) << QRect(2, 2, 796, 568) << QRect(2, 572, 796, 26);
        QTest::newRow("640x480") << QSize(640, 480) << QRect(2, 2, 636, 448) << QRect(2, 452, 636, 26);
        QTest::newRow("1001x333") << QSize(1001, 333) << QRect(2, 2, 997, 301) << QRect(2, 305, 997, 26);
        QTest::newRow("editor just empty") << QSize(100, 32) << QRect(2, 2, 96, 0) << QRect(2, 4, 96, 26);
        QTest::newRow("too small for the editor") << QSize(100, 31) << QRect(2, 2, 96, 0) << QRect(2, 3, 96, 26);
        QTest::newRow("too small for the panel") << QSize(3, 20) << QRect(2, 2, 0, 0) << QRect(2, -8, 0, 26);
    }
    // The real widgets after a resize, which also checks that every resize redoes the layout.
    void layout()
    {
        QFETCH(QSize, client);
        QFETCH(QRect, editor);
        QFETCH(QRect, panel);
        const FormLayout computed = LayoutFor(client);
        QCOMPARE(computed.Editor, editor);
        QCOMPARE(computed.ButtonPanel, panel);

        Viewer v;
        v.Form->show();
        QVERIFY(QTest::qWaitForWindowExposed(v.Form.get()));
        v.Form->resize(QSize(1234, 987)); // a different size first, so the wanted one is a change
        v.Form->resize(client);
        QTRY_COMPARE(v.Form->size(), client);
        QCOMPARE(v.View().geometry(), editor);
        QCOMPARE(v.Form->ButtonPanel->geometry(), panel);
        QCOMPARE(v.Form->VBScriptButton->geometry(), QRect(2, 2, 64, 22));
        QCOMPARE(v.Form->PascalButton->geometry(), QRect(68, 2, 64, 22));
    }

    void windowStartsCentredAtItsOuterSize()
    {
        Viewer v;
        v.Form->show();
        QVERIFY(QTest::qWaitForWindowExposed(v.Form.get()));
        // The offscreen platform draws a thin frame, so the client area is what the frame
        // leaves of 800 x 600.
        const QRect screen = QGuiApplication::primaryScreen()->geometry();
        QTRY_COMPARE(v.Form->frameGeometry().size(), QSize(800, 600));
        QCOMPARE(v.Form->frameGeometry().topLeft(), CentredTopLeft(screen, QSize(800, 600)));
        const QSize client = v.Form->size();
        QCOMPARE(client, QSize(800, 600).shrunkBy(v.Form->windowHandle()->frameMargins()));
        QCOMPARE(v.View().geometry(), LayoutFor(client).Editor);
        QCOMPARE(v.Form->ButtonPanel->geometry(), LayoutFor(client).ButtonPanel);
    }

    // ---- The filter conversion -------------------------------------------------------------

    void filters_data()
    {
        QTest::addColumn<QString>("filter");
        QTest::addColumn<QString>("qt");
        QTest::newRow("pascal") << "Pascal Files|*.pas;*.dpr;*.dpk;*.inc" << "Pascal Files (*.pas *.dpr *.dpk *.inc)";
        QTest::newRow("vbscript") << "VBScript Files|*.vbs" << "VBScript Files (*.vbs)";
        QTest::newRow("two entries") << "Pascal Files|*.pas|All Files|*.*" << "Pascal Files (*.pas);;All Files (*.*)";
        QTest::newRow("blanks and empty masks") << "Text| *.txt ; ;*.log;" << "Text (*.txt *.log)";
        QTest::newRow("description without masks") << "Everything" << "Everything (*)";
        QTest::newRow("empty") << "" << "";
    }
    void filters()
    {
        QFETCH(QString, filter);
        QFETCH(QString, qt);
        QCOMPARE(QtNameFilters(filter), qt);
    }

    // ---- Start-up --------------------------------------------------------------------------

    void startUpState()
    {
        Viewer v;
        QVERIFY(v.ShowAndActivate());
        QCOMPARE(v.Form->windowTitle(), QStringLiteral("KolTintwell"));
        QCOMPARE(v.Form->font().pixelSize(), 12);
        QCOMPARE(v.Form->VBScriptButton->text(), QStringLiteral("&VBScript"));
        QCOMPARE(v.Form->PascalButton->text(), QStringLiteral("&Pascal"));
        QCOMPARE(QApplication::focusWidget(), &v.View());

        const QFontInfo font(v.View().font());
        QCOMPARE(font.pixelSize(), 14);
        QVERIFY2(font.fixedPitch(), qPrintable(font.family()));
        QCOMPARE(v.View().lineWrapMode(), QPlainTextEdit::NoWrap);
        QCOMPARE(v.View().tabStopDistance(), 8 * QFontMetricsF(v.View().font()).horizontalAdvance(u' '));

        // The start-up highlighter is VBScript's, installed as the editor's change handler,
        // and numbers are still red.
        QVERIFY(v.Highlighter);
        QCOMPARE(v.Highlighter->QuoteChar, '"');
        QCOMPARE(v.Form->Editor->ChangeHandler.Receiver, static_cast<void*>(v.Highlighter.get()));
        QVERIFY(v.Dialogs.Calls.empty());

        QTest::keyClicks(&v.View(), QStringLiteral("Dim x = 12 ' c"));
        QCOMPARE(Text(v.View()), QStringLiteral("Dim x = 12 ' c"));
        QCOMPARE(StyleLetters(v.View()), QStringLiteral("KKKPPPPPNNPCCC\n"));
    }

    // ---- The language buttons ----------------------------------------------------------

    void loadWithButton_data()
    {
        QTest::addColumn<bool>("pascal");
        QTest::addColumn<bool>("shortcut");
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("filter");
        QTest::addColumn<QString>("letters");
        const QString pascalFilter = QStringLiteral("Pascal Files|*.pas;*.dpr;*.dpk;*.inc");
        const QString vbsFilter = QStringLiteral("VBScript Files|*.vbs");
        QTest::newRow("Pascal button") << true << false << PascalFixture << pascalFilter << PascalLetters;
        QTest::newRow("Alt+P") << true << true << PascalFixture << pascalFilter << PascalLetters;
        QTest::newRow("VBScript button") << false << false << VBScriptFixture << vbsFilter << VBScriptLetters;
        QTest::newRow("Alt+V") << false << true << VBScriptFixture << vbsFilter << VBScriptLetters;
    }
    void loadWithButton()
    {
        QFETCH(bool, pascal);
        QFETCH(bool, shortcut);
        QFETCH(QString, file);
        QFETCH(QString, filter);
        QFETCH(QString, letters);
        Viewer v;
        QVERIFY(v.ShowAndActivate());
        QTest::keyClicks(&v.View(), QStringLiteral("old text"));

        // While the dialog is up, the new highlighter must already be in place.
        char quoteWhileShown = 0;
        NewKolParse::Colour numberColourWhileShown = 0;
        v.Dialogs.WhileShown = [&] {
            quoteWhileShown = v.Highlighter->QuoteChar;
            numberColourWhileShown = v.Highlighter->NumberStyle->Colour;
        };
        v.Dialogs.Answers = {file};
        // Through the window, as the platform delivers keys, so that the shortcut map sees it.
        if (shortcut) QTest::keyClick(v.Form->windowHandle(), pascal ? Qt::Key_P : Qt::Key_V, Qt::AltModifier);
        else v.Click(pascal ? v.Form->PascalButton : v.Form->VBScriptButton);

        QTRY_COMPARE(v.Dialogs.Calls.size(), size_t(1)); // a shortcut clicks after a short delay
        QCOMPARE(v.Dialogs.Calls[0].Parent, v.Form.get());
        QCOMPARE(v.Dialogs.Calls[0].Filter, filter);
        QCOMPARE(quoteWhileShown, pascal ? '\'' : '"');
        QCOMPARE(numberColourWhileShown, pascal ? NewKolParse::Colour(0x0000FF) : NewKolParse::Colour(0x800080));
        QCOMPARE(v.Form->Editor->ChangeHandler.Receiver, static_cast<void*>(v.Highlighter.get()));

        QCOMPARE(StyleLetters(v.View()), letters);
        QVERIFY(v.Errors.Errors.empty());
        QVERIFY2(v.Form->StatusLabel->text().contains(file), qPrintable(v.Form->StatusLabel->text()));
        QCOMPARE(QApplication::focusWidget(), &v.View());
    }

    // A cancel keeps the new highlighter but the old text with its styles.
    void cancelKeepsTextAndNewHighlighter()
    {
        Viewer v;
        QVERIFY(v.ShowAndActivate());
        v.Dialogs.Answers = {PascalFixture, std::nullopt};
        v.Click(v.Form->PascalButton);
        const QString text = Text(v.View());
        QCOMPARE(StyleLetters(v.View()), PascalLetters);

        v.Click(v.Form->VBScriptButton);
        QCOMPARE(v.Dialogs.Calls.size(), size_t(2));
        QCOMPARE(Text(v.View()), text);
        QCOMPARE(StyleLetters(v.View()), PascalLetters);
        QVERIFY(v.Errors.Errors.empty());
        QVERIFY2(v.Form->StatusLabel->text().contains(QStringLiteral("cancelled")),
                 qPrintable(v.Form->StatusLabel->text()));

        // The VBScript highlighter now restyles what is typed: ' starts a comment, numbers purple.
        v.TypeAtEnd(QStringLiteral("\nx = 7 ' note"));
        QCOMPARE(LastLine(StyleLetters(v.View())), QStringLiteral("PPPPVPCCCCCC"));
    }

    // Purple numbers, once VBScript was chosen, stay for the rest of the run.
    void vbscriptNumberColourStays()
    {
        Viewer v;
        QVERIFY(v.ShowAndActivate());
        v.Dialogs.Answers = {std::nullopt, PascalFixture};
        v.Click(v.Form->VBScriptButton);
        v.Click(v.Form->PascalButton);
        QString purple = PascalLetters;
        purple.replace(u'N', u'V');
        QCOMPARE(StyleLetters(v.View()), purple);
    }

    // The same button twice gives a fresh highlighter: a mark left on the first one is gone.
    void sameButtonTwiceGivesFreshHighlighter()
    {
        Viewer v;
        QVERIFY(v.ShowAndActivate());
        v.Click(v.Form->VBScriptButton); // cancelled
        v.Highlighter->KeywordList.clear(); // the mark: this highlighter knows no keywords
        v.TypeAtEnd(QStringLiteral("Dim"));
        QCOMPARE(StyleLetters(v.View()), QStringLiteral("PPP\n"));

        v.Click(v.Form->VBScriptButton);
        QCOMPARE(v.Dialogs.Calls.size(), size_t(2));
        QVERIFY(!v.Highlighter->KeywordList.empty());
        QCOMPARE(v.Form->Editor->ChangeHandler.Receiver, static_cast<void*>(v.Highlighter.get()));
        v.TypeAtEnd(QStringLiteral("\nDim"));
        QCOMPARE(StyleLetters(v.View()), QStringLiteral("PPP\nKKK\n"));
    }

    // ---- Files that cannot be shown ----------------------------------------------------------

    void unreadableFile_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("reason");
        QTest::newRow("missing") << Fixtures + QStringLiteral("/ui-no-such-file.pas") << QString::fromUtf8(std::strerror(ENOENT));
        QTest::newRow("a directory") << Fixtures << QString::fromUtf8(std::strerror(EISDIR));
    }
    void unreadableFile()
    {
        QFETCH(QString, path);
        QFETCH(QString, reason);
        Viewer v;
        QVERIFY(v.ShowAndActivate());
        v.Dialogs.Answers = {VBScriptFixture, path};
        v.Click(v.Form->VBScriptButton);
        const QString text = Text(v.View());
        v.Click(v.Form->PascalButton);

        QCOMPARE(v.Errors.Errors.size(), size_t(1));
        const auto& shown = v.Errors.Errors[0];
        QCOMPARE(shown.Parent, v.Form.get());
        QVERIFY2(shown.Text.contains(path), qPrintable(shown.Text));
        QVERIFY2(shown.Text.contains(reason), qPrintable(shown.Text));
        QCOMPARE(Text(v.View()), text);
        QCOMPARE(StyleLetters(v.View()), VBScriptLetters);
    }

    // The real reporter shows a modal warning box over the window.
    void errorShowsWarningBox()
    {
        MessageBoxReporter reporter;
        QWidget parent;
        parent.show();
        QMessageBox::Icon icon = QMessageBox::NoIcon;
        QString text;
        QWidget* boxParent = nullptr;
        QTimer poll;
        connect(&poll, &QTimer::timeout, [&] {
            if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
                icon = box->icon();
                text = box->text();
                boxParent = box->parentWidget();
                box->accept();
            }
        });
        poll.start(10);
        reporter.ShowError(&parent, QStringLiteral("KolTintwell"), QStringLiteral("Could not open /x/y.pas"));
        QCOMPARE(icon, QMessageBox::Warning);
        QCOMPARE(text, QStringLiteral("Could not open /x/y.pas"));
        QCOMPARE(boxParent, &parent);
    }

    // ---- The real dialog -------------------------------------------------------------------

    void realDialogAcceptsAndCancels()
    {
        QtFileDialogRunner runner;
        QWidget parent;
        parent.show();
        struct Seen {
            QString Title, NameBox;
            QStringList Filters;
            bool NonNative = false;
            QFileDialog::FileMode Mode = QFileDialog::AnyFile;
            QWidget* Parent = nullptr;
        };
        std::vector<Seen> seen;
        bool accept = true;
        QTimer poll;
        connect(&poll, &QTimer::timeout, [&] {
            auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
            if (!dialog) return;
            auto* nameBox = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
            seen.push_back({dialog->windowTitle(), nameBox ? nameBox->text() : QStringLiteral("(no name box)"),
                            dialog->nameFilters(), dialog->testOption(QFileDialog::DontUseNativeDialog),
                            dialog->fileMode(), dialog->parentWidget()});
            if (accept) {
                dialog->selectFile(PascalFixture);
                static_cast<QDialog*>(dialog)->accept(); // QFileDialog hides it
            } else {
                dialog->reject();
            }
        });
        poll.start(10);

        const QString filter = QStringLiteral("Pascal Files|*.pas;*.dpr;*.dpk;*.inc");
        QCOMPARE(runner.OpenFile(&parent, filter), std::optional<QString>(PascalFixture));
        accept = false;
        QCOMPARE(runner.OpenFile(&parent, filter), std::optional<QString>());

        QCOMPARE(seen.size(), size_t(2));
        for (const Seen& s : seen) {
            QCOMPARE(s.Title, QStringLiteral("Open"));
            QCOMPARE(s.Filters, QStringList{QStringLiteral("Pascal Files (*.pas *.dpr *.dpk *.inc)")});
            QVERIFY(s.NonNative);
            QCOMPARE(s.Mode, QFileDialog::ExistingFile);
            QCOMPARE(s.Parent, &parent);
            QCOMPARE(s.NameBox, QString()); // a fresh dialog: nothing left from the last one
        }
    }

    // ---- Shutdown ------------------------------------------------------------------------

    void closingTheWindowEndsWithStatusZero()
    {
        ScriptedDialogs dialogs;
        RecordedErrors errors;
        bool closed = false;
        QTimer::singleShot(0, [&] {
            for (QWidget* w : QApplication::topLevelWidgets())
                if (auto* form = qobject_cast<MainForm*>(w); form && form->isVisible()) closed = form->close();
        });
        QCOMPARE(RunViewer(dialogs, errors), 0);
        QVERIFY(closed);
    }

    // Destroying the window must not report a change to whatever handler the editor holds;
    // otherwise the highlighter would restyle an editor being torn down.
    void destroyingTheWindowCallsNoHandler()
    {
        struct Probe {
            int Calls = 0;
            static void Count(void* self, NewKolParse::RichEdit&) { ++static_cast<Probe*>(self)->Calls; }
        } probe;
        Viewer v;
        QVERIFY(v.ShowAndActivate());
        v.Dialogs.Answers = {PascalFixture};
        v.Click(v.Form->PascalButton);
        v.Form->Editor->ChangeHandler = {&probe, &Probe::Count};
        QTest::keyClicks(&v.View(), QStringLiteral("x")); // the probe does hear real changes
        QCOMPARE(probe.Calls, 1);
        v.Form->close();
        v.Form.reset();
        QCOMPARE(probe.Calls, 1);
    }

    // ---- Large files ---------------------------------------------------------------------

    void tooLargeForMemory_data()
    {
        QTest::addColumn<qint64>("fileBytes");
        QTest::addColumn<qint64>("available");
        QTest::addColumn<QString>("reason"); // empty: the file may be loaded
        QTest::newRow("fits") << qint64(50) * MiB << qint64(4096) * MiB << QString();
        QTest::newRow("free memory unknown") << qint64(50) * MiB << qint64(-1) << QString();
        QTest::newRow("needs more than is free") << qint64(100) * MiB << qint64(1000) * MiB << QStringLiteral("memory");
        QTest::newRow("more text than the editor holds") << qint64(3) * 1024 * MiB << qint64(-1) << QStringLiteral("at most");
    }
    void tooLargeForMemory()
    {
        QFETCH(qint64, fileBytes);
        QFETCH(qint64, available);
        QFETCH(QString, reason);
        const std::optional<QString> why = WhyTooLarge(fileBytes, available);
        QCOMPARE(why.has_value(), !reason.isEmpty());
        if (why) QVERIFY2(why->contains(reason), qPrintable(*why));
    }

    // A file that would not fit is refused in plain words, and the editor keeps its text.
    void fileTooLargeIsRefused()
    {
        Viewer v;
        v.Dialogs.Answers = {PascalFixture, PascalFixture};
        v.Click(v.Form->PascalButton);
        const QString before = Text(v.View()), styles = StyleLetters(v.View());
        v.Form->FreeMemory = [] { return qint64(100); };
        v.Click(v.Form->PascalButton);
        QCOMPARE(v.Errors.Errors.size(), std::size_t(1));
        QVERIFY2(v.Errors.Errors[0].Text.contains(QStringLiteral("memory")), qPrintable(v.Errors.Errors[0].Text));
        QVERIFY(v.Errors.Errors[0].Text.contains(PascalFixture));
        QCOMPARE(Text(v.View()), before);
        QCOMPARE(StyleLetters(v.View()), styles);
        QVERIFY(v.View().isEnabled());
    }

    // A long load shows its progress, keeps the window answering, lets no input reach the
    // window, and ends as a short load does.
    void longLoadShowsProgressAndTakesNoInput()
    {
        LargeFile file;
        Viewer v;
        QVERIFY(v.ShowAndActivate());
        v.Form->ProgressDelay = 0;
        v.Dialogs.Answers = {file.Path};
        QString dialogLabel;
        int ticks = 0;
        QTimer during;
        QObject::connect(&during, &QTimer::timeout, [&] {
            ++ticks;
            auto* dialog = v.Form->findChild<QProgressDialog*>();
            if (dialog && dialog->isVisible()) dialogLabel = dialog->labelText();
            // Keys and clicks while loading: none may reach the editor or start another load.
            QTest::keyClick(&v.View(), Qt::Key_X);
            QTest::mouseClick(v.Form->VBScriptButton, Qt::LeftButton);
        });
        during.start(0);
        v.Click(v.Form->PascalButton);
        during.stop();
        QVERIFY2(ticks > 1, "the window went on handling events while it loaded");
        QVERIFY2(dialogLabel.contains(QFileInfo(file.Path).fileName()), qPrintable(dialogLabel));
        QCOMPARE(v.Dialogs.Calls.size(), std::size_t(1));
        QVERIFY(Text(v.View()) == file.Text);
        QVERIFY(v.Form->findChild<QProgressDialog*>() == nullptr);
        // The same state as after a short load.
        QCOMPARE(v.View().textCursor().position(), 0);
        QVERIFY(!v.View().textCursor().hasSelection());
        QVERIFY(v.View().isEnabled());
        QTRY_VERIFY(v.View().hasFocus());
        QVERIFY(!v.View().document()->isUndoAvailable());
        QCOMPARE(v.Form->Editor->ChangeHandler.Receiver, static_cast<void*>(v.Highlighter.get()));
        QCOMPARE(LastLine(StyleLetters(v.View()).chopped(1)), QStringLiteral("KKKP"));
    }

    // Cancelling leaves a usable, empty editor and says so.
    void cancelledLoadLeavesUsableEditor()
    {
        LargeFile file;
        Viewer v;
        QVERIFY(v.ShowAndActivate());
        v.Form->ProgressDelay = 0;
        v.Dialogs.Answers = {file.Path};
        QTimer during;
        QObject::connect(&during, &QTimer::timeout, [&] {
            if (auto* dialog = v.Form->findChild<QProgressDialog*>(); dialog && dialog->isVisible())
                QTest::mouseClick(dialog->findChild<QPushButton*>(), Qt::LeftButton);
        });
        during.start(0);
        v.Click(v.Form->PascalButton);
        during.stop();
        QCOMPARE(Text(v.View()), QString());
        QVERIFY2(v.Form->StatusLabel->text().contains(QStringLiteral("cancelled")), qPrintable(v.Form->StatusLabel->text()));
        QVERIFY(v.View().isEnabled());
        QTRY_VERIFY(v.View().hasFocus());
        QVERIFY(!v.View().document()->isUndoAvailable());
        v.TypeAtEnd(QStringLiteral("begin 1"));
        QCOMPARE(StyleLetters(v.View()), QStringLiteral("KKKKKPN\n"));
    }

    // Closing the window during a load cancels it, and the window closes once it has ended.
    void closingDuringLoadCancelsIt()
    {
        LargeFile file;
        Viewer v;
        QVERIFY(v.ShowAndActivate());
        v.Dialogs.Answers = {file.Path};
        QTimer during;
        QObject::connect(&during, &QTimer::timeout, [&] { v.Form->close(); });
        during.start(0);
        v.Click(v.Form->PascalButton);
        during.stop();
        QVERIFY2(v.Form->isVisible(), "not closed in the middle of the load");
        QCOMPARE(Text(v.View()), QString());
        QTRY_VERIFY(!v.Form->isVisible());
    }
};

QTEST_MAIN(MainFormTest)
#include "MainFormTest.moc"
