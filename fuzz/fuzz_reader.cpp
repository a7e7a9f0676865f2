// SPDX-License-Identifier: Apache-2.0
// Feeds arbitrary bytes to the plug-ins' reader in both variants, as a damaged or hostile
// archive would reach it. The first byte picks the variant; the rest is the file.

#include "plugins/common/CoreConversions.h"
#include "reader/PackrillArchive.h"

#include <cstddef>
#include <cstdint>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    if (size == 0)
        return 0;
    using namespace quillane;
    const bool importer = (data[0] & 1) != 0;
    std::vector<std::uint8_t> bytes(data + 1, data + size);
    auto archive = reader::PackrillArchive::initWithData(std::move(bytes),
        importer ? plugin::importerReaderConfig() : plugin::previewReaderConfig());
    if (!archive)
        return 0;
    if (const auto items = archive->archiveItems()) {
        std::size_t total = 0;
        for (const auto &item : *items)
            total += item.fileName.value_or("").size() + item.comments.value_or("").size()
                + item.totalSizeText().size();
        (void)total;
    }
    return 0;
}
