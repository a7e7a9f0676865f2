// SPDX-License-Identifier: Apache-2.0
#include "platform/plugin/BundleDescription.h"
#include "platform/plugin/PlatformIds.h"
#include "plugins/importer/ImporterPlugInIDs.h"
#include "plugins/preview/PreviewPlugInIDs.h"

#include <gtest/gtest.h>

using namespace quillane::plugin;

namespace {

// One built plug-in folder with what its description file has to say. The ID is kept as text and
// has to be a well-formed UUID, since the test dereferences the parsed value directly.
struct BundleCase {
    const char *folder;
    const char *factoryID;
    const char *factoryFunction;
    Uuid type;
};

class BuiltBundle : public testing::TestWithParam<BundleCase> { };

TEST_P(BuiltBundle, NamesTheFactoryTheLibraryAndTheContentTypes)
{
    const BundleCase &c = GetParam();
    quillane::Error error;
    // Reads the description from the build directory, so the plug-ins have to be built before this
    // test runs.
    const auto description = BundleDescription::load(
        std::filesystem::path(QUILLANE_PLUGIN_BUILD_DIR) / c.folder / kBundleDescriptionFileName,
        &error);
    ASSERT_TRUE(description) << error.message();
    const Uuid factory = *Uuid::fromString(c.factoryID);
    // The count is asserted first because at() throws on a missing key, which would hide the plain
    // failure message.
    ASSERT_EQ(description->factories.count(factory), 1u);
    EXPECT_EQ(description->factories.at(factory), c.factoryFunction);
    ASSERT_EQ(description->types.count(c.type), 1u);
    // Comparing the whole vector also fails when a second factory is registered for the type.
    EXPECT_EQ(description->types.at(c.type), std::vector<Uuid> { factory });
    EXPECT_EQ(description->contentTypes,
        (std::vector<std::string> { "application/x-nufx", "application/x-shrinkit" }));
    // The executable is named relative to the plug-in's own folder.
    EXPECT_TRUE(std::filesystem::exists(
        std::filesystem::path(QUILLANE_PLUGIN_BUILD_DIR) / c.folder / description->executable));
}

INSTANTIATE_TEST_SUITE_P(PlugIns, BuiltBundle,
    testing::Values(BundleCase { "quillane-preview", QUILLANE_PREVIEW_FACTORY_ID,
                        "QuickLookGeneratorPluginFactory", kQLGeneratorTypeID },
        BundleCase { "quillane-importer", QUILLANE_IMPORTER_FACTORY_ID,
            "MetadataImporterPluginFactory", kMDImporterTypeID }));

TEST(BundleDescription, RefusesMalformedDescriptions)
{
    // The last two texts do name an executable, which leaves the malformed UUIDs, "nope" as a
    // factory key and "bad" in a type's list, as the reason to refuse them.
    for (const char *json :
        { "", "[]", "{}", R"({"CFBundleExecutable": "x.so", "CFPlugInFactories": {"nope": "f"}})",
            R"({"CFBundleExecutable": "x.so", "CFPlugInTypes": {"5E2D9680-5022-40FA-B806-43349622E5B9": ["bad"]}})" }) {
        quillane::Error error;
        EXPECT_FALSE(BundleDescription::parse(json, &error)) << json;
        EXPECT_FALSE(error.message().empty());
    }
}

} // namespace
