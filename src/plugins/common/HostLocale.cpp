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
    static std::string followed = "C;C";
    const std::lock_guard lock(mutex);
    const char *ctype = std::setlocale(LC_CTYPE, nullptr);
    const char *collate = std::setlocale(LC_COLLATE, nullptr);
    if (!ctype || !collate)
        return;
    const std::string names = std::string(ctype) + ";" + collate;
    if (names == followed)
        return;
    followed = names;
    // Names are case-folded and collated (base/TextOrder.h); the C library does the rest
    // (dates, numbers). Only those two facets are made, not a whole named locale, which also
    // keeps the global C++ locale without a name, so setting it leaves the host's C library as
    // it is. A name this runtime cannot read leaves the locale it has.
    try {
        std::locale locale(std::locale::classic(), new std::ctype_byname<wchar_t>(ctype));
        locale = std::locale(locale, new std::collate_byname<wchar_t>(collate));
        std::locale::global(locale);
    } catch (const std::exception &) {
    }
}

} // namespace quillane::plugin
