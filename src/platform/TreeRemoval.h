// SPDX-License-Identifier: Apache-2.0
#pragma once

namespace quillane::platform {

// Removes a file, or a folder with everything inside it, walking with descriptors (openat,
// unlinkat) so that no path is ever longer than one name: trees deeper than PATH_MAX go too.
// Links are removed, never followed. It allocates nothing and calls only async-signal-safe
// functions, so a signal handler may use it. false when something could not be removed (what
// could be is gone); true when there was nothing there.
bool removeTree(const char *path);

// Removes the files directly inside `folder` whose names start with `prefix` (work files that
// share a stem), with the same guarantees; false when one could not be removed.
bool removeFilesStartingWith(const char *folder, const char *prefix);

} // namespace quillane::platform
