// SPDX-License-Identifier: Apache-2.0
// Qt's own messages go through the program's one diagnostics sink, as the libraries' do.
#include "app/QtMessages.h"

#include "support/DiagnosticsCapture.h"

#include <QtTest>

#include <string>
#include <vector>

using namespace quillane;

class QtMessagesTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void qtWarningsReachTheSink()
    {
        const QtMessageHandler framework = qInstallMessageHandler(nullptr);
        std::vector<std::string> lines;
        {
            const test::DiagnosticsCapture capture;
            app::routeQtMessagesToTheLog();

            qWarning("a warning from %s", "Qt");
            qInfo() << "an info line";
            // Messages of a logging category keep its name in front.
            const QLoggingCategory category("quillane.test");
            qCWarning(category) << "categorised";
            // Back to the test framework's handler before any check can fail.
            qInstallMessageHandler(framework);
            lines = capture.lines();
        }
        const std::vector<std::string> expected
            = { "a warning from Qt", "an info line", "quillane.test: categorised" };
        QCOMPARE(lines, expected);
    }
};

QTEST_GUILESS_MAIN(QtMessagesTest)
#include "QtMessagesTest.moc"
