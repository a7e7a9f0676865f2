// SPDX-License-Identifier: Apache-2.0
#include "ChromiumPage.h"

#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <random>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

// Starts a headless Chromium as a child process and exchanges JSON messages with it over two
// pipes, each message ended by a zero byte. A command goes through call, which sends it under a
// fresh id and reads until the answer with that id comes; events arriving in between are filed by
// noteEvent. navigate, evaluate, click and screenshot are built on call. launch has to finish
// first, since page commands carry the session it obtains, and the destructor ends the browser
// before it deletes the profile folder.
extern char **environ;

namespace quillane::test {

namespace {

std::optional<std::string> findChromium()
{
    // The name counts for more than the folder: chromium in /bin is taken before google-chrome in
    // /usr/bin. PATH is not consulted.
    for (const char *name : { "chromium", "chromium-browser", "google-chrome" }) {
        for (const char *dir : { "/usr/bin", "/usr/local/bin", "/bin" }) {
            const std::string path = std::string(dir) + "/" + name;
            if (::access(path.c_str(), X_OK) == 0)
                return path;
        }
    }
    return std::nullopt;
}

std::vector<std::uint8_t> decodeBase64(const std::string &text)
{
    std::vector<std::uint8_t> out;
    // bits is the number of bits waiting beyond a full byte, from -8 for none. For "TWFu", T (19)
    // and W (22) give 1238 with bits at 4, and 1238 >> 4 is 77, 'M'; F and u then complete 'a' and
    // 'n', and bits is back at -8.
    int value = 0, bits = -8;
    for (const unsigned char c : text) {
        int digit = -1;
        if (c >= 'A' && c <= 'Z')
            digit = c - 'A';
        else if (c >= 'a' && c <= 'z')
            digit = c - 'a' + 26;
        else if (c >= '0' && c <= '9')
            digit = c - '0' + 52;
        else if (c == '+')
            digit = 62;
        else if (c == '/')
            digit = 63;
        // Padding and line breaks carry no bits, so they are passed over; bits left short of a
        // byte at the end are dropped.
        if (digit < 0)
            continue;
        value = (value << 6) | digit;
        bits += 6;
        if (bits >= 0) {
            out.push_back(static_cast<std::uint8_t>((value >> bits) & 0xFF));
            bits -= 8;
        }
    }
    return out;
}

} // namespace

std::unique_ptr<ChromiumPage> ChromiumPage::launch(std::string *why)
{
    const auto chromium = findChromium();
    if (!chromium) {
        if (why)
            *why = "Chromium is not installed (Debian package chromium)";
        return nullptr;
    }
    // From here on an early return runs the destructor, which clears away the profile folder and a
    // browser already started.
    std::unique_ptr<ChromiumPage> page(new ChromiumPage);
    std::random_device random;
    page->profile_ = std::filesystem::temp_directory_path()
        / ("quillane-chromium-" + std::to_string(random()));
    std::filesystem::create_directories(page->profile_);

    int toBrowser[2], fromBrowser[2];
    if (::pipe2(toBrowser, O_CLOEXEC) != 0 || ::pipe2(fromBrowser, O_CLOEXEC) != 0)
        return nullptr;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The browser reads commands on 3 and writes answers on 4. The copies made by dup2 stay open
    // across exec, while O_CLOEXEC closes the originals in the child.
    posix_spawn_file_actions_adddup2(&actions, toBrowser[0], 3);
    posix_spawn_file_actions_adddup2(&actions, fromBrowser[1], 4);
    const int devNull = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
    posix_spawn_file_actions_adddup2(&actions, devNull, 1);
    posix_spawn_file_actions_adddup2(&actions, devNull, 2);

    std::vector<std::string> args = { *chromium, "--headless", "--disable-gpu", "--no-first-run",
        "--disable-background-networking", "--disable-component-update", "--disable-sync",
        "--user-data-dir=" + page->profile_.string(), "--remote-debugging-pipe",
        "--window-size=1000,800", "about:blank" };
    if (::geteuid() == 0)
        args.insert(args.begin() + 1, "--no-sandbox"); // Chromium refuses its sandbox as root
    // The pointers lead into the strings of args, so args must not change after this; that is why
    // --no-sandbox is inserted earlier.
    std::vector<char *> argv;
    for (auto &arg : args)
        argv.push_back(arg.data());
    argv.push_back(nullptr);
    const int result
        = ::posix_spawn(&page->pid_, chromium->c_str(), &actions, nullptr, argv.data(), environ);
    // The parent gives up the child's ends of the pipes. If it kept the write end of fromBrowser,
    // a read would not see end of file when the browser exits.
    posix_spawn_file_actions_destroy(&actions);
    ::close(devNull);
    ::close(toBrowser[0]);
    ::close(fromBrowser[1]);
    page->toBrowser_ = toBrowser[1];
    page->fromBrowser_ = fromBrowser[0];
    if (result != 0) {
        // The pid is not meaningful after a failed spawn; -1 keeps the destructor from waiting for
        // it or killing it.
        page->pid_ = -1;
        if (why)
            *why = std::string("cannot start Chromium: ") + std::strerror(result);
        return nullptr;
    }

    // Attach to the page target so that page commands can be sent with its session.
    const auto targets = page->call("Target.getTargets", nlohmann::json::object(), false);
    if (!targets) {
        if (why)
            *why = "Chromium does not answer on its DevTools pipe";
        return nullptr;
    }
    std::string targetID;
    // The browser may list other kinds of targets as well, so the first one of type page is
    // picked.
    for (const auto &info : (*targets)["targetInfos"]) {
        if (info["type"] == "page") {
            targetID = info["targetId"];
            break;
        }
    }
    // With flatten, messages for the page carry the session id at their top level, which is where
    // call puts it.
    const auto attached = page->call(
        "Target.attachToTarget", { { "targetId", targetID }, { "flatten", true } }, false);
    if (!attached || !attached->contains("sessionId")) {
        if (why)
            *why = "cannot attach to Chromium's page";
        return nullptr;
    }
    // Must be set before the next three calls, which are sent to the page's session. Without
    // those, the events that noteEvent and navigate look for would not be sent.
    page->session_ = (*attached)["sessionId"];
    page->call("Runtime.enable", nlohmann::json::object());
    page->call("Page.enable", nlohmann::json::object());
    page->call("Log.enable", nlohmann::json::object());
    return page;
}

ChromiumPage::~ChromiumPage()
{
    if (toBrowser_ >= 0) {
        // Uses send, not call: no answer is awaited, as the exit of the process is the answer.
        send({ { "id", nextID_++ }, { "method", "Browser.close" } });
        ::close(toBrowser_);
    }
    if (pid_ > 0) {
        // 50 tries 100 ms apart give the browser about 5 seconds to leave by itself before it is
        // killed. waitpid also reaps it, so no zombie stays behind.
        for (int i = 0; i < 50; ++i) {
            int status = 0;
            if (::waitpid(pid_, &status, WNOHANG) == pid_) {
                pid_ = -1;
                break;
            }
            ::usleep(100000);
        }
        if (pid_ > 0) {
            ::kill(pid_, SIGKILL);
            ::waitpid(pid_, nullptr, 0);
        }
    }
    if (fromBrowser_ >= 0)
        ::close(fromBrowser_);
    // Removed last, when the browser no longer writes there. The error code overload is used
    // because a destructor must not throw.
    std::error_code ignored;
    if (!profile_.empty())
        std::filesystem::remove_all(profile_, ignored);
}

bool ChromiumPage::send(const nlohmann::json &message)
{
    std::string text = message.dump();
    // The zero byte ends the message. It cannot occur inside the text, since dump writes a zero in
    // a string as an escape.
    text.push_back('\0');
    std::size_t done = 0;
    // A pipe may take just part of a long message, so writing resumes at done.
    while (done < text.size()) {
        const ssize_t n = ::write(toBrowser_, text.data() + done, text.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        done += static_cast<std::size_t>(n);
    }
    return true;
}

std::optional<nlohmann::json> ChromiumPage::receive(std::chrono::milliseconds timeout)
{
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (true) {
        // One read can bring several messages or a part of one. What is buffered is used up first,
        // and the remainder stays in buffer_ for the next call.
        const auto end = buffer_.find('\0');
        if (end != std::string::npos) {
            const std::string message = buffer_.substr(0, end);
            buffer_.erase(0, end + 1);
            // Parsing without exceptions yields a discarded value for malformed text; that message
            // is dropped and the next one tried.
            auto parsed = nlohmann::json::parse(message, nullptr, false);
            if (!parsed.is_discarded())
                return parsed;
            continue;
        }
        // Worked out anew on each round, so partial messages and interrupted polls do not lengthen
        // the wait.
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0)
            return std::nullopt;
        pollfd fd { fromBrowser_, POLLIN, 0 };
        const int ready = ::poll(&fd, 1, static_cast<int>(left.count()));
        if (ready < 0 && errno == EINTR)
            continue;
        if (ready <= 0)
            return std::nullopt;
        char chunk[65536];
        const ssize_t n = ::read(fromBrowser_, chunk, sizeof chunk);
        // Zero means that the browser has closed its end.
        if (n <= 0)
            return std::nullopt;
        buffer_.append(chunk, static_cast<std::size_t>(n));
    }
}

void ChromiumPage::noteEvent(const nlohmann::json &event)
{
    const std::string method = event.value("method", "");
    if (method == "Runtime.exceptionThrown") {
        errors_.push_back(event["params"]["exceptionDetails"].dump());
    } else if (method == "Runtime.consoleAPICalled"
        && event["params"].value("type", "") == "error") {
        errors_.push_back(event["params"]["args"].dump());
    } else if (method == "Log.entryAdded"
        && event["params"]["entry"].value("level", "") == "error") {
        errors_.push_back(event["params"]["entry"].value("text", "") + " "
            + event["params"]["entry"].value("url", ""));
    }
    // Kept whatever its kind, for navigate to search. A late answer to a call that had timed out
    // also lands here; it has no method and matches nothing.
    events_.push_back(event);
}

std::optional<nlohmann::json> ChromiumPage::call(
    const std::string &method, nlohmann::json params, bool inPage, std::chrono::seconds timeout)
{
    const int id = nextID_++;
    nlohmann::json message
        = { { "id", id }, { "method", method }, { "params", std::move(params) } };
    if (inPage)
        message["sessionId"] = session_;
    if (!send(message))
        return std::nullopt;
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (std::chrono::steady_clock::now() < deadline) {
        auto answer = receive(std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now()));
        if (!answer)
            return std::nullopt;
        // An error answer, a timeout and a broken pipe look the same to the caller: no value. A
        // command without output still answers with an empty object, which counts as success.
        if (answer->contains("id") && (*answer)["id"] == id) {
            if (answer->contains("error"))
                return std::nullopt;
            return (*answer)["result"];
        }
        noteEvent(*answer);
    }
    return std::nullopt;
}

bool ChromiumPage::navigate(const std::string &url, std::chrono::seconds timeout)
{
    // Otherwise the load event of an earlier page would pass for this one. errors_ is kept, so
    // script errors add up over several pages.
    events_.clear();
    if (!call("Page.navigate", { { "url", url } }))
        return false;
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    // The load event can arrive before the answer to Page.navigate; call has then filed it
    // already, and waiting for another would run into the timeout.
    for (const auto &event : events_) {
        if (event.value("method", "") == "Page.loadEventFired")
            return true;
    }
    while (std::chrono::steady_clock::now() < deadline) {
        auto event = receive(std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now()));
        if (!event)
            return false;
        noteEvent(*event);
        if (event->value("method", "") == "Page.loadEventFired")
            return true;
    }
    return false;
}

std::optional<nlohmann::json> ChromiumPage::evaluate(const std::string &expression)
{
    const auto result
        = call("Runtime.evaluate", { { "expression", expression }, { "returnByValue", true } });
    if (!result || result->contains("exceptionDetails"))
        return std::nullopt;
    // An undefined result has no value member and becomes JSON null, so null means that the script
    // ran, and nothing means that it failed.
    return (*result)["result"].value("value", nlohmann::json());
}

bool ChromiumPage::click(double x, double y)
{
    // Each call waits for its answer, so the release is not sent before the press has been
    // handled.
    for (const char *type : { "mousePressed", "mouseReleased" }) {
        if (!call("Input.dispatchMouseEvent",
                { { "type", type }, { "x", x }, { "y", y }, { "button", "left" },
                    { "clickCount", 1 } }))
            return false;
    }
    return true;
}

std::optional<std::vector<std::uint8_t>> ChromiumPage::screenshot()
{
    const auto result = call("Page.captureScreenshot", { { "format", "png" } });
    if (!result || !result->contains("data"))
        return std::nullopt;
    return decodeBase64((*result)["data"].get<std::string>());
}

} // namespace quillane::test
