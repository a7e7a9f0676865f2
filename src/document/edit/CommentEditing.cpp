// SPDX-License-Identifier: Apache-2.0
#include "document/edit/CommentEditing.h"

#include "core/convert/MacRoman.h"
#include "document/MirrorAttributes.h"
#include "document/edit/EditHistory.h"

#include <algorithm>

namespace quillane::document::edit {

// Writes a mirror file's comment as an undoable change. setMirrorComment() checks and converts the
// text before it touches the file, keeps the old state, writes, and records the step last.
// commentRoomFor() does not shrink the room: 200 stays 200 for a text of 50 bytes and grows to 250
// for one of 250.
std::uint32_t commentRoomFor(std::string_view text, std::optional<std::uint32_t> current)
{
    return std::max<std::uint32_t>(current.value_or(0), static_cast<std::uint32_t>(text.size()));
}

CommentEdit setMirrorComment(
    const std::filesystem::path &file, const std::string &text, EditHistory *history)
{
    const auto before = readCommentAttribute(file);
    if ((before && before->text == text) || (!before && text.empty()))
        return CommentEdit::Unchanged;
    // The archive holds Mac OS Roman with CR line ends.
    std::string stored = text;
    std::replace(stored.begin(), stored.end(), '\n', '\r');
    const auto bytes = core::utf8ToMacRoman(stored);
    if (!bytes)
        return CommentEdit::NotMacRoman;
    auto step = history ? history->begin("Edit Comment") : nullptr;
    // keep() has to copy the file before the write below; if it cannot, the comment is still
    // written, but without undo.
    if (step && !step->keep(file))
        step.reset();
    // The room is counted in Mac OS Roman bytes: "é" needs one there, not its two in UTF-8.
    const MirrorComment comment { text,
        commentRoomFor(
            *bytes, before ? std::optional<std::uint32_t>(before->allocatedSize) : std::nullopt) };
    if (!writeCommentAttribute(file, comment))
        return CommentEdit::Failed;
    if (step)
        history->push(std::move(step));
    return CommentEdit::Written;
}

} // namespace quillane::document::edit
