// SPDX-License-Identifier: Apache-2.0
// Shows what the desktop's quick look shows for a NuFX archive: loads the preview plug-in,
// writes its HTML page with the four attachments into a folder (the page's "cid:" references
// pointing at those files), prints the page's path and, with --open, opens it in the browser.
//
//   quillane-quicklook [-o DIR] [--open] [--] ARCHIVE
//
// Without -o the folder is a fresh one under $XDG_CACHE_HOME/Quillane/Previews.

#include "QuillaneVersion.h"
#include "base/CommandLine.h"
#include "platform/WholeIO.h"
#include "platform/plugin/HostPaths.h"
#include "platform/plugin/PlatformIds.h"
#include "platform/plugin/PlugInInterfaces.h"
#include "platform/plugin/PlugInSession.h"

#include <algorithm>
#include <cerrno>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <locale>
#include <optional>
#include <spawn.h>
#include <string>
#include <string_view>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <variant>
#include <vector>

extern char **environ;

namespace fs = std::filesystem;

namespace {

struct Attachment {
    std::string contentID;
    std::string mimeType;
    std::vector<std::uint8_t> data;
};

class StreamedPage;

struct Preview {
    bool delivered = false;
    std::string html;
    std::vector<Attachment> attachments;
    StreamedPage *streamed = nullptr; // where a page handed over in pieces goes
};

void receivePage(QLPreviewRequest *request, const std::uint8_t *data, std::size_t size,
    const char *, const QLPreviewProperties *properties)
{
    auto *preview = static_cast<Preview *>(request->context);
    preview->delivered = true;
    preview->html.assign(reinterpret_cast<const char *>(data), size);
    preview->attachments.clear();
    for (std::size_t i = 0; properties && i < properties->attachmentCount; ++i) {
        const QLPreviewAttachment &a = properties->attachments[i];
        preview->attachments.push_back({ a.contentID ? a.contentID : "",
            a.mimeType ? a.mimeType : "", std::vector<std::uint8_t>(a.data, a.data + a.size) });
    }
}

// A content ID becomes a file name in the output folder only when it cannot leave it.
bool isPlainFileName(const std::string &name)
{
    return !name.empty() && name[0] != '.' && name.find('/') == std::string::npos
        && name.find('\0') == std::string::npos;
}

void replaceAll(std::string &text, const std::string &from, const std::string &to)
{
    for (std::size_t at = text.find(from); at != std::string::npos;
         at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
}

fs::path cacheDirectory()
{
    if (const char *cache = std::getenv("XDG_CACHE_HOME"); cache && *cache == '/')
        return fs::path(cache);
    if (const char *home = std::getenv("HOME"); home && *home)
        return fs::path(home) / ".cache";
    return {};
}

std::optional<fs::path> freshPreviewFolder()
{
    const fs::path base = cacheDirectory();
    if (base.empty())
        return std::nullopt;
    std::error_code error;
    fs::create_directories(base / "Quillane" / "Previews", error);
    std::string pattern = (base / "Quillane" / "Previews" / "preview-XXXXXX").string();
    if (!::mkdtemp(pattern.data()))
        return std::nullopt;
    return fs::path(pattern);
}

mode_t currentUmask()
{
    const mode_t mask = ::umask(0);
    ::umask(mask);
    return mask;
}

// Puts the written file in its place: whatever stands there (a file of an earlier preview, a
// link) is removed first rather than renamed over, since the file system commits the data of a
// file renamed over another at once (milliseconds a file); the name never leads anywhere else.
bool putInPlace(const std::string &temporary, const fs::path &path)
{
    if (::unlink(path.c_str()) != 0 && errno != ENOENT)
        return false;
    return ::rename(temporary.c_str(), path.c_str()) == 0;
}

// Written beside its place and renamed over it, so that a link already standing there (in a
// folder given with -o) is replaced, never written through.
bool writeFile(const fs::path &path, const void *data, std::size_t size)
{
    std::string temporary = (path.parent_path() / ".quicklook-XXXXXX").string();
    const int descriptor = ::mkstemp(temporary.data());
    if (descriptor < 0)
        return false;
    const std::span bytes(static_cast<const std::uint8_t *>(data), size);
    const bool written = quillane::platform::writeAll(descriptor, bytes)
        && (::fchmod(descriptor, 0644 & ~currentUmask()) == 0 || errno == ENOSYS
            || errno == ENOTSUP);
    if (::close(descriptor) != 0 || !written || !putInPlace(temporary, path)) {
        ::unlink(temporary.c_str());
        return false;
    }
    return true;
}

// The page as the plug-in hands it over in pieces: the attachments go into the folder first,
// then the page is written beside index.html piece by piece, its "cid:" references naming
// those files, and renamed over it once the plug-in says it is whole.
class StreamedPage {
public:
    explicit StreamedPage(std::string outputDir)
        : outputDir_(std::move(outputDir))
    {
    }
    ~StreamedPage()
    {
        if (descriptor_ >= 0) {
            ::close(descriptor_);
            ::unlink(temporary_.c_str());
        }
    }
    StreamedPage(const StreamedPage &) = delete;
    StreamedPage &operator=(const StreamedPage &) = delete;

    void begin(const QLPreviewProperties *properties);
    void append(std::string_view piece);
    void end();

    bool begun() const { return begun_; }
    // Begun but never ended, with nothing said about it yet.
    bool unfinished() const { return begun_ && !failed_ && !page_; }
    // The written page, or nothing after a line on standard error.
    std::optional<fs::path> page() const { return page_; }

private:
    void fail(const fs::path &path)
    {
        if (!failed_)
            std::fprintf(stderr, "quillane-quicklook: cannot write %s\n", path.c_str());
        failed_ = true;
    }
    // Writes what is held, but for a tail that may be the start of a reference.
    void writeHeld(bool last);
    void writeOut(std::string_view bytes);

    std::string outputDir_;
    std::optional<fs::path> folder_;
    bool begun_ = false;
    bool failed_ = false;
    int descriptor_ = -1;
    std::string temporary_;
    std::vector<std::pair<std::string, std::string>> references_; // "cid:X" quoted, then "X"
    std::size_t longestReference_ = 0;
    std::string held_;
    std::optional<fs::path> page_;
};

std::optional<fs::path> outputFolder(const std::string &outputDir);

void StreamedPage::begin(const QLPreviewProperties *properties)
{
    if (begun_)
        return;
    begun_ = true;
    folder_ = outputFolder(outputDir_);
    if (!folder_) {
        failed_ = true;
        return;
    }
    for (std::size_t i = 0; properties && i < properties->attachmentCount; ++i) {
        const QLPreviewAttachment &a = properties->attachments[i];
        const std::string contentID = a.contentID ? a.contentID : "";
        if (!isPlainFileName(contentID))
            continue;
        if (!writeFile(*folder_ / contentID, a.data, a.size)) {
            fail(*folder_ / contentID);
            return;
        }
        references_.emplace_back("\"cid:" + contentID + "\"", "\"" + contentID + "\"");
        longestReference_ = std::max(longestReference_, references_.back().first.size());
    }
    temporary_ = (*folder_ / ".quicklook-XXXXXX").string();
    descriptor_ = ::mkstemp(temporary_.data());
    if (descriptor_ < 0)
        fail(*folder_ / "index.html");
}

void StreamedPage::append(std::string_view piece)
{
    if (!begun_ || failed_)
        return;
    held_.append(piece);
    writeHeld(false);
}

void StreamedPage::writeHeld(bool last)
{
    static constexpr std::string_view kReference = "\"cid:";
    const std::string_view text(held_);
    std::string out;
    std::size_t done = 0;
    if (const std::size_t first = text.find(kReference); first == std::string_view::npos) {
        // Most pieces hold no reference: written as they are, but for a tail that may begin one.
        const std::size_t keep = last ? 0 : std::min(text.size(), kReference.size() - 1);
        writeOut(text.substr(0, text.size() - keep));
        held_.erase(0, text.size() - keep);
        return;
    }
    out.reserve(text.size());
    for (;;) {
        const std::size_t at = text.find(kReference, done);
        if (at == std::string_view::npos) {
            // The last few bytes may begin a reference that the next piece completes.
            const std::size_t keep = last ? 0 : std::min(text.size() - done, kReference.size() - 1);
            out.append(text.substr(done, text.size() - done - keep));
            done = text.size() - keep;
            break;
        }
        out.append(text.substr(done, at - done));
        done = at;
        if (!last && text.size() - at < longestReference_)
            break;
        const auto reference = std::find_if(references_.begin(), references_.end(),
            [&](const auto &r) { return text.substr(at).starts_with(r.first); });
        if (reference == references_.end()) {
            out += text[at];
            done = at + 1;
        } else {
            out += reference->second;
            done = at + reference->first.size();
        }
    }
    held_.erase(0, done);
    writeOut(out);
}

void StreamedPage::writeOut(std::string_view bytes)
{
    if (!quillane::platform::writeAll(descriptor_, bytes))
        fail(*folder_ / "index.html");
}

void StreamedPage::end()
{
    if (!begun_ || failed_)
        return;
    writeHeld(true);
    if (failed_)
        return;
    const fs::path path = *folder_ / "index.html";
    const bool moded
        = ::fchmod(descriptor_, 0644 & ~currentUmask()) == 0 || errno == ENOSYS || errno == ENOTSUP;
    const int closed = ::close(descriptor_);
    descriptor_ = -1;
    if (closed != 0 || !moded || !putInPlace(temporary_, path)) {
        ::unlink(temporary_.c_str());
        fail(path);
        return;
    }
    page_ = path;
}

void beginPage(QLPreviewRequest *request, const char *, const QLPreviewProperties *properties)
{
    static_cast<Preview *>(request->context)->streamed->begin(properties);
}

void appendToPage(QLPreviewRequest *request, const std::uint8_t *data, std::size_t size)
{
    static_cast<Preview *>(request->context)
        ->streamed->append(std::string_view(reinterpret_cast<const char *>(data), size));
}

void endPage(QLPreviewRequest *request)
{
    static_cast<Preview *>(request->context)->streamed->end();
}

int openInBrowser(const fs::path &page)
{
    const std::string target = page.string();
    char *const argv[]
        = { const_cast<char *>("xdg-open"), const_cast<char *>(target.c_str()), nullptr };
    pid_t child = 0;
    if (::posix_spawnp(&child, "xdg-open", nullptr, nullptr, argv, environ) != 0) {
        std::fprintf(stderr, "quillane-quicklook: cannot run xdg-open\n");
        return 1;
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : 1;
}

constexpr const char *kProgram = "quillane-quicklook";
constexpr const char *kUsage = "usage: quillane-quicklook [-o DIR] [--open] [--] ARCHIVE\n";

int usage()
{
    std::fputs(kUsage, stderr);
    return 2;
}

int help()
{
    return quillane::cli::printAndFinish(kProgram,
        std::string(kUsage)
            + "\nWrites the quick-look page of the NuFX archive ARCHIVE (a path or a file:// URI)\n"
              "with its pictures into a folder and prints the page's path.\n\n"
              "  -o DIR       write into DIR (default: a new folder under\n"
              "               $XDG_CACHE_HOME/Quillane/Previews)\n"
              "  --open       open the page in the web browser as well\n"
              "  -h, --help   show this help and exit\n"
              "  --version    show the version and exit\n"
              "  --           end of options: what follows is ARCHIVE\n");
}

struct Options {
    std::string archive;
    std::string outputDir;
    bool open = false;
};

// The options, or the exit status of a run that ends here (usage, help, version).
std::variant<Options, int> parseOptions(int argc, char **argv)
{
    std::vector<std::string> args(argv + 1, argv + argc);
    Options options;
    bool optionsEnded = false;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const bool operand = optionsEnded || args[i] == "-" || args[i].empty() || args[i][0] != '-';
        if (operand && options.archive.empty())
            options.archive = args[i];
        else if (operand)
            return usage();
        else if (args[i] == "--")
            optionsEnded = true;
        else if (args[i] == "-o" && i + 1 < args.size())
            options.outputDir = args[++i];
        else if (args[i] == "--open")
            options.open = true;
        else if (args[i] == "-h" || args[i] == "--help")
            return help();
        else if (args[i] == "--version")
            return quillane::cli::printAndFinish(
                kProgram, quillane::cli::versionLine(kProgram, quillane::kVersion));
        else
            return usage();
    }
    if (options.archive.empty())
        return usage();
    return options;
}

// Loads the preview plug-in as the desktop would and asks it for the archive's page, offering
// to take it in pieces into `streamed`; nothing, after a line on standard error, when it cannot
// be loaded or gives no page.
std::optional<Preview> generatePreview(const fs::path &archivePath, StreamedPage &streamed)
{
    const auto bundle = quillane::plugin::findBundle(
        "quillane-preview", quillane::plugin::executableDirectory() / QUILLANE_PLUGIN_DIR_FROM_BIN);
    quillane::Error error;
    auto session
        = quillane::plugin::PlugInSession::open(bundle, quillane::plugin::kQLGeneratorTypeID,
            quillane::plugin::kQLGeneratorCallbacksInterfaceID, &error);
    if (!session) {
        std::fprintf(stderr, "quillane-quicklook: %s\n", error.message().c_str());
        return std::nullopt;
    }
    Preview preview;
    preview.streamed = &streamed;
    QLPreviewRequest request { &preview, &receivePage };
    const QLPreviewStreamOptions options { quillane::plugin::kQLPreviewStreamOptionsID.toBytes(),
        &beginPage, &appendToPage, &endPage };
    const auto &generator = session->functions<QLGeneratorInterfaceStruct>();
    generator.GeneratePreviewForURL(
        session->interface(), &request, archivePath.c_str(), "application/x-nufx", &options);
    session.reset();
    if (streamed.unfinished())
        std::fprintf(stderr, "quillane-quicklook: no preview for %s\n", archivePath.c_str());
    if (streamed.begun())
        return preview;
    if (!preview.delivered) {
        std::fprintf(stderr, "quillane-quicklook: no preview for %s\n", archivePath.c_str());
        return std::nullopt;
    }
    return preview;
}

// The folder given with -o (made when missing), else a fresh one in the cache.
std::optional<fs::path> outputFolder(const std::string &outputDir)
{
    if (!outputDir.empty()) {
        std::error_code ignored;
        fs::create_directories(outputDir, ignored);
        return fs::path(outputDir);
    }
    if (auto fresh = freshPreviewFolder())
        return fresh;
    std::fprintf(stderr, "quillane-quicklook: no cache folder to write the preview into\n");
    return std::nullopt;
}

// Writes the attachments and the page (its "cid:" references now naming those files) into
// the folder; the page's path, or nothing after a line on standard error.
std::optional<fs::path> writePreview(Preview &preview, const fs::path &folder)
{
    for (const Attachment &attachment : preview.attachments) {
        if (!isPlainFileName(attachment.contentID))
            continue;
        if (!writeFile(
                folder / attachment.contentID, attachment.data.data(), attachment.data.size())) {
            std::fprintf(stderr, "quillane-quicklook: cannot write %s\n",
                (folder / attachment.contentID).c_str());
            return std::nullopt;
        }
        replaceAll(preview.html, "\"cid:" + attachment.contentID + "\"",
            "\"" + attachment.contentID + "\"");
    }
    const fs::path page = folder / "index.html";
    if (!writeFile(page, preview.html.data(), preview.html.size())) {
        std::fprintf(stderr, "quillane-quicklook: cannot write %s\n", page.c_str());
        return std::nullopt;
    }
    return page;
}

int run(int argc, char **argv)
{
    // The user's locale in the C library, which the plug-in follows; this program's own C++
    // locale formats nothing, so it is not built (a tenth of a millisecond).
    std::setlocale(LC_ALL, "");
    quillane::cli::reportBrokenPipes();
    const auto parsed = parseOptions(argc, argv);
    if (const int *status = std::get_if<int>(&parsed))
        return *status;
    const Options &options = std::get<Options>(parsed);

    StreamedPage streamed(options.outputDir);
    auto preview
        = generatePreview(quillane::plugin::pathFromFileArgument(options.archive), streamed);
    if (!preview)
        return 1;
    std::optional<fs::path> page;
    if (streamed.begun()) {
        page = streamed.page();
    } else if (const auto folder = outputFolder(options.outputDir)) {
        page = writePreview(*preview, *folder);
    }
    if (!page)
        return 1;
    std::error_code ignored;
    const fs::path shown = fs::absolute(*page, ignored);
    std::printf("%s\n", shown.c_str());
    if (const int written = quillane::cli::finishOutput(kProgram, 0); written != 0)
        return written;
    return options.open ? openInBrowser(shown) : 0;
}

} // namespace

int main(int argc, char **argv)
{
    // Whatever is left (memory that ran out) ends the host with a line, never an abort.
    try {
        return run(argc, argv);
    } catch (const std::exception &e) {
        std::fprintf(stderr, "%s: %s\n", "quillane-quicklook", e.what());
    } catch (...) {
        std::fprintf(stderr, "%s: unexpected failure\n", "quillane-quicklook");
    }
    return 1;
}
