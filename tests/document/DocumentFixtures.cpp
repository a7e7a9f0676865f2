// SPDX-License-Identifier: Apache-2.0
#include "DocumentFixtures.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace quillane::test {

TemporaryTmpdir::TemporaryTmpdir(const std::filesystem::path &folder)
{
    if (const char *old = std::getenv("TMPDIR"))
        old_ = old;
    setenv("TMPDIR", folder.c_str(), 1);
}

TemporaryTmpdir::~TemporaryTmpdir()
{
    if (old_)
        setenv("TMPDIR", old_->c_str(), 1);
    else
        unsetenv("TMPDIR");
}

std::vector<std::uint8_t> bytesOf(const std::string &text)
{
    return { text.begin(), text.end() };
}

void makeArchive(const std::filesystem::path &path, const std::vector<RecordSpec> &records)
{
    Error error;
    auto archive = archive::PackrillArchive::create(path, &error);
    ASSERT_TRUE(archive) << error.message();
    ASSERT_TRUE(archive->setCompression(0, &error)) << error.message();
    for (const RecordSpec &spec : records) {
        core::PackrillArchiveItem item;
        item.fileSysID = 1;
        item.fileSysInfo = spec.fileSysInfo;
        item.separator = core::PackrillArchiveItem::separatorForFileSysInfo(spec.fileSysInfo);
        item.access = 0xE3;
        item.fileType = spec.fileType;
        item.auxType = spec.auxType;
        item.storageType = spec.storageType;
        item.creationDateTime = 1'000'000'000;
        item.modificationDateTime = 1'100'000'000;
        item.archivedDateTime = 1'200'000'000;
        item.optionListSize = static_cast<std::uint16_t>(spec.optionList.size());
        item.optionListData = spec.optionList;
        item.storedName = spec.name;
        item.fileName = spec.name;
        std::optional<std::span<const std::uint8_t>> resource;
        if (spec.resource)
            resource = std::span<const std::uint8_t>(*spec.resource);
        std::uint32_t index = 0;
        ASSERT_TRUE(archive->addItemWithForks(item, spec.data, resource, &error, &index))
            << spec.name << ": " << error.message();
        if (spec.comment) {
            ASSERT_TRUE(
                archive->addComment(index, spec.comment->text, spec.comment->allocatedSize, &error))
                << error.message();
        }
    }
    ASSERT_TRUE(archive->flush(&error)) << error.message();
}

std::vector<RecordRead> readBack(const std::filesystem::path &path)
{
    std::vector<RecordRead> out;
    Error error;
    auto archive = archive::PackrillArchive::openReadOnly(path, &error);
    EXPECT_TRUE(archive) << error.message();
    if (!archive || !archive->readArchive(&error))
        return out;
    auto items = archive->items(&error);
    EXPECT_TRUE(items) << error.message();
    if (!items)
        return out;
    for (const auto &item : *items) {
        RecordRead record;
        record.item = item;
        record.data
            = archive->contentsOfDataForkForItem(item).value_or(std::vector<std::uint8_t> {});
        record.resource
            = archive->contentsOfResourceForkForItem(item).value_or(std::vector<std::uint8_t> {});
        record.comment = archive->commentForItem(item, &error);
        out.push_back(std::move(record));
    }
    return out;
}

std::vector<std::string> recordNames(const std::filesystem::path &path)
{
    std::vector<std::string> names;
    for (const auto &record : readBack(path))
        names.push_back(record.item.fileName);
    return names;
}

} // namespace quillane::test
