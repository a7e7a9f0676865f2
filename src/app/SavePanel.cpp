// SPDX-License-Identifier: Apache-2.0
#include "app/SavePanel.h"

#include <QFileDialog>

namespace quillane::app {

// Runs the dialog modally and reduces its outcome to one path; cancelling and an empty selection
// give the same null string.
QString askForSaveLocation(QWidget *parent, const QString &title, const QString &suggested,
    const QString &filter, const QString &defaultSuffix)
{
    QFileDialog panel(parent, title, suggested, filter);
    panel.setAcceptMode(QFileDialog::AcceptSave);
    panel.setFileMode(QFileDialog::AnyFile);
    // With the suffix "zip", a typed name "notes" comes back as "notes.zip".
    if (!defaultSuffix.isEmpty())
        panel.setDefaultSuffix(defaultSuffix);
    panel.selectFile(suggested);
    if (panel.exec() != QDialog::Accepted || panel.selectedFiles().isEmpty())
        return QString();
    return panel.selectedFiles().first();
}

} // namespace quillane::app
