// SPDX-License-Identifier: Apache-2.0
#include "platform/plugin/FactoryRegistry.h"
#include "platform/plugin/PlatformIds.h"
#include "plugins/importer/ImporterEntryPoints.h"
#include "plugins/importer/ImporterPlugInIDs.h"
#include "plugins/preview/GeneratorEntryPoints.h"
#include "plugins/preview/PreviewPlugInIDs.h"

#include <gtest/gtest.h>

using namespace quillane::plugin;

namespace {

// Exercises the two plug-in objects as a host does: a C factory takes a type's bytes and returns
// an opaque pointer whose first field points to a function table. An accepted query adds a
// reference and a release takes one away; at zero the object goes and its factory's instance count
// drops. The tests compare those counts as absolute numbers across the whole process, so a test
// that makes an object must release it completely. The UUID parser and the count registry
// underneath are tested on their own at the end.
const Uuid kPreviewFactory = *Uuid::fromString(QUILLANE_PREVIEW_FACTORY_ID);
const Uuid kImporterFactory = *Uuid::fromString(QUILLANE_IMPORTER_FACTORY_ID);
const Uuid kSomeOtherID = *Uuid::fromString("0F1E2D3C-4B5A-6978-8796-A5B4C3D2E1F0");

// The object's first field is its table pointer, as in COM, so the opaque pointer is read as a
// pointer to a table pointer. The object must still be alive.
QLGeneratorInterfaceStruct *generatorTable(void *object)
{
    return *static_cast<QLGeneratorInterfaceStruct **>(object);
}
const MDImporterInterfaceStruct *importerTable(void *object)
{
    return *static_cast<MDImporterInterfaceStruct **>(object);
}

// A refused type must leave nothing behind: the count is read after each call, so an object made
// first and then rejected without being released would show. The generator's own callbacks
// interface ID is in the list because the factory takes a type ID, not an interface ID.
TEST(PreviewPlugInObject, FactoryAcceptsOnlyTheGeneratorType)
{
    for (const Uuid &type :
        { kMDImporterTypeID, kIUnknownUUID, kQLGeneratorCallbacksInterfaceID, kSomeOtherID }) {
        EXPECT_EQ(QuickLookGeneratorPluginFactory(nullptr, type.toBytes()), nullptr)
            << type.toString();
        EXPECT_EQ(instanceCountForFactory(kPreviewFactory), 0u);
    }
}

TEST(PreviewPlugInObject, QueryFillsTheTableAndCountsReferences)
{
    void *object = QuickLookGeneratorPluginFactory(nullptr, kQLGeneratorTypeID.toBytes());
    ASSERT_NE(object, nullptr);
    EXPECT_EQ(instanceCountForFactory(kPreviewFactory), 1u);
    QLGeneratorInterfaceStruct *table = generatorTable(object);
    EXPECT_EQ(table->_reserved, nullptr);
    EXPECT_EQ(table->GeneratePreviewForURL, nullptr); // entries 4-7 wait for the query
    EXPECT_EQ(table->GenerateThumbnailForURL, nullptr);

    // A non-null marker that is never dereferenced. It shows that a failed query itself clears the
    // output, which a null start could not prove.
    void *answer = reinterpret_cast<void *>(0x1);
    EXPECT_EQ(table->QueryInterface(object, kIUnknownUUID.toBytes(), &answer), kPlugInNoInterface);
    EXPECT_EQ(answer, nullptr);
    answer = reinterpret_cast<void *>(0x1);
    EXPECT_EQ(table->QueryInterface(object, kMDImporterInterfaceID.toBytes(), &answer),
        kPlugInNoInterface);
    EXPECT_EQ(answer, nullptr);

    ASSERT_EQ(table->QueryInterface(object, kQLGeneratorCallbacksInterfaceID.toBytes(), &answer),
        kPlugInOK);
    EXPECT_EQ(answer, object);
    EXPECT_EQ(table->GenerateThumbnailForURL, &GenerateThumbnailForURL);
    EXPECT_EQ(table->CancelThumbnailGeneration, &CancelThumbnailGeneration);
    EXPECT_EQ(table->GeneratePreviewForURL, &GeneratePreviewForURL);
    EXPECT_EQ(table->CancelPreviewGeneration, &CancelPreviewGeneration);

    // The total of 3 also shows that the two refused queries above added no reference.
    EXPECT_EQ(table->AddRef(object), 3u); // factory + query + this
    EXPECT_EQ(table->Release(object), 2u);
    EXPECT_EQ(table->Release(object), 1u);
    // The instance count follows objects, not references: it stays 1 until the last release.
    EXPECT_EQ(instanceCountForFactory(kPreviewFactory), 1u);
    EXPECT_EQ(table->Release(object), 0u); // gone, and its factory instance with it
    EXPECT_EQ(instanceCountForFactory(kPreviewFactory), 0u);
}

TEST(PreviewPlugInObject, EveryObjectHasItsOwnTable)
{
    void *first = QuickLookGeneratorPluginFactory(nullptr, kQLGeneratorTypeID.toBytes());
    void *second = QuickLookGeneratorPluginFactory(nullptr, kQLGeneratorTypeID.toBytes());
    ASSERT_TRUE(first && second);
    EXPECT_NE(generatorTable(first), generatorTable(second));
    EXPECT_EQ(instanceCountForFactory(kPreviewFactory), 2u);
    void *answer = nullptr;
    // Filling the entries of first must not show in second; a table shared by the two generator
    // objects would fail the check below.
    generatorTable(first)->QueryInterface(
        first, kQLGeneratorCallbacksInterfaceID.toBytes(), &answer);
    EXPECT_EQ(generatorTable(second)->GeneratePreviewForURL, nullptr);
    // first holds two references, one from the factory and one from the query, so it takes two
    // releases; second was not queried and needs one.
    QuickLookGeneratorPluginRelease(first);
    QuickLookGeneratorPluginRelease(first);
    EXPECT_EQ(instanceCountForFactory(kPreviewFactory), 1u);
    QuickLookGeneratorPluginRelease(second);
    EXPECT_EQ(instanceCountForFactory(kPreviewFactory), 0u);
}

// A generation already started runs to its end: cancelling neither releases the object nor
// touches its table, and works without a request (or an object) too.
TEST(PreviewPlugInObject, CancelDoesNothing)
{
    void *object = QuickLookGeneratorPluginFactory(nullptr, kQLGeneratorTypeID.toBytes());
    ASSERT_NE(object, nullptr);
    QLGeneratorInterfaceStruct *table = generatorTable(object);
    void *answer = nullptr;
    ASSERT_EQ(table->QueryInterface(object, kQLGeneratorCallbacksInterfaceID.toBytes(), &answer),
        kPlugInOK);
    // A copy by value, since comparing the live table with itself could not reveal a change.
    const QLGeneratorInterfaceStruct before = *table;

    table->CancelPreviewGeneration(object, nullptr);
    table->CancelThumbnailGeneration(object, nullptr);
    CancelPreviewGeneration(nullptr, nullptr);
    CancelThumbnailGeneration(nullptr, nullptr);

    EXPECT_EQ(generatorTable(object), table);
    EXPECT_EQ(table->GeneratePreviewForURL, before.GeneratePreviewForURL);
    EXPECT_EQ(table->GenerateThumbnailForURL, before.GenerateThumbnailForURL);
    EXPECT_EQ(table->CancelPreviewGeneration, before.CancelPreviewGeneration);
    EXPECT_EQ(table->CancelThumbnailGeneration, before.CancelThumbnailGeneration);
    EXPECT_EQ(instanceCountForFactory(kPreviewFactory), 1u);
    EXPECT_EQ(table->AddRef(object), 3u); // factory + query + this: no reference was dropped
    EXPECT_EQ(table->Release(object), 2u);
    EXPECT_EQ(table->Release(object), 1u);
    EXPECT_EQ(table->Release(object), 0u);
    EXPECT_EQ(instanceCountForFactory(kPreviewFactory), 0u);
}

TEST(ImporterPlugInObject, FactoryAcceptsOnlyTheImporterType)
{
    for (const Uuid &type :
        { kQLGeneratorTypeID, kIUnknownUUID, kMDImporterInterfaceID, kSomeOtherID }) {
        EXPECT_EQ(MetadataImporterPluginFactory(nullptr, type.toBytes()), nullptr)
            << type.toString();
        EXPECT_EQ(instanceCountForFactory(kImporterFactory), 0u);
    }
}

TEST(ImporterPlugInObject, AnswersItsInterfaceAndTheUnknownOne)
{
    void *object = MetadataImporterPluginFactory(nullptr, kMDImporterTypeID.toBytes());
    ASSERT_NE(object, nullptr);
    EXPECT_EQ(instanceCountForFactory(kImporterFactory), 1u);
    const MDImporterInterfaceStruct *table = importerTable(object);
    EXPECT_EQ(table->ImporterImportData, &GetMetadataForFile); // complete from the start

    void *answer = nullptr;
    EXPECT_EQ(table->QueryInterface(object, kIUnknownUUID.toBytes(), &answer), kPlugInOK);
    EXPECT_EQ(answer, object);
    EXPECT_EQ(table->QueryInterface(object, kMDImporterInterfaceID.toBytes(), &answer), kPlugInOK);
    answer = reinterpret_cast<void *>(0x1);
    EXPECT_EQ(table->QueryInterface(object, kQLGeneratorCallbacksInterfaceID.toBytes(), &answer),
        kPlugInNoInterface);
    EXPECT_EQ(answer, nullptr);

    // One reference from the factory and two from the accepted queries make 3, so the first
    // release returns 2; the refused query does not count.
    EXPECT_EQ(table->Release(object), 2u);
    EXPECT_EQ(table->Release(object), 1u);
    EXPECT_EQ(instanceCountForFactory(kImporterFactory), 1u);
    EXPECT_EQ(table->Release(object), 0u);
    EXPECT_EQ(instanceCountForFactory(kImporterFactory), 0u);
}

TEST(ImporterPlugInObject, ObjectsShareOneConstantTable)
{
    void *first = MetadataImporterPluginFactory(nullptr, kMDImporterTypeID.toBytes());
    void *second = MetadataImporterPluginFactory(nullptr, kMDImporterTypeID.toBytes());
    ASSERT_TRUE(first && second);
    // The opposite of the generator, whose query writes entries and so needs a table for each
    // object.
    EXPECT_EQ(importerTable(first), importerTable(second));
    MetadataImporterPluginRelease(first);
    MetadataImporterPluginRelease(second);
    EXPECT_EQ(instanceCountForFactory(kImporterFactory), 0u);
}

TEST(PlugInObject, FactoryAfterOneQueryAndTwoReleasesIsGone)
{
    void *object = QuickLookGeneratorPluginFactory(nullptr, kQLGeneratorTypeID.toBytes());
    void *answer = nullptr;
    QuickLookGeneratorQueryInterface(object, kQLGeneratorCallbacksInterfaceID.toBytes(), &answer);
    // A successful query answers with the object itself, so this drops one of two references on
    // the same object and the instance count stays 1.
    QuickLookGeneratorPluginRelease(answer);
    EXPECT_EQ(instanceCountForFactory(kPreviewFactory), 1u);
    QuickLookGeneratorPluginRelease(object);
    EXPECT_EQ(instanceCountForFactory(kPreviewFactory), 0u);
}

TEST(Uuid, ComparedByValueAndWrittenInUpperCase)
{
    const auto lower = Uuid::fromString("5e2d9680-5022-40fa-b806-43349622e5b9");
    ASSERT_TRUE(lower);
    // Equality is on the value, so the case of the text it was parsed from plays no part.
    EXPECT_EQ(*lower, kQLGeneratorTypeID);
    EXPECT_EQ(lower->toString(), "5E2D9680-5022-40FA-B806-43349622E5B9");
    EXPECT_EQ(Uuid::fromBytes(kIUnknownUUID.toBytes()), kIUnknownUUID);
    EXPECT_EQ(kIUnknownUUID.toString(), "00000000-0000-0000-C000-000000000046");
    // In order: empty, dashes missing, a last digit that is not hexadecimal, the fourth dash moved
    // to the end, and the first dash one place early. The last two have the right length and
    // number of dashes, so only a check of each dash's position refuses them.
    for (const char *bad :
        { "", "5E2D9680502240FAB80643349622E5B9", "5E2D9680-5022-40FA-B806-43349622E5BX",
            "5E2D9680-5022-40FA-B80643349622E5B9-", "5E2D968-05022-40FA-B806-43349622E5B9" })
        EXPECT_FALSE(Uuid::fromString(bad)) << bad;
}

TEST(FactoryRegistry, CountsPerFactoryAndIgnoresUnknownRemovals)
{
    const Uuid a = *Uuid::fromString("11111111-2222-3333-4444-555555555555");
    // A removal at zero must not go below it; an unsigned count would wrap to a huge number.
    removeInstanceForFactory(a);
    EXPECT_EQ(instanceCountForFactory(a), 0u);
    addInstanceForFactory(a);
    addInstanceForFactory(a);
    addInstanceForFactory(kSomeOtherID);
    EXPECT_EQ(instanceCountForFactory(a), 2u);
    removeInstanceForFactory(a);
    removeInstanceForFactory(a);
    // One removal more than the two additions: the count goes 2, 1, 0 and then stays 0.
    removeInstanceForFactory(a);
    EXPECT_EQ(instanceCountForFactory(a), 0u);
    EXPECT_EQ(instanceCountForFactory(kSomeOtherID), 1u);
    removeInstanceForFactory(kSomeOtherID);
}

} // namespace
