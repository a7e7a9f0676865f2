// SPDX-License-Identifier: Apache-2.0
#include "app/window/WindowExtension.h"

namespace quillane::app {

namespace {
// Keeps the functions in a static built on first use, so registrations made during static
// initialisation find it ready in whatever order they run.
std::vector<WindowExtensionFn> &registry()
{
    static std::vector<WindowExtensionFn> extensions;
    return extensions;
}
} // namespace

WindowExtension::WindowExtension(WindowExtensionFn fn)
{
    registry().push_back(std::move(fn));
}

const std::vector<WindowExtensionFn> &WindowExtension::all()
{
    return registry();
}

} // namespace quillane::app
