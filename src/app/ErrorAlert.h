// SPDX-License-Identifier: Apache-2.0
#pragma once

#include "base/Error.h"

#include <QString>

class QMessageBox;
class QWidget;

namespace quillane::app {

// Presents an error value as the user should see it: the description as the message, the
// failure reason and recovery suggestion as the informative text, one button per recovery
// option ("OK" when there is none).
class ErrorAlert {
public:
    // Builds the box without showing it (tests read it back). With a heading (which names
    // what failed, say the archive), the heading is the message and every text of the error
    // goes into the informative text.
    static QMessageBox *make(QWidget *parent, const Error &error, const QString &heading = {});
    // Runs the box modally; the index of the recovery option chosen.
    static int show(QWidget *parent, const Error &error, const QString &heading = {});
};

} // namespace quillane::app
