// SPDX-License-Identifier: Apache-2.0
#include "NapsNames.h"

#include "core/item/PackrillArchiveItem.h"
#include "core/tree/KeptProdosTypes.h"
#include "document/MirrorAttributes.h"
#include "document/MirrorNames.h"
#include "document/edit/AttributeBlock.h"
#include "platform/FileAttributes.h"
#include "platform/xattr/ExtendedAttributes.h"

namespace quillane::tool {

namespace {

// NuFX storage type of a record with a resource fork.
constexpr std::uint16_t kExtendedStorage = 5;

} // namespace

// Keeps the order of the components and may return an empty list when all are dropped. What comes
// out is never empty, ".", ".." and holds no "/" or zero byte, so OutputFolder::join accepts each
// one.
std::vector<std::string> napsComponents(const std::vector<std::string> &recordComponents)
{
    std::vector<std::string> out;
    for (const std::string &component : recordComponents) {
        if (component.empty() || component == ".")
            continue;
        // Only a component that is exactly ".." is rewritten; "..A" cannot climb and goes through
        // the loop below.
        if (component == "..") {
            out.push_back("%2E%2E");
            continue;
        }
        std::string host;
        // Works byte by byte, so multi-byte characters pass unchanged: "A/B%" becomes "A%2FB%%". A
        // zero byte is escaped because it would end the path early in a system call.
        for (const char c : component) {
            if (c == '%')
                host += "%%";
            else if (c == '/')
                host += "%2F";
            else if (c == '\0')
                host += "%00";
            else
                host += c;
        }
        out.push_back(std::move(host));
    }
    return out;
}

std::optional<MirrorRecord> readMirrorRecord(
    const std::filesystem::path &file, const std::string &relativePath)
{
    const auto host = platform::fileAttributes(file);
    if (!host)
        return std::nullopt;
    const auto block = document::edit::attributeBlockOrDefault(file);
    core::PackrillArchiveItem item;
    item.setExtendedAttributes(block);
    const core::HfsCodes codes { host->hfsTypeCode, host->hfsCreatorCode };
    item.setAttributes({ codes, host->modificationDate, host->creationDate });
    // Kept ProDOS types are assigned last, so they win over whatever the attribute block and the
    // host's type codes left in the item.
    if (const auto kept = core::keptProdosTypes(file, codes)) {
        item.fileType = kept->fileType;
        item.auxType = kept->auxType;
    }

    MirrorRecord record;
    record.fileType = item.fileType;
    record.auxType = item.auxType;
    record.isDisk = item.storageType == 512 || item.storageType == 524;
    record.modificationDate = host->modificationDate;
    // The name stored with the file comes first and is cut at the record's own separator, if it
    // has one. Without a stored name, the path inside the mirror stands in, cut at "/".
    if (const auto name = document::readRecordNameAttribute(file, relativePath)) {
        const std::optional<char> separator
            = item.separator ? std::optional<char>(item.separator->front()) : std::nullopt;
        record.components = document::splitRecordName(*name, separator);
    } else {
        record.components = document::splitRecordName(relativePath, '/');
    }
    // A disk image has no forks, so both resource fork fields keep their defaults.
    if (!record.isDisk) {
        record.resourceFork
            = platform::getExtendedAttribute(file, platform::kResourceForkAttribute);
        // Extended storage counts even when the attribute is absent, so hasResourceFork can be
        // true while resourceFork is nullopt; check the optional before using its bytes.
        record.hasResourceFork
            = record.resourceFork.has_value() || item.storageType == kExtendedStorage;
    }
    return record;
}

} // namespace quillane::tool
