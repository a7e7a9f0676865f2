// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <QString>

class QWidget;

namespace quillane::app {

// Runs a save panel titled `title` with `suggested` chosen; returns the chosen path, or an
// empty string when the user cancels. `filter` and `defaultSuffix` are left out when empty.
QString askForSaveLocation(QWidget *parent, const QString &title, const QString &suggested,
    const QString &filter = QString(), const QString &defaultSuffix = QString());

} // namespace quillane::app
