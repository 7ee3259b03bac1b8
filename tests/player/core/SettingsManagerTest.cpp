// The player's in-memory settings: lazy defaults that never overwrite,
// per-domain stores, the reset and the fixed answers of the dialog hooks.

#include "player/core/player/SettingsManager.h"

#include "legacy/objects/ScriptHeap.h"
#include "player/core/player/DebuggerSettings.h"
#include "player/core/security/PlayerSecurity.h"
#include "player/core/security/SecurityContext.h"
#include "player/core/security/SecurityContextTable.h"
#include "player/core/url/UrlResolution.h"
#include "legacy/objects/ValueConversions.h"
#include "tests/player/core/PlayerTestSupport.h"

#include <gtest/gtest.h>

namespace coreplayer::test {
namespace {

TEST(SettingsManager, DefaultsFillInWithoutOverwritingAndResetForgets)
{
    PlayerFixture fixture;
    TestPlayer* player = fixture.makePlayer();
    ASSERT_NE(player, nullptr);
    SettingsManager& settings = player->settingsManager();
    EXPECT_FALSE(settings.hasStore());

    // Every default of a fresh store, read through the typed operations.
    EXPECT_EQ(settings.getInt("secureCrossDomainCacheSize"), -1);
    EXPECT_TRUE(settings.hasStore());
    EXPECT_EQ(settings.getInt("gain"), 50);
    EXPECT_EQ(settings.getInt("defaultklimit"), 100);
    EXPECT_TRUE(settings.getBool("allowThirdPartyLSOAccess"));
    EXPECT_FALSE(settings.getBool("disallowP2PUplink"));
    EXPECT_EQ(settings.getString("defaultcamera"), "");
    EXPECT_TRUE(settings.get(nullptr, "trustedPaths").isObject());
    // Keys without a default read as undefined: 0, false, "undefined".
    EXPECT_FALSE(settings.getBool("debuggerListenForConnection"));
    EXPECT_EQ(settings.getInt("debuggerPort"), 0);
    // The debugger's keys have defaults only in a debugger's globals.
    EXPECT_FALSE(settings.getBool("debuggerLocalhost"));
    EXPECT_EQ(settings.getString("debuggerMachine"), "undefined");

    settings.setInt("secureCrossDomainCacheSize", 1024);
    settings.setString("defaultcamera", "Front");
    settings.setDefaults();
    EXPECT_EQ(settings.getInt("secureCrossDomainCacheSize"), 1024);
    EXPECT_EQ(settings.getString("defaultcamera"), "Front");
    settings.setBool("allowThirdPartyLSOAccess", false);
    EXPECT_FALSE(settings.getBool("allowThirdPartyLSOAccess"));

    // The player's reset forgets them all; the defaults come back.
    player->resetPlayer(true);
    EXPECT_FALSE(settings.hasStore());
    EXPECT_EQ(settings.getInt("secureCrossDomainCacheSize"), -1);
    EXPECT_EQ(settings.getString("defaultcamera"), "");
    EXPECT_TRUE(settings.getBool("allowThirdPartyLSOAccess"));
}

// The debugger record is kept in the manager under its five keys, so the
// player's reset forgets it as it forgets every other setting.
TEST(SettingsManager, TheDebuggerRecordLivesInTheStore)
{
    PlayerFixture fixture;
    TestPlayer* player = fixture.makePlayer();
    ASSERT_NE(player, nullptr);
    SettingsManager& settings = player->settingsManager();
    player->writeDebuggerSettings({false, "10.1.2.3", false, true, 7936});
    EXPECT_FALSE(settings.getBool("debuggerLocalhost"));
    EXPECT_EQ(settings.getString("debuggerMachine"), "10.1.2.3");
    EXPECT_FALSE(settings.getBool("debuggerDontShow"));
    EXPECT_TRUE(settings.getBool("debuggerListenForConnection"));
    EXPECT_EQ(settings.getInt("debuggerPort"), 7936);
    // Values stored by others are read through the legacy conversions.
    settings.setString("debuggerPort", "7937");
    settings.setNumber("debuggerListenForConnection", 0);
    DebuggerSettings read = player->readDebuggerSettings();
    EXPECT_EQ(read.port, 7937);
    EXPECT_FALSE(read.listenForConnection);
    EXPECT_EQ(read.machine, "10.1.2.3");

    // After a reset no key is stored: the record's defaults.
    player->resetPlayer(true);
    read = player->readDebuggerSettings();
    const DebuggerSettings defaults;
    EXPECT_EQ(read.localhost, defaults.localhost);
    EXPECT_EQ(read.machine, defaults.machine);
    EXPECT_EQ(read.dontShow, defaults.dontShow);
    EXPECT_EQ(read.listenForConnection, defaults.listenForConnection);
    EXPECT_EQ(read.port, defaults.port);
}

TEST(SettingsManager, DomainsKeepTheirOwnSettingsAndTheHooksAnswerFixed)
{
    PlayerFixture fixture;
    TestPlayer* player = fixture.makePlayer();
    ASSERT_NE(player, nullptr);
    SettingsManager& settings = player->settingsManager();
    SecurityContext* site = player->security().securityContexts().getContextForContent(
        UrlResolution("http://www.example.com/movie.qvx"), 10, true, 1, nullptr, false, nullptr, true);
    ASSERT_NE(site, nullptr);
    EXPECT_EQ(settings.domainKey(nullptr), "*");
    EXPECT_EQ(settings.domainKey(site), "www.example.com");

    legacy::ScriptHeap& heap = player->legacyHeap();
    settings.set(site, "disallowP2PUplink", legacy::ScriptAtom::boolean(true), true);
    EXPECT_TRUE(settings.get(site, "disallowP2PUplink").isBoolean());
    EXPECT_TRUE(settings.get(nullptr, "disallowP2PUplink").isUndefined());
    EXPECT_FALSE(settings.getBool("disallowP2PUplink"));
    // Without overwrite a stored value stays.
    settings.set(site, "gain", heap.number(7), false);
    settings.set(site, "gain", heap.number(9), false);
    EXPECT_EQ(legacy::atomToInt(settings.get(site, "gain")), 7);

    // The peer-to-peer question: the domain's setting, else the player's;
    // receiving alone is never refused.
    EXPECT_TRUE(settings.isPeerToPeerRefused(site, true));
    EXPECT_FALSE(settings.isPeerToPeerRefused(site, false));
    EXPECT_FALSE(settings.isPeerToPeerRefused(nullptr, true));
    settings.setBool("disallowP2PUplink", true);
    EXPECT_TRUE(settings.isPeerToPeerRefused(nullptr, true));
    settings.set(site, "disallowP2PUplink", legacy::ScriptAtom::boolean(false), true);
    EXPECT_FALSE(settings.isPeerToPeerRefused(site, true));

    const bool wasStarted = player->movieStarted();
    settings.getInt("gain");
    EXPECT_EQ(player->movieStarted(), wasStarted);
    for (SecurityContext* context : {static_cast<SecurityContext*>(nullptr), site}) {
        EXPECT_EQ(settings.deferralSwitch(), 0);
        EXPECT_EQ(settings.stageChildCount(), 0);
        EXPECT_FALSE(settings.isPointerInputWithheld());
        EXPECT_FALSE(settings.isDeviceAccessRefused(context, true));
        EXPECT_EQ(settings.storageLimit(context), -2);
        EXPECT_EQ(settings.localTrustAnswer(), 0);
        EXPECT_EQ(settings.localTrustMode(), 0);
    }
}

TEST(SettingsManager, TheDebuggersDefaultsAppearOnlyWhenDebugging)
{
    KKgc::test::ScopedHeap heap;
    GlobalsSandbox sandbox;
    GlobalsOptions options = sandbox.options(true, false);
    ASSERT_TRUE(options.isDebugger);
    CTGlobals globals(options);
    globals.startup();
    globals.setPlayerFactory(&PlayerFixture::makeTestPlayer);
    globals.initialize();
    {
        auto* player = static_cast<TestPlayer*>(globals.createPlayer(nullptr, nullptr));
        ASSERT_NE(player, nullptr);
        SettingsManager& settings = player->settingsManager();
        EXPECT_TRUE(settings.getBool("debuggerLocalhost"));
        EXPECT_TRUE(settings.getBool("debuggerDontShow"));
        EXPECT_EQ(settings.getString("debuggerMachine"), "");
        EXPECT_FALSE(settings.getBool("debuggerListenForConnection"));
        delete player;
    }
    globals.shutdown();
    globals.terminate();
}

} // namespace
} // namespace coreplayer::test
