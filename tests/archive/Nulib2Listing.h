// SPDX-License-Identifier: Apache-2.0
#pragma once

// Reading what Debian's nulib2 says about an archive, to compare our listing with it.
// Header-only so that both the archive and the tool tests use it.

#include "support/TestSupport.h"

#include <cstdint>
#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

namespace quillane::test {

// One line of "nulib2 -v": the type column (three characters and a kind mark: ' ' file,
// '+' forked, '-' no data threads; "Disk" for a disk image), the aux column and the length.
struct Nulib2Line {
    std::string type; // "TXT", "WP", "$0D", "Disk"
    char kind = ' ';
    std::string aux; // "$0801", "800k"
    std::string length;
    std::string raw; // the whole line
};

struct Nulib2Listing {
    int listExit = -1;
    std::vector<std::string> names; // from "nulib2 -t", whole
    std::vector<Nulib2Line> lines;
};

inline std::vector<std::string> splitLines(const std::string &text)
{
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

// Drops the first n code points of a UTF-8 line.
inline std::string dropCodePoints(const std::string &line, std::size_t n)
{
    std::size_t i = 0;
    for (std::size_t seen = 0; i < line.size() && seen < n; ++seen) {
        ++i;
        while (i < line.size() && (static_cast<unsigned char>(line[i]) & 0xC0) == 0x80)
            ++i;
    }
    return line.substr(i);
}

inline Nulib2Listing nulib2Listing(const std::string &archive)
{
    Nulib2Listing listing;
    const CommandResult names = run({ "nulib2", "-t", archive });
    const CommandResult verbose = run({ "nulib2", "-v", archive });
    listing.listExit = verbose.exitCode;
    if (names.exitCode != 0 || verbose.exitCode != 0)
        return listing;
    listing.names = splitLines(names.out);
    int dashes = 0;
    for (const std::string &line : splitLines(verbose.out)) {
        if (line.rfind("-----", 0) == 0) {
            ++dashes;
            continue;
        }
        if (dashes != 1)
            continue;
        // A mark column, 27 name columns (or ".." and 25) and a blank: 29 characters.
        const std::string rest = dropCodePoints(line, 29);
        Nulib2Line entry;
        entry.raw = line;
        if (rest.rfind("Disk ", 0) == 0) {
            entry.type = "Disk";
            entry.kind = ' ';
        } else {
            entry.type = rest.substr(0, 3);
            while (!entry.type.empty() && entry.type.back() == ' ')
                entry.type.pop_back();
            entry.kind = rest.size() > 3 ? rest[3] : ' ';
        }
        std::istringstream tokens(rest.substr(4));
        std::vector<std::string> words;
        for (std::string w; tokens >> w;)
            words.push_back(w);
        if (!words.empty()) {
            entry.aux = words.front();
            entry.length = words.back();
        }
        listing.lines.push_back(entry);
    }
    return listing;
}

inline std::string auxText(std::uint32_t auxType)
{
    char text[16];
    std::snprintf(text, sizeof text, "$%04X", unsigned(auxType));
    return text;
}

} // namespace quillane::test
