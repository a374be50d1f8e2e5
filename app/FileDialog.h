// The open-file dialog behind a narrow interface, so that the window's commands can be driven
// in tests with a path or a cancel, and the filter conversion from "Description|mask;mask" to
// Qt's name-filter form.
#pragma once

#include <QString>
#include <optional>

class QWidget;

namespace KolTintwell {

/// Turns a filter written as "Description|mask;mask|Description2|mask" into Qt's name filters,
/// "Description (mask mask);;Description2 (mask)". Blanks around a mask are dropped, empty
/// masks are skipped, and a description left without masks gets "(*)".
QString QtNameFilters(const QString& filter);

/// Asks the user for one existing file to open.
class FileDialogRunner {
public:
    virtual ~FileDialogRunner() = default;
    /// Shows a fresh dialog modally over `parent`, the file-name box empty, offering the files
    /// of `filter` (in the "Description|mask;mask" form). Returns the chosen file's path, or
    /// nothing when the user cancelled.
    virtual std::optional<QString> OpenFile(QWidget* parent, const QString& filter) = 0;
};

/// The real dialog: Qt's own (non-native) QFileDialog titled "Open", for one existing file.
class QtFileDialogRunner : public FileDialogRunner {
public:
    std::optional<QString> OpenFile(QWidget* parent, const QString& filter) override;
};

} // namespace KolTintwell
