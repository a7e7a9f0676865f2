// SPDX-License-Identifier: Apache-2.0
// quillane-tool list [--json] ARCHIVE: every record as the archive handle's items() builds it.
#include "Arguments.h"
#include "Command.h"
#include "DamageReporting.h"
#include "DocumentCommandSupport.h"
#include "JsonOutput.h"
#include "Messages.h"

#include "archive/BinaryIIDirectory.h"
#include "archive/NUError.h"
#include "archive/PackrillArchive.h"
#include "archive/salvage/ArchiveSalvage.h"
#include "core/convert/FileTypeNames.h"

#include <nlohmann/json.hpp>

#include <cstdio>
#include <ctime>
#include <filesystem>
#include <iostream>

namespace quillane::tool {

namespace {

using archive::PackrillArchive;
using core::PackrillArchiveItem;

std::string hex(const std::vector<std::uint8_t> &bytes)
{
    static const char digits[] = "0123456789abcdef";
    std::string out;
    out.reserve(bytes.size() * 2);
    for (const std::uint8_t b : bytes) {
        out += digits[b >> 4];
        out += digits[b & 0xF];
    }
    return out;
}

std::string isoLocalTime(core::UnixTime time)
{
    if (time == 0)
        return "[No Date]"; // the record's all-zero date-time
    // Records made together share their dates, and the zone conversion is the costly part of
    // a long listing: the texts of the last few times asked are kept (a record has three).
    struct Known {
        core::UnixTime time = 0;
        std::string text;
    };
    static Known known[4];
    static std::size_t next = 0;
    for (const Known &k : known)
        if (k.time == time)
            return k.text;
    const auto t = static_cast<std::time_t>(time);
    std::tm parts {};
    if (!localtime_r(&t, &parts))
        return {};
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", &parts);
    known[next] = { time, text };
    next = (next + 1) % std::size(known);
    return text;
}

nlohmann::ordered_json itemJson(
    const PackrillArchiveItem &item, const std::optional<archive::RecordComment> &comment)
{
    nlohmann::ordered_json j;
    j["fileName"] = item.fileName;
    j["separator"] = item.separator ? nlohmann::ordered_json(*item.separator)
                                    : nlohmann::ordered_json(nullptr);
    j["fileType"] = item.fileType;
    j["auxType"] = item.auxType;
    j["access"] = item.access;
    j["fileSysID"] = item.fileSysID;
    j["fileSysInfo"] = item.fileSysInfo;
    j["storageType"] = item.storageType;
    j["creationDateTime"] = item.creationDateTime;
    j["creationDate"] = isoLocalDateTime(item.creationDateTime);
    j["modificationDateTime"] = item.modificationDateTime;
    j["modificationDate"] = isoLocalDateTime(item.modificationDateTime);
    j["archivedDateTime"] = item.archivedDateTime;
    j["archivedDate"] = isoLocalDateTime(item.archivedDateTime);
    j["isDisk"] = item.isDisk;
    j["totalThreads"] = item.totalThreads;
    j["dataForkUncompressedSize"] = item.dataForkUncompressedSize;
    j["dataForkCompressedSize"] = item.dataForkCompressedSize;
    j["resourceForkUncompressedSize"] = item.resourceForkUncompressedSize;
    j["resourceForkCompressedSize"] = item.resourceForkCompressedSize;
    j["diskUncompressedSize"] = item.diskUncompressedSize;
    j["diskCompressedSize"] = item.diskCompressedSize;
    j["optionListSize"] = item.optionListSize;
    j["optionListData"] = hex(item.optionListData);
    j["recordIndex"] = item.recordIndex;
    j["comment"]
        = comment ? nlohmann::ordered_json(comment->text) : nlohmann::ordered_json(nullptr);
    return j;
}

void printText(
    const PackrillArchiveItem &item, const std::optional<archive::RecordComment> &comment)
{
    char line[160];
    std::snprintf(line, sizeof line,
        "%s $%04X  access $%02X  fs %u  info $%02X  sep %s  stype %u  ",
        core::fileTypeName(item.fileType).c_str(), unsigned(item.auxType), unsigned(item.access),
        unsigned(item.fileSysID), unsigned(item.fileSysInfo),
        item.separator ? item.separator->c_str() : "none", unsigned(item.storageType));
    std::cout << item.fileName << "\n  " << line;
    if (item.isDisk)
        std::cout << "disk image " << item.diskUncompressedSize << " (" << item.diskCompressedSize
                  << ")";
    else
        std::cout << "data " << item.dataForkUncompressedSize << " (" << item.dataForkCompressedSize
                  << ")  rsrc " << item.resourceForkUncompressedSize << " ("
                  << item.resourceForkCompressedSize << ")";
    std::cout << "\n  created " << isoLocalTime(item.creationDateTime) << "  modified "
              << isoLocalTime(item.modificationDateTime) << "  archived "
              << isoLocalTime(item.archivedDateTime) << '\n';
    if (item.optionListSize)
        std::cout << "  option list (" << item.optionListSize << "): " << hex(item.optionListData)
                  << '\n';
    if (comment && !comment->text.empty())
        std::cout << "  comment: " << comment->text << '\n';
}

// Comments come from the handle; items without one (Binary II entries) have none.
int printItems(const std::vector<PackrillArchiveItem> &items, PackrillArchive *handle, bool json)
{
    nlohmann::ordered_json list = nlohmann::ordered_json::array();
    for (const PackrillArchiveItem &item : items) {
        std::optional<archive::RecordComment> comment;
        if (handle) {
            Error error;
            comment = handle->commentForItem(item, &error);
            if (!comment && error.code != 0)
                return fail(
                    handle->pathName() + ": " + item.fileName + ": " + describeError(error));
        }
        if (json)
            list.push_back(itemJson(item, comment));
        else
            printText(item, comment);
    }
    if (json)
        printJsonDocument("records", std::move(list));
    return 0;
}

// A damaged archive: every record found, in file order, the damaged ones marked with what is
// wrong ("damage"); records whose header is lost have only their name and the damage.
int printDamaged(
    const std::string &path, const archive::salvage::ArchiveSalvage &salvage, bool json)
{
    nlohmann::ordered_json list = nlohmann::ordered_json::array();
    document::DamageReport report;
    report.intactRecords = salvage.intactCount();
    report.expectedRecords = salvage.expectedCount();
    report.problems = salvage.archiveProblems();
    for (const auto &record : salvage.records()) {
        const PackrillArchiveItem *item = salvage.itemFor(record);
        std::optional<archive::RecordComment> comment;
        if (item && record.intact)
            comment = salvage.handle()->commentForItem(*item);
        if (!record.intact)
            report.damaged.push_back(
                { record.name, record.reason, record.offset, {}, record.damagedDataReadable });
        if (json) {
            nlohmann::ordered_json j;
            if (item) {
                j = itemJson(*item, comment);
            } else {
                j["fileName"] = record.name;
            }
            j["damage"] = record.intact ? nlohmann::ordered_json(nullptr)
                                        : nlohmann::ordered_json(record.reason);
            j["offset"] = record.offset;
            list.push_back(std::move(j));
            continue;
        }
        if (item)
            printText(*item, comment);
        else
            std::cout << record.name << '\n';
        if (!record.intact)
            std::cout << "  DAMAGED: " << record.reason << '\n';
    }
    if (json)
        printJsonDocument("records", std::move(list));
    std::cout.flush();
    return reportDamage(path, report);
}

// After NufxLib failed on the archive: its readable and damaged records when it is a damaged
// NuFX archive, else the library's error.
int listOrFail(const std::string &path, const Error &error, bool json)
{
    std::unique_ptr<archive::salvage::ArchiveSalvage> salvage;
    {
        QuietLog quiet;
        salvage = archive::salvage::ArchiveSalvage::open(path);
    }
    if (!salvage || !salvage->isDamaged())
        return fail(path + ": " + describeError(error));
    return printDamaged(path, *salvage, json);
}

constexpr const char *kUsage = "list [--json] [--] ARCHIVE";

int runList(const Arguments &args)
{
    const ParsedArguments parsed = parseArguments(args, { { "--json" } });
    if (!parsed.problem.empty() || parsed.operands.size() != 1)
        return usageError(kUsage, parsed.problem);
    const bool json = parsed.has("--json");
    const std::string &path = parsed.operands[0];
    if (const std::string problem = unreadableFileProblem(path); !problem.empty())
        return fail(path + ": " + problem);

    Error error;
    auto handle = PackrillArchive::openReadOnly(path, &error);
    if (!handle && error.code == archive::kNufxIsBinaryIIArchive) {
        // A Binary II archive, not a NuFX one inside a Binary II wrapper: list its own entries.
        auto entries = archive::listBinaryII(path, &error);
        if (!entries)
            return fail(path + ": " + describeError(error));
        return printItems(*entries, nullptr, json);
    }
    if (!handle)
        return listOrFail(path, error, json);
    if (!handle->readArchive(&error))
        return listOrFail(path, error, json);
    if (!handle->readItems(&error))
        return listOrFail(path, error, json);

    return printItems(handle->archiveItems(), handle.get(), json);
}

const Registration reg { { "list", kUsage, runList,
    "Lists every record of ARCHIVE with its attributes as the archive holds them. With --json,\n"
    "one object: {\"format\": 1, \"records\": [...]}, dates both as seconds since 1970\n"
    "(\"creationDateTime\") and as local ISO 8601 date-times (\"creationDate\", null when\n"
    "the record has none). A damaged archive lists what can be read, each damaged record\n"
    "marked (\"damage\"), the damage on standard error, and exits 1." } };

} // namespace

} // namespace quillane::tool
