#include "LoadProgress.h"

#include "QtRichEdit.h"

#include <QApplication>
#include <QEvent>
#include <QFile>
#include <QFileInfo>
#include <QPlainTextEdit>
#include <QProgressDialog>
#include <QWidget>

#include <climits>

namespace KolTintwell {

namespace {

bool IsUserInput(QEvent::Type type)
{
    switch (type) {
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::ShortcutOverride:
    case QEvent::Shortcut:
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::Wheel:
    case QEvent::ContextMenu:
    case QEvent::InputMethod:
    case QEvent::DragEnter:
    case QEvent::DragMove:
    case QEvent::Drop:
    case QEvent::TouchBegin:
    case QEvent::TouchUpdate:
    case QEvent::TouchEnd: return true;
    default: return false;
    }
}

} // namespace

LoadProgress::LoadProgress(QWidget& window, QtRichEdit& editor, const QString& fileName, int delayMs)
    : Window(window), Editor(editor), FileName(fileName), DelayMs(delayMs)
{
    Clock.start();
    qApp->installEventFilter(this);
}

LoadProgress::~LoadProgress()
{
    qApp->removeEventFilter(this);
    if (Shown) {
        // The dialog had the window's activation; it goes back to the window.
        delete Shown.data();
        Window.activateWindow();
    }
}

QProgressDialog* LoadProgress::Dialog() const { return Shown.data(); }

bool LoadProgress::Progress(std::size_t done, std::size_t total)
{
    if (!Shown && Clock.elapsed() >= DelayMs) {
        auto* dialog = new QProgressDialog(&Window);
        dialog->setWindowTitle(tr("KolTintwell"));
        dialog->setLabelText(tr("Loading %1").arg(QFileInfo(FileName).fileName()));
        dialog->setRange(0, 1000);
        dialog->setMinimumDuration(0);
        dialog->setAutoClose(false);
        dialog->setAutoReset(false);
        dialog->setWindowModality(Qt::WindowModal);
        dialog->show();
        Shown = dialog;
    }
    if (Shown) {
        const int permille = total == 0 ? 1000 : int(double(done) / double(total) * 1000);
        Shown->setValue(permille);
        Shown->setLabelText(tr("Loading %1\n%2 of %3 MB")
                                .arg(QFileInfo(FileName).fileName())
                                .arg(double(done) / (1 << 20), 0, 'f', 1)
                                .arg(double(total) / (1 << 20), 0, 'f', 1));
    }
    QCoreApplication::processEvents();
    const bool goOn = !CloseWanted && !(Shown && Shown->wasCanceled());
    // At the end, what the editor gathered is readied for the document while the window answers.
    if (goOn && done == total && total > 0) Editor.PrepareGathered([] { QCoreApplication::processEvents(); });
    return goOn;
}

// While the load runs, the window takes no input: keys and clicks would reach a document that
// is not there yet, or start a second load inside this one. Only the progress dialog answers.
// Closing the window cancels the load; the window closes once the load has ended.
bool LoadProgress::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::Close && watched == &Window) {
        CloseWanted = true;
        event->ignore();
        return true;
    }
    if (!IsUserInput(event->type())) return false;
    for (QObject* o = watched; o; o = o->parent())
        if (Shown && o == Shown.data()) return false;
    return true;
}

std::optional<QString> WhyTooLarge(qint64 fileBytes, qint64 availableBytes)
{
    // Measured: a document takes about 17.7 bytes of memory per byte of Pascal text.
    constexpr qint64 BytesPerByte = 18;
    if (fileBytes >= qint64(INT_MAX))
        return QObject::tr("The file is %1 MB; the editor holds at most 2048 MB of text.").arg(fileBytes >> 20);
    if (availableBytes >= 0 && fileBytes * BytesPerByte > availableBytes)
        return QObject::tr("Showing this %1 MB file needs about %2 MB of memory, but only %3 MB are free.")
            .arg(fileBytes >> 20)
            .arg((fileBytes * BytesPerByte) >> 20)
            .arg(availableBytes >> 20);
    return std::nullopt;
}

qint64 AvailableMemory()
{
    QFile info(QStringLiteral("/proc/meminfo"));
    if (!info.open(QIODevice::ReadOnly)) return -1;
    while (!info.atEnd()) {
        const QByteArray line = info.readLine();
        if (line.startsWith("MemAvailable:")) {
            bool ok = false;
            const qint64 kib = line.mid(13).trimmed().split(' ').value(0).toLongLong(&ok);
            return ok ? kib * 1024 : -1;
        }
    }
    return -1;
}

} // namespace KolTintwell
