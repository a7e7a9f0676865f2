// SPDX-License-Identifier: Apache-2.0
#pragma once

#include "platform/plugin/Uuid.h"

#include <cstddef>

namespace quillane::plugin {

// While any object made by a factory lives, the factory is registered as in use, so that a host
// does not unload the plug-in under it. Process-wide and safe from any thread.
//
// A plug-in that carries its own copy of this layer still reaches the host's registry when the
// host exports its symbols (ENABLE_EXPORTS), since the host's definitions come first.
void addInstanceForFactory(const Uuid &factoryID);
void removeInstanceForFactory(const Uuid &factoryID);
std::size_t instanceCountForFactory(const Uuid &factoryID);

} // namespace quillane::plugin
