// Keeps the window alive while a large file loads: after a short delay a progress dialog with
// the file's name and a Cancel button, events handled between pieces of the load, and no user
// input reaching the window meanwhile.
#pragma once

#include "SyntaxHighlighter.h"

#include <QElapsedTimer>
#include <QObject>
#include <QPointer>
#include <QString>
#include <optional>

class QProgressDialog;
class QWidget;
class QtRichEdit;

namespace KolTintwell {

/// How long a load may run before it shows its progress.
inline constexpr int ProgressDelayMs = 500;

class LoadProgress : public QObject, public NewKolParse::LoadObserver {
    Q_OBJECT
public:
    /// Watches one load into `editor` in `window`, whose input it holds back until it is
    /// destroyed.
    LoadProgress(QWidget& window, QtRichEdit& editor, const QString& fileName, int delayMs = ProgressDelayMs);
    ~LoadProgress() override;

    bool Progress(std::size_t done, std::size_t total) override;
    /// Small pieces, so that the window answers within a few tens of milliseconds.
    std::size_t ReportInterval() const override { return std::size_t(256) << 10; }

    /// The progress dialog, once it has been shown.
    QProgressDialog* Dialog() const;
    /// True if the user asked to close the window during the load (which cancels it).
    bool CloseRequested() const { return CloseWanted; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QWidget& Window;
    QtRichEdit& Editor;
    QString FileName;
    int DelayMs;
    QElapsedTimer Clock;
    QPointer<QProgressDialog> Shown;
    bool CloseWanted = false;
};

/// Why a file of `fileBytes` cannot be shown with `availableBytes` of memory free, in plain
/// words, or nothing if it can. The editor takes about 18 bytes of memory per byte of text and
/// holds at most 2^31 - 1 characters.
std::optional<QString> WhyTooLarge(qint64 fileBytes, qint64 availableBytes);

/// The memory the system can still give this program, in bytes, or -1 if it cannot tell.
qint64 AvailableMemory();

} // namespace KolTintwell
