// SPDX-License-Identifier: Apache-2.0
#include "document/edit/ItemCopy.h"

#include "core/item/NuFXAttributeBlock.h"
#include "core/tree/KeptProdosTypes.h"
#include "document/MirrorAttributes.h"
#include "document/edit/AttributeBlock.h"
#include "document/edit/EditLog.h"
#include "platform/FileAttributes.h"
#include "platform/FileOperations.h"
#include "platform/xattr/ExtendedAttributes.h"

#include <fstream>
#include <iterator>
#include <system_error>
#include <vector>

namespace fs = std::filesystem;

namespace quillane::document::edit {

namespace {

Error creationError(const fs::path &to, const std::string &reason)
{
    Error error;
    error.domain = kCocoaErrorDomain;
    error.code = kFileWriteUnknownError;
    error.description = "The file \"" + to.filename().string() + "\" could not be created.";
    error.failureReason = reason;
    return error;
}

std::optional<std::vector<char>> readWhole(const fs::path &path)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return std::nullopt;
    std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (in.bad())
        return std::nullopt;
    return bytes;
}

// Writes a fresh file: whatever stood there before goes with its companion and attributes,
// so no stale block or fork survives the copy.
bool createFresh(const fs::path &to, const std::vector<char> &bytes, std::string &reason)
{
    std::error_code ec;
    const auto status = fs::symlink_status(to, ec);
    if (fs::exists(status)) {
        if (fs::is_directory(status)) {
            reason = "A folder of that name is in the way.";
            return false;
        }
        platform::removeItem(to);
    }
    std::ofstream out(to, std::ios::binary | std::ios::trunc);
    if (!out) {
        reason = "The destination cannot be written.";
        return false;
    }
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    out.close();
    if (!out) {
        reason = "The destination cannot be written.";
        return false;
    }
    return true;
}

} // namespace

bool isSafeEntryName(const std::string &name)
{
    return !name.empty() && name != "." && name != ".." && name.find('/') == std::string::npos
        && name.find('\0') == std::string::npos;
}

bool copyItemAtPath(
    const fs::path &from, const fs::path &to, bool createExtendedAttributes, Error *error)
{
    if (error)
        *error = Error {};

    Error attributeError;
    const auto attributes = platform::fileAttributes(from, &attributeError);
    if (!attributes || attributes->isDirectory) {
        if (attributes)
            attributeError = creationError(to, "The source is a folder.");
        logLine("Error: " + attributeError.message());
        setError(error, attributeError);
        return false;
    }

    std::error_code ec;
    const bool sameFile = fs::equivalent(from, to, ec);
    if (!sameFile) {
        const auto content = readWhole(from);
        std::string reason;
        if (!content || !createFresh(to, *content, reason)) {
            logLine("Error creating file");
            setError(error, creationError(to, content ? reason : "The source cannot be read."));
            return false;
        }

        const auto forkSize
            = platform::extendedAttributeSize(from, platform::kResourceForkAttribute);
        // An empty resource fork travels too: its record is an extended one.
        if (forkSize) {
            if (auto fork = platform::getExtendedAttribute(from, platform::kResourceForkAttribute))
                platform::setExtendedAttribute(to, platform::kResourceForkAttribute, *fork);
        }
        // The whole Finder info, so its flags come along with the type and creator codes, and
        // the exact types that the codes cannot hold (SYS $2000), which count only with them.
        if (auto finderInfo = platform::getExtendedAttribute(from, platform::kFinderInfoAttribute))
            platform::setExtendedAttribute(to, platform::kFinderInfoAttribute, *finderInfo);
        if (auto kept = platform::getExtendedAttribute(from, core::kProdosTypesAttribute))
            platform::setExtendedAttribute(to, core::kProdosTypesAttribute, *kept);
        // Last of the file's own metadata, so that writing the forks cannot touch the dates.
        Error applyError;
        if (!platform::setFileAttributes(to, *attributes, &applyError))
            logLine("Error: " + applyError.message());
    }

    if (!createExtendedAttributes)
        return true;

    AttributeBlock block;
    if (auto own = readAttributeBlock(from)) {
        block = *own;
        // An option list too long for the block travels beside it, and so does the record's
        // comment: both belong to the record the block describes.
        for (const char *name : { core::kOptionListAttribute, kCommentAttribute }) {
            if (auto value = platform::getExtendedAttribute(from, name))
                platform::setExtendedAttribute(to, name, *value);
        }
    } else {
        block = defaultAttributeBlock();
        setBlockFileSysInfo(block, 0x2F);
    }
    stampBlockArchiveDate(block);
    Error blockError;
    if (!writeAttributeBlock(to, block, &blockError)) {
        logLine("Error: " + blockError.message());
        setError(error, blockError);
        return false;
    }
    return true;
}

} // namespace quillane::document::edit
