// The viewer's window: an editor above a panel with one button per language. A button makes a
// fresh highlighter for its language and asks for a file to show in it.
#pragma once

#include "FileDialog.h"
#include "LoadProgress.h"

#include <QObject>
#include <QPoint>
#include <QRect>
#include <QSize>
#include <QWidget>
#include <functional>
#include <memory>

class QLabel;
class QPushButton;
class QtRichEdit;

namespace NewKolParse {
class SyntaxHighlighter;
}

namespace KolTintwell {

class MainForm;

/// The window's outer size, frame included.
inline constexpr QSize OuterSize{800, 600};

/// Where a window of `window` size goes so that it is centred on `screen`: half the spare room
/// on each side, rounded down (also when the window is larger than the screen), never clamped.
QPoint CentredTopLeft(const QRect& screen, const QSize& window);

/// Where the editor and the button panel go in a client area of `client` size. A width or
/// height that would come out negative is 0.
struct FormLayout {
    QRect Editor;
    QRect ButtonPanel;
};
FormLayout LayoutFor(const QSize& client);

/// "Courier New" at a pixel size of 14, or a fixed-pitch stand-in where it is missing.
QFont EditorFont();

/// Receives the buttons' clicks. It keeps no state of its own: the form it belongs to (its
/// parent) holds everything a command works on.
class EventOwner : public QObject {
    Q_OBJECT
public:
    explicit EventOwner(MainForm& form);

public slots:
    /// Makes a fresh highlighter for the clicked button's language, then asks for a file and
    /// shows it with that highlighter. A cancel keeps the new highlighter and the old text.
    void OnLanguageButton(QObject* sender);

private:
    MainForm& Form() const;
};

/// Tells the user about a file that could not be shown. The real one shows a warning box.
class ErrorReporter {
public:
    virtual ~ErrorReporter() = default;
    virtual void ShowError(QWidget* parent, const QString& title, const QString& text) = 0;
};

/// A modal warning box.
class MessageBoxReporter : public ErrorReporter {
public:
    void ShowError(QWidget* parent, const QString& title, const QString& text) override;
};

class MainForm : public QWidget {
    Q_OBJECT
public:
    /// Builds the window, its editor and buttons, centred on the primary screen, and makes
    /// the start-up VBScript highlighter in `currentHighlighter`. The highlighter is held by
    /// the caller so that it can outlive the window: free it only after the window is gone.
    MainForm(std::unique_ptr<NewKolParse::SyntaxHighlighter>& currentHighlighter, FileDialogRunner& dialogs,
             ErrorReporter& errors);
    ~MainForm() override;

    QWidget* ButtonPanel = nullptr;
    QPushButton* VBScriptButton = nullptr;
    QPushButton* PascalButton = nullptr;
    /// One line under the buttons' row that says what happened last (loaded, cancelled).
    QLabel* StatusLabel = nullptr;
    std::unique_ptr<QtRichEdit> Editor;
    EventOwner* Events = nullptr;

    std::unique_ptr<NewKolParse::SyntaxHighlighter>& CurrentHighlighter;
    FileDialogRunner& Dialogs;
    ErrorReporter& Errors;

    /// How long a load runs before it shows its progress, in milliseconds.
    int ProgressDelay = 500;
    /// The memory free for a load, in bytes (-1: unknown); a file that would not fit is refused.
    std::function<qint64()> FreeMemory = AvailableMemory;

protected:
    void resizeEvent(QResizeEvent* event) override;
    bool event(QEvent* event) override;

private:
    void SetupForm();
    void SetupButtons();
    void SetupEditor();
    void ApplyLayout();
    void FitOuterSize();

    bool OuterSizeFitted = false;
};

/// The whole program after the QApplication is made: shows the window, runs the event loop,
/// destroys the window, then frees the highlighter. Returns the event loop's exit status.
int RunViewer(FileDialogRunner& dialogs, ErrorReporter& errors);

} // namespace KolTintwell
