// SPDX-License-Identifier: Apache-2.0
// The preview plug-in's path from bytes to page rows: reader, listing tree, numbering, rows.

#include "plugins/common/CoreConversions.h"
#include "plugins/preview/PreviewArchive.h"
#include "reader/PackrillArchive.h"

#include <cstddef>
#include <cstdint>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    using namespace quillane;
    std::vector<std::uint8_t> bytes(data, data + size);
    auto archive
        = reader::PackrillArchive::initWithData(std::move(bytes), plugin::previewReaderConfig());
    if (!archive || !archive->archiveItems())
        return 0;
    plugin::preview::PreviewArchive preview(std::move(archive));
    const std::string rows = preview.preRenderedTable();
    (void)rows;
    return 0;
}
