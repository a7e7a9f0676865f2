// SPDX-License-Identifier: Apache-2.0
#include "reader/PackrillArchiveItem.h"

#include "reader/TextCompare.h"

namespace quillane::reader {

// Orders items by name; when either name is missing, the difference of two 0/1 flags gives -1, 0
// or 1.
int PackrillArchiveItem::compare(const PackrillArchiveItem &other) const
{
    if (!fileName || !other.fileName)
        return (fileName ? 1 : 0) - (other.fileName ? 1 : 0);
    return compareCaseInsensitive(*fileName, *other.fileName);
}

} // namespace quillane::reader
