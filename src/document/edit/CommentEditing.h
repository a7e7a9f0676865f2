// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

namespace quillane::document::edit {

class EditHistory;

// The room a record's comment thread keeps for new text: what it had, unless the text needs
// more (a comment edited on an Apple II keeps the room it was given).
std::uint32_t commentRoomFor(std::string_view text, std::optional<std::uint32_t> current);

enum class CommentEdit {
    Unchanged, // the text is the comment the file has
    Written,
    Failed, // the attribute could not be written
    NotMacRoman, // the text holds characters an archive cannot store
};

// Writes text as the comment of the mirror file (in the comment attribute a save stores), as
// one step of history ("Edit Comment") when history is given.
CommentEdit setMirrorComment(
    const std::filesystem::path &file, const std::string &text, EditHistory *history);

} // namespace quillane::document::edit
