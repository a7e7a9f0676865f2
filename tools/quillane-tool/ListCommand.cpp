// SPDX-License-Identifier: Apache-2.0
// quillane-tool list [--json] ARCHIVE: every record as the archive handle's items() builds it.
#include "Arguments.h"
#include "Command.h"
#include "DamageReporting.h"
#include "JsonOutput.h"
#include "LocalTime.h"
#include "Messages.h"
#include "QuietLog.h"

#include "archive/BinaryIIDirectory.h"
#include "archive/HeaderListing.h"
#include "archive/NUError.h"
#include "archive/PackrillArchive.h"
#include "archive/salvage/ArchiveSalvage.h"
#include "core/convert/FileTypeNames.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cstdio>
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
    return localDateTimeText(time, ' ').value_or(std::string {});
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

// value in upper-case hex digits, at least `digits` of them.
void appendHex(std::string &out, std::uint32_t value, int digits)
{
    static const char hexDigits[] = "0123456789ABCDEF";
    char text[8];
    int n = 0;
    do {
        text[n++] = hexDigits[value & 0xF];
        value >>= 4;
    } while (value != 0);
    for (int i = n; i < digits; ++i)
        out += '0';
    while (n > 0)
        out += text[--n];
}

// Appends the item's lines to out.
void appendText(std::string &out, const PackrillArchiveItem &item,
    const std::optional<archive::RecordComment> &comment)
{
    // What snprintf into a 160-byte line made of
    // "%s $%04X  access $%02X  fs %u  info $%02X  sep %s  stype %u  ", without its cost.
    std::string line = core::fileTypeName(item.fileType);
    line += " $";
    appendHex(line, item.auxType, 4);
    line += "  access $";
    appendHex(line, item.access, 2);
    line += "  fs ";
    line += std::to_string(item.fileSysID);
    line += "  info $";
    appendHex(line, item.fileSysInfo, 2);
    line += "  sep ";
    line += item.separator ? item.separator->c_str() : "none";
    line += "  stype ";
    line += std::to_string(item.storageType);
    line += "  ";
    if (line.size() > 159)
        line.resize(159);
    const auto number = [&](std::uint64_t n) { out += std::to_string(n); };
    out += item.fileName;
    out += "\n  ";
    out += line;
    if (item.isDisk) {
        out += "disk image ";
        number(item.diskUncompressedSize);
        out += " (";
        number(item.diskCompressedSize);
        out += ")";
    } else {
        out += "data ";
        number(item.dataForkUncompressedSize);
        out += " (";
        number(item.dataForkCompressedSize);
        out += ")  rsrc ";
        number(item.resourceForkUncompressedSize);
        out += " (";
        number(item.resourceForkCompressedSize);
        out += ")";
    }
    out += "\n  created ";
    out += isoLocalTime(item.creationDateTime);
    out += "  modified ";
    out += isoLocalTime(item.modificationDateTime);
    out += "  archived ";
    out += isoLocalTime(item.archivedDateTime);
    out += '\n';
    if (item.optionListSize) {
        out += "  option list (";
        number(item.optionListSize);
        out += "): ";
        out += hex(item.optionListData);
        out += '\n';
    }
    if (comment && !comment->text.empty()) {
        out += "  comment: ";
        out += comment->text;
        out += '\n';
    }
}

void printText(
    const PackrillArchiveItem &item, const std::optional<archive::RecordComment> &comment)
{
    std::string out;
    appendText(out, item, comment);
    std::cout << out;
}

// The listing of a clean archive as its records come: the text as printText writes it, the
// JSON document an item at a time, laid out as printJsonDocument lays out the whole list. What
// is added is held until written.
class StreamedListing {
public:
    explicit StreamedListing(bool json)
        : json_(json)
    {
        if (json_)
            out_.text() = jsonDocumentStart("records");
    }

    void add(const PackrillArchiveItem &item, const std::optional<archive::RecordComment> &comment)
    {
        if (!json_) {
            appendText(out_.text(), item, comment);
        } else {
            out_.text() += empty_ ? "\n" : ",\n";
            appendIndentedLines(out_.text(),
                itemJson(item, comment)
                    .dump(2, ' ', false, nlohmann::json::error_handler_t::replace),
                "    ");
        }
        empty_ = false;
    }

    std::size_t held() { return out_.text().size(); }

    // Writes what is held once it fills a block.
    void writeBlock() { out_.writeBlock(); }

    void finish()
    {
        if (json_)
            out_.text() += jsonDocumentEnd(empty_);
        out_.write();
    }

private:
    bool json_;
    bool empty_ = true;
    BlockOutput out_;
};

// Output held back before the rest of the archive is checked ahead.
constexpr std::size_t kHeldBeforeCheck = 4 << 20;

// A clean archive straight from its headers, in one walk. Nothing is written until the whole
// archive is known to read cleanly: a listing that stays small is held to its end; a longer
// one has the rest of the headers checked once it holds kHeldBeforeCheck, and then writes as
// it goes. Nothing when the archive must be listed through NufxLib (damaged, or anything the
// header reader does not take), before anything was written.
std::optional<int> listFromHeaders(const std::string &path, bool json)
{
    const auto listing = archive::HeaderListing::open(path);
    if (!listing)
        return std::nullopt;
    StreamedListing out(json);
    bool sure = false;
    PackrillArchiveItem item;
    std::optional<archive::RecordComment> comment;
    while (listing->next(item, comment)) {
        out.add(item, comment);
        if (!sure && out.held() >= kHeldBeforeCheck) {
            if (!listing->restIsClean())
                return std::nullopt;
            sure = true;
        }
        if (sure)
            out.writeBlock();
    }
    if (listing->declined()) {
        if (!sure)
            return std::nullopt;
        return fail(path + ": the archive changed while it was being listed");
    }
    out.finish();
    return 0;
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
        if (!record.intact) {
            document::DamagedEntry entry;
            entry.name = record.name;
            entry.reason = record.reason;
            entry.offset = record.offset;
            entry.damagedDataReadable = record.damagedDataReadable;
            report.damaged.push_back(std::move(entry));
        }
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

    if (const auto listed = listFromHeaders(path, json))
        return *listed;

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
