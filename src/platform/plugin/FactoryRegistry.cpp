// SPDX-License-Identifier: Apache-2.0
#include "platform/plugin/FactoryRegistry.h"

#include <map>
#include <mutex>

namespace quillane::plugin {

namespace {

// Counts living objects per factory ID in one map, with every access under the same mutex; an ID
// without an entry counts as zero.
struct Registry {
    std::mutex mutex;
    std::map<Uuid, std::size_t> counts;
};

Registry &registry()
{
    static Registry instance;
    return instance;
}

} // namespace

void addInstanceForFactory(const Uuid &factoryID)
{
    Registry &r = registry();
    std::lock_guard lock(r.mutex);
    ++r.counts[factoryID];
}

void removeInstanceForFactory(const Uuid &factoryID)
{
    Registry &r = registry();
    std::lock_guard lock(r.mutex);
    const auto found = r.counts.find(factoryID);
    // Ignoring an unmatched removal keeps the unsigned count from wrapping.
    if (found == r.counts.end())
        return;
    // Erasing at zero leaves only factories in use in the map.
    if (--found->second == 0)
        r.counts.erase(found);
}

std::size_t instanceCountForFactory(const Uuid &factoryID)
{
    Registry &r = registry();
    std::lock_guard lock(r.mutex);
    const auto found = r.counts.find(factoryID);
    return found == r.counts.end() ? 0 : found->second;
}

} // namespace quillane::plugin
