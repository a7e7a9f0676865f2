// SPDX-License-Identifier: Apache-2.0
#include "EditFixtures.h"

#include "document/edit/CopyJobQueue.h"
#include "support/TestSupport.h"

#include <QCoreApplication>
#include <QObject>
#include <QThread>

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <semaphore>

namespace fs = std::filesystem;
using namespace quillane;
using namespace quillane::test::edit;
using document::edit::CopyJobQueue;

namespace {

// Runs copies through a CopyJobQueue and checks the copied files, the names handed back and the
// thread on which errors arrive. Errors reach the callback through the event loop of the window's
// thread, so a test sees them only after processEvents, which needs the application object created
// here. The tests follow one order: queue the copies, let them finish, process events, then look
// at the error count.
QCoreApplication &application()
{
    // QCoreApplication keeps references to argc and argv, so both must live as long as the
    // application; hence the statics.
    static int argc = 1;
    static char name[] = "copy-job-test";
    static char *argv[] = { name, nullptr };
    static auto *app = QCoreApplication::instance() ? QCoreApplication::instance()
                                                    : new QCoreApplication(argc, argv);
    return *app;
}

class CopyJobQueueTest : public testing::Test {
protected:
    void SetUp() override { application(); }
    test::TempDir dir;
};

TEST_F(CopyJobQueueTest, ThreeRowsAreCopiedOneAfterTheOtherWithoutBlocks)
{
    for (const char *name : { "one", "two", "three" }) {
        FileSpec spec;
        spec.data = name;
        spec.block = sampleBlock();
        spec.resourceFork = Bytes { 1 };
        makeFile(dir / "mirror" / "F" / name, spec);
    }
    fs::create_directories(dir / "desk");
    QObject window;
    int errors = 0;
    CopyJobQueue queue(&window, [&](const Error &) { ++errors; });
    // One thread at most is what makes the copies run one after the other.
    EXPECT_EQ(queue.pool().maxThreadCount(), 1);
    const auto names = queue.copyEntries(
        (dir / "mirror").string() + "/", { "F/one", "F/two", "F/three" }, dir / "desk");
    EXPECT_EQ(names, (std::vector<std::string> { "one", "two", "three" }));
    for (const char *name : { "one", "two", "three" }) {
        // The files are read with no wait in between, so copyEntries must have finished its copies
        // by the time it returns.
        EXPECT_EQ(contents(dir / "desk" / name), name);
        EXPECT_EQ(resourceForkOf(dir / "desk" / name), Bytes { 1 });
        EXPECT_FALSE(rawBlockOf(dir / "desk" / name));
    }
    // Delivers errors still waiting in the event queue; without this the count would be 0 even
    // after a failed copy.
    QCoreApplication::processEvents();
    EXPECT_EQ(errors, 0);
}

TEST_F(CopyJobQueueTest, ErrorsArriveOnTheWindowsThreadAfterTheDragOutReturned)
{
    QObject window;
    std::vector<QThread *> threads;
    CopyJobQueue queue(&window, [&](const Error &error) {
        EXPECT_FALSE(error.message().empty());
        threads.push_back(QThread::currentThread());
    });
    // Nothing was created under mirror, so this copy must fail, yet its name is still returned.
    const auto names = queue.copyEntries((dir / "mirror").string() + "/", { "gone" }, dir.path());
    EXPECT_EQ(names, (std::vector<std::string> { "gone" }));
    EXPECT_TRUE(threads.empty()); // handed over, not waited for
    QCoreApplication::processEvents();
    ASSERT_EQ(threads.size(), 1u);
    EXPECT_EQ(threads.front(), window.thread());
}

// The window closes while its copy is still queued: the copy fails later on the worker, and its
// error is dropped instead of being shown without a window (or on the worker's thread).
TEST_F(CopyJobQueueTest, NoErrorArrivesOnceTheWindowIsGone)
{
    auto window = std::make_unique<QObject>();
    // Atomic because the callback would run on the worker if an error were not handed over to the
    // window's thread.
    std::atomic<int> errors = 0;
    std::atomic<bool> onWorker = false;
    const QThread *guiThread = QThread::currentThread();
    CopyJobQueue queue(window.get(), [&](const Error &) {
        ++errors;
        onWorker = onWorker || QThread::currentThread() != guiThread;
    });
    std::binary_semaphore release(0);
    queue.pool().start([&] { release.acquire(); }); // holds the one worker
    // The pool's one thread is blocked on the semaphore, so this copy stays queued until release.
    queue.addCopy(dir / "gone", dir / "copy");
    // The window must go before the semaphore is released, so that the failure surely happens with
    // no window left.
    window.reset();
    release.release();
    // Once the worker is done, a wrongly delivered error is either counted already or queued for
    // the next processEvents.
    queue.waitUntilAllOperationsAreFinished();
    QCoreApplication::processEvents();
    EXPECT_EQ(errors, 0);
    EXPECT_FALSE(onWorker);

    // The same failure with the window still there is shown, on the window's thread.
    auto second = std::make_unique<QObject>();
    CopyJobQueue shown(second.get(), [&](const Error &) {
        ++errors;
        onWorker = onWorker || QThread::currentThread() != guiThread;
    });
    shown.addCopy(dir / "gone", dir / "copy");
    shown.waitUntilAllOperationsAreFinished();
    QCoreApplication::processEvents();
    // The count goes from 0 to 1, which shows that the earlier silence came from the missing
    // window and not from a copy that succeeded.
    EXPECT_EQ(errors, 1);
    EXPECT_FALSE(onWorker);
}

} // namespace
