// SPDX-License-Identifier: Apache-2.0
// Arbitrary bytes as an AppleDouble companion, as another tool or a damaged disk would leave
// one beside a file: parsed in memory, read back through the companion readers the attribute
// layer uses, and rewritten. The readers must agree with each other and with the parser.

#include "TemporaryFolder.h"
#include "platform/xattr/AppleDouble.h"
#include "platform/xattr/ExtendedAttributes.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <span>
#include <string>
#include <system_error>
#include <vector>

namespace {

using quillane::platform::AppleDouble;
namespace fs = std::filesystem;
namespace platform = quillane::platform;

// Parses each input once in memory and holds every other reader to that result. The entry function
// compares the descriptor index first, runs the in-memory round trip only when parsing succeeded,
// and runs the file checks either way, because input that parse refuses must be refused from disk
// too. A disagreement ends in abort, which the fuzzer records as a crash.
[[noreturn]] void fail(const char *what)
{
    std::fprintf(stderr, "fuzz_appledouble: %s\n", what);
    std::abort();
}

void check(bool condition, const char *what)
{
    if (!condition)
        fail(what);
}

void writeFile(const fs::path &path, std::span<const std::uint8_t> bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(
        reinterpret_cast<const char *>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    // A failed open also leaves the stream in a failed state, so this one test catches it too.
    if (!out)
        fail("cannot write the companion");
}

// Entry order is ignored: each entry of a is looked up in b by id and compared byte for byte. The
// counts are compared first because extra entries in b would otherwise go unnoticed.
bool sameEntries(const AppleDouble &a, const AppleDouble &b)
{
    if (a.entries().size() != b.entries().size())
        return false;
    return std::all_of(a.entries().begin(), a.entries().end(), [&b](const AppleDouble::Entry &e) {
        const auto *other = b.entry(e.id);
        return other && *other == e.data;
    });
}

void exerciseInMemory(const AppleDouble &file)
{
    for (const auto &name : file.attributeNames())
        check(file.attribute(name).has_value(), "a listed attribute is not found");
    (void)file.creationDate();

    const auto bytes = file.serialize();
    const auto again = AppleDouble::parse(bytes);
    check(again.has_value(), "a serialized companion does not parse");
    check(sameEntries(file, *again), "serialize and parse do not round-trip");

    // Edits go to a copy because exerciseFiles later compares the disk against the parsed
    // original.
    AppleDouble changed = file;
    const std::uint8_t value[] = { 1, 2, 3 };
    changed.setAttribute("org.quillane.fuzz", value);
    const auto stored = changed.attribute("org.quillane.fuzz");
    check(stored && stored->size() == 3, "a set attribute is lost");
    check(changed.removeAttribute("org.quillane.fuzz"), "a set attribute cannot be removed");
    // One removal has to leave nothing under this name, even if the input already carried it
    // before the set.
    check(!changed.attribute("org.quillane.fuzz"), "a removed attribute is still there");
}

// The order of steps matters: comparisons with the input bytes come first, since the in-place
// update and the rewrite at the end change the companion on disk.
void exerciseFiles(std::span<const std::uint8_t> bytes, const std::optional<AppleDouble> &parsed)
{
    quillane::fuzz::TemporaryFolder folder("quillane-ad");
    const fs::path file = folder.path() / "f";
    writeFile(file, {});
    writeFile(platform::companionPath(file), bytes);

    quillane::Error error;
    const auto companion = platform::readCompanion(file, &error);
    check(companion.has_value() == parsed.has_value(), "readCompanion and parse disagree");
    if (!companion) {
        check(!error.description.empty(), "a damaged companion gives no error");
    } else {
        check(sameEntries(*companion, *parsed), "readCompanion and parse differ");
    }

    // The fixed ids are tried whether or not the input has them, which covers lookups of absent
    // entries. The input's own first id can add one outside this list.
    std::vector<std::uint32_t> ids
        = { AppleDouble::kResourceForkEntry, AppleDouble::kFileDatesEntry,
              AppleDouble::kFinderInfoEntry, AppleDouble::kAttributesEntry, 0 };
    if (parsed && !parsed->entries().empty())
        ids.push_back(parsed->entries().front().id);
    for (const std::uint32_t id : ids) {
        // Null stands for both a refused companion and an id the input lacks; in either case both
        // readers must return no value.
        const auto *expected = parsed ? parsed->entry(id) : nullptr;
        const auto entry = platform::readCompanionEntry(file, id);
        const auto size = platform::companionEntrySize(file, id);
        check(entry.has_value() == (expected != nullptr), "readCompanionEntry and parse disagree");
        check(size.has_value() == (expected != nullptr), "companionEntrySize and parse disagree");
        if (expected) {
            check(*entry == *expected, "readCompanionEntry reads other bytes");
            check(*size == expected->size(), "companionEntrySize gives another length");
        }
    }
    const auto listed = platform::companionEntryIds(file);
    check(listed.size() == (parsed ? parsed->entries().size() : 0),
        "companionEntryIds and parse disagree");

    // The attribute layer on top, with every attribute taken from the companion.
    for (const auto &name : platform::listExtendedAttributes(file)) {
        quillane::Error getError, sizeError;
        const auto value = platform::getExtendedAttribute(file, name, &getError);
        const auto size = platform::extendedAttributeSize(file, name, &sizeError);
        // This loop also runs for a refused companion, and any name listed then must still be
        // readable.
        check(value.has_value(), "a listed attribute cannot be read");
        check(size && *size == value->size(), "an attribute's size and value disagree");
    }
    if (!parsed)
        return;

    // The in-place Finder info update, then a whole rewrite read back.
    if (const auto *info = parsed->entry(AppleDouble::kFinderInfoEntry);
        info && info->size() >= 4) {
        // The size test above guarantees that these four bytes fit. info points into the parsed
        // copy, not the file, so it still gives the original length: a 32-byte entry must stay 32
        // bytes and now begin with TEXT.
        const std::uint8_t start[] = { 'T', 'E', 'X', 'T' };
        check(platform::overwriteCompanionEntryStart(file, AppleDouble::kFinderInfoEntry, start),
            "the Finder info cannot be updated in place");
        const auto updated = platform::readCompanionEntry(file, AppleDouble::kFinderInfoEntry);
        check(updated && updated->size() == info->size()
                && std::equal(start, start + 4, updated->begin()),
            "the in-place Finder info update is lost");
    }
    // parsed never received the TEXT change, so the companion read back must show the original
    // Finder info again.
    check(platform::writeCompanion(file, *parsed, &error), "a parsed companion cannot be written");
    const auto rewritten = platform::readCompanion(file, &error);
    // An empty companion is the one case where a successful write must leave no file to read back.
    if (parsed->empty()) {
        check(
            !rewritten && !fs::exists(platform::companionPath(file)), "an empty companion is kept");
    } else {
        check(rewritten && sameEntries(*rewritten, *parsed), "a rewritten companion differs");
    }
}

} // namespace

// libFuzzer calls this once, before the first input. The setting must be in place by then, so that
// the attribute calls in exerciseFiles are answered from the companion.
extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    platform::setNativeAttributesDisabled(true);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const std::span<const std::uint8_t> bytes(data, size);
    const auto parsed = AppleDouble::parse(bytes);

    // The index from the first bytes alone, as the file readers take it.
    const auto header = bytes.first(std::min<std::size_t>(size, 26));
    // A damaged header can announce an index longer than the input, and first() must not be asked
    // for more than the span holds, hence the cap. A 10-byte input gives at most a 10-byte head.
    // The full size is passed on separately because head no longer shows it.
    const auto head = bytes.first(std::min(size, AppleDouble::indexSize(header)));
    const auto descriptors = AppleDouble::readDescriptors(head, size);
    check(descriptors.has_value() == parsed.has_value(), "readDescriptors and parse disagree");

    if (parsed)
        exerciseInMemory(*parsed);
    exerciseFiles(bytes, parsed);
    return 0;
}
