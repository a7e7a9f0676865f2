#pragma once

#include "base/Error.h"

class QMessageBox;
class QWidget;

namespace quillane::app {

// Presents an error value as the user should see it: the description as the message, the
// failure reason and recovery suggestion as the informative text, one button per recovery
// option ("OK" when there is none).
class ErrorAlert {
public:
    // Builds the box without showing it (tests read it back).
    static QMessageBox *make(QWidget *parent, const Error &error);
    // Runs the box modally; the index of the recovery option chosen.
    static int show(QWidget *parent, const Error &error);
};

} // namespace quillane::app
