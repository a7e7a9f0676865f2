// SPDX-License-Identifier: Apache-2.0
#include "support/NulibTree.h"

#include "support/TestSupport.h"

namespace quillane::test {

std::optional<ExtractedTree> nulibExtractTree(
    const std::filesystem::path &archive, std::string *why)
{
    TempDir dir;
    const auto absolute = std::filesystem::absolute(archive);
    const auto result = run({ "sh", "-c", "cd \"$1\" && exec nulib2 -xe \"$2\"", "sh",
        dir.path().string(), absolute.string() });
    if (result.exitCode != 0) {
        if (why)
            *why = result.out + result.err;
        return std::nullopt;
    }
    ExtractedTree tree;
    for (const auto &entry : std::filesystem::recursive_directory_iterator(dir.path())) {
        if (entry.is_regular_file())
            tree[entry.path().lexically_relative(dir.path()).string()] = readFile(entry.path());
    }
    return tree;
}

} // namespace quillane::test
