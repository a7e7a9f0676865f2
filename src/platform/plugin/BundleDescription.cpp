// SPDX-License-Identifier: Apache-2.0
#include "platform/plugin/BundleDescription.h"

#include <fstream>
#include <iterator>
#include <nlohmann/json.hpp>

namespace quillane::plugin {

namespace {

// Turns a bundle's JSON description into a BundleDescription. load reads the whole file into a
// string and hands it to parse, which fills a local description and returns it only if nothing was
// rejected. A missing or mistyped optional part leaves its field empty, but one bad entry inside
// the factory or type tables rejects the whole description. Failures found here share a domain,
// code and message, so the reason is what tells them apart.
Error bundleError(std::string reason)
{
    return Error { "QuillanePlugInDomain", 1, "The plug-in bundle description cannot be read.",
        std::move(reason), {}, {} };
}

} // namespace

std::optional<BundleDescription> BundleDescription::parse(std::string_view json, Error *error)
{
    // With exceptions turned off, malformed text comes back as a discarded value, which the next
    // test catches.
    const nlohmann::json root = nlohmann::json::parse(json, nullptr, false);
    if (root.is_discarded() || !root.is_object()) {
        setError(error, bundleError("not a JSON object"));
        return std::nullopt;
    }
    BundleDescription description;
    // Missing keys and values that are not strings both become an empty string. That is accepted
    // for the identifier but not for the executable.
    const auto text = [&](const char *key) -> std::string {
        const auto found = root.find(key);
        return found != root.end() && found->is_string() ? found->get<std::string>()
                                                         : std::string {};
    };
    description.identifier = text("CFBundleIdentifier");
    description.executable = text("CFBundleExecutable");
    if (description.executable.empty()) {
        setError(error, bundleError("no CFBundleExecutable"));
        return std::nullopt;
    }
    // A description without this table, or with something other than an object there, is accepted
    // and simply has no factories.
    if (const auto factories = root.find("CFPlugInFactories");
        factories != root.end() && factories->is_object()) {
        for (const auto &[key, value] : factories->items()) {
            const auto id = Uuid::fromString(key);
            if (!id || !value.is_string()) {
                setError(error, bundleError("bad factory entry " + key));
                return std::nullopt;
            }
            description.factories[*id] = value.get<std::string>();
        }
    }
    if (const auto types = root.find("CFPlugInTypes"); types != root.end() && types->is_object()) {
        for (const auto &[key, value] : types->items()) {
            const auto id = Uuid::fromString(key);
            if (!id || !value.is_array()) {
                setError(error, bundleError("bad type entry " + key));
                return std::nullopt;
            }
            for (const auto &factory : value) {
                // An element that is not a string takes the same failure path as text that does
                // not parse as an ID.
                const auto factoryID = factory.is_string()
                    ? Uuid::fromString(factory.get<std::string>())
                    : std::nullopt;
                if (!factoryID) {
                    setError(error, bundleError("bad factory ID under type " + key));
                    return std::nullopt;
                }
                // Keeps the order of the array, which is the order createInstanceForType tries the
                // factories in. A type with an empty array gets no entry. The IDs are not checked
                // against the factory table here.
                description.types[*id].push_back(*factoryID);
            }
        }
    }
    if (const auto contentTypes = root.find("ContentTypes");
        contentTypes != root.end() && contentTypes->is_array()) {
        // More lenient than the tables above: an element that is not a string is skipped, so
        // ["text/html", 5] gives one type.
        for (const auto &type : *contentTypes) {
            if (type.is_string())
                description.contentTypes.push_back(type.get<std::string>());
        }
    }
    return description;
}

std::optional<BundleDescription> BundleDescription::load(
    const std::filesystem::path &file, Error *error)
{
    std::ifstream in(file, std::ios::binary);
    if (!in) {
        setError(error, bundleError("cannot open " + file.string()));
        return std::nullopt;
    }
    // The extra parentheses stop this from being read as a function declaration. An empty file
    // gives an empty string, which parse rejects.
    const std::string json((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    return parse(json, error);
}

} // namespace quillane::plugin
