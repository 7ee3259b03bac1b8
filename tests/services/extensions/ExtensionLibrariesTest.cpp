// The extensions' script libraries played as hidden movies into a session
// before its root movie loads: the classes a library defines are in the
// domain the root movie's code runs in, the realm's toplevel is the root
// movie's, nothing of a library is drawn or played on, and the
// application's security context is marked as having extensions.

#include "services/extensions/ExtensionLibraries.h"
#include "player/core/security/PlayerSecurity.h"

#include "services/extensions/ExtensionTable.h"

#include "player/display/list/DisplayList.h"
#include "player/display/list/SObject.h"
#include "player/vm/oxmcore/PlayerOxmCore.h"
#include "player/vm/realm/PlayerCodeContext.h"
#include "player/vm/realm/ScriptMovie.h"
#include "player/vm/toplevel/PlayerToplevel.h"
#include "scriptblocks/greeter/GreeterBlockIds.h"
#include "tests/services/extensions/ExtensionBundle.h"
#include "tools/qvx/QvxWriter.h"
#include "vm/core/classes/ClassClosure.h"
#include "vm/core/compiledblocks/CompiledBlockRegistry.h"
#include "vm/core/coreservices/CoreNamespaces.h"
#include "vm/core/coreservices/CoreStrings.h"
#include "vm/core/names/ApiVersions.h"
#include "vm/core/names/Multiname.h"
#include "vm/core/objects/BindingAccess.h"
#include "vm/core/strings/String.h"
#include "vm/core/strings/StringCopies.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace services {
namespace {

namespace fs = std::filesystem;

using test::Bundle;
using test::LoadedSession;
using test::vmMovie;

const uint8_t* const kGreeterBlock = qorex::scriptblocks::greeter::descriptor.identifier;

// A package of no native code whose library for "default" is 'library'.
void addLibraryPackage(const Bundle& bundle, const std::string& id, const std::vector<uint8_t>& library)
{
    const fs::path qne = bundle.package(id) / "META-INF/QNE";
    fs::create_directories(qne);
    std::ofstream(qne / "extension.xml") << "<extension xmlns=\"urn:qne\"><id>" << id
                                         << "</id><platforms><platform name=\"default\"><applicationDeployment>"
                                            "<initializer></initializer></applicationDeployment></platform></platforms></extension>";
    bundle.writeLibrary(id, "default", library);
}

// As the root movie's code: "undefined" when 'name' is not defined in its
// domain, else what a new instance's greet("root") answers.
std::string greetingOf(LoadedSession& loaded, const char* name)
{
    std::string answer = "not run";
    loaded.run.session().runAsMovieCode([&](coreplayer::PlayerOxmCore& core, coreplayer::PlayerToplevel& top) {
        qorex::String* text = core.strings().newStringUTF8(name);
        if (!top.hasDefinition(top.currentDomainEnvironment(), text)) {
            answer = "undefined";
            return;
        }
        qorex::ClassClosure* cls = top.getClassByName(text);
        qorex::Atom argv[2] = { cls->atom(), core.strings().newStringUTF8("root")->toAtom() };
        argv[0] = cls->construct(0, argv);
        const qorex::Multiname greet(core.namespaces().getPublicNamespace(qorex::kMaxApiVersion),
                                     core.strings().internStringLatin1("greet"));
        qorex::StringUtf8Copy copy(core.atomToString(
            qorex::callPropertyByBinding(qorex::atomPointer<qorex::OxmObject>(argv[0]), greet, 1, argv)));
        answer.assign(copy.data(), size_t(copy.length()));
    });
    return answer;
}

TEST(ExtensionLibraries, ALibrarysClassesAreInTheRootMoviesDomain)
{
    qorex::ScopedCompiledBlock greeter(&qorex::scriptblocks::greeter::descriptor);
    Bundle bundle;
    addLibraryPackage(bundle, "qx.test.Library", vmMovie(10, kGreeterBlock, 3));
    LoadedSession loaded(bundle, {"qx.test.Library"});
    EXPECT_EQ(loaded.registered, 1);
    EXPECT_EQ(greetingOf(loaded, "qx.test.LibraryGreeter"), "root greeted by the library");
    EXPECT_EQ(greetingOf(loaded, "qx.test.NoSuchClass"), "undefined");
    EXPECT_TRUE(loaded.run.session().scriptError().empty()) << loaded.run.session().scriptError();

    // The library made the realm's toplevel; the root movie took it over:
    // the toplevel's movie and its code are the root movie's (version 14).
    loaded.run.session().runAsMovieCode([&](coreplayer::PlayerOxmCore&, coreplayer::PlayerToplevel& top) {
        ASSERT_NE(top.movie(), nullptr);
        EXPECT_EQ(top.movie()->url(), "app:/main.qvx");
        EXPECT_EQ(top.movie()->version(), 14);
        ASSERT_NE(top.domainEnvironment()->movie(), nullptr);
        EXPECT_EQ(top.domainEnvironment()->movie()->url(), "app:/main.qvx");
    });

    // The library movie: "app:/<id>", in extension-library mode, started
    // (its first frame ran) on a list of its own, not the session's.
    const std::vector<const coreplayer::ScriptPlayer*> movies = loaded.libraries->movies();
    ASSERT_EQ(movies.size(), 1u);
    const coreplayer::ScriptPlayer& library = *movies[0];
    EXPECT_EQ(library.url(), "app:/qx.test.Library");
    EXPECT_TRUE(library.isExtensionLibrary());
    EXPECT_TRUE(library.runsVmCode());
    EXPECT_TRUE(library.started());
    EXPECT_FALSE(library.isSecondaryMovie());
    ASSERT_NE(library.displayList(), nullptr);
    EXPECT_NE(library.displayList(), &loaded.run.session().displayList());
    // Ticks leave the library (three frames) on the first, where its load left it.
    EXPECT_EQ(library.currentFrame(), 0);
    ASSERT_NO_FATAL_FAILURE(loaded.run.ticks(3));
    EXPECT_EQ(library.currentFrame(), 0);

    EXPECT_FALSE(loaded.hadExtensions);
    EXPECT_TRUE(loaded.run.player().security().securityContexts().applicationContext().hasExtensions);
}

// A library whose SymbolClass tag claims five entries and holds none: such
// content aborts a root movie's player.
std::vector<uint8_t> malformedLibrary()
{
    qvx::QvxWriter w(10, qvx::Rect { 0, 2000, 0, 2000 }, 24 << 8);
    w.fileAttributes(0x08);
    const uint8_t fiveEntries[] = { 5, 0 };
    w.raw(76, fiveEntries);
    w.showFrame();
    w.end();
    return w.finish();
}

// Libraries that are no movie, or a broken one, define nothing and end
// only themselves; their packages are registered all the same.
TEST(ExtensionLibraries, ALibraryThatIsNoMovieOrABrokenOneDefinesNothingButIsRegistered)
{
    qorex::ScopedCompiledBlock greeter(&qorex::scriptblocks::greeter::descriptor);
    const struct {
        const char* name;
        std::vector<uint8_t> library;
        bool aborted;
    } cases[] = {
        { "not a movie", {'Q', 'V', 'X', '?'}, false },
        { "a malformed SymbolClass tag", malformedLibrary(), true },
    };
    for (const auto& c : cases) {
        Bundle bundle;
        addLibraryPackage(bundle, "qx.test.Junk", c.library);
        LoadedSession loaded(bundle, {"qx.test.Junk"});
        EXPECT_EQ(loaded.registered, 1) << c.name;
        EXPECT_NE(ExtensionTable::existing(&loaded.run.player().globals())->find("qx.test.Junk"), nullptr) << c.name;
        EXPECT_EQ(greetingOf(loaded, "qx.test.LibraryGreeter"), "undefined") << c.name;
        ASSERT_EQ(loaded.libraries->movies().size(), 1u) << c.name;
        EXPECT_EQ(loaded.libraries->movies()[0]->libraryAborted(), c.aborted) << c.name;
        EXPECT_FALSE(loaded.run.player().contentAborted()) << c.name;
        EXPECT_TRUE(loaded.run.session().movie().started()) << c.name;
        EXPECT_TRUE(loaded.run.session().scriptError().empty()) << c.name << ": " << loaded.run.session().scriptError();
    }
}

// Without a session's timeline host there is nothing to play a library
// on: the extension is not registered.
TEST(ExtensionLibraries, NoTimelineHostNoLibraryMovie)
{
    coreplayer::test::SessionRun run(vmMovie(14));
    // A player whose display tree has no timeline factory.
    coreplayer::CTPlayer& player = run.player();
    auto* factory = player.displayTree().timelineFactory;
    player.displayTree().timelineFactory = nullptr;
    ExtensionLibraries libraries(player);
    player.displayTree().timelineFactory = factory;
    EXPECT_FALSE(libraries.play("qx.test.Library", vmMovie(10)));
    EXPECT_TRUE(libraries.movies().empty());
}

} // namespace
} // namespace services
