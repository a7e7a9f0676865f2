// SPDX-License-Identifier: Apache-2.0
#include "plugins/common/HostLocale.h"

#include <clocale>
#include <locale>
#include <mutex>
#include <string>

namespace quillane::plugin {

void followTheHostsLocale()
{
    static std::mutex mutex;
    static std::string followed = "C";
    const std::lock_guard lock(mutex);
    const char *current = std::setlocale(LC_ALL, nullptr);
    if (!current || followed == current)
        return;
    // The C library's name of a mixed locale ("LC_CTYPE=...;LC_NUMERIC=...;...") is one the C++
    // runtime reads back category by category; setting it as the global locale sets the same
    // name in the C library again, which changes nothing there.
    // A name this runtime cannot read leaves the locale it has: setting the classic one instead
    // would set "C" in the host's C library too.
    const std::string name = current;
    followed = name;
    try {
        std::locale::global(std::locale(name.c_str()));
    } catch (const std::exception &) {
    }
}

} // namespace quillane::plugin
