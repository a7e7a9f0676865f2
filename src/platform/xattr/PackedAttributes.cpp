// SPDX-License-Identifier: Apache-2.0
#include "platform/xattr/PackedAttributes.h"

#include <algorithm>

namespace quillane::platform {

namespace {

// Keeps a sorted list of named values and converts it to and from one compact run of bytes. Names
// in a fixed table are written as a one-byte tag with their zero bytes cut from one end; other
// names are spelled out in full. canHold decides what may enter, set applies it to callers and to
// decode alike, and encode relies on that when it squeezes lengths into single bytes.
constexpr std::uint8_t kVersion = 1;
constexpr std::uint8_t kNamedTag = 0;
// The largest payload a one-byte length can state; the tag and length bytes themselves are not
// counted.
constexpr std::size_t kMaxEntry = 255;

// The end of a value that loses its zeros. restored must pad the same end that shortened cut.
enum class Shorten { ZeroTail, LeadingZeros };

struct KnownName {
    std::uint8_t tag;
    const char *name;
    std::size_t usualSize; // shortened only at this size; shorter entries come back at it
    bool exactSize; // values of any other size are not packed
    Shorten shorten;
};

// The names every mirror file carries. New names get new tags; a tag is never reused.
constexpr KnownName kKnown[] = {
    { 1, "com.apple.FinderInfo", 32, true, Shorten::ZeroTail },
    { 2, "com.apple.NuFX", 64, true, Shorten::ZeroTail },
    { 3, "org.quillane.CreationDate", 8, true, Shorten::LeadingZeros },
    { 4, "org.quillane.Comment", 4, false, Shorten::ZeroTail },
    { 5, "org.quillane.ProDOSTypes", 16, true, Shorten::ZeroTail },
};

const KnownName *knownByName(std::string_view name)
{
    for (const auto &known : kKnown) {
        if (name == known.name)
            return &known;
    }
    return nullptr;
}

const KnownName *knownByTag(std::uint8_t tag)
{
    for (const auto &known : kKnown) {
        if (tag == known.tag)
            return &known;
    }
    return nullptr;
}

// Sorting key: known names by tag, every other name after them by name.
std::pair<int, std::string_view> orderOf(std::string_view name)
{
    // 256 lies above any one-byte tag, so spelled-out names sort last. The returned view points
    // into the caller's name, which must outlive the key.
    const auto *known = knownByName(name);
    return { known ? known->tag : 256, known ? std::string_view() : name };
}

std::vector<std::uint8_t> shortened(const KnownName &known, std::span<const std::uint8_t> value)
{
    std::vector<std::uint8_t> out(value.begin(), value.end());
    // Other sizes stay whole, because restored pads up to the usual size and no further. A 6-byte
    // comment value ending in zeros keeps them and comes back unchanged.
    if (value.size() != known.usualSize)
        return out;
    if (known.shorten == Shorten::ZeroTail) {
        while (!out.empty() && out.back() == 0)
            out.pop_back();
    } else {
        // The date bytes 00 00 00 00 5F 00 00 01 become 5F 00 00 01. When all are zero nothing is
        // found, everything is erased, and the entry has length 0. A negative date starts with FF
        // and keeps its 8 bytes.
        const auto first = std::find_if(out.begin(), out.end(), [](std::uint8_t b) { return b; });
        out.erase(out.begin(), first);
    }
    return out;
}

std::vector<std::uint8_t> restored(const KnownName &known, std::span<const std::uint8_t> stored)
{
    std::vector<std::uint8_t> out(stored.begin(), stored.end());
    if (out.size() >= known.usualSize)
        return out;
    const std::size_t missing = known.usualSize - out.size();
    if (known.shorten == Shorten::ZeroTail)
        out.insert(out.end(), missing, 0);
    else
        out.insert(out.begin(), missing, 0);
    return out;
}

} // namespace

bool PackedAttributes::canHold(std::string_view name, std::size_t size)
{
    if (const auto *known = knownByName(name)) {
        // A 3-byte comment value is refused because it would come back padded to 4.
        if (known->exactSize ? size != known->usualSize : size < known->usualSize)
            return false;
        return size <= kMaxEntry;
    }
    // The name's length byte and the name share the entry: a 20-byte name leaves 234 bytes for the
    // value. The pack's own name is refused, so a pack cannot contain itself.
    return !name.empty() && name != kPackedAttribute && 1 + name.size() + size <= kMaxEntry;
}

std::optional<PackedAttributes> PackedAttributes::decode(std::span<const std::uint8_t> bytes)
{
    // A lone version byte is still valid and gives an empty pack.
    if (bytes.empty() || bytes[0] != kVersion)
        return std::nullopt;
    PackedAttributes pack;
    std::size_t at = 1;
    while (at + 2 <= bytes.size()) {
        const std::uint8_t tag = bytes[at];
        const std::size_t length = bytes[at + 1];
        at += 2;
        if (at + length > bytes.size())
            break; // cut short: what came before stands
        const auto payload = bytes.subspan(at, length);
        // Moves past the entry before looking inside it, so a malformed or unknown one can be
        // skipped without losing the place.
        at += length;
        if (tag == kNamedTag) {
            // The payload must hold the name length byte and the whole name; the value may be
            // empty.
            if (payload.empty() || 1 + std::size_t(payload[0]) > payload.size())
                continue;
            const std::string name(payload.begin() + 1, payload.begin() + 1 + payload[0]);
            // set checks the entry again, so an empty name is dropped, and a repeated name keeps
            // its last value.
            pack.set(name, payload.subspan(1 + payload[0]));
        } else if (const auto *known = knownByTag(tag)) {
            // Padding has to come before set, which refuses short values: 8 stored bytes of Finder
            // info become 32 here. A stored length above 32 is left alone and then refused.
            const auto value = restored(*known, payload);
            pack.set(known->name, value);
        }
        // An unknown tag comes from a later version of this layout; it is passed over.
    }
    return pack;
}

std::vector<std::uint8_t> PackedAttributes::encode() const
{
    std::vector<std::uint8_t> out { kVersion };
    // values_ is already in entry order, so no sorting is needed. A comment value of 05 00 00 00
    // is written as 04 01 05: tag, length, byte.
    for (const auto &[name, value] : values_) {
        if (const auto *known = knownByName(name)) {
            const auto stored = shortened(*known, value);
            out.push_back(known->tag);
            out.push_back(static_cast<std::uint8_t>(stored.size()));
            out.insert(out.end(), stored.begin(), stored.end());
        } else {
            out.push_back(kNamedTag);
            // Counts the name length byte, the name and the value: a 2-byte name with a 3-byte
            // value gives 6.
            out.push_back(static_cast<std::uint8_t>(1 + name.size() + value.size()));
            out.push_back(static_cast<std::uint8_t>(name.size()));
            out.insert(out.end(), name.begin(), name.end());
            out.insert(out.end(), value.begin(), value.end());
        }
    }
    return out;
}

// The pointer leads into values_, so a later set or remove can invalidate it. A stored empty value
// gives a pointer to an empty vector, not null.
const std::vector<std::uint8_t> *PackedAttributes::find(std::string_view name) const
{
    for (const auto &[key, value] : values_) {
        if (key == name)
            return &value;
    }
    return nullptr;
}

bool PackedAttributes::set(std::string_view name, std::span<const std::uint8_t> value)
{
    if (!canHold(name, value.size()))
        return false;
    const auto key = orderOf(name);
    // Finds the first entry that does not sort before the new one: either the same name, whose
    // value is replaced, or the place to insert. With tags 1 and 3 present, tag 2 goes between
    // them.
    auto it = std::find_if(values_.begin(), values_.end(),
        [&key](const auto &entry) { return !(orderOf(entry.first) < key); });
    if (it != values_.end() && it->first == name)
        it->second.assign(value.begin(), value.end());
    else
        values_.insert(it, { std::string(name), { value.begin(), value.end() } });
    return true;
}

bool PackedAttributes::remove(std::string_view name)
{
    const auto it = std::find_if(
        values_.begin(), values_.end(), [name](const auto &entry) { return entry.first == name; });
    if (it == values_.end())
        return false;
    // Erasing keeps the remaining entries in order, which set needs for its search.
    values_.erase(it);
    return true;
}

std::vector<std::string> PackedAttributes::names() const
{
    std::vector<std::string> out;
    out.reserve(values_.size());
    for (const auto &entry : values_)
        out.push_back(entry.first);
    return out;
}

} // namespace quillane::platform
