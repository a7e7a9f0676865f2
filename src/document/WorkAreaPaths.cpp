// SPDX-License-Identifier: Apache-2.0
// Where the work area lies, apart from the rest of WorkArea (which uses Qt): quillane-tool's
// front program checks the lengths of mirror paths by it without loading Qt.
#include "document/WorkArea.h"

#include <sys/stat.h>

#include <cstdlib>

namespace quillane::document {

std::filesystem::path WorkArea::temporaryDirectory()
{
    if (const char *tmp = std::getenv("TMPDIR"); tmp && tmp[0] == '/') {
        struct stat info { };
        if (::stat(tmp, &info) == 0 && S_ISDIR(info.st_mode))
            return std::filesystem::path(tmp).lexically_normal();
    }
    return "/tmp";
}

std::filesystem::path WorkArea::applicationWorkDirectory()
{
    return temporaryDirectory() / "Quillane";
}

} // namespace quillane::document
