// SPDX-License-Identifier: Apache-2.0
#include "support/MadeArchives.h"
#include "support/TestSupport.h"

#include "platform/plugin/FactoryRegistry.h"
#include "platform/plugin/PlatformIds.h"
#include "platform/plugin/PlugInBundle.h"
#include "platform/plugin/PlugInSession.h"

#include <gtest/gtest.h>
#include <map>

using namespace quillane;
using namespace quillane::plugin;

namespace {

// Loads the two built plug-in bundles into the test process and drives them as a host would: open
// a bundle or session, create an object for a type, ask it for an interface, release it. The
// registry's count of instances per factory ties the steps together, rising with each object
// created here and falling back to zero once it is given up.
const std::filesystem::path kPreview
    = std::filesystem::path(QUILLANE_PLUGIN_BUILD_DIR) / "quillane-preview";
const std::filesystem::path kImporter
    = std::filesystem::path(QUILLANE_PLUGIN_BUILD_DIR) / "quillane-importer";

// Takes the first factory in the description, so the bundle must declare at least one.
Uuid onlyFactory(const PlugInBundle &bundle)
{
    return bundle.description().factories.begin()->first;
}

TEST(PlugInLoading, ObjectsOfALoadedPlugInCountInTheHostsRegistry)
{
    Error error;
    auto bundle = PlugInBundle::load(kPreview, &error);
    ASSERT_NE(bundle, nullptr) << error.message();
    const Uuid factory = onlyFactory(*bundle);
    // A type the plug-in does not offer yields null and leaves the count at zero.
    EXPECT_EQ(bundle->createInstanceForType(kMDImporterTypeID), nullptr);
    EXPECT_EQ(instanceCountForFactory(factory), 0u);

    void *object = bundle->createInstanceForType(kQLGeneratorTypeID);
    ASSERT_NE(object, nullptr);
    EXPECT_EQ(instanceCountForFactory(factory), 1u);
    PlugInResult result = 0;
    EXPECT_EQ(queryInterface(object, kIUnknownUUID, &result), nullptr);
    EXPECT_EQ(result, kPlugInNoInterface);
    void *generator = queryInterface(object, kQLGeneratorCallbacksInterfaceID, &result);
    EXPECT_EQ(result, kPlugInOK);
    EXPECT_EQ(generator, object);
    // Creation gave one reference and the successful query a second, both on the same pointer, so
    // the releases return 1 and then 0.
    EXPECT_EQ(release(generator), 1u);
    EXPECT_EQ(release(object), 0u);
    EXPECT_EQ(instanceCountForFactory(factory), 0u);
}

TEST(PlugInLoading, ImporterThroughASession)
{
    const auto archive = test::madeArchive("nulib2/plain.shk"); // five records
    Error error;
    auto session
        = PlugInSession::open(kImporter, kMDImporterTypeID, kMDImporterInterfaceID, &error);
    ASSERT_NE(session, nullptr) << error.message();
    const auto factory
        = *Uuid::fromString(BundleDescription::load(kImporter / kBundleDescriptionFileName)
                                ->factories.begin()
                                ->first.toString());
    EXPECT_EQ(instanceCountForFactory(factory), 1u);

    std::map<std::string, std::vector<std::string>> attributes { { "kept", { "x" } } };
    // The map travels as the context pointer, since a lambda used as a plain callback cannot
    // capture it.
    MDAttributes dictionary { &attributes,
        [](MDAttributes *a, const char *key, const char *const *values, std::size_t count) {
            (*static_cast<std::map<std::string, std::vector<std::string>> *>(a->context))[key]
                = std::vector<std::string>(values, values + count);
        } };
    const auto &importer = session->functions<MDImporterInterfaceStruct>();
    EXPECT_TRUE(importer.ImporterImportData(
        session->interface(), &dictionary, "application/x-nufx", archive.c_str()));
    // "kept" plus the two lists below. The size is checked first because operator[] would add a
    // missing key.
    EXPECT_EQ(attributes.size(), 3u);
    EXPECT_EQ(attributes["com_vantrelle_Quillane_ItemNames"].size(), 5u);
    EXPECT_EQ(attributes["com_vantrelle_Quillane_ItemModDates"].size(), 5u);

    attributes = { { "kept", { "x" } } };
    // True with nothing set: success does not mean that attributes were added.
    EXPECT_TRUE(importer.ImporterImportData(
        session->interface(), &dictionary, "application/x-nufx", "/nonexistent"));
    EXPECT_EQ(attributes.size(), 1u); // unchanged

    session.reset();
    EXPECT_EQ(instanceCountForFactory(factory), 0u);
}

TEST(PlugInLoading, WrongTypeOrInterfaceIsRefused)
{
    Error error;
    EXPECT_EQ(
        PlugInSession::open(kPreview, kMDImporterTypeID, kQLGeneratorCallbacksInterfaceID, &error),
        nullptr);
    EXPECT_FALSE(error.message().empty());
    EXPECT_EQ(
        PlugInSession::open(kPreview, kQLGeneratorTypeID, kMDImporterInterfaceID, &error), nullptr);
    EXPECT_EQ(
        PlugInSession::open(kImporter, kMDImporterTypeID, kQLGeneratorCallbacksInterfaceID, &error),
        nullptr);
    // The importer answers to kIUnknownUUID, while the preview object in the first test refuses
    // it.
    EXPECT_NE(PlugInSession::open(kImporter, kMDImporterTypeID, kIUnknownUUID, &error), nullptr);
    EXPECT_EQ(PlugInBundle::load("/nonexistent/bundle", &error), nullptr);
}

} // namespace
