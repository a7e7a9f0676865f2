// SPDX-License-Identifier: Apache-2.0
#pragma once

#include "document/edit/AttributeBlock.h"
#include "document/edit/EditDelegate.h"
#include "support/NulibTree.h"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace quillane::core {
class NUTreeObject;
}
namespace quillane::document::edit {
class ArchiveEditor;
}

namespace quillane::test::edit {

// A window stand-in that answers Replace to the duplicate question and marks nothing.
class AlwaysReplace : public document::edit::EditDelegate {
public:
    bool replaceDuplicates() override { return true; }
    void setDirty(bool) override { }
};

// The entry called name directly inside folder (nullptr: the top level), or nullptr.
core::NUTreeObject *childNamed(
    document::edit::ArchiveEditor &editor, core::NUTreeObject *folder, const std::string &name);

using Bytes = std::vector<std::uint8_t>;

struct FileSpec {
    std::string data;
    std::optional<Bytes> resourceFork;
    std::uint32_t typeCode = 0;
    std::uint32_t creatorCode = 0;
    std::int64_t modificationDate = 1000000000; // 2001-09-09
    std::int64_t creationDate = 900000000; // 1998-07-09
    std::uint32_t permissions = 0640;
    std::optional<document::edit::AttributeBlock> block;
};

// Writes a file with the given content and metadata through the attribute layer.
void makeFile(const std::filesystem::path &path, const FileSpec &spec);

std::string contents(const std::filesystem::path &path);
std::optional<Bytes> resourceForkOf(const std::filesystem::path &path);
std::optional<Bytes> rawBlockOf(const std::filesystem::path &path);

// A block with every field set to something other than the default's.
document::edit::AttributeBlock sampleBlock();

std::int64_t blockArchiveTime(const document::edit::AttributeBlock &block);

// A saved archive as NuLib2 sees it: `nulib2 -v` and `-i` must succeed on it (test failures
// otherwise), then what `nulib2 -xe` writes. The caller skips first where nulib2 is missing.
std::optional<ExtractedTree> checkedByNulib(const std::filesystem::path &archive);
// An extracted file's bytes as text; "(missing)" when NuLib2 wrote no such file.
std::string extractedText(const ExtractedTree &tree, const std::string &name);

} // namespace quillane::test::edit
