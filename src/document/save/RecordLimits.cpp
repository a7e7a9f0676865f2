// SPDX-License-Identifier: Apache-2.0
#include "document/save/RecordLimits.h"

#include "core/convert/MacRoman.h"

namespace quillane::document::save {

std::optional<std::string> recordLimitProblem(const core::PackrillArchiveItem &item,
    std::uint64_t dataForkSize, std::uint64_t resourceForkSize)
{
    // The separator that joins the components is one byte, as "/" is: the stored name is as
    // long as the item's name in Mac OS Roman.
    const auto stored = core::utf8ToMacRoman(item.storedName.value_or(item.fileName));
    if (stored && stored->size() > kLongestStoredName)
        return "its name in the archive would be " + std::to_string(stored->size())
            + " bytes long; a NuFX record name can be at most " + std::to_string(kLongestStoredName)
            + " bytes";
    if (item.optionListSize > kLongestOptionList || item.optionListData.size() > kLongestOptionList)
        return "its option list of " + std::to_string(item.optionListSize)
            + " bytes is longer than a record can hold (" + std::to_string(kLongestOptionList)
            + ")";
    if (dataForkSize > kLargestFork)
        return "its data (" + std::to_string(dataForkSize)
            + " bytes) is larger than a record can hold (4 GB)";
    if (resourceForkSize > kLargestFork)
        return "its resource fork (" + std::to_string(resourceForkSize)
            + " bytes) is larger than a record can hold (4 GB)";
    return std::nullopt;
}

} // namespace quillane::document::save
