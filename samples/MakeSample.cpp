// SPDX-License-Identifier: Apache-2.0
// Builds the sample archive from samples/files and Sample.manifest (run by the build).
// usage: quillane-make-sample MANIFEST FILES_DIR OUTPUT
#include "archive/PackrillArchive.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <sstream>

namespace fs = std::filesystem;
using namespace quillane;

namespace {

// Packs the files named by a manifest into a new archive, one item per line. The data and optional
// resource fork of a line are read whole by readAll, its types parsed by hexValue, and the item
// added through a handle on a ".partial" file beside the output. The handle is flushed and
// released before the rename gives the archive its final name. Failures travel as exceptions, some
// of them made from an Error, to the one handler in main, which prints them and returns 1.
std::vector<std::uint8_t> readAll(const fs::path &path)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        throw std::runtime_error("cannot read " + path.string());
    return { std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>() };
}

// A leading $ is optional: "$0F" and "0F" both give 15. Text that does not start with a hex number
// makes std::stoul throw, which ends the run.
std::uint32_t hexValue(const std::string &text)
{
    return std::uint32_t(std::stoul(text.substr(text[0] == '$' ? 1 : 0), nullptr, 16));
}

// A fixed date, so that the archive is the same on every build.
constexpr core::UnixTime kSampleDate = 1704110400; // 2024-01-01 12:00 UTC

} // namespace

int main(int argc, char **argv)
{
    if (argc != 4) {
        std::cerr << "usage: quillane-make-sample MANIFEST FILES_DIR OUTPUT\n";
        return 2;
    }
    try {
        const fs::path manifest = argv[1], files = argv[2], output = argv[3];
        const fs::path partial = output.string() + ".partial";
        // A run that failed earlier can leave its partial file behind; fs::remove does nothing
        // when there is none.
        fs::remove(partial);
        Error error;
        auto handle = archive::PackrillArchive::create(partial, &error);
        if (!handle || !handle->setCompression(3, &error))
            throw std::runtime_error(error.message());

        std::ifstream in(manifest);
        for (std::string line; std::getline(in, line);) {
            if (line.empty() || line[0] == '#')
                continue;
            std::istringstream fields(line);
            std::string name, file, type, aux, rsrcFile = "-", mode;
            // Missing trailing fields leave their variables as they were, so rsrcFile stays "-"
            // and mode stays empty.
            fields >> name >> file >> type >> aux >> rsrcFile >> mode;
            if (name.empty() || aux.empty())
                throw std::runtime_error("bad manifest line: " + line);

            core::PackrillArchiveItem item;
            item.fileName = name;
            std::replace(item.fileName.begin(), item.fileName.end(), ':', '/');
            item.fileSysID = 1;
            item.fileSysInfo = ':';
            item.access = 0xE3;
            item.fileType = hexValue(type);
            item.auxType = hexValue(aux);
            item.creationDateTime = item.modificationDateTime = item.archivedDateTime = kSampleDate;

            auto data = readAll(files / file);
            // Only the data fork is converted; the resource fork keeps its bytes.
            if (mode == "text")
                std::replace(data.begin(), data.end(), std::uint8_t('\n'), std::uint8_t('\r'));
            std::optional<std::vector<std::uint8_t>> rsrc;
            // "-" leaves rsrc unset, while an empty file still gives a set but empty span below.
            // rsrcSpan points into rsrc, so rsrc must live until the item has been added.
            if (rsrcFile != "-")
                rsrc = readAll(files / rsrcFile);
            std::optional<std::span<const std::uint8_t>> rsrcSpan;
            if (rsrc)
                rsrcSpan = std::span<const std::uint8_t>(*rsrc);
            std::uint32_t index = 0;
            if (!handle->addItemWithForks(item, data, rsrcSpan, &error, &index))
                throw std::runtime_error(name + ": " + error.message());
            if (name == "README" && !handle->addComment(index, "Start here.", 200, &error))
                throw std::runtime_error(name + ": " + error.message());
        }
        if (!handle->flush(&error))
            throw std::runtime_error(error.message());
        handle.reset();
        // Reached only when every step succeeded, so a failed run leaves an earlier output as it
        // was.
        fs::rename(partial, output);
    } catch (const std::exception &e) {
        std::cerr << "quillane-make-sample: " << e.what() << '\n';
        return 1;
    }
    return 0;
}
