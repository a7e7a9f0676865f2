// SPDX-License-Identifier: Apache-2.0
// quillane-tool test [--json] ARCHIVE: expands every thread of every record and checks its CRCs,
// as nulib2 -i does, but goes on past a damaged record to the ones after it.
// Exit 0: every record intact; 1: something is damaged; 2: not a NuFX archive (or not readable).
#include "Command.h"
#include "DocumentCommandSupport.h"

#include "archive/salvage/ArchiveSalvage.h"

#include <nlohmann/json.hpp>

#include <filesystem>
#include <iostream>

namespace quillane::tool {

namespace {

using archive::salvage::ArchiveSalvage;
using archive::salvage::groupedNumber;

// Checks an archive's records and reports each one, as text lines or as one JSON object. runTest
// validates the path, lets ArchiveSalvage::open do the reading, and then only formats what the
// result holds. Failures before there is a result go through notTested, which keeps their exit
// status apart from that of a damaged archive.
constexpr int kNotTested = 2;

// Uses fail for the message but drops its return value, so that the caller gets 2.
int notTested(const std::string &message)
{
    fail(message);
    return kNotTested;
}

// Joins the counts and the archive-wide problems into one line, such as "11 of 12 records intact;
// " followed by a problem. With no problems the line ends after the counts.
std::string summary(const ArchiveSalvage &salvage)
{
    std::string text = groupedNumber(salvage.intactCount()) + " of "
        + groupedNumber(salvage.expectedCount()) + " records intact";
    for (const std::string &problem : salvage.archiveProblems())
        text += "; " + problem;
    return text;
}

int runTest(const Arguments &args)
{
    const auto parsed = parseDocumentArguments(args, false, true);
    if (!parsed.problem.empty())
        return notTested(parsed.problem);
    if (parsed.positional.size() != 1)
        return notTested("usage: quillane-tool test [--json] ARCHIVE");
    const std::filesystem::path path = parsed.positional[0];
    std::error_code ec;
    if (!std::filesystem::exists(path, ec))
        return notTested(path.string() + ": No such file or directory");
    if (std::filesystem::is_directory(path, ec))
        return notTested(path.string() + ": Is a directory");

    QuietLog quiet;
    Error error;
    const auto salvage = ArchiveSalvage::open(path, &error);
    // Restored before the result is looked at, so that a failed open can still be reported.
    quiet.restore();
    if (!salvage)
        return notTested(path.string() + ": " + error.message());

    if (parsed.json) {
        // ordered_json keeps the keys in the order they are added here.
        nlohmann::ordered_json j;
        j["archive"] = path.string();
        j["intact"] = salvage->intactCount();
        j["expected"] = salvage->expectedCount();
        j["damaged"] = salvage->isDamaged();
        j["problems"] = salvage->archiveProblems();
        j["records"] = nlohmann::ordered_json::array();
        for (const auto &record : salvage->records()) {
            nlohmann::ordered_json r;
            r["name"] = record.name;
            r["state"] = record.intact ? "ok" : "damaged";
            r["reason"] = record.reason;
            r["offset"] = record.offset;
            r["damagedDataReadable"] = record.damagedDataReadable;
            j["records"].push_back(std::move(r));
        }
        // Names may hold bytes that are not valid UTF-8, on which dump would throw by default;
        // replace puts U+FFFD in their place.
        std::cout << j.dump(2, ' ', false, nlohmann::json::error_handler_t::replace) << '\n';
    } else {
        for (const auto &record : salvage->records()) {
            if (record.intact)
                std::cout << "OK " << record.name << '\n';
            else
                std::cout << "DAMAGED " << record.name << ": " << record.reason << '\n';
        }
        std::cout << summary(*salvage) << '\n';
    }
    // Both output forms share this status, and it agrees with the "damaged" value in the JSON.
    return salvage->isDamaged() ? 1 : 0;
}

const Registration reg { { "test", "test [--json] ARCHIVE", runTest } };

} // namespace

} // namespace quillane::tool
