// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <functional>
#include <vector>

namespace quillane::app {

class NUWindowController;

// Code that adds behaviour to every archive window (context menu, drops, drag-out) registers
// one of these in its own file; each new window calls every registered function once its
// views and models exist:
//
//   static const quillane::app::WindowExtension editing{[](NUWindowController &window) {...}};
using WindowExtensionFn = std::function<void(NUWindowController &)>;

struct WindowExtension {
    explicit WindowExtension(WindowExtensionFn fn);
    static const std::vector<WindowExtensionFn> &all();
};

} // namespace quillane::app
