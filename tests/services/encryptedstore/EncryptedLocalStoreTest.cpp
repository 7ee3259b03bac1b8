// EncryptedLocalStore as movie code sees it, over a player's real sandbox:
// the items' life in one table of steps, the natives' answers beneath the
// script half, the errors, the store's folder on both sides of content
// version 21, and items kept across a second VM core over the same sandbox.

#include "services/encryptedstore/EncryptedLocalStoreClass.h"
#include "player/core/security/PlayerSecurity.h"

#include "platform/files/CTFileManager.h"
#include "platform/security/ItemStore.h"
#include "platform/security/KeychainItemStore.h"
#include "player/core/globals/CTGlobals.h"
#include "player/core/security/SecurityContextTable.h"
#include "tests/player/vm/AssemblyPieces.h"
#include "tests/player/vm/BoundPlayerProgram.h"
#include "vm/builtins/bytes/ByteArray.h"
#include "vm/builtins/bytes/ByteArrayObject.h"
#include "vm/core/coreservices/CoreStrings.h"
#include "vm/core/frames/MethodFrame.h"
#include "vm/core/strings/StringCopies.h"
#include "vm/core/traits/Traits.h"
#include "tests/support/ChildProcess.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

namespace coreplayer::test {
namespace {

using namespace qorex;
namespace fs = std::filesystem;

// cls() is the class EncryptedLocalStore; bytes() a new ByteArray;
// callN(object, name, ...) calls a public method by name.
const std::string kProgram = R"(
.method cls
.method bytes
)" + lateCallMethod(0) + lateCallMethod(1) + lateCallMethod(2) + R"(.method init
.body init max_stack=1 local_count=1 init_scope_depth=0 max_scope_depth=1
    getlocal0
    pushscope
    returnvoid
.body cls max_stack=2 local_count=1 init_scope_depth=0 max_scope_depth=1
    getlocal0
    pushscope
    getlex qname(package("zolvo.data"), "EncryptedLocalStore")
    returnvalue
.body bytes max_stack=2 local_count=1 init_scope_depth=0 max_scope_depth=1
    getlocal0
    pushscope
    findpropstrict qname(package("zolvo.utils"), "ByteArray")
    constructprop qname(package("zolvo.utils"), "ByteArray"), 0
    returnvalue
)" + lateCallBody(0) + lateCallBody(1) + lateCallBody(2) + R"(.script init
    .trait method "cls" cls
    .trait method "bytes" bytes
    .trait method "call0" call0
    .trait method "call1" call1
    .trait method "call2" call2
)";

// A null String gives "(null)", so a missing name shows up as a failed comparison rather than a
// crash. The std::string takes its own copy before the temporary StringUtf8Copy is destroyed at
// the end of the statement.
std::string utf8(String* s) { return s ? std::string(StringUtf8Copy(s).data()) : std::string("(null)"); }

// One player over the fixture's sandbox, with the store reachable both through script calls and as
// the native class object. Except for options(), contentOf(), text(), name() and root(), the
// helpers call functions of kProgram, so they work only inside bound.enter() after the program has
// been loaded.
class StoreRun {
public:
    StoreRun(PlayerFixture& fixture, const char* url = "app:/lab.qvx") : bound(fixture, options(url))
    {
        // Set before any script runs, because the store's folder is built from this id: the folder
        // test expects "org.example.lab" in its path.
        bound.player()->security().securityContexts().identity().applicationId = "org.example.lab";
    }
    static BoundPlayer::Options options(const char* url)
    {
        BoundPlayer::Options o;
        o.movieURL = url;
        return o;
    }

    // The size is passed along with the pointer, so the length is counted in UTF-8 bytes and a
    // name is not cut at an embedded NUL.
    Atom text(const std::string& s) { return bound.core()->strings().newStringUTF8(s.c_str(), int32_t(s.size()))->toAtom(); }
    Atom cls() { return bound.call("cls"); }
    // The class object itself carries the natives, so the atom returned by cls() is cast without a
    // check. A kProgram whose cls returned something else would make this pointer meaningless.
    EncryptedLocalStoreClass* native() { return static_cast<EncryptedLocalStoreClass*>(atomPointer<OxmObject>(cls())); }
    String* name(const std::string& s) { return bound.core()->strings().newStringUTF8(s.c_str(), int32_t(s.size())); }
    // Fills a script-made ByteArray straight through its buffer, without script write calls. Empty
    // content skips the write and leaves length 0, and the position ends at 0 in both cases.
    ByteArrayObject* bytes(const std::string& content)
    {
        auto* made = static_cast<ByteArrayObject*>(atomPointer<OxmObject>(bound.call("bytes")));
        if (!content.empty())
            made->array()->buffer().write(content.data(), uint32_t(content.size()));
        made->array()->setPosition(0);
        return made;
    }
    // Reads the whole array by its length, whatever its position, so NUL bytes survive. Length 0
    // is answered without touching the data pointer, which need not point at anything for an empty
    // array.
    static std::string contentOf(ByteArrayObject* array)
    {
        const ByteArray* a = array->array();
        return a->length() ? std::string(reinterpret_cast<const char*>(a->buffer().getData()), a->length()) : std::string();
    }

    // The script methods.
    void setItem(const std::string& n, const std::string& data)
    {
        // call2 takes the receiver, the method name and then the two arguments, so the call goes
        // through the public script method with its argument checks and not directly to the
        // native.
        bound.call("call2", {cls(), text("setItem"), text(n), bytes(data)->atom()});
    }
    // The item's bytes, or none for null.
    std::optional<std::string> getItem(const std::string& n)
    {
        Atom got = bound.call("call1", {cls(), text("getItem"), text(n)});
        // Script null becomes nullopt and an empty ByteArray would become "". Keeping the two
        // apart lets the steps below show that an item stored with no bytes reads back as null.
        if (got == kNullObjectAtom)
            return std::nullopt;
        return contentOf(static_cast<ByteArrayObject*>(atomPointer<OxmObject>(got)));
    }
    void removeItem(const std::string& n) { bound.call("call1", {cls(), text("removeItem"), text(n)}); }
    void reset() { bound.call("call0", {cls(), text("reset")}); }

    std::string root() const { return bound.player()->globals().fileManager().root(); }

    BoundPlayer bound;
};

TEST(EncryptedLocalStore, ItemsThroughTheScriptClass)
{
    PlayerFixture fixture;
    StoreRun run(fixture);
    const std::string accented = "caf\xc3\xa9 \xe6\x97\xa5\xe6\x9c\xac";   // "café 日本"
    enum class Op { Set, Get, Remove, Reset };
    struct Step {
        Op op;
        std::string name;
        std::optional<std::string> value;   // Set: the data; Get: the expected answer (none: null)
    };
    // The steps share one store and run in this order, each depending on what came before: "a" is
    // read again after "b" is removed to show that a removal touches its own item alone. The
    // length 9 is 3 + 1 + 5 bytes; without it the literal would end at its NUL as "two". The
    // second spelling of the accented name writes e plus a combining accent (cc 81) where the
    // first has the single character c3 a9.
    const std::vector<Step> steps = {
        {Op::Get, "never", std::nullopt},
        {Op::Set, "a", "one"},
        {Op::Set, "a", std::string("two\0bytes", 9)},   // a replace keeps the item, with the new bytes
        {Op::Get, "a", std::string("two\0bytes", 9)},
        {Op::Remove, "absent", {}},
        {Op::Set, accented, "x"},
        {Op::Get, accented, "x"},
        {Op::Get, "cafe\xcc\x81 \xe6\x97\xa5\xe6\x9c\xac", std::nullopt},   // another spelling is another name
        {Op::Set, "empty", ""},
        {Op::Get, "empty", std::nullopt},
        {Op::Set, "b", "bee"},
        {Op::Remove, "b", {}},
        {Op::Get, "b", std::nullopt},
        {Op::Get, "a", std::string("two\0bytes", 9)},
        {Op::Reset, "", {}},
        {Op::Get, "a", std::nullopt},
        {Op::Get, accented, std::nullopt},
        {Op::Set, "after reset", "still works"},
        {Op::Get, "after reset", "still works"},
    };
    run.bound.enter([&] {
        // A failed ASSERT here returns from the lambda, not from the test body, so code after
        // enter() would still run.
        ASSERT_TRUE(run.bound.load(kProgram, true));
        for (size_t i = 0; i < steps.size(); ++i) {
            const Step& s = steps[i];
            // Each step has its own raisedBy, so an error is reported with the index of the step
            // that caused it and the later steps still run.
            Thrown raised = run.bound.raisedBy([&] {
                switch (s.op) {
                case Op::Set:
                    // A Set step must carry a value, since the optional is dereferenced unchecked;
                    // the empty item therefore passes "" and not nullopt.
                    run.setItem(s.name, *s.value);
                    break;
                case Op::Get:
                    EXPECT_EQ(run.getItem(s.name), s.value) << "step " << i;
                    break;
                case Op::Remove:
                    run.removeItem(s.name);
                    break;
                case Op::Reset:
                    run.reset();
                    break;
                }
            });
            // Reading a missing item and removing an absent one count as success too: neither may
            // raise.
            EXPECT_FALSE(raised.raised) << "step " << i << " raised #" << raised.id;
        }
    });
}

TEST(EncryptedLocalStore, TheNativesLeaveTheArrayAloneWithoutBytesAndReplaceItWithThem)
{
    PlayerFixture fixture;
    StoreRun run(fixture);
    run.bound.enter([&] {
        ASSERT_TRUE(run.bound.load(kProgram, true));
        // The natives ask the running code's privilege: they run here as
        // code of the application's movie.
        ScriptMovie& movie = run.bound.movie();
        MethodFrame code;
        // The frame makes the movie's code context the running one, which a direct C++ call would
        // otherwise lack. It has to be entered before the first native call and left through the
        // same core after the last.
        code.enter(run.bound.core(), PlayerCodeContext::create(run.bound.player()->gc(), movie.domainEnv(),
                                                               PlayerOxmCore::createCompatibilityFlags(movie.version()), &movie)
                                         ->asCodeContext());
        EncryptedLocalStoreClass* store = run.native();
        ByteArrayObject* kept = run.bytes("keep me");
        // Position 3 lies inside the 7 bytes of "keep me", so a rewind to 0 or a move to the end
        // would both be noticed.
        kept->array()->setPosition(3);
        EXPECT_EQ(store->getItemNative(run.name("never"), kept), 0u);
        EXPECT_EQ(StoreRun::contentOf(kept), "keep me");
        EXPECT_EQ(kept->array()->position(), 3u);
        // An item without bytes is stored with result 0 but then reads like a missing one: the
        // read also answers 0 and leaves the array as it was. This is what makes the script's
        // getItem return null for "empty".
        ASSERT_EQ(store->setItemNative(run.name("zero"), run.bytes(""), false), 0u);
        EXPECT_EQ(store->getItemNative(run.name("zero"), kept), 0u);
        EXPECT_EQ(StoreRun::contentOf(kept), "keep me");
        // With bytes: emptied first, position 0 after.
        ASSERT_EQ(store->setItemNative(run.name("short"), run.bytes("ab"), false), 0u);
        // The two new bytes replace all seven old ones. Written over the old content without
        // emptying it first, they would leave "abep me".
        EXPECT_EQ(store->getItemNative(run.name("short"), kept), 0u);
        EXPECT_EQ(StoreRun::contentOf(kept), "ab");
        EXPECT_EQ(kept->array()->position(), 0u);
        EXPECT_EQ(store->removeItemNative(run.name("absent")), 0u);
        // No application hash exists: a strongly bound item cannot be made.
        EXPECT_EQ(store->setItemNative(run.name("bound"), run.bytes("x"), true), 6u);
        EXPECT_EQ(store->resetNative(), 0u);
        // After the reset "short" is missing, so the "ab" still in the array is left from the
        // earlier read and does not come from the store. The result 0 alone does not tell a found
        // item from a missing one.
        EXPECT_EQ(store->getItemNative(run.name("short"), kept), 0u);
        EXPECT_EQ(StoreRun::contentOf(kept), "ab");
        // Pairs with code.enter() above, on the same core, before the lambda gives control back to
        // the player.
        code.exit(run.bound.core());
    });
}

// The class and message of a raised error.
struct Raised {
    // "(none)" when nothing was raised, the value the version test below compares with.
    std::string errorClass;
    std::string message;
    // 0 when nothing was raised, and also for the errors that report a store failure, so the id
    // alone does not tell these two apart.
    int32_t id;
    bool operator==(const Raised&) const = default;
};

// Flattens a Thrown into values that can be compared and printed in one expectation. The id is
// read only when something was raised; otherwise the result is {"(none)", "", 0}.
Raised describe(StoreRun& run, const Thrown& thrown)
{
    auto [errorClass, message] = run.bound.classAndMessageOf(thrown);
    return {errorClass, message, thrown.raised ? thrown.id : 0};
}

TEST(EncryptedLocalStore, BadArgumentsRaiseBeforeTheStoreIsTouched)
{
    PlayerFixture fixture;
    StoreRun run(fixture);
    run.bound.enter([&] {
        ASSERT_TRUE(run.bound.load(kProgram, true));
        struct Case {
            const char* what;
            // Held as a function so that the loop can run it inside raisedBy. It refers to the
            // surrounding run, which has to outlive the table.
            std::function<void()> call;
            int32_t id;
        };
        // Null and "" are different mistakes: a null argument gives 2007 and an empty name 2085.
        // The null cases spell out the script call because the helpers take std::string, which
        // cannot carry a null.
        const std::vector<Case> cases = {
            {"getItem(null)", [&] { run.bound.call("call1", {run.cls(), run.text("getItem"), kNullObjectAtom}); }, 2007},
            {"getItem(\"\")", [&] { run.getItem(""); }, 2085},
            {"setItem(\"\", bytes)", [&] { run.setItem("", "x"); }, 2085},
            {"removeItem(\"\")", [&] { run.removeItem(""); }, 2085},
            {"setItem(n, null)", [&] { run.bound.call("call2", {run.cls(), run.text("setItem"), run.text("n"), kNullObjectAtom}); }, 2007},
        };
        for (const Case& c : cases) {
            Raised raised = describe(run, run.bound.raisedBy(c.call));
            EXPECT_EQ(raised.errorClass, "ArgumentError") << c.what;
            EXPECT_EQ(raised.id, c.id) << c.what;
        }
        // Nothing reached the store: not even its key was made.
        EXPECT_FALSE(fs::exists(run.root() + "/Library/Keychain"));
    });
}

TEST(EncryptedLocalStore, AnAlteredItemRaisesTheDatabaseAccessError)
{
    PlayerFixture fixture;
    StoreRun run(fixture);
    run.bound.enter([&] {
        ASSERT_TRUE(run.bound.load(kProgram, true));
        run.setItem("n", "value");
        // A second store object over the same folder, used just to learn which file holds the
        // item. The item is written first because the stream below opens an existing file and does
        // not create one.
        platform::KeychainItemStore files(run.root() + "/Library/Keychain");
        {
            // Opening for both reading and writing keeps the file's content, where writing alone
            // would empty it. The enclosing block closes the stream, so the changed byte is on
            // disk before getItem reads the file.
            std::fstream item(files.itemPath("n"), std::ios::in | std::ios::out | std::ios::binary);
            item.seekg(20);
            char c = 0;
            item.read(&c, 1);
            // Reading moved the shared file position to 21, so it is set back to 20 to overwrite
            // the byte just read.
            item.seekp(20);
            // Flipping one bit guarantees a different byte whatever was there: 0x41 would become
            // 0x01, for example. A fixed replacement could happen to equal the old value.
            c = char(c ^ 0x40);
            item.write(&c, 1);
        }
        // The same class and message as platform code 1 in the table further down: altered data is
        // reported as an error and not as a missing item.
        EXPECT_EQ(describe(run, run.bound.raisedBy([&] { run.getItem("n"); })),
                  (Raised{"IOError", "EncryptedLocalStore database access error", 0}));
        // The item can be set again over the altered file.
        run.setItem("n", "again");
        EXPECT_EQ(run.getItem("n"), "again");
    });
}

// The sandbox's real store, answering a chosen code instead once one is set.
class FaultingStore final : public platform::ItemStore {
public:
    explicit FaultingStore(std::string folder) : m_store(std::move(folder)) { }
    // While this is not 0, all four calls answer it without reaching m_store, so a simulated
    // failure cannot change what is on disk. Back at 0, the real items are visible again.
    int fault = 0;

    int setItem(std::string_view account, const uint8_t* data, size_t length) override
    {
        return fault ? fault : m_store.setItem(account, data, length);
    }
    int getItem(std::string_view account, std::optional<std::vector<uint8_t>>& out) override
    {
        // On a fault 'out' is left as the caller passed it, so the caller has to go by the code
        // and not by the value.
        return fault ? fault : m_store.getItem(account, out);
    }
    int removeItem(std::string_view account) override { return fault ? fault : m_store.removeItem(account); }
    int reset() override { return fault ? fault : m_store.reset(); }

private:
    platform::KeychainItemStore m_store;
};

TEST(EncryptedLocalStore, EachPlatformCodeRaisesItsError)
{
    PlayerFixture fixture;
    StoreRun run(fixture);
    run.bound.enter([&] {
        ASSERT_TRUE(run.bound.load(kProgram, true));
        auto owned = std::make_unique<FaultingStore>(run.root() + "/Library/Keychain");
        // Ownership moves to the class object on the next line. This plain pointer stays usable
        // for switching the fault only as long as the class keeps that store.
        FaultingStore* store = owned.get();
        run.native()->useStore(std::move(owned));
        // Written while the fault is still 0, so a real item exists that the failing calls below
        // could damage.
        run.setItem("kept", "bytes");

        // Codes 1 to 9 each have their own error; 42 is outside that range and shows that a code
        // with no entry of its own falls to the general Error. All of them carry id 0, so class
        // and message are what tells them apart.
        const std::vector<std::pair<int, Raised>> table = {
            {1, {"IOError", "EncryptedLocalStore database access error", 0}},
            {2, {"IOError", "EncryptedLocalStore internal error", 0}},
            {3, {"MemoryError", "EncryptedLocalStore is out of memory", 0}},
            {4, {"IllegalOperationError", "", 0}},
            {5, {"Error", "EncryptedLocalStore may not use publisher IDs passed in from MORVEN", 0}},
            {6, {"IllegalOperationError", "An error was encountered while computing the application's digest.", 0}},
            {7, {"IllegalOperationError", "The EncryptedLocalStore item belongs to an app with a different digest.", 0}},
            {8, {"IOError", "EncryptedLocalStore is not supported on the current platform", 0}},
            {9, {"IOError", "EncryptedLocalStore version mismatch", 0}},
            {42, {"Error", "general internal error", 0}},
        };
        for (const auto& [code, expected] : table) {
            // Set once for all four calls: a code has to give the same error whichever method met
            // it.
            store->fault = code;
            EXPECT_EQ(describe(run, run.bound.raisedBy([&] { run.setItem("kept", "other"); })), expected) << "setItem, code " << code;
            EXPECT_EQ(describe(run, run.bound.raisedBy([&] { run.getItem("kept"); })), expected) << "getItem, code " << code;
            EXPECT_EQ(describe(run, run.bound.raisedBy([&] { run.removeItem("kept"); })), expected) << "removeItem, code " << code;
            EXPECT_EQ(describe(run, run.bound.raisedBy([&] { run.reset(); })), expected) << "reset, code " << code;
        }
        // No failing call changed the item.
        store->fault = 0;
        // Read with the fault cleared, so the real store answers. A set that got through would
        // give "other", and a remove or reset would give null.
        EXPECT_EQ(run.getItem("kept"), "bytes");
    });
}

TEST(EncryptedLocalStore, NoItemBytesLieOnDiskInTheClear)
{
    PlayerFixture fixture;
    StoreRun run(fixture);
    // Goes between single quotes in a shell command below, so it must not contain a single quote
    // itself.
    const std::string secret = "plaintext-marker-5f3a9c";
    run.bound.enter([&] {
        ASSERT_TRUE(run.bound.load(kProgram, true));
        run.setItem("secret", secret);
        // Reading the item back first proves the store holds it; otherwise the search below could
        // succeed over a store with nothing in it.
        ASSERT_EQ(run.getItem("secret"), secret);
    });
    const std::string folder = run.root() + "/Library/Keychain";
    // The folder has to exist for the search to mean anything: on a missing path grep reports an
    // error and not an absence.
    ASSERT_TRUE(fs::exists(folder));
    // grep over every file of the store answers 1: no file holds it.
    const std::string command = "grep -r -q -F '" + secret + "' '" + folder + "'";
    // grep exits with 0 on a match, 1 on no match and 2 on an error. Asking for exactly 1
    // therefore also fails when the search could not be carried out.
    EXPECT_EQ(WEXITSTATUS(qx::test::shell(command.c_str())), 1);
}

TEST(EncryptedLocalStore, RemoteContentIsRefusedTheStore)
{
    // Remote content does not hold "fileAppstore".
    PlayerFixture remoteFixture;
    // The http address takes the place of the default "app:/lab.qvx"; apart from it the run is set
    // up as in the other tests, application id included.
    StoreRun remote(remoteFixture, "http://example.org/movie.qvx");
    remote.bound.enter([&] {
        ASSERT_TRUE(remote.bound.load(kProgram, true));
        Thrown refused = remote.bound.raisedBy([&] { remote.getItem("n"); });
        ASSERT_TRUE(refused.raised);
        // Checked before the cast below, because script may throw any value and only an object has
        // traits to read a class name from.
        ASSERT_TRUE(isObjectAtom(refused.exception->atom()));
        EXPECT_EQ(utf8(atomPointer<OxmObject>(refused.exception->atom())->traits()->name()), "SecurityError");
        // The refusal comes before the store is made, so not even an empty folder is left behind.
        EXPECT_FALSE(fs::exists(remote.root() + "/Library/Keychain"));
    });
}

TEST(EncryptedLocalStore, TheStoreFolderFollowsTheContentVersion)
{
    struct Case {
        int version;
        const char* folder;
    };
    // Versions 20 and 21 are neighbours, so the pair pins the exact version at which the path
    // changes.
    const Case cases[] = {
        {20, "Library/Application Support/Mirel/QRI/ELS/org.example.lab"},
        {21, "Library/Application Support/org.example.lab/ELS"},
    };
    for (const Case& c : cases) {
        PlayerFixture fixture;
        StoreRun run(fixture);
        // Changed before the program is loaded and the store first used. Each case has its own
        // fixture, so a folder made for one version cannot satisfy the check for the other.
        run.bound.player()->rootMovie().version = c.version;
        run.bound.enter([&] {
            ASSERT_TRUE(run.bound.load(kProgram, true));
            EXPECT_EQ(run.getItem("x"), std::nullopt);
            // For version 21 the expected path is the root followed by "/Library/Application
            // Support/org.example.lab/ELS/PrivateEncryptedData". The next check asks only for its
            // parent to be a directory, and that holds though no item was written.
            EXPECT_EQ(run.native()->storeFolder(), run.root() + "/" + c.folder + "/PrivateEncryptedData") << c.version;
            EXPECT_TRUE(fs::is_directory(run.root() + "/" + c.folder)) << c.version;
        });
    }
}

// The store serves content of version 15 and later: older content finds it
// unsupported, a write raises the not-supported error (a read finds nothing)
// and no store is made.
TEST(EncryptedLocalStore, ContentBeforeVersionFifteenFindsNoStore)
{
    // The two versions on either side of the limit, so a limit moved by one in either direction
    // fails.
    for (int version : {14, 15}) {
        PlayerFixture fixture;
        StoreRun run(fixture);
        run.bound.player()->rootMovie().version = version;
        run.bound.enter([&] {
            ASSERT_TRUE(run.bound.load(kProgram, true));
            EXPECT_EQ(run.native()->get_isSupported(), version > 14) << version;
            Raised write = describe(run, run.bound.raisedBy([&] { run.setItem("x", "kept"); }));
            const Raised refused{"IOError", "EncryptedLocalStore is not supported on the current platform", 0};
            const Raised none{"(none)", "", 0};
            EXPECT_EQ(write, version <= 14 ? refused : none) << version;
            // For version 14 the read runs outside raisedBy and is expected to give null without
            // raising, unlike the write. For version 15 it returns what the write above stored.
            EXPECT_EQ(run.getItem("x"), version > 14 ? std::optional<std::string>("kept") : std::nullopt) << version;
            EXPECT_EQ(fs::exists(run.root() + "/Library/Keychain"), version > 14) << version;
        });
    }
}

TEST(EncryptedLocalStore, ItemsOutliveTheCoreThatWroteThem)
{
    // Declared outside the inner block, so the sandbox outlives the first run while the first
    // player and core are destroyed before the second are made.
    PlayerFixture fixture;
    {
        StoreRun first(fixture);
        first.bound.enter([&] {
            ASSERT_TRUE(first.bound.load(kProgram, true));
            first.setItem("kept", "across runs");
        });
    }
    StoreRun second(fixture);
    second.bound.enter([&] {
        ASSERT_TRUE(second.bound.load(kProgram, true));
        // Nothing is handed from one run to the other, so the item's bytes and whatever is needed
        // to decrypt them must both have survived the first StoreRun.
        EXPECT_EQ(second.getItem("kept"), "across runs");
    });
}

} // namespace
} // namespace coreplayer::test
