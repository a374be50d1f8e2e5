#include "MainForm.h"

#include "QtRichEdit.h"
#include "SyntaxHighlighter.h"

#include <QApplication>
#include <QEvent>
#include <QFile>
#include <QFileInfo>
#include <QFontDatabase>
#include <QFontInfo>
#include <QFontMetricsF>
#include <QLabel>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QResizeEvent>
#include <QScreen>
#include <algorithm>

namespace KolTintwell {

namespace {

// Rounds towards minus infinity, unlike "/", so that a window larger than the screen by an odd
// amount still lands half a pixel further up and left.
int FloorHalf(int n) { return n >= 0 ? n / 2 : -((-n + 1) / 2); }

constexpr int Margin = 2;
constexpr int PanelHeight = 26;
constexpr QSize ButtonSize{64, 22};

// Number colour once VBScript was chosen: purple, 0x00BBGGRR.
constexpr NewKolParse::Colour VBScriptNumberColour = 0x800080;

// What a language button stands for.
struct Language {
    const char* Name;
    const char* Filter;
    std::unique_ptr<NewKolParse::SyntaxHighlighter> (*Make)(NewKolParse::RichEdit&);
};
constexpr Language VBScript{"VBScript", "VBScript Files|*.vbs", NewKolParse::NewVBScriptHighlighter};
constexpr Language Pascal{"Pascal", "Pascal Files|*.pas;*.dpr;*.dpk;*.inc", NewKolParse::NewPascalHighlighter};

} // namespace

QPoint CentredTopLeft(const QRect& screen, const QSize& window)
{
    return {screen.x() + FloorHalf(screen.width() - window.width()),
            screen.y() + FloorHalf(screen.height() - window.height())};
}

FormLayout LayoutFor(const QSize& client)
{
    const int w = std::max(0, client.width() - 2 * Margin);
    const int editorHeight = std::max(0, client.height() - PanelHeight - 3 * Margin);
    return {QRect(Margin, Margin, w, editorHeight),
            QRect(Margin, client.height() - PanelHeight - Margin, w, PanelHeight)};
}

QFont EditorFont()
{
    QFont font(QStringLiteral("Courier New"));
    font.setPixelSize(14);
    // Where Courier New is missing, fontconfig offers a metric-compatible face (Liberation
    // Mono); if what it finds is not fixed-pitch, take the system's fixed-pitch font.
    font.setStyleHint(QFont::TypeWriter);
    font.setFixedPitch(true);
    if (!QFontInfo(font).fixedPitch()) {
        font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
        font.setPixelSize(14);
    }
    return font;
}

void MessageBoxReporter::ShowError(QWidget* parent, const QString& title, const QString& text)
{
    QMessageBox::warning(parent, title, text);
}

// ---- The commands ----------------------------------------------------------------------

EventOwner::EventOwner(MainForm& form) : QObject(&form) {}

MainForm& EventOwner::Form() const { return *static_cast<MainForm*>(parent()); }

void EventOwner::OnLanguageButton(QObject* sender)
{
    MainForm& form = Form();
    const Language& language = sender == form.PascalButton ? Pascal : VBScript;

    // The new highlighter is in place before the dialog shows, so a cancel keeps it.
    if (form.CurrentHighlighter) form.CurrentHighlighter->DetachChangeHandler();
    form.CurrentHighlighter.reset();
    form.CurrentHighlighter = language.Make(*form.Editor);
    if (&language == &VBScript) form.CurrentHighlighter->NumberStyle->Colour = VBScriptNumberColour;

    const std::optional<QString> path = form.Dialogs.OpenFile(&form, QString::fromLatin1(language.Filter));
    if (!path) {
        form.StatusLabel->setText(tr("Opening cancelled; %1 highlighting stays on.").arg(language.Name));
        form.Editor->FocusEditor();
        return;
    }
    // A file that would not fit in memory is refused before anything is touched.
    if (const auto tooLarge = WhyTooLarge(QFileInfo(*path).size(), form.FreeMemory())) {
        form.StatusLabel->setText(tr("Could not open %1.").arg(*path));
        form.Errors.ShowError(&form, tr("KolTintwell"), tr("Could not open the file\n%1\n\n%2").arg(*path, *tooLarge));
        form.Editor->FocusEditor();
        return;
    }
    // File names go to the core as the bytes the file system uses.
    NewKolParse::LoadResult result;
    bool closeRequested = false;
    {
        // The progress dialog is gone before the editor takes the focus back below.
        LoadProgress progress(form, *form.Editor, *path, form.ProgressDelay);
        result = form.CurrentHighlighter->LoadFile(QFile::encodeName(*path).toStdString(), &progress);
        closeRequested = progress.CloseRequested();
    }
    if (closeRequested) QMetaObject::invokeMethod(&form, &QWidget::close, Qt::QueuedConnection);
    switch (result.Status) {
    case NewKolParse::LoadStatus::Loaded:
        form.StatusLabel->setText(tr("%1 (%2)").arg(*path, language.Name));
        break;
    case NewKolParse::LoadStatus::Failed:
        form.StatusLabel->setText(tr("Could not open %1.").arg(*path));
        form.Errors.ShowError(&form, tr("KolTintwell"),
                              tr("Could not open the file\n%1\n\n%2.")
                                  .arg(*path, QString::fromStdString(result.Reason)));
        break;
    case NewKolParse::LoadStatus::Cancelled:
        form.StatusLabel->setText(tr("Loading %1 was cancelled.").arg(*path));
        break;
    }
    form.Editor->FocusEditor();
}

// ---- The window --------------------------------------------------------------------------

MainForm::MainForm(std::unique_ptr<NewKolParse::SyntaxHighlighter>& currentHighlighter, FileDialogRunner& dialogs,
                   ErrorReporter& errors)
    : CurrentHighlighter(currentHighlighter), Dialogs(dialogs), Errors(errors)
{
    SetupForm();
    SetupButtons();
    SetupEditor();
    ApplyLayout();
    Editor->FocusEditor();
    CurrentHighlighter = NewKolParse::NewVBScriptHighlighter(*Editor);
}

MainForm::~MainForm() = default;

void MainForm::SetupForm()
{
    setWindowTitle(QStringLiteral("KolTintwell"));
    QFont formFont = QApplication::font();
    formFont.setPixelSize(12);
    setFont(formFont);
    // Without a window manager there is no frame, so this is already the outer size; where a
    // frame appears, FitOuterSize shrinks the client area to keep the outer size.
    resize(OuterSize);
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        move(CentredTopLeft(screen->geometry(), OuterSize));
    Events = new EventOwner(*this);
}

void MainForm::SetupButtons()
{
    ButtonPanel = new QWidget(this);
    ButtonPanel->setObjectName(QStringLiteral("ButtonPanel"));
    VBScriptButton = new QPushButton(QStringLiteral("&VBScript"), ButtonPanel);
    VBScriptButton->setObjectName(QStringLiteral("VBScriptButton"));
    VBScriptButton->setGeometry(QRect(QPoint(2, 2), ButtonSize));
    PascalButton = new QPushButton(QStringLiteral("&Pascal"), ButtonPanel);
    PascalButton->setObjectName(QStringLiteral("PascalButton"));
    PascalButton->setGeometry(QRect(QPoint(68, 2), ButtonSize));
    StatusLabel = new QLabel(ButtonPanel);
    StatusLabel->setObjectName(QStringLiteral("StatusLabel"));
    for (QPushButton* button : {VBScriptButton, PascalButton}) {
        // A click must not leave the focus on the button: typing goes to the editor.
        button->setFocusPolicy(Qt::TabFocus);
        connect(button, &QPushButton::clicked, Events, [this, button] { Events->OnLanguageButton(button); });
    }
}

void MainForm::SetupEditor()
{
    Editor = std::make_unique<QtRichEdit>(this);
    QPlainTextEdit* view = Editor->Widget();
    view->setObjectName(QStringLiteral("Editor"));
    const QFont font = EditorFont();
    view->setFont(font);
    view->setLineWrapMode(QPlainTextEdit::NoWrap); // both scroll bars come and go as needed
    // Tab stops every 8 characters of the editor font (Qt's default is 80 pixels).
    view->setTabStopDistance(8 * QFontMetricsF(font).horizontalAdvance(u' '));
}

void MainForm::ApplyLayout()
{
    const FormLayout layout = LayoutFor(size());
    Editor->Widget()->setGeometry(layout.Editor);
    ButtonPanel->setGeometry(layout.ButtonPanel);
    const int labelLeft = 68 + ButtonSize.width() + 6;
    StatusLabel->setGeometry(labelLeft, 2, std::max(0, layout.ButtonPanel.width() - labelLeft - 2), ButtonSize.height());
}

void MainForm::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    ApplyLayout();
}

bool MainForm::event(QEvent* event)
{
    const bool handled = QWidget::event(event);
    switch (event->type()) {
    case QEvent::Show:
    case QEvent::Move:
    case QEvent::Resize:
        if (!OuterSizeFitted) FitOuterSize();
        break;
    default:
        break;
    }
    return handled;
}

void MainForm::FitOuterSize()
{
    // The frame is known only once a window manager has framed the window.
    const QSize frame = frameGeometry().size() - size();
    if (frame.isNull() || frame.width() < 0 || frame.height() < 0) return;
    OuterSizeFitted = true;
    resize(OuterSize - frame);
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        move(CentredTopLeft(screen->geometry(), OuterSize));
}

int RunViewer(FileDialogRunner& dialogs, ErrorReporter& errors)
{
    std::unique_ptr<NewKolParse::SyntaxHighlighter> currentHighlighter;
    auto form = std::make_unique<MainForm>(currentHighlighter, dialogs, errors);
    form->show();
    const int status = QApplication::exec();
    // The editor goes with the window; only then may the highlighter that names it go.
    form.reset();
    currentHighlighter.reset();
    return status;
}

} // namespace KolTintwell
