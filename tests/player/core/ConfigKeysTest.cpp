/*
 * Feeds configuration text to applyConfigText and checks the settings that come out. The text is
 * applied as one kind of file, and the kind decides which keys count. Results go into the
 * GlobalsSettings named by a ConfigContext, which can also carry a GCHeapConfig for heap limits
 * and collector options, and switches by which the host overrides keys. Lines take effect in
 * order, and several files can be applied to the same settings, so the order of calls decides the
 * outcome: depending on the key, a later value replaces, joins or yields to the earlier one.
 */
#include "gc/config/GCHeapConfig.h"
#include "player/core/config/ConfigKeys.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>

namespace coreplayer {
namespace {

// Starts from fresh settings on each call, so cases cannot affect one another and a key that is
// not accepted leaves the default visible. Without a heapConfig, heap values reach the settings
// alone.
GlobalsSettings apply(ConfigFile file, const std::string& text, KKgc::GCHeapConfig* heapConfig = nullptr)
{
    GlobalsSettings settings;
    ConfigContext context { settings, heapConfig };
    applyConfigText(file, context, text.data(), text.size());
    return settings;
}

using Getter = std::function<int64_t(const GlobalsSettings&)>;

// The getter widens a field of whatever type to int64_t, so booleans, masks, colours and sizes can
// share one table.
struct NumberCase {
    ConfigFile file;
    const char* text;
    Getter get;
    int64_t expected;
};

const Getter kMaxWarnings = [](const GlobalsSettings& s) { return s.maxWarnings; };
const Getter kTimeout = [](const GlobalsSettings& s) { return s.networkRequestTimeoutMs; };
const Getter kVerbose = [](const GlobalsSettings& s) { return s.verboseFlags; };
const Getter kLogMask = [](const GlobalsSettings& s) { return s.logCategoryMask; };
const Getter kBuffered = [](const GlobalsSettings& s) { return s.traceOutputBuffered; };
const Getter kTraceEnable = [](const GlobalsSettings& s) { return s.traceOutputFileEnable; };
const Getter kPolicyLog = [](const GlobalsSettings& s) { return s.policyFileLog; };
const Getter kPolicyAppend = [](const GlobalsSettings& s) { return s.policyFileLogAppend; };
const Getter kScreenDPI = [](const GlobalsSettings& s) { return s.screenDPI; };
const Getter kFallbackColor = [](const GlobalsSettings& s) { return s.fontFallbackColor; };
const Getter kRunMode = [](const GlobalsSettings& s) { return s.vmRunMode; };
const Getter kStorageLimit = [](const GlobalsSettings& s) { return s.localStorageLimit; };
const Getter kDomainMatching = [](const GlobalsSettings& s) { return s.legacyDomainMatching; };
const Getter kStuck = [](const GlobalsSettings& s) { return s.scriptStuckTimeoutMs; };
const Getter kGPUMin = [](const GlobalsSettings& s) { return s.gpuMinSizePixels; };
const Getter kMute = [](const GlobalsSettings& s) { return s.muteAccelerometer; };
const Getter kStreamLimit = [](const GlobalsSettings& s) { return int64_t(s.urlStreamMemoryLimit); };
const Getter kThirdParty = [](const GlobalsSettings& s) { return s.thirdPartyStorage; };

constexpr auto User = ConfigFile::User;
constexpr auto Admin = ConfigFile::Admin;
constexpr auto Oem = ConfigFile::Oem;

// Several keys are converted from the unit in the file. NetworkRequestTimeout is in seconds, held
// between 1 and 30 and stored in milliseconds: 7 gives 7000 and 45 gives 30000.
// URLStreamMemoryLimit is in units of 2^20 bytes, and 0 or 4096, which would be 2^32 bytes, leave
// the default. ScriptStuckTimeout is also in seconds, and 9999999 stops at INT32_MAX instead of
// overflowing.
TEST(ConfigKeys, ValuesParseAsTabled)
{
    // Some stored values are codes and not the number written. TV3JIT stores 1 for 2, 2 for 0 and
    // 0 for 5; LegacyDomainMatching stores 3 for 1, 2 for 0 and 0 for 7. TV3Verbose joins the bits
    // of the names listed, while yes sets all 32. EnableFileLogging keeps the low eight bits, so
    // 511 (0x1FF) becomes 0xFF. A plain key given twice, such as ScreenDPI, takes the last value.
    const NumberCase cases[] = {
        { User, "MaxWarnings = -5", kMaxWarnings, -5 },
        { User, "MaxWarnings = x", kMaxWarnings, 0 },
        { User, "MaxWarnings=99999999999", kMaxWarnings, INT32_MAX },
        { User, "MaxWarnings=\n7", kMaxWarnings, 0 },   // a value never continues on the next line
        { Admin, "NetworkRequestTimeout = 0", kTimeout, 1000 },
        { Admin, "NetworkRequestTimeout = 7", kTimeout, 7000 },
        { Admin, "NetworkRequestTimeout = 45", kTimeout, 30000 },
        { Admin, "URLStreamMemoryLimit = 3", kStreamLimit, int64_t(3) << 20 },
        { Admin, "URLStreamMemoryLimit = 0", kStreamLimit, int64_t(kDefaultURLStreamMemoryLimit) },
        { Admin, "URLStreamMemoryLimit = 4096", kStreamLimit, int64_t(kDefaultURLStreamMemoryLimit) },
        { User, "URLStreamMemoryLimit = 3", kStreamLimit, int64_t(kDefaultURLStreamMemoryLimit) },   // the administrator's alone
        { Admin, "TV3Verbose = parse,traits", kVerbose, 0x44000000 },
        { Admin, "TV3Verbose = yes", kVerbose, 0xFFFFFFFF },
        { Admin, "TV3Verbose = builtins,execpolicy,interp", kVerbose, 0x92000000 },
        { Admin, "EnableFileLogging = 511", kLogMask, 0xFF },
        // Booleans: "1", "true" and "yes" in lower case only.
        { User, "TraceOutputBuffered = On", kBuffered, 0 },
        { User, "TraceOutputBuffered = ON", kBuffered, 0 },
        { User, "TraceOutputBuffered = on", kBuffered, 0 },
        { User, "TraceOutputBuffered = TRUE", kBuffered, 0 },
        { User, "TraceOutputBuffered = 0", kBuffered, 0 },
        { User, "TraceOutputBuffered =", kBuffered, 0 },
        { User, "TraceOutputBuffered = 1", kBuffered, 1 },
        { User, "TraceOutputBuffered = true", kBuffered, 1 },
        { User, "TraceOutputBuffered==  yes", kBuffered, 1 },
        // Keys are case-insensitive; the longest matching key wins.
        { User, "tracEoutputfileenable = yes", kTraceEnable, 1 },
        { User, "PolicyFileLogAppend=1", kPolicyAppend, 1 },
        { User, "PolicyFileLogAppend=1", kPolicyLog, 0 },
        { User, "PolicyFileLog=1", kPolicyLog, 1 },
        { User, "PolicyFileLog=1", kPolicyAppend, 0 },
        // Comments and what may stand before a key.
        { Oem, "ScreenDPI=300 # remark", kScreenDPI, 300 },
        { Oem, "# ScreenDPI=300", kScreenDPI, 72 },
        { Oem, "#\n  3ScreenDPI=12", kScreenDPI, 12 },   // "  3" before the key is skipped
        { Oem, "ScreenDPI=12\r\nScreenDPI=13", kScreenDPI, 13 },
        { Oem, "ScreenDPIx=5", kScreenDPI, 0 },   // the key followed by other letters: value "x=5"
        { Oem, "ScreenDPI=1 # ScreenDPI=2", kScreenDPI, 1 },
        { User, "ZTEShowFontFallbackColor = 00fF00", kFallbackColor, 0x00FF00 },
        { Admin, "TV3JIT=2", kRunMode, 1 },
        { Admin, "TV3JIT=0", kRunMode, 2 },
        { Admin, "TV3JIT=5", kRunMode, 0 },
        { Admin, "LocalStorageLimit=5", kStorageLimit, 5 },
        { Admin, "LocalStorageLimit=3\nLocalStorageLimit=6", kStorageLimit, 3 },
        { Admin, "LegacyDomainMatching=1", kDomainMatching, 3 },
        { Admin, "LegacyDomainMatching=0", kDomainMatching, 2 },
        { Admin, "LegacyDomainMatching=7", kDomainMatching, 0 },
        { Admin, "ScriptStuckTimeout=15", kStuck, 15000 },
        { Admin, "ScriptStuckTimeout=9999999", kStuck, INT32_MAX },
        { Admin, "MuteAccelerometer=0", kMute, 0 },
        { Admin, "ThirdPartyStorage=no", kThirdParty, 2 },
        { Admin, "", kMute, -1 },
        { Oem, "GPUMinSizePixels=-4", kGPUMin, 0 },
    };
    for (const NumberCase& c : cases)
        EXPECT_EQ(c.get(apply(c.file, c.text)), c.expected) << c.text;
}

// For text, # does not start a remark, so "Bye # now" is kept whole. Spaces are dropped at the end
// but tabs are not, and a carriage return ends the value as a line feed does.
TEST(ConfigKeys, TextValuesKeepTheirRemarksAndDropTrailingSpaces)
{
    // The pointer to member names the string field to compare, so one loop covers them all.
    struct Case {
        ConfigFile file;
        const char* text;
        std::string GlobalsSettings::*member;
        const char* expected;
    } cases[] = {
        { Oem, "FullScreenExitMessage = Bye # now  ", &GlobalsSettings::fullScreenExitMessage, "Bye # now" },
        { Oem, "FullScreenExitMessage=\ttab\t \r\nx", &GlobalsSettings::fullScreenExitMessage, "\ttab\t" },
        { User, "TraceOutputFileName = my_log-1.txt", &GlobalsSettings::traceOutputFileName, "my_log-1.txt" },
        { User, "TraceOutputFileName = a..b", &GlobalsSettings::traceOutputFileName, "" },
        { User, "TraceOutputFileName = my log.txt", &GlobalsSettings::traceOutputFileName, "" },
        { User, "TraceOutputFileName = caf\xC3\xA9.txt", &GlobalsSettings::traceOutputFileName, "" },
        { User, "TraceOutputFileName = ok.txt\nTraceOutputFileName = ../x", &GlobalsSettings::traceOutputFileName, "ok.txt" },
        { Admin, "ProductDisabled = AbC\nProductDisabled = XY", &GlobalsSettings::productDisabled, "abc,xy" },
        { Admin, "ProductDownloadBaseUrl = u1\nProductDownloadBaseUrl = [k]u2", &GlobalsSettings::productDownloadBaseUrl, "[default]u1[k]u2" },
        { Admin, "SettingsHost = settings.example", &GlobalsSettings::settingsPage, "" },
    };
    // A trace file name with "..", a space or a byte outside ASCII is refused, and a refused name
    // does not clear the one before: after ok.txt, ../x changes nothing. ProductDisabled lines are
    // put in lower case and joined with a comma. ProductDownloadBaseUrl lines are joined too, and
    // one without a bracketed key is filed under [default].
    for (const auto& c : cases)
        EXPECT_EQ(apply(c.file, c.text).*c.member, c.expected) << c.text;
    // Each line goes to the front of its list, so a later line comes before an earlier one.
    GlobalsSettings lists = apply(Admin, "EnableSocketsTo = a\nEnableSocketsTo = b");
    EXPECT_EQ(lists.enableSocketsTo, (std::vector<std::string> { "b", "a" }));
    GlobalsSettings preload = apply(User, "PreloadQvx = one.qvx\nPreloadQvx = two.qvx");
    EXPECT_EQ(preload.preloadList, (std::vector<std::string> { "two.qvx", "one.qvx" }));
}

// Limits are written in megabytes and stored in pages, 256 to the megabyte: 100 gives 25600. The
// most accepted is 4095, which is 0xFFF00 pages. The check must come before the conversion,
// because -16777216 * 256 is -2^32, which would wrap to 0 in 32 bits and pass for an ordinary
// value.
TEST(ConfigKeys, HeapLimitsRefuseNegativesAndClampBeforeConverting)
{
    struct Case {
        const char* text;
        uint32_t settingPages;   // the setting starts at 0
        uint32_t heapPages;      // the heap's soft limit starts at 777
    } cases[] = {
        { "HeapSoftLimit = 100", 25600, 25600 },
        { "HeapSoftLimit = 4095", 0xFFF00, 0xFFF00 },
        { "HeapSoftLimit = 4096", 0xFFF00, 0xFFF00 },
        { "HeapSoftLimit = 4097", 0xFFF00, 0xFFF00 },
        { "HeapSoftLimit = 0", 777, 777 },
        { "HeapSoftLimit = -1", 0, 777 },
        { "HeapSoftLimit = -16777216", 0, 777 },
    };
    for (const auto& c : cases) {
        KKgc::GCHeapConfig heapConfig;
        // A starting value of 777 tells the outcomes apart. A limit of 0 keeps the heap's own
        // figure and copies it into the setting, while a negative one changes neither.
        heapConfig.softLimitPages = 777;
        GlobalsSettings settings = apply(Oem, c.text, &heapConfig);
        EXPECT_EQ(settings.heapSoftLimitPages, c.settingPages) << c.text;
        EXPECT_EQ(heapConfig.softLimitPages, c.heapPages) << c.text;
    }
    KKgc::GCHeapConfig heapConfig;
    GlobalsSettings settings = apply(Oem, "HeapHardLimit=2\nHeapHardLimit=-3", &heapConfig);
    // 2 * 256 = 512; the negative line after it is dropped and does not reset the limit.
    EXPECT_EQ(settings.heapHardLimitPages, 512u);
    EXPECT_EQ(heapConfig.hardLimitPages, 512u);
}

TEST(ConfigKeys, LaterFilesOverwriteButOemCanOnlyLowerTheAssetCache)
{
    struct Case {
        const char* admin;
        const char* oem;
        int32_t size;
    } cases[] = {
        { "AssetCacheSize=50", "AssetCacheSize=80", 50 },
        { "AssetCacheSize=50", "AssetCacheSize=20", 20 },
        { "", "AssetCacheSize=80", 80 },
    };
    for (const auto& c : cases) {
        GlobalsSettings settings;
        // Both files go through one context, so the Oem text meets what the Admin text left: 80
        // after 50 stays at 50, 20 after 50 is taken, and 80 is taken when Admin gave no size.
        ConfigContext context { settings };
        applyConfigText(Admin, context, c.admin, strlen(c.admin));
        applyConfigText(Oem, context, c.oem, strlen(c.oem));
        EXPECT_EQ(settings.assetCacheSize, c.size) << c.admin << " / " << c.oem;
        EXPECT_TRUE(settings.assetCacheSizeSet);
    }
    GlobalsSettings settings;
    KKgc::GCHeapConfig heapConfig;
    ConfigContext context { settings, &heapConfig };
    const std::string user = "DisableDRC=1\nDisableIncrementalGC=1\nGCOption=-memstats";
    const std::string admin = "DisableDRC=0\nGCStats=1";   // GCStats belongs to kk.cfg: ignored here
    applyConfigText(User, context, user.data(), user.size());
    applyConfigText(Admin, context, admin.data(), admin.size());
    // The Disable keys are stored the other way round. The Admin file's DisableDRC=0 overrides the
    // User file's 1, which turns the feature on again, while DisableIncrementalGC is not named
    // there and so keeps the User value.
    EXPECT_TRUE(settings.deferredRefCounting);
    EXPECT_FALSE(settings.incrementalGC);
    EXPECT_FALSE(settings.gcStats);
    EXPECT_TRUE(heapConfig.memStats);   // from the collector option of kk.cfg
}

TEST(ConfigKeys, HostForcedTraceAndFixedNameIgnoreTheirKeys)
{
    GlobalsSettings settings;
    // The last two arguments give the trace switch and the trace file name to the host. Both keys
    // are then passed over, and the fields stay as they were even though the text sets them.
    ConfigContext context { settings, nullptr, true, true };
    const std::string text = "TraceOutputFileEnable=1\nTraceOutputFileName=mine.txt";
    applyConfigText(User, context, text.data(), text.size());
    EXPECT_EQ(settings.traceOutputFileEnable, 0);
    EXPECT_EQ(settings.traceOutputFileName, "");
}

TEST(ConfigScanner, ValueParsersStopAtTheBufferEnd)
{
    // No terminator after the value: the parsers must not read on.
    const char bytes[] = { 'M', 'a', 'x', 'W', 'a', 'r', 'n', 'i', 'n', 'g', 's', '=', '4', '2' };
    GlobalsSettings settings;
    ConfigContext context { settings };
    applyConfigText(User, context, bytes, sizeof(bytes));
    EXPECT_EQ(settings.maxWarnings, 42);
    // The length given is the only limit: 13 bytes end after the 4, so the value is 4 even though
    // a 2 follows in memory.
    applyConfigText(User, context, bytes, 13);
    EXPECT_EQ(settings.maxWarnings, 4);
    applyConfigText(User, context, bytes, 10);   // "MaxWarning" matches no key
    // Still the 4 from the call before, because the same settings are used throughout and a
    // cut-off key writes nothing.
    EXPECT_EQ(settings.maxWarnings, 4);
    // The same for a text value, which must be copied by length since no NUL follows the b.
    const char text[] = { 'P', 'r', 'e', 'l', 'o', 'a', 'd', 'Q', 'v', 'x', '=', 'a', 'b' };
    applyConfigText(User, context, text, sizeof(text));
    ASSERT_EQ(settings.preloadList.size(), 1u);
    EXPECT_EQ(settings.preloadList[0], "ab");
}

} // namespace
} // namespace coreplayer
