// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <cstdint>
#include <string>

namespace quillane::reader {

// Day, abbreviated month and year in local time and the C library's current locale:
// "05 Mar 1988". The year is the calendar year (never the week-numbering year, which differs
// around New Year).
std::string formatDate(std::int64_t unixTime);

} // namespace quillane::reader
