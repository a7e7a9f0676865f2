// SPDX-License-Identifier: Apache-2.0
#pragma once

namespace quillane::plugin {

// Makes the global C++ locale of this plug-in the locale the host set in the C library (names
// are collated and case-folded by it). A plug-in with its own copy of the C++ runtime does not
// see the host's global C++ locale, only the C library's, which both share; a host sets both
// alike. Called by each entry point before it reads; cheap once the locale is in step.
void followTheHostsLocale();

} // namespace quillane::plugin
