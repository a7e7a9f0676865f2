// SPDX-License-Identifier: Apache-2.0
#pragma once

#include "core/tree/BaseTreeObject.h"

#include <functional>
#include <map>
#include <string>
#include <unordered_map>
#include <vector>

namespace quillane::core {

// A keyed archive of a node graph: every node once, under a number, its values by key; a node
// met again (a parent) is written as a reference to its number.
struct TreeArchive {
    struct Reference {
        std::size_t index = 0; // into objects
        bool operator==(const Reference &) const = default;
    };
    using Coded = std::variant<std::monostate, bool, std::uint64_t, std::string, Reference,
        std::vector<Reference>>;
    struct Object {
        std::string className;
        std::map<std::string, Coded, std::less<>> values;
    };

    std::vector<Object> objects;
    std::size_t root = 0;

    std::string toJson() const;
    // nullopt when the text is not an archive of this form.
    static std::optional<TreeArchive> fromJson(std::string_view text);
};

class TreeArchiver {
public:
    static TreeArchive archive(const BaseTreeObject &root);

    // Called by encodeWithCoder for each key.
    void encodeObject(const TreeValue &value, std::string_view key);

private:
    TreeArchive::Reference encodeNode(const BaseTreeObject &node);

    TreeArchive archive_;
    std::unordered_map<const BaseTreeObject *, std::size_t> numbers_;
    std::size_t current_ = 0;
};

class TreeUnarchiver {
public:
    using Factory = std::function<std::unique_ptr<BaseTreeObject>()>;
    // Only the named classes are made; anything else in the archive fails the decode.
    using ClassTable = std::map<std::string, Factory, std::less<>>;

    // The root node with its subtree, or nullptr when the archive is malformed.
    static std::unique_ptr<BaseTreeObject> unarchive(
        const TreeArchive &archive, ClassTable classes);

    // Called by initWithCoder for each key; nullopt when the key is not in the archive.
    std::optional<TreeValue> decodeObjectForKey(std::string_view key);

private:
    TreeUnarchiver(const TreeArchive &archive, ClassTable classes);
    BaseTreeObject *decodeNode(std::size_t index);

    const TreeArchive &archive_;
    ClassTable classes_;
    std::vector<std::unique_ptr<BaseTreeObject>> made_;
    std::vector<bool> started_;
    std::size_t current_ = 0;
    std::size_t depth_ = 0;
    bool failed_ = false;
};

} // namespace quillane::core
