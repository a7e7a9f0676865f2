// SPDX-License-Identifier: Apache-2.0
// quillane-tool tree [--json] [--test] ARCHIVE: the display tree as the archive window shows
// it, the contents of disk images below each image; with --test every record's data tested.
// The tree from the record headers alone is printed here, in both programs; an archive that
// needs tree objects (disk images, damage, --test) goes on in TreeObjects.cpp, which only the
// full program has.
#include "Arguments.h"
#include "Command.h"
#include "JsonOutput.h"
#include "QuietLog.h"

#include "core/tree/NUTreeRecord.h"
#include "document/CompactTree.h"
#include "reader/LocalTime.h"

#include <nlohmann/json.hpp>

#include <cstdio>
#include <ctime>
#include <filesystem>
#include <optional>
#include <string>
#include <unordered_map>

namespace quillane::tool {

namespace {

// The compact tree's rows, as printNode and nodeJson write the same tree's nodes; written out
// a block at a time.
class CompactPrinter {
public:
    explicit CompactPrinter(bool json)
        : json_(json)
    {
        out_.text() = json_
            ? jsonDocumentStart("children")
            : "path\ttype\taux\tcreated\tmodified\tfile system\tsize\taccess\tdisk image\n";
    }

    void enter(const document::CompactTree::Entry &entry)
    {
        if (json_)
            enterJson(entry);
        else
            row(entry);
        out_.writeBlock();
    }

    void leave(const document::CompactTree::Entry &entry)
    {
        if (!json_)
            return;
        std::string &out = out_.text();
        const std::string indent = indentOf(entry.depth);
        out += '\n';
        out += indent;
        out += "  ]\n";
        out += indent;
        out += '}';
        firstAtDepth_ = false;
    }

    void finish()
    {
        if (json_)
            out_.text() += jsonDocumentEnd(empty_);
        out_.write();
    }

private:
    // What NUTreeObject shows of a record: a file whose type reads "DIR" shows only that.
    struct Columns {
        const std::string *type;
        bool typeOnly;
    };

    Columns columnsOf(const document::CompactTree::File &file)
    {
        auto found = typeNames_.find(file.fileType);
        if (found == typeNames_.end())
            found
                = typeNames_
                      .emplace(file.fileType, core::NUTreeRecord::stringForFileType(file.fileType))
                      .first;
        return { &found->second, found->second == "DIR" };
    }

    // NUTreeRecord::auxTypeString's "$%04X".
    static void appendAux(std::string &out, std::uint32_t aux)
    {
        static const char digits[] = "0123456789ABCDEF";
        char text[8];
        int n = 0;
        do {
            text[n++] = digits[aux & 0xF];
            aux >>= 4;
        } while (aux != 0);
        out += '$';
        for (int i = n; i < 4; ++i)
            out += '0';
        while (n > 0)
            out += text[--n];
    }

    // NUTreeRecord::dateString's text (reader::localTime's fields). Records of one archive
    // come with close dates: the day is worked out once for each hour of time that has one
    // offset throughout and stays on one local day, as localTime reckons such an hour from its
    // first second; other times are asked one by one.
    void appendDate(std::string &out, core::UnixTime time)
    {
        if (time == 0)
            return;
        constexpr core::UnixTime kHour = 3600;
        const core::UnixTime start = time - ((time % kHour) + kHour) % kHour;
        if (start != hourStart_) {
            hourStart_ = start;
            hourText_.reset();
            std::tm first {}, last {};
            if (reader::localTime(start, first) && reader::localTime(start + kHour - 1, last)
                && first.tm_gmtoff == last.tm_gmtoff && first.tm_isdst == last.tm_isdst
                && first.tm_year == last.tm_year && first.tm_yday == last.tm_yday
                && (first.tm_hour * 60 + first.tm_min) * 60 + first.tm_sec + kHour - 1
                    == (last.tm_hour * 60 + last.tm_min) * 60 + last.tm_sec)
                hourText_ = dateText(first);
        }
        if (hourText_) {
            out += *hourText_;
            return;
        }
        std::tm local {};
        if (reader::localTime(time, local))
            out += dateText(local);
    }

    static std::string dateText(const std::tm &local)
    {
        std::string text;
        const int year = local.tm_year + 1900;
        if (year >= 1000 && year <= 9999) {
            const auto two = [&](int n) {
                text += char('0' + n / 10);
                text += char('0' + n % 10);
            };
            two(year / 100);
            two(year % 100);
            text += '-';
            two(local.tm_mon + 1);
            text += '-';
            two(local.tm_mday);
        } else {
            char buffer[32];
            const int n = std::snprintf(
                buffer, sizeof buffer, "%04d-%02d-%02d", year, local.tm_mon + 1, local.tm_mday);
            text.assign(buffer, static_cast<std::size_t>(n));
        }
        return text;
    }

    const std::string &fileSystemText(std::uint16_t id)
    {
        auto found = fileSystems_.find(id);
        if (found == fileSystems_.end())
            found = fileSystems_.emplace(id, core::NUTreeRecord::translateFileSysID(id)).first;
        return found->second;
    }

    const std::string &accessText(std::uint32_t access)
    {
        auto found = accessTexts_.find(access);
        if (found == accessTexts_.end())
            found = accessTexts_.emplace(access, core::NUTreeRecord::convertAccess(access)).first;
        return found->second;
    }

    void row(const document::CompactTree::Entry &entry)
    {
        std::string &out = out_.text();
        out.append(entry.depth * 2, ' ');
        out.append(entry.displayedPath);
        const auto *file = entry.file;
        const Columns columns = file ? columnsOf(*file) : Columns { nullptr, true };
        out += '\t';
        out += columns.type ? *columns.type : std::string("DIR");
        if (columns.typeOnly) {
            out += "\t\t\t\t\t0\t\t\n";
            return;
        }
        out += '\t';
        appendAux(out, file->auxType);
        out += '\t';
        appendDate(out, file->created);
        out += '\t';
        appendDate(out, file->modified);
        out += '\t';
        out += fileSystemText(file->fileSysID);
        out += '\t';
        out += std::to_string(file->size);
        out += '\t';
        out += accessText(file->access);
        out += "\t\n";
    }

    static std::string indentOf(std::size_t depth) { return std::string(4 + 4 * depth, ' '); }

    void enterJson(const document::CompactTree::Entry &entry)
    {
        const auto *file = entry.file;
        const Columns columns = file ? columnsOf(*file) : Columns { nullptr, true };
        nlohmann::ordered_json j;
        j["pathName"] = entry.pathName;
        j["fileName"] = entry.fileName;
        j["displayName"] = entry.displayedName;
        j["displayPathName"] = entry.displayedPath;
        j["isLeaf"] = file != nullptr;
        j["fileTypeText"] = columns.type ? *columns.type : std::string("DIR");
        std::string aux, created, modified;
        if (!columns.typeOnly) {
            appendAux(aux, file->auxType);
            appendDate(created, file->created);
            appendDate(modified, file->modified);
        }
        j["auxTypeText"] = aux;
        j["creationDate"] = created;
        j["modificationDate"] = modified;
        const auto number = [&](core::UnixTime time) {
            return file ? nlohmann::ordered_json(time) : nlohmann::ordered_json(nullptr);
        };
        const auto iso = [&](core::UnixTime time) {
            return file ? isoLocalDateTime(time) : nlohmann::ordered_json(nullptr);
        };
        j["creationDateTime"] = number(file ? file->created : 0);
        j["creationDateISO"] = iso(file ? file->created : 0);
        j["modificationDateTime"] = number(file ? file->modified : 0);
        j["modificationDateISO"] = iso(file ? file->modified : 0);
        j["fileSystemTxt"] = columns.typeOnly ? std::string() : fileSystemText(file->fileSysID);
        j["size"] = columns.typeOnly ? std::uint64_t(0) : file->size;
        j["access"] = columns.typeOnly ? std::string() : accessText(file->access);
        const std::string text = j.dump(2, ' ', false, nlohmann::json::error_handler_t::replace);
        const std::string indent = indentOf(entry.depth);
        std::string &out = out_.text();
        out += firstAtDepth_ ? "\n" : ",\n";
        empty_ = false;
        // The object's lines at its depth; a folder's left open for its members.
        appendIndentedLines(out,
            file ? std::string_view(text) : std::string_view(text).substr(0, text.size() - 2),
            indent); // a folder's without its closing "\n}"
        if (file) {
            firstAtDepth_ = false;
            return;
        }
        out += ",\n";
        out += indent;
        out += "  \"children\": [";
        firstAtDepth_ = true;
    }

    bool json_;
    bool empty_ = true;
    bool firstAtDepth_ = true;
    core::UnixTime hourStart_ = 1; // no hour starts there
    std::optional<std::string> hourText_; // the date of every second of that hour
    BlockOutput out_;
    std::unordered_map<std::uint32_t, std::string> typeNames_;
    std::unordered_map<std::uint16_t, std::string> fileSystems_;
    std::unordered_map<std::uint32_t, std::string> accessTexts_;
};

// The tree from the headers without tree objects: nothing when the archive is one for
// readArchiveTree (disk images, anything the header walk declines), else the exit status.
std::optional<int> printCompactTree(const std::filesystem::path &archive, bool json)
{
    std::optional<document::CompactTree> tree;
    document::CompactTree::Read read;
    {
        QuietLog quiet;
        Error ignored;
        read = document::CompactTree::read(archive, tree, &ignored);
    }
    if (read != document::CompactTree::Read::done)
        return std::nullopt;
    CompactPrinter printer(json);
    tree->walk([&](const auto &entry) { printer.enter(entry); },
        [&](const auto &entry) { printer.leave(entry); });
    printer.finish();
    return 0;
}

constexpr const char *kUsage = "tree [--json] [--test] [--] ARCHIVE";

int runTree(const Arguments &args)
{
    const ParsedArguments parsed = parseArguments(args, { { "--json" }, { "--test" } });
    if (!parsed.problem.empty() || parsed.operands.size() != 1)
        return usageError(kUsage, parsed.problem);
    // Without --test, the damage the headers show (as list reports it): what costs what
    // nulib2 -t costs. With it, every record's data is expanded and its CRCs checked.
    if (!parsed.has("--test")) {
        if (const auto printed = printCompactTree(parsed.operands[0], parsed.has("--json")))
            return *printed;
    }
    return kRunInFullProgram;
}

const Registration reg { { "tree", kUsage, runTree,
    "Prints the tree the archive window shows: one row per entry, every folder open, the files\n"
    "of disk images below each image. Damage the record headers show (a header CRC, a record\n"
    "cut off, threads outside the file) marks the rows it hits (\"DAMAGED: ...\"), is told\n"
    "on standard error and exits 1, as with list. With --test every record's data is expanded\n"
    "too and its CRCs checked, so that damaged data marks its record the same way (this reads\n"
    "all the data: it costs an extraction, not a listing). With --json, one object:\n"
    "{\"format\": 1, \"children\": [...]}, each entry's dates as the window shows them\n"
    "(\"creationDate\"), as seconds since 1970 (\"creationDateTime\") and as local ISO 8601\n"
    "date-times (\"creationDateISO\"; null for folders). Names show a \"/\" of a record's own\n"
    "name as \"/\" (\"displayName\", \"displayPathName\"); \"pathName\" is the form the\n"
    "other commands take, as is the shown path." } };

} // namespace

} // namespace quillane::tool
