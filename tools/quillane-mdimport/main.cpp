// SPDX-License-Identifier: Apache-2.0
// Asks the metadata importer about an archive, as the search indexer would.
//
//   quillane-mdimport [--] ARCHIVE   prints the attributes the importer set, as a JSON object
//                                    (exit 1, with "{}" and a message, when ARCHIVE cannot be read)
//   quillane-mdimport --kfilemetadata
//       KDE's external-extractor protocol: reads {"path": ..., "mimetype": ...} on stdin and
//       answers {"status":"OK","properties":{"typeInfo":"Archive","text":"<names, one a line>"}}

#include "QuillaneVersion.h"
#include "base/CommandLine.h"
#include "platform/plugin/HostPaths.h"
#include "platform/plugin/PlatformIds.h"
#include "platform/plugin/PlugInInterfaces.h"
#include "platform/plugin/PlugInSession.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <clocale>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <iterator>
#include <locale>
#include <map>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace {

// One attribute's texts, kept in one string (an archive of many records lists many names).
class TextList {
public:
    void push_back(std::string_view text)
    {
        texts_ += text;
        ends_.push_back(texts_.size());
    }
    std::size_t size() const { return ends_.size(); }
    bool empty() const { return ends_.empty(); }
    std::string_view operator[](std::size_t i) const
    {
        const std::size_t start = i == 0 ? 0 : ends_[i - 1];
        return std::string_view(texts_).substr(start, ends_[i] - start);
    }

private:
    std::string texts_;
    std::vector<std::size_t> ends_;
};

using Attributes = std::map<std::string, TextList>;

void setStringArray(
    MDAttributes *attributes, const char *key, const char *const *values, std::size_t count)
{
    auto &dictionary = *static_cast<Attributes *>(attributes->context);
    TextList list;
    for (std::size_t i = 0; i < count; ++i)
        list.push_back(values[i] ? values[i] : "");
    dictionary[key ? key : ""] = std::move(list);
}

constexpr const char *kProgram = "quillane-mdimport";

// The importer records nothing for a file it cannot read, which looks just like an archive with
// nothing to index; so the host finds out first.
bool checkReadable(const std::string &path, quillane::Error *error)
{
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK); // a FIFO: no wait
    struct stat info { };
    if (fd >= 0 && ::fstat(fd, &info) == 0 && S_ISDIR(info.st_mode)) {
        ::close(fd);
        errno = EISDIR;
    } else if (fd >= 0) {
        ::close(fd);
        return true;
    }
    const int reason = errno;
    std::string sentence = reason == ENOENT ? "There is no file at " + path
        : reason == EACCES                  ? "You may not read " + path
        : reason == EISDIR                  ? path + " is a folder, not an archive"
                                            : path + " cannot be read";
    quillane::setError(error,
        { "NSPOSIXErrorDomain", reason, sentence + " (" + std::strerror(reason) + ")", {}, {},
            {} });
    return false;
}

bool importFile(const std::string &path, Attributes &attributes, quillane::Error *error)
{
    if (!checkReadable(path, error))
        return false;
    const auto bundle = quillane::plugin::findBundle("quillane-importer",
        quillane::plugin::executableDirectory() / QUILLANE_PLUGIN_DIR_FROM_BIN);
    auto session = quillane::plugin::PlugInSession::open(bundle,
        quillane::plugin::kMDImporterTypeID, quillane::plugin::kMDImporterInterfaceID, error);
    if (!session)
        return false;
    MDAttributes dictionary { &attributes, &setStringArray };
    const auto &importer = session->functions<MDImporterInterfaceStruct>();
    importer.ImporterImportData(
        session->interface(), &dictionary, "application/x-nufx", path.c_str());
    return true;
}

// The attributes as one JSON object, laid out as nlohmann::json's dump(2) lays out the whole
// object, but written a value at a time: an archive of many records lists many names.
void printAttributes(const Attributes &attributes)
{
    if (attributes.empty()) {
        std::cout << "{}\n";
        return;
    }
    // Printable ASCII needs no escape but for quote and backslash; anything else is quoted by
    // the library itself.
    const auto appendQuoted = [](std::string &out, std::string_view text) {
        const bool plain = std::all_of(text.begin(), text.end(),
            [](char c) { return c >= 0x20 && c < 0x7F && c != '"' && c != '\\'; });
        if (!plain) {
            out += nlohmann::json(std::string(text))
                       .dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
            return;
        }
        out += '"';
        out += text;
        out += '"';
    };
    constexpr std::size_t kBlock = 64 * 1024;
    std::string out = "{\n";
    bool firstKey = true;
    for (const auto &[key, values] : attributes) {
        out += firstKey ? "  " : ",\n  ";
        firstKey = false;
        appendQuoted(out, key);
        out += ": ";
        if (values.empty()) {
            out += "[]";
            continue;
        }
        out += "[\n";
        for (std::size_t i = 0; i < values.size(); ++i) {
            out += "    ";
            appendQuoted(out, values[i]);
            out += i + 1 < values.size() ? ",\n" : "\n";
            if (out.size() >= kBlock) {
                std::cout << out;
                out.clear();
            }
        }
        out += "  ]";
    }
    out += "\n}\n";
    std::cout << out;
}

// Item names joined one a line, as KFileMetaData indexes plain text.
std::string itemNamesText(const Attributes &attributes)
{
    std::string text;
    const auto names = attributes.find("com_vantrelle_Quillane_ItemNames");
    if (names == attributes.end())
        return text;
    for (std::size_t i = 0; i < names->second.size(); ++i) {
        if (i > 0)
            text += '\n';
        text += names->second[i];
    }
    return text;
}

// A request is a line of JSON; anything longer than this is not one (stdin may be a device
// that never ends).
constexpr std::size_t kLongestRequest = 64 * 1024;

std::optional<std::string> readRequest()
{
    std::string input;
    char buffer[4096];
    for (;;) {
        const ssize_t got = ::read(STDIN_FILENO, buffer, sizeof buffer);
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            return std::nullopt;
        if (got == 0)
            return input;
        input.append(buffer, static_cast<std::size_t>(got));
        if (input.size() > kLongestRequest)
            return std::nullopt;
    }
}

int kFileMetaData()
{
    const auto input = readRequest();
    const nlohmann::json request
        = input ? nlohmann::json::parse(*input, nullptr, false) : nlohmann::json(nullptr);
    nlohmann::json answer;
    if (!input || request.is_discarded() || !request.is_object() || !request.contains("path")
        || !request["path"].is_string()) {
        answer = { { "status", "ERROR" },
            { "error", "expected a JSON object with \"path\" and \"mimetype\"" } };
        std::cout << answer.dump() << std::endl;
        return 1;
    }
    Attributes attributes;
    quillane::Error error;
    if (!importFile(
            quillane::plugin::pathFromFileArgument(request["path"].get<std::string>()).string(),
            attributes, &error)) {
        answer = { { "status", "ERROR" }, { "error", error.message() } };
        std::cout << answer.dump() << std::endl;
        return 1;
    }
    nlohmann::json properties = nlohmann::json::object();
    if (attributes.count("com_vantrelle_Quillane_ItemNames")) {
        properties["typeInfo"] = "Archive";
        properties["text"] = itemNamesText(attributes);
    }
    answer = { { "status", "OK" }, { "properties", properties } };
    std::cout << answer.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace) << std::endl;
    return 0;
}

constexpr const char *kUsage
    = "usage: quillane-mdimport [--] ARCHIVE\n       quillane-mdimport [ARCHIVE] --kfilemetadata\n";

int usage()
{
    std::fputs(kUsage, stderr);
    return 2;
}

int help()
{
    return quillane::cli::printAndFinish(kProgram,
        std::string(kUsage)
            + "\nPrints what the search indexer's metadata importer records for the NuFX archive\n"
              "ARCHIVE (a path or a file:// URI), as one JSON object; exits 1 with a message (and\n"
              "an empty object) when ARCHIVE does not exist or cannot be read.\n\n"
              "  --kfilemetadata  answer KDE's external extractor protocol: read\n"
              "                   {\"path\": ..., \"mimetype\": ...} on standard input\n"
              "  -h, --help       show this help and exit\n"
              "  --version        show the version and exit\n"
              "  --               end of options: what follows is ARCHIVE\n");
}

int run(int argc, char **argv)
{
    // The user's locale in the C library, which the plug-in follows; this program's own C++
    // locale formats nothing, so it is not built (a tenth of a millisecond).
    std::setlocale(LC_ALL, "");
    quillane::cli::reportBrokenPipes();
    std::vector<std::string> args(argv + 1, argv + argc);
    std::string archive;
    bool kde = false;
    bool optionsEnded = false;
    for (const std::string &arg : args) {
        const bool operand = optionsEnded || arg == "-" || arg.empty() || arg[0] != '-';
        if (operand && archive.empty())
            archive = arg;
        else if (operand)
            return usage();
        else if (arg == "--")
            optionsEnded = true;
        else if (arg == "--kfilemetadata")
            kde = true;
        else if (arg == "-h" || arg == "--help")
            return help();
        else if (arg == "--version")
            return quillane::cli::printAndFinish(
                kProgram, quillane::cli::versionLine(kProgram, quillane::kVersion));
        else
            return usage();
    }
    if (kde)
        return quillane::cli::finishOutput(kProgram, kFileMetaData());
    if (archive.empty())
        return usage();

    Attributes attributes;
    quillane::Error error;
    if (!importFile(quillane::plugin::pathFromFileArgument(archive).string(), attributes, &error)) {
        std::cout << "{}" << std::endl;
        std::fprintf(stderr, "%s: %s\n", kProgram, error.message().c_str());
        return quillane::cli::finishOutput(kProgram, 1);
    }
    printAttributes(attributes);
    return quillane::cli::finishOutput(kProgram, 0);
}

} // namespace

int main(int argc, char **argv)
{
    // Whatever is left (memory that ran out) ends the host with a line, never an abort.
    try {
        return run(argc, argv);
    } catch (const std::exception &e) {
        std::fprintf(stderr, "%s: %s\n", "quillane-mdimport", e.what());
    } catch (...) {
        std::fprintf(stderr, "%s: unexpected failure\n", "quillane-mdimport");
    }
    return 1;
}
