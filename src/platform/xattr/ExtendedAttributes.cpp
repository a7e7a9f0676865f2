// SPDX-License-Identifier: Apache-2.0
#include "platform/xattr/ExtendedAttributes.h"
#include "platform/xattr/AppleDouble.h"
#include "platform/xattr/NativeAttributes.h"
#include "platform/xattr/PackedAttributes.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <string>

namespace quillane::platform {

using detail::NativeStatus;

namespace {

std::atomic<bool> gNativeDisabled { false };

bool isResourceFork(std::string_view name)
{
    return name == kResourceForkAttribute;
}
bool isFinderInfo(std::string_view name)
{
    return name == kFinderInfoAttribute;
}

Error absentError(const std::filesystem::path &path, std::string_view name)
{
    return detail::posixError(ENODATA,
        "The file " + detail::quoted(path) + " has no attribute \u201C" + std::string(name)
            + "\u201D.");
}

Error nativeError(
    int code, const std::filesystem::path &path, std::string_view name, const char *verb)
{
    return detail::posixError(code,
        "The attribute \u201C" + std::string(name) + "\u201D of " + detail::quoted(path)
            + " couldn\u2019t be " + verb + ".");
}

// Entry 9 is 32 bytes of Finder info; other writers may follow them with data of their own,
// which is kept.
std::vector<std::uint8_t> finderInfoEntry(
    std::span<const std::uint8_t> value, const std::vector<std::uint8_t> *existing)
{
    std::vector<std::uint8_t> data(value.begin(), value.end());
    if (existing && existing->size() > kFinderInfoSize)
        data.insert(data.end(), existing->begin() + kFinderInfoSize, existing->end());
    return data;
}

// What the companion holds for a name; nullopt with no error when it holds nothing.
std::optional<std::vector<std::uint8_t>> companionValue(
    const std::filesystem::path &path, std::string_view name, Error *error)
{
    if (isResourceFork(name))
        return readCompanionEntry(path, AppleDouble::kResourceForkEntry, error);
    if (isFinderInfo(name)) {
        auto info = readCompanionEntry(path, AppleDouble::kFinderInfoEntry, error);
        if (info)
            info->resize(kFinderInfoSize, 0);
        return info;
    }
    auto list = readCompanionEntry(path, AppleDouble::kAttributesEntry, error);
    if (!list)
        return std::nullopt;
    AppleDouble holder;
    holder.setEntry(AppleDouble::kAttributesEntry, std::move(*list));
    return holder.attribute(name);
}

bool mayBePacked(std::string_view name)
{
    return !isResourceFork(name) && !gNativeDisabled;
}

// The file's packed attributes: nullopt when it has none (or they cannot be read, which is
// then in `failed`).
std::optional<PackedAttributes> readPack(const std::filesystem::path &path, int *failed = nullptr)
{
    std::vector<std::uint8_t> bytes;
    const auto result = detail::nativeGet(path, detail::nativeName(kPackedAttribute), bytes);
    if (result.status != NativeStatus::Done) {
        if (failed && result.status == NativeStatus::Failed)
            *failed = result.code;
        return std::nullopt;
    }
    // A pack of a later layout is left alone rather than read wrongly.
    return PackedAttributes::decode(bytes);
}

// Through descriptor when it is one (a file just made and still open), else by path.
detail::NativeResult writePack(
    const std::filesystem::path &path, const PackedAttributes &pack, int descriptor = -1)
{
    const std::string native = detail::nativeName(kPackedAttribute);
    if (pack.empty()) {
        const auto result = detail::nativeRemove(path, native);
        return result.status == NativeStatus::Absent ? detail::NativeResult {} : result;
    }
    if (descriptor >= 0)
        return detail::nativeSetOn(descriptor, native, pack.encode());
    return detail::nativeSet(path, native, pack.encode());
}

// A value kept natively, whether on its own or in the file's pack.
std::optional<std::vector<std::uint8_t>> nativeOrPackedValue(
    const std::filesystem::path &path, std::string_view name)
{
    if (auto pack = readPack(path)) {
        if (const auto *value = pack->find(name))
            return *value;
    }
    std::vector<std::uint8_t> value;
    if (detail::nativeGet(path, detail::nativeName(name), value).status == NativeStatus::Done)
        return value;
    return std::nullopt;
}

// Where the file has a pack, a value goes into it (Done), and its own native attribute, which
// would be a second copy, goes. Otherwise (Absent or Refused) the value is for the usual
// places, and the pack keeps no older copy of it.
detail::NativeResult setPackedValue(
    const std::filesystem::path &path, std::string_view name, std::span<const std::uint8_t> value)
{
    auto pack = readPack(path);
    if (!pack)
        return { NativeStatus::Absent, ENODATA };
    if (pack->set(name, value)) {
        const auto result = writePack(path, *pack);
        if (result.status == NativeStatus::Done) {
            detail::nativeRemove(path, detail::nativeName(name));
            return result;
        }
        if (result.status == NativeStatus::Failed)
            return result;
        pack->remove(name); // refused: the value goes elsewhere
    } else if (!pack->remove(name)) {
        return { NativeStatus::Absent, ENODATA };
    }
    const auto result = writePack(path, *pack);
    return result.status == NativeStatus::Failed
        ? result
        : detail::NativeResult { NativeStatus::Absent, ENODATA };
}

} // namespace

void setNativeAttributesDisabled(bool disabled)
{
    gNativeDisabled = disabled;
}

bool nativeAttributesDisabled()
{
    return gNativeDisabled;
}

std::optional<std::vector<std::uint8_t>> getExtendedAttribute(
    const std::filesystem::path &path, std::string_view name, Error *error)
{
    if (!detail::checkExists(path, error))
        return std::nullopt;
    if (mayBePacked(name)) {
        // A value is kept in one place only: the pack, its own native attribute or the
        // companion. The pack comes first, as work-mirror files keep everything there.
        int failed = 0;
        auto pack = readPack(path, &failed);
        if (failed) {
            setError(error, nativeError(failed, path, name, "read"));
            return std::nullopt;
        }
        if (const auto *value = pack ? pack->find(name) : nullptr)
            return *value;
        std::vector<std::uint8_t> value;
        const auto result = detail::nativeGet(path, detail::nativeName(name), value);
        if (result.status == NativeStatus::Done)
            return value;
        if (result.status == NativeStatus::Failed) {
            setError(error, nativeError(result.code, path, name, "read"));
            return std::nullopt;
        }
    }
    // Absent or refused natively: the companion may hold it (written here as a fallback, or by
    // another tool).
    Error readError;
    if (auto value = companionValue(path, name, &readError))
        return value;
    if (!readError.description.empty()) {
        setError(error, readError);
        return std::nullopt;
    }
    setError(error, absentError(path, name));
    return std::nullopt;
}

std::optional<std::size_t> extendedAttributeSize(
    const std::filesystem::path &path, std::string_view name, Error *error)
{
    if (!detail::checkExists(path, error))
        return std::nullopt;
    if (mayBePacked(name)) {
        if (const auto pack = readPack(path)) {
            if (const auto *value = pack->find(name))
                return value->size();
        }
        const auto result = detail::nativeSize(path, detail::nativeName(name));
        if (result.status == NativeStatus::Done)
            return result.size;
        if (result.status == NativeStatus::Failed) {
            setError(error, nativeError(result.code, path, name, "read"));
            return std::nullopt;
        }
    }
    // The sizes of the fork and the Finder info come from the companion's index alone.
    Error readError;
    std::optional<std::size_t> size;
    if (isResourceFork(name)) {
        size = companionEntrySize(path, AppleDouble::kResourceForkEntry, &readError);
    } else if (isFinderInfo(name)) {
        if (companionEntrySize(path, AppleDouble::kFinderInfoEntry, &readError))
            size = kFinderInfoSize;
    } else if (const auto value = companionValue(path, name, &readError)) {
        size = value->size();
    }
    if (size)
        return size;
    setError(error, readError.description.empty() ? absentError(path, name) : readError);
    return std::nullopt;
}

bool setExtendedAttribute(const std::filesystem::path &path, std::string_view name,
    std::span<const std::uint8_t> value, Error *error)
{
    if (!detail::checkExists(path, error))
        return false;
    if (isFinderInfo(name) && value.size() != kFinderInfoSize) {
        setError(error,
            detail::posixError(EINVAL,
                "The Finder info of " + detail::quoted(path) + " must be 32 bytes, not "
                    + std::to_string(value.size()) + "."));
        return false;
    }
    const std::string native = detail::nativeName(name);
    bool storedNatively = false;
    if (mayBePacked(name)) {
        const auto result = setPackedValue(path, name, value);
        if (result.status == NativeStatus::Failed) {
            setError(error, nativeError(result.code, path, name, "written"));
            return false;
        }
        storedNatively = result.status == NativeStatus::Done;
    }
    if (!storedNatively && mayBePacked(name)) {
        const auto result = detail::nativeSet(path, native, value);
        if (result.status == NativeStatus::Failed) {
            setError(error, nativeError(result.code, path, name, "written"));
            return false;
        }
        storedNatively = result.status == NativeStatus::Done;
    }

    if (storedNatively && !isFinderInfo(name)) {
        // Drop an older copy the companion may hold from a fallback; its index tells whether
        // there can be one without reading a large fork.
        const auto ids = companionEntryIds(path);
        if (std::find(ids.begin(), ids.end(), AppleDouble::kAttributesEntry) == ids.end())
            return true;
        auto existing = readCompanion(path);
        if (existing && existing->removeAttribute(name))
            return writeCompanion(path, *existing, error);
        return true;
    }
    // The Finder info keeps its place in an existing companion.
    if (isFinderInfo(name)
        && overwriteCompanionEntryStart(path, AppleDouble::kFinderInfoEntry, value))
        return true;
    Error readError;
    auto existing = readCompanion(path, &readError);
    if (!existing) {
        if (!readError.description.empty()) {
            setError(error, readError);
            return false;
        }
        // A Finder info kept natively needs no companion of its own: one is made only for
        // what has no other place (a resource fork, or attributes the file system refuses).
        if (storedNatively)
            return true;
        existing = AppleDouble();
        // A new companion carries the Finder info too, as other tools expect to find it there.
        if (isResourceFork(name) && !gNativeDisabled) {
            const auto info = nativeOrPackedValue(path, kFinderInfoAttribute);
            if (info && info->size() == kFinderInfoSize)
                existing->setEntry(AppleDouble::kFinderInfoEntry, finderInfoEntry(*info, nullptr));
        }
    }
    if (isResourceFork(name)) {
        existing->setEntry(AppleDouble::kResourceForkEntry, { value.begin(), value.end() });
    } else if (isFinderInfo(name)) {
        existing->setEntry(AppleDouble::kFinderInfoEntry,
            finderInfoEntry(value, existing->entry(AppleDouble::kFinderInfoEntry)));
    } else {
        existing->setAttribute(name, value);
        detail::nativeRemove(path, native); // a stale native value would shadow this one
    }
    return writeCompanion(path, *existing, error);
}

bool setExtendedAttributeOfNewFile(const std::filesystem::path &path, std::string_view name,
    std::span<const std::uint8_t> value, Error *error)
{
    if (!isResourceFork(name) && !gNativeDisabled
        && (!isFinderInfo(name) || value.size() == kFinderInfoSize)) {
        const auto result = detail::nativeSet(path, detail::nativeName(name), value);
        if (result.status == NativeStatus::Done)
            return true;
        if (result.status == NativeStatus::Failed) {
            setError(error, nativeError(result.code, path, name, "written"));
            return false;
        }
    }
    return setExtendedAttribute(path, name, value, error);
}

bool setExtendedAttributesOfNewFile(
    const std::filesystem::path &path, std::span<const NamedAttributeValue> values, Error *error)
{
    return setExtendedAttributesOfNewFile(-1, path, values, error);
}

bool setExtendedAttributesOfNewFile(int descriptor, const std::filesystem::path &path,
    std::span<const NamedAttributeValue> values, Error *error)
{
    PackedAttributes pack;
    std::vector<const NamedAttributeValue *> single;
    for (const auto &one : values) {
        if (isResourceFork(one.name)) {
            setError(error,
                detail::posixError(EINVAL,
                    "The resource fork of " + detail::quoted(path)
                        + " is not written with the other attributes."));
            return false;
        }
        if (isFinderInfo(one.name) && one.value.size() != kFinderInfoSize)
            return setExtendedAttribute(path, one.name, one.value, error); // its usual error
        if (gNativeDisabled || !pack.set(one.name, one.value))
            single.push_back(&one);
    }
    if (!pack.empty()) {
        const auto result = writePack(path, pack, descriptor);
        if (result.status == NativeStatus::Failed) {
            setError(error, nativeError(result.code, path, kPackedAttribute, "written"));
            return false;
        }
        if (result.status == NativeStatus::Refused) {
            for (const auto &one : values) {
                if (!setExtendedAttribute(path, one.name, one.value, error))
                    return false;
            }
            return true;
        }
    }
    for (const auto *one : single) {
        if (!setExtendedAttributeOfNewFile(path, one->name, one->value, error))
            return false;
    }
    return true;
}

bool removeExtendedAttribute(const std::filesystem::path &path, std::string_view name, Error *error)
{
    if (!detail::checkExists(path, error))
        return false;
    bool found = false;
    if (!isResourceFork(name)) {
        const auto result = detail::nativeRemove(path, detail::nativeName(name));
        if (result.status == NativeStatus::Failed) {
            setError(error, nativeError(result.code, path, name, "removed"));
            return false;
        }
        found = result.status == NativeStatus::Done;
    }
    if (mayBePacked(name)) {
        auto pack = readPack(path);
        if (pack && pack->remove(name)) {
            const auto result = writePack(path, *pack);
            if (result.status == NativeStatus::Failed) {
                setError(error, nativeError(result.code, path, name, "removed"));
                return false;
            }
            found = true;
        }
    }
    Error readError;
    if (auto companion = readCompanion(path, &readError)) {
        bool changed;
        if (isResourceFork(name))
            changed = companion->removeEntry(AppleDouble::kResourceForkEntry);
        else if (isFinderInfo(name))
            changed = companion->removeEntry(AppleDouble::kFinderInfoEntry);
        else
            changed = companion->removeAttribute(name);
        if (changed) {
            found = true;
            if (!writeCompanion(path, *companion, error))
                return false;
        }
    } else if (!readError.description.empty() && !found) {
        setError(error, readError);
        return false;
    }
    if (!found) {
        setError(error, absentError(path, name));
        return false;
    }
    return true;
}

std::vector<std::string> listExtendedAttributes(const std::filesystem::path &path)
{
    std::vector<std::string> names;
    const auto add = [&names](std::string name) {
        if (std::find(names.begin(), names.end(), name) == names.end())
            names.push_back(std::move(name));
    };
    if (!gNativeDisabled) {
        for (const auto &full : detail::nativeList(path)) {
            if (!full.starts_with("user."))
                continue;
            if (full.substr(5) != kPackedAttribute) {
                add(full.substr(5));
            } else if (const auto pack = readPack(path)) {
                for (auto &packed : pack->names())
                    add(std::move(packed));
            }
        }
    }
    const auto ids = companionEntryIds(path);
    const auto has
        = [&ids](std::uint32_t id) { return std::find(ids.begin(), ids.end(), id) != ids.end(); };
    if (has(AppleDouble::kFinderInfoEntry))
        add(kFinderInfoAttribute);
    if (has(AppleDouble::kAttributesEntry)) {
        if (auto list = readCompanionEntry(path, AppleDouble::kAttributesEntry)) {
            AppleDouble holder;
            holder.setEntry(AppleDouble::kAttributesEntry, std::move(*list));
            // The fork and the Finder info are read from their own entries only; a list that
            // names them (written by someone else) must not list what cannot be read.
            for (auto &name : holder.attributeNames()) {
                if (!isResourceFork(name) && !isFinderInfo(name))
                    add(std::move(name));
            }
        }
    }
    if (has(AppleDouble::kResourceForkEntry))
        add(kResourceForkAttribute);
    return names;
}

} // namespace quillane::platform
