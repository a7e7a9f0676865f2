// SPDX-License-Identifier: Apache-2.0
#include "platform/plugin/PlugInSession.h"

namespace quillane::plugin {

// Opens a plug-in in three dependent steps: load the bundle, have it create an object of the
// wanted type, then query that object for the interface. Each step needs the pointer from the one
// before, so the first failure ends the call with null. The session owns both references, and its
// destructor hands back whichever were obtained.
std::unique_ptr<PlugInSession> PlugInSession::open(const std::filesystem::path &bundleDirectory,
    const Uuid &typeID, const Uuid &interfaceID, Error *error)
{
    std::unique_ptr<PlugInSession> session(new PlugInSession);
    session->bundle_ = PlugInBundle::load(bundleDirectory, error);
    // Returning here destroys the half-built session; both pointers are still null, so its
    // destructor releases nothing.
    if (!session->bundle_)
        return nullptr;
    session->instance_ = session->bundle_->createInstanceForType(typeID);
    if (!session->instance_) {
        setError(error,
            Error { "QuillanePlugInDomain", 3, "The plug-in makes no object of the requested type.",
                bundleDirectory.string(), {}, {} });
        return nullptr;
    }
    PlugInResult result = kPlugInNoInterface;
    session->interface_ = queryInterface(session->instance_, interfaceID, &result);
    if (!session->interface_) {
        setError(error,
            Error { "QuillanePlugInDomain", 4,
                "The plug-in does not offer the requested interface.", bundleDirectory.string(), {},
                {} });
        return nullptr;
    }
    return session;
}

PlugInSession::~PlugInSession()
{
    // Objects go before the library may be unloaded (members are destroyed after this body).
    if (interface_)
        release(interface_);
    if (instance_)
        release(instance_);
}

} // namespace quillane::plugin
