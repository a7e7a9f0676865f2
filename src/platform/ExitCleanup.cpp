// SPDX-License-Identifier: Apache-2.0
#include "platform/ExitCleanup.h"

#include "platform/TreeRemoval.h"

#include <atomic>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstring>
#include <mutex>

namespace quillane::platform {

namespace {

// Fixed slots, so that the handler reads them without locks or allocation: a slot is written
// while Free is claimed as Writing, and read only while it is Ready.
enum SlotState : int { Free = 0, Writing = 1, Ready = 2 };

struct Slot {
    std::atomic<int> state { Free };
    bool prefix = false; // path is "<folder>/<prefix>"
    char path[PATH_MAX];
};

constexpr int kSlots = 64;
Slot slots[kSlots];

constexpr int kSignals[] = { SIGINT, SIGTERM, SIGHUP };

void onSignal(int signal)
{
    const int savedErrno = errno;
    ExitCleanup::removeAll();
    errno = savedErrno;
    // End as the signal would have ended the program, so that the parent sees it.
    std::signal(signal, SIG_DFL);
    std::raise(signal);
}

void installHandlers()
{
    static std::once_flag once;
    std::call_once(once, [] {
        for (const int signal : kSignals) {
            struct sigaction current { };
            if (::sigaction(signal, nullptr, &current) != 0 || current.sa_handler != SIG_DFL)
                continue; // the program handles it itself (or ignores it)
            struct sigaction action { };
            action.sa_handler = &onSignal;
            sigemptyset(&action.sa_mask);
            for (const int other : kSignals)
                sigaddset(&action.sa_mask, other);
            action.sa_flags = SA_RESETHAND;
            ::sigaction(signal, &action, nullptr);
        }
    });
}

int store(const std::string &text, bool prefix)
{
    if (text.empty() || text.size() >= PATH_MAX)
        return -1;
    installHandlers();
    for (int i = 0; i < kSlots; ++i) {
        int expected = Free;
        if (!slots[i].state.compare_exchange_strong(expected, Writing))
            continue;
        std::memcpy(slots[i].path, text.c_str(), text.size() + 1);
        slots[i].prefix = prefix;
        slots[i].state.store(Ready);
        return i;
    }
    return -1;
}

} // namespace

int ExitCleanup::remember(const std::filesystem::path &path)
{
    return store(path.string(), false);
}

int ExitCleanup::rememberFilesStartingWith(
    const std::filesystem::path &folder, const std::string &prefix)
{
    if (prefix.empty() || prefix.find('/') != std::string::npos)
        return -1;
    return store((folder / prefix).string(), true);
}

void ExitCleanup::forget(int token)
{
    if (token >= 0 && token < kSlots)
        slots[token].state.store(Free);
}

void ExitCleanup::removeAll()
{
    for (Slot &slot : slots) {
        int expected = Ready;
        if (!slot.state.compare_exchange_strong(expected, Writing))
            continue;
        if (slot.prefix) {
            char *slash = std::strrchr(slot.path, '/');
            if (slash && slash != slot.path) {
                *slash = '\0';
                removeFilesStartingWith(slot.path, slash + 1);
            } else if (slash) {
                removeFilesStartingWith("/", slash + 1);
            }
        } else {
            removeTree(slot.path);
        }
        slot.state.store(Free);
    }
}

} // namespace quillane::platform
