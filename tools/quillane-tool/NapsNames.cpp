// SPDX-License-Identifier: Apache-2.0
#include "NapsNames.h"

#include "core/item/PackrillArchiveItem.h"
#include "core/tree/KeptProdosTypes.h"
#include "document/MirrorAttributes.h"
#include "document/MirrorNames.h"
#include "document/edit/AttributeBlock.h"
#include "platform/FileAttributes.h"
#include "platform/xattr/ExtendedAttributes.h"

#include <cctype>
#include <cstdio>

namespace quillane::tool {

namespace {

// NuFX storage type of a record with a resource fork.
constexpr std::uint16_t kExtendedStorage = 5;

} // namespace

std::string napsSuffix(std::uint32_t fileType, std::uint32_t auxType, NapsFork fork)
{
    char text[40];
    if (fileType < 0x100 && auxType < 0x10000)
        std::snprintf(text, sizeof text, "#%02x%04x", unsigned(fileType), unsigned(auxType));
    else
        std::snprintf(text, sizeof text, "#%08x%08x", unsigned(fileType), unsigned(auxType));
    std::string suffix = text;
    if (fork == NapsFork::Resource)
        suffix += 'r';
    else if (fork == NapsFork::DiskImage)
        suffix += 'i';
    return suffix;
}

std::vector<std::string> napsComponents(const std::vector<std::string> &recordComponents)
{
    std::vector<std::string> out;
    for (const std::string &component : recordComponents) {
        if (component.empty() || component == ".")
            continue;
        if (component == "..") {
            out.push_back("%2E%2E");
            continue;
        }
        std::string host;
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

std::optional<NapsName> parseNapsName(const std::string &fileName)
{
    const auto hash = fileName.rfind('#');
    if (hash == std::string::npos || hash == 0)
        return std::nullopt;
    std::size_t digits = 0;
    while (hash + 1 + digits < fileName.size()
        && std::isxdigit(static_cast<unsigned char>(fileName[hash + 1 + digits])))
        ++digits;
    // "#ttaaaa", or NuLib2's long form "#tttttttt" "aaaaaaaa" (8 digits each) for types wider
    // than ProDOS's.
    if (digits != 6 && digits != 16)
        return std::nullopt;
    const std::size_t typeDigits = digits == 6 ? 2 : 8;
    NapsName parsed;
    parsed.fileType = static_cast<std::uint32_t>(
        std::stoul(fileName.substr(hash + 1, typeDigits), nullptr, 16));
    parsed.auxType = static_cast<std::uint32_t>(
        std::stoul(fileName.substr(hash + 1 + typeDigits, digits - typeDigits), nullptr, 16));
    std::size_t at = hash + 1 + digits;
    if (at < fileName.size() && fileName[at] == 'r') {
        parsed.fork = NapsFork::Resource;
        ++at;
    } else if (at < fileName.size() && fileName[at] == 'i') {
        parsed.fork = NapsFork::DiskImage;
        ++at;
    }
    // Nothing may follow but NuLib2's own extension ("#040000.TXT" from "-ee").
    if (at < fileName.size() && fileName[at] != '.')
        return std::nullopt;
    const std::string base = fileName.substr(0, hash);
    for (std::size_t i = 0; i < base.size(); ++i) {
        if (base[i] == '%' && i + 1 < base.size() && base[i + 1] == '%')
            ++i;
        parsed.name += base[i];
    }
    return parsed;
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
    if (const auto kept = core::keptProdosTypes(file, codes)) {
        item.fileType = kept->fileType;
        item.auxType = kept->auxType;
    }

    MirrorRecord record;
    record.fileType = item.fileType;
    record.auxType = item.auxType;
    record.isDisk = item.storageType == 512 || item.storageType == 524;
    record.modificationDate = host->modificationDate;
    if (const auto name = document::readRecordNameAttribute(file, relativePath)) {
        const std::optional<char> separator
            = item.separator ? std::optional<char>(item.separator->front()) : std::nullopt;
        record.components = document::splitRecordName(*name, separator);
    } else {
        record.components = document::splitRecordName(relativePath, '/');
    }
    if (!record.isDisk) {
        record.resourceFork
            = platform::getExtendedAttribute(file, platform::kResourceForkAttribute);
        record.hasResourceFork
            = record.resourceFork.has_value() || item.storageType == kExtendedStorage;
    }
    return record;
}

} // namespace quillane::tool
