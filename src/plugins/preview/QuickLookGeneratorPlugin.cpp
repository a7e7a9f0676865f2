// SPDX-License-Identifier: Apache-2.0
#include "plugins/preview/GeneratorEntryPoints.h"
#include "plugins/preview/PreviewPlugInIDs.h"

#include "platform/plugin/PlatformIds.h"
#include "platform/plugin/PlugInObject.h"

// Offers the preview generator to a plug-in host through functions with C linkage and default
// visibility, so the host can find them by name. The factory answers for one type ID and creates
// an object whose function table starts with only the query and reference-counting entries. The
// host then queries that object for the generator interface, which fills in the thumbnail and
// preview entries. Lifetime is left to the shared plug-in object, to which the counting calls are
// passed on.
#define QUILLANE_EXPORT extern "C" __attribute__((visibility("default")))

using quillane::plugin::Uuid;
using quillane::plugin::UuidBytes;

// The host holds a pointer to the first field.
using QuickLookGeneratorPluginType = quillane::plugin::PlugInObject<QLGeneratorInterfaceStruct>;

namespace {

// Entries 4 to 7 stay empty until the host asks for the generator interface.
const QLGeneratorInterfaceStruct myInterfaceFtbl = {
    nullptr,
    QuickLookGeneratorQueryInterface,
    QuickLookGeneratorPluginAddRef,
    QuickLookGeneratorPluginRelease,
    nullptr,
    nullptr,
    nullptr,
    nullptr,
};

} // namespace

// The factory ID is dereferenced at once, so it must not be null.
QUILLANE_EXPORT QuickLookGeneratorPluginType *AllocQuickLookGeneratorPluginType(
    const Uuid *inFactoryID)
{
    // Each object fills in its own table when it is queried.
    return QuickLookGeneratorPluginType::createWithOwnTable(myInterfaceFtbl, *inFactoryID);
}

QUILLANE_EXPORT void DeallocQuickLookGeneratorPluginType(QuickLookGeneratorPluginType *instance)
{
    QuickLookGeneratorPluginType::destroy(instance);
}

// The instance pointer is cast straight back to the plug-in object, so it has to be one that the
// allocation function returned. Any other interface ID leaves the table unchanged, but still goes
// through answerQuery() for the reply.
QUILLANE_EXPORT PlugInResult QuickLookGeneratorQueryInterface(
    void *thisInstance, UuidBytes iid, void **ppv)
{
    const bool accepted
        = Uuid::fromBytes(iid) == quillane::plugin::kQLGeneratorCallbacksInterfaceID;
    if (accepted) {
        QLGeneratorInterfaceStruct *table
            = static_cast<QuickLookGeneratorPluginType *>(thisInstance)->conduitInterface;
        table->GenerateThumbnailForURL = GenerateThumbnailForURL;
        table->CancelThumbnailGeneration = CancelThumbnailGeneration;
        table->GeneratePreviewForURL = GeneratePreviewForURL;
        table->CancelPreviewGeneration = CancelPreviewGeneration;
    }
    return QuickLookGeneratorPluginType::answerQuery(thisInstance, accepted, ppv);
}

QUILLANE_EXPORT PlugInRefCount QuickLookGeneratorPluginAddRef(void *thisInstance)
{
    return QuickLookGeneratorPluginType::addRef(thisInstance);
}

QUILLANE_EXPORT PlugInRefCount QuickLookGeneratorPluginRelease(void *thisInstance)
{
    return QuickLookGeneratorPluginType::release(thisInstance);
}

QUILLANE_EXPORT void *QuickLookGeneratorPluginFactory(const void *, UuidBytes typeID)
{
    // Another type ID gets null before any object is created.
    if (Uuid::fromBytes(typeID) != quillane::plugin::kQLGeneratorTypeID)
        return nullptr;
    // The result is dereferenced unchecked, so the ID macro has to remain a well-formed UUID
    // string.
    const auto factoryID = Uuid::fromString(QUILLANE_PREVIEW_FACTORY_ID);
    return AllocQuickLookGeneratorPluginType(&*factoryID);
}
