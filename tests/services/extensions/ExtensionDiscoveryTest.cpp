// Finding, choosing and registering a bundle's extension packages, and the
// lookup of their entry points by name, over bundles written by the test.

#include "services/extensions/ExtensionDiscovery.h"
#include "player/core/security/PlayerSecurity.h"

#include "services/extensions/ExtensionSymbols.h"
#include "services/extensions/ExtensionTable.h"
#include "tests/player/core/PlayerTestSupport.h"
#include "tests/services/extensions/ExtensionBundle.h"
#include "tests/services/extensions/ExtensionWorld.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

namespace services {
namespace {

namespace fs = std::filesystem;

using test::Bundle;
using test::entry;

TEST(ExtensionDiscovery, ThePlatformEntryChosen)
{
    Bundle bundle;
    bundle.add("a", entry("default", "A1") + entry("iPhone-ARM", "A2") + entry("default", "A3"), {});
    bundle.add("b", entry("default", "B1") + entry("Other", "B2") + entry("default", "B3"), {});
    bundle.add("c", entry("Other", "C1"), {});
    bundle.add("d", entry("Linux-x86_64", "D1") + entry("default", "D2"), {});
    const std::vector<std::string> ids {"a", "b", "c", "d", "missing"};
    const auto descriptors = ExtensionDiscovery::readDescriptors(bundle.path(), ids);
    EXPECT_EQ(descriptors.size(), 4u);
    const struct {
        const char* platform;
        std::vector<std::string> chosen;   // "<id>:<initializer>"
    } cases[] = {
        { "iPhone-ARM", {"a:A2", "b:B3", "d:D2"} },
        { "Linux-x86_64", {"a:A3", "b:B3", "d:D1"} },
        { "Other", {"a:A3", "b:B2", "c:C1", "d:D2"} },
    };
    for (const auto& c : cases) {
        std::vector<std::string> chosen;
        for (const ExtensionInfo& info : ExtensionDiscovery::selectPlatforms(ids, descriptors, c.platform))
            chosen.push_back(info.extensionId + ":" + info.initializerName.value_or("-"));
        EXPECT_EQ(chosen, c.chosen) << c.platform;
    }
    // This runtime's own name.
    EXPECT_EQ(ExtensionDiscovery::selectPlatforms({"d"}, descriptors).at(0).platformName, "Linux-x86_64");
}

TEST(ExtensionDiscovery, WhatGetsRegistered)
{
    Bundle bundle;
    // Listed twice: one record, the first.
    bundle.add("twice", entry("default", "ProbeExtInit", true), {"default"});
    // The descriptor's id is not the folder's: the folder's (the listed) id counts.
    bundle.add("listed.name", entry("default", "ProbeExtInit"), {"default"}, "descriptor.name");
    // Silently absent: no library, no package, a descriptor that does not
    // parse, a descriptor that is a folder, no entry for this platform.
    bundle.add("nolibrary", entry("default", "ProbeExtInit"), {});
    bundle.add("broken", "<platform", {"default"});
    fs::create_directories(bundle.package("folder") / "META-INF/QNE/extension.xml");
    bundle.add("otherplatform", entry("Other", "ProbeExtInit"), {"Other"});
    // The library of the chosen entry is the one read.
    bundle.add("wrongfolder", entry("default", "ProbeExtInit"), {"Linux-x86_64"});
    const std::vector<std::string> ids {"twice", "listed.name", "twice", "nolibrary", "absent", "broken", "folder",
                                        "otherplatform", "wrongfolder"};
    {
        // One session (and process heap) at a time.
        test::LoadedSession loaded(bundle, ids);
        EXPECT_EQ(loaded.registered, 2);
        ExtensionTable* table = ExtensionTable::existing(&loaded.run.player().globals());
        ASSERT_NE(table, nullptr);
        EXPECT_EQ(table->size(), 2u);
        ASSERT_NE(table->find("listed.name"), nullptr);
        EXPECT_EQ(table->find("descriptor.name"), nullptr);

        // An application-deployed package reports a file: URL ending in "/", a
        // device-deployed one its native path.
        ExtensionRecord* app = table->find("twice");
        ASSERT_NE(app, nullptr);
        EXPECT_TRUE(app->appDeployed());
        EXPECT_EQ(app->directory(), "file://" + bundle.package("twice").string() + "/");
        ExtensionRecord* device = table->find("listed.name");
        EXPECT_FALSE(device->appDeployed());
        EXPECT_EQ(device->directory(), bundle.package("listed.name").string());
        EXPECT_EQ(device->initializerName(), "ProbeExtInit");
        EXPECT_EQ(device->finalizerName(), "ProbeExtFini");

        // Every library read was played, "twice"'s twice, each as "app:/<id>";
        // none of them is a movie, so none started.
        std::vector<std::string> played;
        for (const coreplayer::ScriptPlayer* movie : loaded.libraries->movies()) {
            played.push_back(movie->url());
            EXPECT_FALSE(movie->started()) << movie->url();
        }
        EXPECT_EQ(played, (std::vector<std::string> {"app:/twice", "app:/listed.name", "app:/twice"}));
    }

    // No list, or an empty one: nothing happens, not even a table.
    test::LoadedSession other(bundle, {});
    EXPECT_EQ(other.registered, 0);
    EXPECT_EQ(ExtensionTable::existing(&other.run.player().globals()), nullptr);
    EXPECT_TRUE(other.libraries->movies().empty());
    EXPECT_FALSE(other.run.player().security().securityContexts().applicationContext().hasExtensions);
}

// The initializer is looked up by its name, or with hidden symbols by
// "<id>_<name>"; a name the program has no row for initialises nothing.
TEST(ExtensionDiscovery, HiddenSymbolsAndMissingEntryPoints)
{
    const struct {
        const char* id;
        const char* initializer;
        bool hides;
        bool initialises;
    } cases[] = {
        { "qx.test.Probe", "ProbeExtInit", false, true },
        { "qx.test.Probe", "ProbeExtInit", true, true },
        { "other.id", "ProbeExtInit", false, true },
        { "other.id", "ProbeExtInit", true, false },
        { "qx.test.Probe", "", false, false },
        { "qx.test.Probe", "NoSuchInitializer", false, false },
    };
    for (const auto& c : cases) {
        test::LogRecorder log;
        ExtensionTable table;
        table.setHidesSymbols(c.hides);
        table.setHidesSymbols(!c.hides);   // read once: the first answer stays
        ExtensionRecord* record = table.add(c.id, "", false, "", c.initializer, "");
        ASSERT_NE(record, nullptr);
        EXPECT_EQ(table.add(c.id, "/elsewhere", true, "", "", ""), nullptr);
        test::probe() = test::ProbeState {};
        record->ensureInitialized();
        record->ensureInitialized();
        EXPECT_EQ(record->state(), 1);
        EXPECT_EQ(test::probe().extensionInitializations, c.initialises ? 1 : 0) << c.id << " " << c.initializer << " " << c.hides;
        EXPECT_EQ(record->hasContextInitializer(), c.initialises);
        // One line for a name the program has no entry point under, none for an empty name.
        const std::vector<std::string> lines = log.lines();
        EXPECT_EQ(lines.size(), !c.initialises && *c.initializer ? 1u : 0u) << c.id << " " << c.initializer;
        if (!lines.empty()) {
            EXPECT_NE(lines[0].find(std::string(c.id) + ": no entry point "), std::string::npos) << lines[0];
        }
    }
    EXPECT_NE(lookupExtensionSymbol("com.mirel.Vibration_ExtInitializer"), nullptr);
    EXPECT_EQ(lookupExtensionSymbol("com.mirel.Vibration_ExtInit"), nullptr);
    EXPECT_EQ(lookupExtensionSymbol(""), nullptr);
}

} // namespace
} // namespace services
