// SPDX-License-Identifier: Apache-2.0
#include "app/QtMessages.h"

#include "base/Diagnostics.h"

#include <QString>
#include <QtGlobal>

namespace quillane::app {

namespace {

// Each message Qt emits is formatted by Qt's current message pattern and passed to
// diagnostics::report, once routeQtMessagesToTheLog has installed this handler process-wide.
void writeQtMessage(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    diagnostics::report(qFormatLogMessage(type, context, message).toStdString());
}

} // namespace

void routeQtMessagesToTheLog()
{
    qInstallMessageHandler(&writeQtMessage);
}

} // namespace quillane::app
