// SPDX-License-Identifier: Apache-2.0
#pragma once

#include "base/Error.h"
#include "platform/plugin/PlugInBundle.h"

#include <filesystem>
#include <memory>

namespace quillane::plugin {

// What a desktop service does with a plug-in for one request: load the bundle, make an object
// with a factory for the type, ask it for the interface and, when done, release both
// references. The interface pointer is a pointer to a pointer to the interface's function
// table.
class PlugInSession {
public:
    static std::unique_ptr<PlugInSession> open(const std::filesystem::path &bundleDirectory,
        const Uuid &typeID, const Uuid &interfaceID, Error *error = nullptr);
    ~PlugInSession();
    PlugInSession(const PlugInSession &) = delete;
    PlugInSession &operator=(const PlugInSession &) = delete;

    void *interface() const { return interface_; }
    template<typename Table> const Table &functions() const
    {
        return **static_cast<Table **>(interface_);
    }

private:
    PlugInSession() = default;
    std::unique_ptr<PlugInBundle> bundle_;
    void *instance_ = nullptr;
    void *interface_ = nullptr;
};

} // namespace quillane::plugin
