// SPDX-License-Identifier: Apache-2.0
#pragma once

namespace quillane::plugin {

// Makes the case folding and collation of this plug-in's global C++ locale (the order of names)
// those the host set in the C library. A plug-in with its own copy of the C++ runtime does not
// see the host's global C++ locale, only the C library's, which both share; a host sets both
// alike. Called by each entry point before it reads; cheap once the locale is in step.
void followTheHostsLocale();

} // namespace quillane::plugin
