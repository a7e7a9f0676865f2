// SPDX-License-Identifier: Apache-2.0
#include "platform/WholeIO.h"
#include "support/TestSupport.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <pthread.h>
#include <signal.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <fstream>
#include <numeric>
#include <thread>
#include <vector>

using namespace quillane;

namespace {

std::vector<std::uint8_t> pattern(std::size_t size, std::uint8_t first = 0)
{
    std::vector<std::uint8_t> bytes(size);
    std::iota(bytes.begin(), bytes.end(), first);
    return bytes;
}

struct Pipe {
    int read = -1, write = -1;
    Pipe()
    {
        int fds[2];
        if (::pipe2(fds, O_CLOEXEC) == 0) {
            read = fds[0];
            write = fds[1];
        }
    }
    ~Pipe()
    {
        closeRead();
        closeWrite();
    }
    void closeRead()
    {
        if (read >= 0)
            ::close(read);
        read = -1;
    }
    void closeWrite()
    {
        if (write >= 0)
            ::close(write);
        write = -1;
    }
};

std::atomic<int> signalsTaken { 0 };

// SIGUSR1 with a handler and without SA_RESTART, so that a blocked read or write it hits
// returns EINTR (or the part already moved) instead of going on by itself.
class InterruptingSignal {
public:
    InterruptingSignal()
    {
        struct sigaction action { };
        action.sa_handler = [](int) { signalsTaken.fetch_add(1); };
        sigemptyset(&action.sa_mask);
        action.sa_flags = 0;
        ::sigaction(SIGUSR1, &action, &previous_);
    }
    ~InterruptingSignal() { ::sigaction(SIGUSR1, &previous_, nullptr); }

private:
    struct sigaction previous_ { };
};

// The scheduler state of one of this process's threads ('S' while it waits in a call).
char threadState(pid_t tid)
{
    std::ifstream stat("/proc/self/task/" + std::to_string(tid) + "/stat");
    std::string line;
    std::getline(stat, line);
    const auto close = line.rfind(')');
    return close != std::string::npos && close + 2 < line.size() ? line[close + 2] : '?';
}

// Runs `call` on a thread of its own, waits until that thread is asleep in it, and interrupts
// it with a signal; then `afterwards` runs here (it feeds or drains the pipe) and the thread
// is joined.
template<typename Call, typename Afterwards>
void interruptWhileBlocked(Call call, Afterwards afterwards)
{
    std::atomic<pid_t> tid { 0 };
    std::thread worker([&] {
        tid = static_cast<pid_t>(::syscall(SYS_gettid));
        call();
    });
    while (tid == 0 || threadState(tid) != 'S')
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    const int before = signalsTaken;
    ::pthread_kill(worker.native_handle(), SIGUSR1);
    while (signalsTaken == before)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    afterwards();
    worker.join();
}

} // namespace

// Reads of a range of a 100-byte file, by position and from the file offset: a range the file
// holds comes back whole, one that runs past its end fails with EIO.
TEST(WholeIO, ReadsARangeOrFailsWhereTheFileEnds)
{
    struct Case {
        const char *name;
        off_t offset;
        std::size_t length;
        bool whole;
    };
    const Case cases[] = {
        { "the whole file", 0, 100, true },
        { "the middle", 30, 40, true },
        { "up to the last byte", 60, 40, true },
        { "nothing, at the end", 100, 0, true },
        { "one byte past the end", 60, 41, false },
        { "starting past the end", 120, 1, false },
    };
    test::TempDir dir;
    const auto contents = pattern(100, 7);
    test::writeFile(dir / "file", { contents.begin(), contents.end() });
    const int fd = ::open((dir / "file").c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<std::uint8_t> expected(contents.begin() + std::min<off_t>(c.offset, 100),
            contents.begin() + std::min<off_t>(c.offset + off_t(c.length), 100));
        std::vector<std::uint8_t> byPosition(c.length, 0xEE);
        errno = 0;
        EXPECT_EQ(platform::preadAll(fd, byPosition, c.offset), c.whole);
        std::vector<std::uint8_t> byOffset(c.length, 0xEE);
        ASSERT_EQ(::lseek(fd, c.offset, SEEK_SET), c.offset);
        EXPECT_EQ(platform::readAll(fd, byOffset), c.whole);
        if (c.whole) {
            EXPECT_EQ(byPosition, expected);
            EXPECT_EQ(byOffset, expected);
        } else {
            EXPECT_EQ(errno, EIO);
        }
        // As much as the file holds of the range.
        std::vector<std::uint8_t> upTo(c.length, 0xEE);
        ASSERT_EQ(::lseek(fd, c.offset, SEEK_SET), c.offset);
        const auto got = platform::readUpTo(fd, upTo);
        ASSERT_TRUE(got);
        EXPECT_EQ(std::vector<std::uint8_t>(upTo.begin(), upTo.begin() + *got), expected);
    }
    ::close(fd);
}

TEST(WholeIO, WritesAtTheOffsetOrAtAPosition)
{
    test::TempDir dir;
    const int fd = ::open((dir / "file").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    ASSERT_GE(fd, 0);
    const auto first = pattern(50, 0), second = pattern(20, 100);
    ASSERT_TRUE(platform::writeAll(fd, first));
    ASSERT_TRUE(platform::pwriteAll(fd, second, 10));
    // A positioned write leaves the file offset where the plain write left it.
    ASSERT_TRUE(platform::writeAll(fd, std::string_view("tail")));
    ::close(fd);
    std::vector<unsigned char> expected(first.begin(), first.begin() + 10);
    expected.insert(expected.end(), second.begin(), second.end());
    expected.insert(expected.end(), first.begin() + 30, first.end());
    expected.insert(expected.end(), { 't', 'a', 'i', 'l' });
    EXPECT_EQ(test::readFile(dir / "file"), expected);
}

TEST(WholeIO, FailuresKeepTheirReason)
{
    test::TempDir dir;
    test::writeFile(dir / "file", { 1, 2, 3 });
    const int readOnly = ::open((dir / "file").c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(readOnly, 0);
    errno = 0;
    EXPECT_FALSE(platform::writeAll(readOnly, pattern(3)));
    EXPECT_EQ(errno, EBADF);
    errno = 0;
    EXPECT_FALSE(platform::pwriteAll(readOnly, pattern(3), 0));
    EXPECT_EQ(errno, EBADF);
    ::close(readOnly);

    Pipe pipe;
    ASSERT_GE(pipe.read, 0);
    errno = 0;
    std::vector<std::uint8_t> buffer(3);
    EXPECT_FALSE(platform::preadAll(pipe.read, buffer, 0)); // a pipe has no positions
    EXPECT_EQ(errno, ESPIPE);
}

// What is left of the source from its offset, in pieces (the sizes straddle one); a side that
// cannot be read or written is named.
TEST(WholeIO, CopiesTheRestOfAFile)
{
    struct Case {
        const char *name;
        std::size_t size;
        off_t from;
        int sourceMode, targetMode;
        bool copied, readFailed;
    };
    const Case cases[] = {
        { "an empty file", 0, 0, O_RDONLY, O_WRONLY, true, false },
        { "exactly one piece", 65536, 0, O_RDONLY, O_WRONLY, true, false },
        { "several pieces", 200000, 0, O_RDONLY, O_WRONLY, true, false },
        { "from the middle", 70000, 4000, O_RDONLY, O_WRONLY, true, false },
        { "a source that cannot be read", 100, 0, O_WRONLY, O_WRONLY, false, true },
        { "a target that cannot be written", 100, 0, O_RDONLY, O_RDONLY, false, false },
    };
    test::TempDir dir;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const auto contents = pattern(c.size, 5);
        test::writeFile(dir / "from", { contents.begin(), contents.end() });
        test::writeFile(dir / "to", {});
        const int in = ::open((dir / "from").c_str(), c.sourceMode | O_CLOEXEC);
        const int out = ::open((dir / "to").c_str(), c.targetMode | O_CLOEXEC);
        ASSERT_GE(in, 0);
        ASSERT_GE(out, 0);
        ASSERT_EQ(::lseek(in, c.from, SEEK_SET), c.from);
        bool readFailed = !c.readFailed;
        errno = 0;
        EXPECT_EQ(platform::copyToEnd(in, out, &readFailed), c.copied);
        const int code = errno;
        ::close(in);
        ::close(out);
        if (c.copied) {
            EXPECT_EQ(test::readFile(dir / "to"),
                std::vector<unsigned char>(contents.begin() + c.from, contents.end()));
        } else {
            EXPECT_EQ(readFailed, c.readFailed);
            EXPECT_EQ(code, EBADF);
        }
    }
}

// A pipe hands over what has been written so far: a read is answered in pieces, and a writer
// that stops early is the end of the input (a failure for readAll, the count for readUpTo).
TEST(WholeIO, ReadsAPipeFilledInPieces)
{
    for (const bool writerStopsEarly : { false, true }) {
        SCOPED_TRACE(writerStopsEarly ? "the writer stops early" : "the writer writes it all");
        for (const bool upTo : { false, true }) {
            SCOPED_TRACE(upTo ? "readUpTo" : "readAll");
            Pipe pipe;
            ASSERT_GE(pipe.read, 0);
            const auto sent = pattern(1000);
            const std::size_t stop = writerStopsEarly ? 993 : sent.size();
            std::thread writer([&] {
                for (std::size_t at = 0; at < stop; at += 7) {
                    const std::size_t piece = std::min<std::size_t>(7, stop - at);
                    if (::write(pipe.write, sent.data() + at, piece) != ssize_t(piece))
                        break;
                    std::this_thread::yield();
                }
                pipe.closeWrite();
            });
            std::vector<std::uint8_t> received(sent.size());
            errno = 0;
            if (upTo) {
                const auto got = platform::readUpTo(pipe.read, received);
                writer.join();
                ASSERT_TRUE(got);
                EXPECT_EQ(*got, stop);
                EXPECT_TRUE(std::equal(sent.begin(), sent.begin() + stop, received.begin()));
                continue;
            }
            const bool whole = platform::readAll(pipe.read, received);
            writer.join();
            EXPECT_EQ(whole, !writerStopsEarly);
            if (whole) {
                EXPECT_EQ(received, sent);
            } else {
                EXPECT_EQ(errno, EIO);
            }
        }
    }
}

// A signal that stops a blocked read or write, before anything moved (EINTR) or after a part
// (a short count), does not end the transfer: all of the buffer arrives, in order.
TEST(WholeIO, SignalsDoNotCutATransferShort)
{
    InterruptingSignal signal;
    for (const bool partFirst : { false, true }) {
        SCOPED_TRACE(
            partFirst ? "part moved before the signal" : "nothing moved before the signal");

        Pipe toReader;
        ASSERT_GE(toReader.read, 0);
        const auto sent = pattern(300, 1);
        if (partFirst) {
            ASSERT_EQ(::write(toReader.write, sent.data(), 100), 100);
        }
        std::vector<std::uint8_t> received(sent.size());
        bool readWhole = false;
        interruptWhileBlocked([&] { readWhole = platform::readAll(toReader.read, received); },
            [&] {
                const std::size_t from = partFirst ? 100 : 0;
                ASSERT_TRUE(platform::writeAll(toReader.write, std::span(sent).subspan(from)));
            });
        EXPECT_TRUE(readWhole);
        EXPECT_EQ(received, sent);

        // The smallest pipe: a write larger than it blocks once it is full. Filled beforehand,
        // the write is stopped before it moved a byte; empty, after it moved the pipe's size.
        Pipe fromWriter;
        ASSERT_GE(fromWriter.read, 0);
        const int capacity = ::fcntl(fromWriter.write, F_SETPIPE_SZ, 4096);
        ASSERT_GT(capacity, 0);
        const auto filler = pattern(std::size_t(capacity), 9);
        if (!partFirst) {
            ASSERT_EQ(::write(fromWriter.write, filler.data(), filler.size()), capacity);
        }
        const auto big = pattern(std::size_t(capacity) * 5, 3);
        bool writeWhole = false;
        std::vector<std::uint8_t> drained;
        interruptWhileBlocked([&] { writeWhole = platform::writeAll(fromWriter.write, big); },
            [&] {
                const std::size_t total = big.size() + (partFirst ? 0 : filler.size());
                std::vector<std::uint8_t> piece(1024);
                while (drained.size() < total) {
                    const ssize_t n = ::read(fromWriter.read, piece.data(), piece.size());
                    ASSERT_GT(n, 0);
                    drained.insert(drained.end(), piece.begin(), piece.begin() + n);
                }
            });
        EXPECT_TRUE(writeWhole);
        std::vector<std::uint8_t> expected = partFirst ? std::vector<std::uint8_t> {} : filler;
        expected.insert(expected.end(), big.begin(), big.end());
        EXPECT_EQ(drained, expected);
    }
}
