// SPDX-License-Identifier: Apache-2.0
#include "plugins/importer/ImporterEntryPoints.h"
#include "plugins/importer/ImporterPlugInIDs.h"

#include "platform/plugin/PlatformIds.h"
#include "platform/plugin/PlugInObject.h"

// Presents the importer to its host as a reference-counted plug-in object. The factory makes one
// for the importer type, built around a constant function table, and the host's later calls to
// query, retain, release or read metadata go through that table. The objects share nothing that
// changes here, as the table is constant.
#define QUILLANE_EXPORT extern "C" __attribute__((visibility("default")))

using quillane::plugin::Uuid;
using quillane::plugin::UuidBytes;

// The host holds a pointer to the first field.
using MetadataImporterPluginType = quillane::plugin::PlugInObject<const MDImporterInterfaceStruct>;

namespace {

// Complete from the start and shared by every object.
const MDImporterInterfaceStruct testInterfaceFtbl = {
    nullptr,
    MetadataImporterQueryInterface,
    MetadataImporterPluginAddRef,
    MetadataImporterPluginRelease,
    GetMetadataForFile,
};

} // namespace

// The ID is read through the pointer without a test, so it must not be null.
QUILLANE_EXPORT MetadataImporterPluginType *AllocMetadataImporterPluginType(const Uuid *inFactoryID)
{
    return MetadataImporterPluginType::create(testInterfaceFtbl, *inFactoryID);
}

QUILLANE_EXPORT void DeallocMetadataImporterPluginType(MetadataImporterPluginType *instance)
{
    MetadataImporterPluginType::destroy(instance);
}

QUILLANE_EXPORT PlugInResult MetadataImporterQueryInterface(
    void *thisInstance, UuidBytes iid, void **ppv)
{
    // The importer interface and the general IUnknown one are both answered with the same object;
    // answerQuery is told only whether the ID matched.
    const Uuid interfaceID = Uuid::fromBytes(iid);
    return MetadataImporterPluginType::answerQuery(thisInstance,
        interfaceID == quillane::plugin::kMDImporterInterfaceID
            || interfaceID == quillane::plugin::kIUnknownUUID,
        ppv);
}

QUILLANE_EXPORT PlugInRefCount MetadataImporterPluginAddRef(void *thisInstance)
{
    return MetadataImporterPluginType::addRef(thisInstance);
}

QUILLANE_EXPORT PlugInRefCount MetadataImporterPluginRelease(void *thisInstance)
{
    return MetadataImporterPluginType::release(thisInstance);
}

QUILLANE_EXPORT void *MetadataImporterPluginFactory(const void *, UuidBytes typeID)
{
    // Tested before an object is made, so a refusal leaves nothing to release.
    if (Uuid::fromBytes(typeID) != quillane::plugin::kMDImporterTypeID)
        return nullptr;
    // The ID is a constant of this plug-in, so the parse is not tested: text that does not parse
    // would leave nothing to dereference below.
    const auto factoryID = Uuid::fromString(QUILLANE_IMPORTER_FACTORY_ID);
    return AllocMetadataImporterPluginType(&*factoryID);
}
