#include "FileDialog.h"

#include <QFileDialog>
#include <QStringList>

namespace KolTintwell {

QString QtNameFilters(const QString& filter)
{
    // Fields alternate: description, masks, description, masks, ...
    const QStringList fields = filter.split(u'|');
    QStringList entries;
    for (qsizetype i = 0; i < fields.size(); i += 2) {
        const QString description = fields[i].trimmed();
        QStringList masks;
        if (i + 1 < fields.size()) {
            for (const QString& mask : fields[i + 1].split(u';')) {
                const QString m = mask.trimmed();
                if (!m.isEmpty()) masks << m;
            }
        }
        if (description.isEmpty() && masks.isEmpty()) continue;
        if (masks.isEmpty()) masks << QStringLiteral("*");
        // Qt separates masks by spaces inside the parentheses; a semicolon there matches nothing.
        entries << (description.isEmpty() ? QString() : description + u' ') + u'(' + masks.join(u' ') + u')';
    }
    return entries.join(QStringLiteral(";;"));
}

std::optional<QString> QtFileDialogRunner::OpenFile(QWidget* parent, const QString& filter)
{
    // A new dialog every time, so that no file name is left over from the last one.
    QFileDialog dialog(parent, QStringLiteral("Open"));
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setOption(QFileDialog::HideNameFilterDetails);
    dialog.setFileMode(QFileDialog::ExistingFile);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setNameFilter(QtNameFilters(filter));
    dialog.setWindowModality(Qt::WindowModal);
    if (dialog.exec() != QDialog::Accepted) return std::nullopt;
    const QStringList files = dialog.selectedFiles();
    if (files.isEmpty()) return std::nullopt;
    return files.front();
}

} // namespace KolTintwell
