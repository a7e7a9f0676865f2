// SPDX-License-Identifier: Apache-2.0
// Qt's own messages go through the program's one diagnostics sink, as the libraries' do.
#include "app/QtMessages.h"

#include "base/Diagnostics.h"

#include <QtTest>

#include <mutex>
#include <string>
#include <vector>

using namespace quillane;

namespace {

std::mutex gMutex;
std::vector<std::string> gLines;

void collect(std::string_view line)
{
    std::lock_guard lock(gMutex);
    gLines.emplace_back(line);
}

} // namespace

class QtMessagesTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void qtWarningsReachTheSink()
    {
        const QtMessageHandler framework = qInstallMessageHandler(nullptr);
        const diagnostics::Sink before = diagnostics::setSink(&collect);
        app::routeQtMessagesToTheLog();

        qWarning("a warning from %s", "Qt");
        qInfo() << "an info line";
        // Messages of a logging category keep its name in front.
        const QLoggingCategory category("quillane.test");
        qCWarning(category) << "categorised";

        // Back to the test framework's handler before any check can fail.
        qInstallMessageHandler(framework);
        diagnostics::setSink(before);
        std::lock_guard lock(gMutex);
        const std::vector<std::string> expected
            = { "a warning from Qt", "an info line", "quillane.test: categorised" };
        QCOMPARE(gLines, expected);
    }
};

QTEST_GUILESS_MAIN(QtMessagesTest)
#include "QtMessagesTest.moc"
