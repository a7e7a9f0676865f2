// SPDX-License-Identifier: Apache-2.0
// The freedesktop thumbnailer for NuFX archives: loads the preview plug-in as the quick-look
// service would and writes its thumbnail as PNG.
//
//   quillane-thumbnailer [-s SIZE] [--] INPUT OUTPUT
//
// It may run in GNOME's thumbnailer sandbox, which shows it only /usr and a private /tmp, so it
// reads no settings and writes nothing but OUTPUT.

#include "QuillaneVersion.h"
#include "base/CommandLine.h"
#include "platform/plugin/HostPaths.h"
#include "platform/plugin/PlatformIds.h"
#include "platform/plugin/PlugInInterfaces.h"
#include "platform/plugin/PlugInSession.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

namespace {

// Turns one archive into one PNG by hosting a preview plug-in in this process. The argument loop
// in run settles the size and two operands, then a plug-in session is opened and asked for a
// thumbnail of the input. The plug-in answers through receiveImage, which fills the Thumbnail that
// run owns, and run writes those bytes out only after the session is closed. Bad usage exits with
// 2, other failures with 1 and a line on stderr.
struct Thumbnail {
    std::vector<std::uint8_t> png;
    bool delivered = false;
};

// The request's context is the Thumbnail that run put there, so the cast holds only for requests
// built that way. The bytes are copied because they are written after the session has ended. The
// separate flag tells an image that never came from one of zero bytes.
void receiveImage(QLThumbnailRequest *request, const std::uint8_t *data, std::size_t size,
    const QLThumbnailProperties *)
{
    auto *thumbnail = static_cast<Thumbnail *>(request->context);
    thumbnail->png.assign(data, data + size);
    thumbnail->delivered = true;
}

constexpr const char *kProgram = "quillane-thumbnailer";
constexpr const char *kUsage = "usage: quillane-thumbnailer [-s SIZE] [--] INPUT OUTPUT\n";

int usage()
{
    std::fputs(kUsage, stderr);
    return 2;
}

int help()
{
    return quillane::cli::printAndFinish(kProgram,
        std::string(kUsage)
            + "\nWrites the thumbnail of the NuFX archive INPUT (a path or a file:// URI) as a "
              "PNG\n"
              "image of at most SIZE by SIZE pixels (default 128) to OUTPUT, as the desktop's\n"
              "thumbnailer entry asks.\n\n"
              "  -s SIZE      the largest width and height, in pixels\n"
              "  -h, --help   show this help and exit\n"
              "  --version    show the version and exit\n"
              "  --           end of options: what follows is INPUT and OUTPUT\n");
}

int run(int argc, char **argv)
{
    quillane::cli::reportBrokenPipes();
    std::vector<std::string> args(argv + 1, argv + argc);
    double size = 128;
    std::vector<std::string> files;
    bool optionsEnded = false;
    for (std::size_t i = 0; i < args.size(); ++i) {
        // A lone "-" and an empty argument count as operands, and after "--" everything does: "--
        // -a.shk out.png" yields the two files "-a.shk" and "out.png".
        if (optionsEnded || args[i] == "-" || args[i].empty() || args[i][0] != '-') {
            files.push_back(args[i]);
        } else if (args[i] == "--") {
            optionsEnded = true;
        } else if (args[i] == "-s" && i + 1 < args.size()) {
            char *end = nullptr;
            // The increment consumes the value, so the loop does not see it again as an operand. A
            // final "-s" with no value fails the bound check above and ends in usage.
            size = std::strtod(args[++i].c_str(), &end);
            // The whole value must be a number: "12x" stops at the "x", an empty value converts
            // nothing, and "0" or "-5" is out of range. A fraction such as "96.5" passes.
            if (end == args[i].c_str() || *end != '\0' || size <= 0)
                return usage();
        } else if (args[i] == "-h" || args[i] == "--help") {
            return help();
        } else if (args[i] == "--version") {
            return quillane::cli::printAndFinish(
                kProgram, quillane::cli::versionLine(kProgram, quillane::kVersion));
        } else {
            return usage();
        }
    }
    if (files.size() != 2)
        return usage();
    const auto input = quillane::plugin::pathFromFileArgument(files[0]);
    if (input.empty()) {
        std::fprintf(stderr, "quillane-thumbnailer: %s is not a local file\n", files[0].c_str());
        return 1;
    }

    const auto bundle = quillane::plugin::findBundle(
        "quillane-preview", quillane::plugin::executableDirectory() / QUILLANE_PLUGIN_DIR_FROM_BIN);
    quillane::Error error;
    auto session
        = quillane::plugin::PlugInSession::open(bundle, quillane::plugin::kQLGeneratorTypeID,
            quillane::plugin::kQLGeneratorCallbacksInterfaceID, &error);
    if (!session) {
        std::fprintf(stderr, "quillane-thumbnailer: %s\n", error.message().c_str());
        return 1;
    }
    Thumbnail thumbnail;
    // Holds a bare pointer to the local above, which must outlive the generate call.
    QLThumbnailRequest request { &thumbnail, &receiveImage };
    const auto &generator = session->functions<QLGeneratorInterfaceStruct>();
    generator.GenerateThumbnailForURL(session->interface(), &request, input.c_str(),
        "application/x-nufx", nullptr, QLSize { size, size });
    // The generator reference came from this session and must not be used from here on.
    session.reset();

    // The callback's flag is the only sign of success consulted.
    if (!thumbnail.delivered) {
        std::fprintf(stderr, "quillane-thumbnailer: no thumbnail for %s\n", input.c_str());
        return 1;
    }
    std::ofstream out(files[1], std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char *>(thumbnail.png.data()),
        static_cast<std::streamsize>(thumbnail.png.size()));
    // Closing flushes the buffered bytes, so a full disk may show up only here; the stream is
    // therefore tested afterwards.
    out.close();
    if (!out) {
        std::fprintf(stderr, "quillane-thumbnailer: cannot write %s\n", files[1].c_str());
        // Leaves no truncated PNG behind for a reader to pick up.
        std::remove(files[1].c_str());
        return 1;
    }
    return 0;
}

} // namespace

int main(int argc, char **argv)
{
    // Whatever is left (memory that ran out) ends the host with a line, never an abort.
    try {
        return run(argc, argv);
    } catch (const std::exception &e) {
        std::fprintf(stderr, "%s: %s\n", "quillane-thumbnailer", e.what());
    } catch (...) {
        std::fprintf(stderr, "%s: unexpected failure\n", "quillane-thumbnailer");
    }
    return 1;
}
