// SPDX-License-Identifier: Apache-2.0
// quillane-tool print ARCHIVE PATH: one record's data fork (or disk image) to standard output.
#include "Arguments.h"
#include "Command.h"
#include "EditSession.h"

#include "base/CommandLine.h"
#include "core/tree/NUTreeObject.h"

#include <fstream>
#include <iostream>
#include <vector>

namespace quillane::tool {

namespace {

// Copies one entry to standard output from the session's work copy of the archive. runPrint opens
// an EditSession, looks PATH up in its tree, turns folders away and then streams the entry's
// mirror file block by block. The reg object ties the function to its command name.
constexpr const char *kUsage = "print [--] ARCHIVE PATH";

int runPrint(const Arguments &args)
{
    const ParsedArguments parsed = parseArguments(args, {});
    if (!parsed.problem.empty() || parsed.operands.size() != 2)
        return usageError(kUsage, parsed.problem);
    const std::string archive = parsed.operands[0];
    const std::string &path = parsed.operands[1];

    EditSession session;
    std::string message;
    if (!session.open(archive, message))
        return fail(message);
    const core::NUTreeObject *node = session.find(path);
    if (!node)
        return fail(archive + ": no such entry: " + path);
    // Inside a disk image, having a children list is enough to count as a folder.
    if (isFolder(*node) || (isInsideImage(*node) && node->hasChildrenList()))
        return fail(archive + ": " + entryName(*node) + " is a folder; print writes one file");

    std::ifstream in(session.mirrorPath(*node), std::ios::binary);
    if (!in)
        return fail(archive + ": " + entryName(*node) + ": its work copy cannot be read");
    std::vector<char> buffer(1 << 16);
    // A 70000-byte file takes two passes, 65536 bytes and then 4464. The short read sets eofbit
    // and failbit, which ends the loop, but gcount still gives its length, so the tail is written.
    while (in && !cli::outputFailed()) {
        in.read(buffer.data(), static_cast<std::streamsize>(buffer.size()));
        std::cout.write(buffer.data(), in.gcount());
    }
    // Reaching the end sets failbit too, so only badbit tells a read error from a normal finish.
    if (in.bad())
        return fail(archive + ": " + entryName(*node) + ": its work copy cannot be read");
    return 0; // a failed write is reported once the output is finished
}

const Registration reg { { "print", kUsage, runPrint,
    "Writes the data fork of the record at PATH (a disk image record: the image) to standard\n"
    "output, byte for byte." } };

} // namespace

} // namespace quillane::tool
