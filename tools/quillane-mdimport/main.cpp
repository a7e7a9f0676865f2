// Asks the metadata importer about an archive, as the search indexer would.
//
//   quillane-mdimport ARCHIVE        prints the attributes the importer set, as a JSON object
//   quillane-mdimport --kfilemetadata
//       KDE's external-extractor protocol: reads {"path": ..., "mimetype": ...} on stdin and
//       answers {"status":"OK","properties":{"typeInfo":"Archive","text":"<names, one a line>"}}

#include "platform/plugin/HostPaths.h"
#include "platform/plugin/PlatformIds.h"
#include "platform/plugin/PlugInInterfaces.h"
#include "platform/plugin/PlugInSession.h"

#include <clocale>
#include <cstdio>
#include <iostream>
#include <iterator>
#include <locale>
#include <map>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

namespace {

using Attributes = std::map<std::string, std::vector<std::string>>;

void setStringArray(
    MDAttributes *attributes, const char *key, const char *const *values, std::size_t count)
{
    auto &dictionary = *static_cast<Attributes *>(attributes->context);
    std::vector<std::string> list;
    for (std::size_t i = 0; i < count; ++i)
        list.emplace_back(values[i] ? values[i] : "");
    dictionary[key ? key : ""] = std::move(list);
}

bool importFile(const std::string &path, Attributes &attributes, quillane::Error *error)
{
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

int kFileMetaData()
{
    const std::string input(
        (std::istreambuf_iterator<char>(std::cin)), std::istreambuf_iterator<char>());
    const nlohmann::json request = nlohmann::json::parse(input, nullptr, false);
    nlohmann::json answer;
    if (request.is_discarded() || !request.is_object() || !request.contains("path")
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

int usage()
{
    std::fprintf(stderr,
        "usage: quillane-mdimport ARCHIVE\n       quillane-mdimport [ARCHIVE] --kfilemetadata\n");
    return 2;
}

} // namespace

int main(int argc, char **argv)
{
    std::setlocale(LC_ALL, "");
    try {
        std::locale::global(std::locale(""));
    } catch (const std::exception &) {
        // an unknown locale leaves the classic one
    }
    std::vector<std::string> args(argv + 1, argv + argc);
    std::string archive;
    bool kde = false;
    for (const std::string &arg : args) {
        if (arg == "--kfilemetadata")
            kde = true;
        else if (arg == "-h" || arg == "--help")
            return usage(), 0;
        else if (archive.empty() && (arg.empty() || arg[0] != '-'))
            archive = arg;
        else
            return usage();
    }
    if (kde)
        return kFileMetaData();
    if (archive.empty())
        return usage();

    Attributes attributes;
    quillane::Error error;
    if (!importFile(quillane::plugin::pathFromFileArgument(archive).string(), attributes, &error)) {
        std::fprintf(stderr, "quillane-mdimport: %s\n", error.message().c_str());
        return 1;
    }
    nlohmann::json object = nlohmann::json::object();
    for (const auto &[key, values] : attributes)
        object[key] = values;
    std::cout << object.dump(2, ' ', false, nlohmann::json::error_handler_t::replace) << std::endl;
    return 0;
}
