// SPDX-License-Identifier: Apache-2.0
#include "core/tree/TreeCoder.h"

#include <nlohmann/json.hpp>

namespace quillane::core {

namespace {

// Deeper graphs than this come only from hostile input; stop before the stack does.
constexpr std::size_t kMaxDepth = 2048;

} // namespace

// The archiver starts empty, so the root is numbered first and gets 0; everything it reaches
// follows in the order it is first met.
TreeArchive TreeArchiver::archive(const BaseTreeObject &root)
{
    TreeArchiver coder;
    coder.archive_.root = coder.encodeNode(root).index;
    // The result is a member of a local, which a plain return would copy.
    return std::move(coder.archive_);
}

// Gives a node its number and, on the first meeting only, has it write its values. Identity is the
// node's address, so two equal nodes stay two objects.
TreeArchive::Reference TreeArchiver::encodeNode(const BaseTreeObject &node)
{
    if (auto found = numbers_.find(&node); found != numbers_.end())
        return { found->second };
    const std::size_t number = archive_.objects.size();
    // The number must be known before the node encodes itself: a child that writes its parent then
    // gets a reference back, where otherwise the two would call each other without end.
    numbers_.emplace(&node, number);
    // The slot is taken before the children take theirs, so that number and position in objects
    // agree.
    archive_.objects.push_back({ std::string(node.className()), {} });
    // encodeObject files its values under current_, and the call below moves it to each nested
    // node in turn. Without the restore, keys the outer node writes after a child would land in
    // the child's object.
    const std::size_t outer = current_;
    current_ = number;
    node.encodeWithCoder(*this);
    current_ = outer;
    return { number };
}

void TreeArchiver::encodeObject(const TreeValue &value, std::string_view key)
{
    // Nodes become references, encoded on the spot if they are new; plain values are copied as
    // they are.
    TreeArchive::Coded coded = std::visit(
        [this](const auto &v) -> TreeArchive::Coded {
            using T = std::decay_t<decltype(v)>;
            if constexpr (std::is_same_v<T, BaseTreeObject *>) {
                return encodeNode(*v);
            } else if constexpr (std::is_same_v<T, TreeNodeList>) {
                std::vector<TreeArchive::Reference> refs;
                for (const BaseTreeObject *node : v)
                    refs.push_back(encodeNode(*node));
                return refs;
            } else {
                return v;
            }
        },
        value);
    // The object is looked up by index only now, since encoding nested nodes grows the vector and
    // could leave an earlier reference dangling. A key written twice keeps its last value.
    archive_.objects[current_].values.insert_or_assign(std::string(key), std::move(coded));
}

// made_ and started_ run parallel to the archive's objects. The archive is held by reference and
// must outlive the decoder.
TreeUnarchiver::TreeUnarchiver(const TreeArchive &archive, ClassTable classes)
    : archive_(archive)
    , classes_(std::move(classes))
    , made_(archive.objects.size())
    , started_(archive.objects.size(), false)
{
}

std::unique_ptr<BaseTreeObject> TreeUnarchiver::unarchive(
    const TreeArchive &archive, ClassTable classes)
{
    // This also turns away an archive without objects, as its root of 0 is already past the end.
    if (archive.root >= archive.objects.size())
        return nullptr;
    TreeUnarchiver coder(archive, std::move(classes));
    // Decodes depth first from the root; objects that nothing refers to are never made.
    BaseTreeObject *root = coder.decodeNode(archive.root);
    if (!root || coder.failed_)
        return nullptr;
    auto result = std::move(coder.made_[archive.root]);
    // Whatever the root pointed up to is not part of what we hand back.
    result->setParentObject(nullptr);
    return result;
}

// Makes the node on its first use and returns the same one afterwards. A failure is sticky: once
// failed_ is set, each node still being decoded returns nullptr too, up to the root.
BaseTreeObject *TreeUnarchiver::decodeNode(std::size_t index)
{
    if (index >= archive_.objects.size()) {
        failed_ = true;
        return nullptr;
    }
    // The node may be only partly initialised here, so an initWithCoder may store the pointer but
    // must not count on its contents.
    if (started_[index])
        return made_[index].get(); // a back reference (the parent) to a node being decoded
    // Counts nesting, not nodes: a chain of 2048 decodes and the next one down fails, while
    // siblings add nothing.
    if (depth_ >= kMaxDepth) {
        failed_ = true;
        return nullptr;
    }
    // Set before initWithCoder runs, so that a reference cycle ends at the test above.
    started_[index] = true;
    auto factory = classes_.find(archive_.objects[index].className);
    if (factory == classes_.end()) {
        failed_ = true;
        return nullptr;
    }
    made_[index] = factory->second();
    // Keys are looked up in the object at current_, so it has to point back to the outer node once
    // this one is finished.
    const std::size_t outer = current_;
    current_ = index;
    ++depth_;
    if (!made_[index]->initWithCoder(*this))
        failed_ = true;
    --depth_;
    current_ = outer;
    return failed_ ? nullptr : made_[index].get();
}

// A node that cannot be decoded also gives nullopt, like a missing key; failed_ tells the two
// apart, so unarchive still rejects the archive even if the caller treats the key as optional.
std::optional<TreeValue> TreeUnarchiver::decodeObjectForKey(std::string_view key)
{
    const auto &values = archive_.objects[current_].values;
    auto found = values.find(key);
    if (found == values.end())
        return std::nullopt;
    return std::visit(
        [this](const auto &v) -> std::optional<TreeValue> {
            using T = std::decay_t<decltype(v)>;
            if constexpr (std::is_same_v<T, TreeArchive::Reference>) {
                BaseTreeObject *node = decodeNode(v.index);
                if (!node)
                    return std::nullopt;
                return TreeValue(node);
            } else if constexpr (std::is_same_v<T, std::vector<TreeArchive::Reference>>) {
                TreeNodeList list;
                for (const auto &ref : v) {
                    // One bad entry drops the whole list, so a caller never sees a shortened one.
                    BaseTreeObject *node = decodeNode(ref.index);
                    if (!node)
                        return std::nullopt;
                    list.push_back(node);
                }
                return TreeValue(std::move(list));
            } else {
                return TreeValue(v);
            }
        },
        found->second);
}

// References are wrapped in objects, {"ref": 3} or {"refs": [1, 2]}, because a bare 3 would come
// back from fromJson as a plain number.
std::string TreeArchive::toJson() const
{
    nlohmann::json objectsJson = nlohmann::json::array();
    for (const Object &object : objects) {
        nlohmann::json values = nlohmann::json::object();
        for (const auto &[key, coded] : object.values) {
            values[key] = std::visit(
                [](const auto &v) -> nlohmann::json {
                    using T = std::decay_t<decltype(v)>;
                    if constexpr (std::is_same_v<T, std::monostate>) {
                        return nullptr;
                    } else if constexpr (std::is_same_v<T, Reference>) {
                        return { { "ref", v.index } };
                    } else if constexpr (std::is_same_v<T, std::vector<Reference>>) {
                        nlohmann::json refs = nlohmann::json::array();
                        for (const auto &ref : v)
                            refs.push_back(ref.index);
                        return { { "refs", refs } };
                    } else {
                        return v;
                    }
                },
                coded);
        }
        objectsJson.push_back({ { "class", object.className }, { "values", values } });
    }
    return nlohmann::json { { "root", root }, { "objects", objectsJson } }.dump();
}

std::optional<TreeArchive> TreeArchive::fromJson(std::string_view text)
{
    // The last argument turns parse exceptions off; bad text comes back as a discarded value.
    auto json = nlohmann::json::parse(text, nullptr, false);
    if (json.is_discarded() || !json.is_object() || !json.contains("objects")
        || !json["objects"].is_array() || !json.contains("root")
        || !json["root"].is_number_unsigned())
        return std::nullopt;
    TreeArchive archive;
    archive.root = json["root"].get<std::size_t>();
    for (const auto &objectJson : json["objects"]) {
        if (!objectJson.is_object() || !objectJson.contains("class")
            || !objectJson["class"].is_string() || !objectJson.contains("values")
            || !objectJson["values"].is_object())
            return std::nullopt;
        Object object;
        object.className = objectJson["class"].get<std::string>();
        // The JSON type alone decides the alternative. Negative numbers, fractions, bare arrays
        // and other objects match none and reject the whole archive.
        for (const auto &[key, v] : objectJson["values"].items()) {
            Coded coded;
            if (v.is_null())
                coded = std::monostate {};
            else if (v.is_boolean())
                coded = v.get<bool>();
            else if (v.is_number_unsigned())
                coded = v.get<std::uint64_t>();
            else if (v.is_string())
                coded = v.get<std::string>();
            else if (v.is_object() && v.contains("ref") && v["ref"].is_number_unsigned())
                coded = Reference { v["ref"].get<std::size_t>() };
            else if (v.is_object() && v.contains("refs") && v["refs"].is_array()) {
                std::vector<Reference> refs;
                for (const auto &r : v["refs"]) {
                    if (!r.is_number_unsigned())
                        return std::nullopt;
                    refs.push_back({ r.get<std::size_t>() });
                }
                coded = std::move(refs);
            } else
                return std::nullopt;
            object.values.emplace(key, std::move(coded));
        }
        archive.objects.push_back(std::move(object));
    }
    // Only the form has been checked. Whether the root and the references point at existing
    // objects is left to TreeUnarchiver.
    return archive;
}

} // namespace quillane::core
