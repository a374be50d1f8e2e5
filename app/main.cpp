// koltintwell: the viewer. One window; closing it ends the program with status 0.
#include "FileDialog.h"
#include "MainForm.h"

#include <QApplication>

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("KolTintwell"));
    // Ties the window to the installed desktop entry (koltintwell.desktop).
    QGuiApplication::setDesktopFileName(QStringLiteral("koltintwell"));
    KolTintwell::QtFileDialogRunner dialogs;
    KolTintwell::MessageBoxReporter errors;
    return KolTintwell::RunViewer(dialogs, errors);
}
