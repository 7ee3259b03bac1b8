// The shared-object core over a real store: the exact file of a small
// object, flushes that write only changes, loading and its tolerance rules,
// migration, a write killed before its rename, and writes on the writer
// thread.

#include "legacy/formats/Amf0Stream.h"
#include "storage/shared/SharedObjectImpl.h"
#include "storage/shared/SharedObjectList.h"
#include "storage/shared/SharedObjectWriter.h"
#include "tests/support/BoundedWait.h"
#include "tests/platform/files/TempSandbox.h"
#include "tests/vm/core/toplevel/MiniToplevel.h"
#include "vm/builtins/amf3/Amf3Types.h"
#include "vm/core/arrays/ArrayObject.h"
#include "vm/core/classes/ClassClosure.h"
#include "vm/core/coreservices/CoreStrings.h"
#include "vm/core/objects/OxmObject.h"
#include "vm/core/strings/String.h"
#include "vm/core/strings/StringCopies.h"
#include "tests/support/ChildProcess.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <fcntl.h>
#include <filesystem>
#include <functional>
#include <future>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace storage {
namespace {

using namespace qorex;
using qorex::test::MiniToplevelTest;

// data {a: 1}, encoding 3, named "prefs".
const Bytes kPrefsImage = { 0x00, 0xBF, 0x00, 0x00, 0x00, 0x1A, 0x54, 0x43, 0x53, 0x4F, 0x00, 0x04, 0x00, 0x00, 0x00, 0x00,
                            0x00, 0x05, 0x70, 0x72, 0x65, 0x66, 0x73, 0x00, 0x00, 0x00, 0x03, 0x03, 0x61, 0x04, 0x01, 0x00 };

class SharedObjectImplTest : public MiniToplevelTest {
protected:
    platform::test::TempSandbox sandbox;
    platform::CTFileManager files { sandbox.root() };
    SharedObjectStore store { files };

    void SetUp() override
    {
        MiniToplevelTest::SetUp();
        installEmptyBodies();   // constructors of the objects read back
    }
    std::unique_ptr<SharedObjectImpl> openObject(const std::string& name)
    {
        SharedObjectPaths paths;
        EXPECT_TRUE(sharedObjectFilePath(store, SharedObjectOrigin::fromUrl("http://h/m.qvx"), "/", name, false, paths));
        auto object = std::make_unique<SharedObjectImpl>(m_toplevel, name, paths, false);
        object->setData(newObject());
        object->readFile();
        return object;
    }
    Atom key(const char* name) { return core()->strings().internStringLatin1(name)->toAtom(); }
    void set(SharedObjectImpl& o, const char* name, Atom value) { o.data()->setAtomProperty(key(name), value); }
    Atom get(SharedObjectImpl& o, const char* name) { return o.data()->getAtomProperty(key(name)); }
    std::string prefsFile() { return store.mainRoot() + "/h/prefs.sol"; }
    void plant(const std::string& path, const Bytes& bytes)
    {
        std::filesystem::create_directories(std::filesystem::path(path).parent_path());
        ASSERT_TRUE(writeSharedObjectFile(path, bytes));
    }
    static Bytes fileBytes(const std::string& path) { return readWholeFile(path).value_or(Bytes {}); }
};

TEST_P(SharedObjectImplTest, FlushWritesTheExactImageAndOnlyChanges)
{
    auto prefs = openObject("prefs");
    set(*prefs, "a", makeIntegerAtom(1));
    ASSERT_TRUE(prefs->flush());
    EXPECT_EQ(fileBytes(prefsFile()), kPrefsImage);
    EXPECT_FALSE(std::filesystem::exists(temporaryPathOf(prefsFile())));
    EXPECT_EQ(prefs->size(), 32u);

    // An unchanged flush leaves the file alone: its old time stays.
    const timespec past[2] = { { 1000000, 0 }, { 1000000, 0 } };
    ASSERT_EQ(::utimensat(AT_FDCWD, prefsFile().c_str(), past, 0), 0);
    ASSERT_TRUE(prefs->flush());
    struct stat st;
    ASSERT_EQ(::stat(prefsFile().c_str(), &st), 0);
    EXPECT_EQ(st.st_mtim.tv_sec, 1000000);

    set(*prefs, "a", makeIntegerAtom(2));
    ASSERT_TRUE(prefs->flush());
    EXPECT_EQ(fileBytes(prefsFile()).at(30), 0x02);

    // No properties left: no file.
    prefs->data()->deleteAtomProperty(key("a"));
    ASSERT_TRUE(prefs->flush());
    EXPECT_FALSE(std::filesystem::exists(prefsFile()));
    EXPECT_EQ(prefs->size(), 0u);
}

// Files flushed by an earlier build of the file image (files/, never
// rewritten by the tests): the same objects write them again byte for byte,
// and an object reading one gets the values and writes it back unchanged.
TEST_P(SharedObjectImplTest, StoredFilesAreWrittenAgainByteForByte)
{
    std::string longName = "n";
    for (int i = 0; i < 13; ++i)
        longName += "/seg" + std::string(16, 'x');
    auto text = [&](const std::string& s) { return core()->strings().newStringUTF8(s.data(), int32_t(s.size()))->toAtom(); };
    struct Case {
        const char* file;
        std::string name;
        std::function<void(SharedObjectImpl&)> fill;
        const char* checked;
        std::function<bool(Atom)> holds;
    } cases[] = {
        { "values.sol", "lab/values",
            [&](SharedObjectImpl& o) {
                // One property a level: the order of several depends on the collector.
                OxmObject* nested = newObject();
                nested->setAtomProperty(key("depth"), makeIntegerAtom(2));
                const Atom values[] = { makeIntegerAtom(-40000), core()->doubleToAtom(0.1), text("caf\xC3\xA9 \xE2\x9C\x93"),
                    kTrueAtom, kFalseAtom, kNullObjectAtom, nested->atom() };
                ClassClosure* array = m_toplevel->getBuiltinClass(BuiltinClassId::Array);
                set(o, "list", ArrayObject::createFromAtoms(gc(), array->ivtable(), array->prototype(), values, 7)->atom());
            },
            "list", [&](Atom a) {
                return isObjectAtom(a) && atomPointer<OxmObject>(a)->getUintProperty(0) == makeIntegerAtom(-40000)
                    && qorex::test::utf8Of(core()->atomToString(atomPointer<OxmObject>(a)->getUintProperty(2))) == "caf\xC3\xA9 \xE2\x9C\x93";
            } },
        { "short.sol", "s",
            [&](SharedObjectImpl& o) { set(o, "k", makeIntegerAtom(0)); },
            "k", [](Atom a) { return a == makeIntegerAtom(0); } },
        { "hashed.sol", longName,
            [&](SharedObjectImpl& o) { set(o, "long", text(std::string(300, 'q'))); },
            "long", [&](Atom a) { return qorex::test::utf8Of(core()->atomToString(a)) == std::string(300, 'q'); } },
    };
    for (const Case& c : cases) {
        const std::string stored = std::string(QX_SHARED_OBJECT_FILES) + "/" + c.file;
        std::string path;
        {
            auto object = openObject(c.name);
            c.fill(*object);
            ASSERT_TRUE(object->flush()) << c.file;
            path = object->paths().filePath;
            const std::optional<Bytes> before = readWholeFile(stored);
            ASSERT_TRUE(before) << stored;
            EXPECT_EQ(fileBytes(path), *before) << c.file;
            std::filesystem::remove(path);
            plant(path, *before);
        }
        auto again = openObject(c.name);
        EXPECT_TRUE(c.holds(get(*again, c.checked))) << c.file;
        bool empty = true;
        EXPECT_EQ(again->serialize(empty), std::optional<Bytes>(fileBytes(stored))) << c.file;
        EXPECT_FALSE(empty);
        std::filesystem::remove(path);
    }
}

TEST_P(SharedObjectImplTest, AnImageThatCannotBeMadeFailsTheFlushAndKeepsTheFile)
{
    plant(prefsFile(), kPrefsImage);
    SharedObjectPaths paths;
    paths.filePath = prefsFile();
    // A name too long for the file's u16 length.
    SharedObjectImpl object(m_toplevel, std::string(70000, 'p'), paths, false);
    object.setData(newObject());
    set(object, "a", makeIntegerAtom(5));
    EXPECT_FALSE(object.flush());
    EXPECT_TRUE(object.isDirty());
    EXPECT_EQ(object.size(), 0u);
    EXPECT_EQ(fileBytes(prefsFile()), kPrefsImage);
}

TEST_P(SharedObjectImplTest, ValuesComeBackInANewObject)
{
    {
        auto prefs = openObject("prefs");
        OxmObject* nested = newObject();
        set(*prefs, "a", makeIntegerAtom(7));
        set(*prefs, "nested", nested->atom());
        nested->setAtomProperty(key("a"), core()->strings().internStringLatin1("text")->toAtom());
        set(*prefs, "skip", newFunction([](MethodEnv*, int32_t, Atom*) -> Atom { return kUndefinedAtom; })->atom());
        ASSERT_TRUE(prefs->flush());
    }
    auto again = openObject("prefs");
    EXPECT_EQ(get(*again, "a"), makeIntegerAtom(7));
    const Atom nested = get(*again, "nested");
    ASSERT_TRUE(isObjectAtom(nested));
    EXPECT_EQ(qorex::test::utf8Of(core()->atomToString(atomPointer<OxmObject>(nested)->getAtomProperty(key("a")))), "text");
    EXPECT_EQ(get(*again, "skip"), kUndefinedAtom);
    EXPECT_FALSE(again->isDirty());
    // Loading primed the image: flushing the loaded state writes nothing.
    const timespec past[2] = { { 1000000, 0 }, { 1000000, 0 } };
    ASSERT_EQ(::utimensat(AT_FDCWD, prefsFile().c_str(), past, 0), 0);
    EXPECT_TRUE(again->flush());
    struct stat st;
    ASSERT_EQ(::stat(prefsFile().c_str(), &st), 0);
    EXPECT_EQ(st.st_mtim.tv_sec, 1000000);
}

TEST_P(SharedObjectImplTest, LoadIgnoresFilesThatFailTheHeaderChecks)
{
    auto withVersion = [](uint8_t version) {
        Bytes b = kPrefsImage;
        b[11] = version;
        if (version < 4) {
            b.erase(b.begin() + 12, b.begin() + 16);
            b[5] = 0x16;
        }
        return b;
    };
    struct Case {
        const char* what;
        Bytes file;
        bool loads;
    };
    Bytes wrongTag = kPrefsImage;
    wrongTag[1] = 0xFF;
    Bytes wrongSignature = kPrefsImage;
    wrongSignature[9] = 'X';
    Bytes pastEnd = kPrefsImage;
    pastEnd[5] = 0x1B;
    Bytes upperName = kPrefsImage;
    std::copy_n("PREFS", 5, upperName.begin() + 18);
    Bytes otherName = kPrefsImage;
    otherName[18] = 'q';
    const Case cases[] = {
        { "whole", kPrefsImage, true },       { "nine bytes", Bytes(kPrefsImage.begin(), kPrefsImage.begin() + 9), false },
        { "tag 3 first", wrongTag, false },   { "signature", wrongSignature, false },
        { "length past end", pastEnd, false }, { "version 5", withVersion(5), false },
        { "version 2", withVersion(2), true }, { "version 3", withVersion(3), true },
        { "name in capitals", upperName, true }, { "another name", otherName, false },
    };
    for (const Case& c : cases) {
        plant(prefsFile(), c.file);
        auto prefs = openObject("prefs");
        EXPECT_EQ(get(*prefs, "a"), c.loads ? makeIntegerAtom(1) : kUndefinedAtom) << c.what;
    }
}

TEST_P(SharedObjectImplTest, PropertyReadsStopAtTheEndOfTheirTag)
{
    // The name claims 4 bytes but tag 2 ends after 1; tag 3 follows with more.
    Bytes file = kPrefsImage;
    file.resize(29);
    file[27] = 0x09;
    file[5] = uint8_t(file.size() - 6);
    legacy::Amf0Stream pathTag;
    pathTag.beginTag(3, true);
    pathTag.writeString("/bcdefgh", legacy::Amf0StringKind::Short);
    pathTag.endTag();
    const Bytes tag3 = pathTag.bytes();
    file.insert(file.end(), tag3.begin(), tag3.end());
    plant(prefsFile(), file);
    expectScriptError(core(), [&] { openObject("prefs"); }, BuiltinClassId::EOFError, 2030, {});
}

// The same object with encoding 0: the section is the encoding, the name
// "a" with a u16 length, the AMF0 number 1 and the flag byte.
Bytes prefsImageOfEncodingZero()
{
    Bytes b(kPrefsImage.begin(), kPrefsImage.begin() + 27);
    b[5] = 34;
    b[26] = 0;
    const Bytes section = { 0x00, 0x01, 0x61, 0x00, 0x3F, 0xF0, 0, 0, 0, 0, 0, 0, 0x00 };
    b.insert(b.end(), section.begin(), section.end());
    return b;
}

TEST_P(SharedObjectImplTest, EncodingZeroKeepsItsPropertiesInAmf0)
{
    {
        auto prefs = openObject("prefs");
        prefs->setObjectEncoding(0);
        set(*prefs, "a", makeIntegerAtom(1));
        ASSERT_TRUE(prefs->flush());
        EXPECT_EQ(fileBytes(prefsFile()), prefsImageOfEncodingZero());
        EXPECT_EQ(prefs->size(), 40u);
    }
    // An object met twice (and inside itself) is written once and referred
    // to after, across the properties of the section; it reads back as one.
    {
        auto prefs = openObject("prefs");
        EXPECT_EQ(get(*prefs, "a"), makeIntegerAtom(1));
        OxmObject* shared = newObject();
        shared->setAtomProperty(key("self"), shared->atom());
        shared->setAtomProperty(key("t"), core()->strings().internStringLatin1("words")->toAtom());
        set(*prefs, "o", shared->atom());
        set(*prefs, "p", shared->atom());
        ArrayObject* list = newAmf3Array(m_toplevel, 0);
        const Atom elements[] = { makeIntegerAtom(5), kTrueAtom, kNullObjectAtom };
        list->push(elements, 3);
        set(*prefs, "list", list->atom());
        ASSERT_TRUE(prefs->flush());
        // Whichever of "o" and "p" comes second refers to the first.
        const Bytes file = fileBytes(prefsFile());
        auto refersToTheFirstObject = [&](char name) {
            const Bytes reference = { 0x00, 0x01, uint8_t(name), 0x07, 0x00, 0x00 };
            return std::search(file.begin(), file.end(), reference.begin(), reference.end()) != file.end();
        };
        EXPECT_NE(refersToTheFirstObject('o'), refersToTheFirstObject('p'));
    }
    auto again = openObject("prefs");
    const Atom o = get(*again, "o");
    ASSERT_TRUE(isObjectAtom(o));
    EXPECT_EQ(get(*again, "p"), o);
    OxmObject* read = atomPointer<OxmObject>(o);
    EXPECT_EQ(read->getAtomProperty(key("self")), o);
    EXPECT_EQ(StringUtf8Copy(core()->atomToString(read->getAtomProperty(key("t")))).data(), std::string("words"));
    const Atom list = get(*again, "list");
    ASSERT_TRUE(isObjectAtom(list));
    ArrayObject* array = dynamic_cast<ArrayObject*>(atomPointer<OxmObject>(list));
    ASSERT_NE(array, nullptr);
    ASSERT_EQ(array->getLength(), 3u);
    EXPECT_EQ(array->getUintProperty(0), makeIntegerAtom(5));
    EXPECT_EQ(array->getUintProperty(1), kTrueAtom);
    EXPECT_EQ(array->getUintProperty(2), kNullObjectAtom);
}

TEST_P(SharedObjectImplTest, EncodingZeroSectionsCutShortOrEndedEarly)
{
    const Bytes whole = prefsImageOfEncodingZero();
    // A section cut inside its name, inside its value or before its flag byte.
    for (size_t cut : { 12u, 7u, 1u }) {
        Bytes file(whole.begin(), whole.end() - long(cut));
        file[5] = uint8_t(34 - cut);
        plant(prefsFile(), file);
        expectScriptError(core(), [&] { openObject("prefs"); }, BuiltinClassId::EOFError, 2030, {});
    }
    // The object-end marker where a value should be ends the section: the
    // entries before it load, none after it.
    Bytes ended = whole;
    const Bytes tail = { 0x00, 0x01, 'b', 0x09, 0x00, 0x01, 'c', 0x00, 0x40, 0, 0, 0, 0, 0, 0, 0, 0x00 };
    ended.insert(ended.end(), tail.begin(), tail.end());
    ended[5] = uint8_t(34 + tail.size());
    plant(prefsFile(), ended);
    auto prefs = openObject("prefs");
    EXPECT_EQ(get(*prefs, "a"), makeIntegerAtom(1));
    EXPECT_EQ(get(*prefs, "c"), kUndefinedAtom);
}

TEST_P(SharedObjectImplTest, TheOldestLocationIsMigrated)
{
    // The oldest location keeps the name unescaped; only a name that escaping
    // changes has one apart from the others.
    const std::string name = "caf\xC3\xA9";
    Bytes image;
    {
        auto first = openObject(name);
        set(*first, "a", makeIntegerAtom(1));
        bool empty;
        image = first->serialize(empty).value();
    }
    SharedObjectPaths paths;
    ASSERT_TRUE(sharedObjectFilePath(store, SharedObjectOrigin::fromUrl("http://h/m.qvx"), "/", name, false, paths));
    ASSERT_NE(paths.legacyRawPath, paths.legacyFilePath);
    plant(paths.legacyRawPath, image);
    auto migrated = openObject(name);
    EXPECT_EQ(get(*migrated, "a"), makeIntegerAtom(1));
    EXPECT_EQ(fileBytes(store.mainRoot() + "/h/cafC#3A#9.sol"), image);
    EXPECT_FALSE(std::filesystem::exists(paths.legacyRawPath));
}

TEST_P(SharedObjectImplTest, AWriteKilledBeforeItsRenameKeepsTheOldFile)
{
    auto prefs = openObject("prefs");
    set(*prefs, "a", makeIntegerAtom(1));
    ASSERT_TRUE(prefs->flush());
    set(*prefs, "a", makeIntegerAtom(2));
    auto child = qx::test::ChildProcess::fork("a flush killed before its rename", [&] {
        setBeforeRenameHook([] { ::kill(::getpid(), SIGKILL); });
        prefs->flush();
        return 0;   // the hook was never reached
    });
    ASSERT_TRUE(child->waitForExit(std::chrono::seconds(60))) << child->failure();
    const int status = child->status();
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL);
    EXPECT_EQ(fileBytes(prefsFile()), kPrefsImage);
    const Bytes pending = fileBytes(temporaryPathOf(prefsFile()));
    ASSERT_EQ(pending.size(), kPrefsImage.size());
    EXPECT_EQ(pending[30], 0x02);
    // The next flush replaces both.
    ASSERT_TRUE(prefs->flush());
    EXPECT_EQ(fileBytes(prefsFile())[30], 0x02);
    EXPECT_FALSE(std::filesystem::exists(temporaryPathOf(prefsFile())));
}

TEST_P(SharedObjectImplTest, TheListFlushesOnDestructionAndDeletesADomain)
{
    const std::string other = store.legacyRoot() + "/h/notes.txt";
    std::filesystem::create_directories(store.legacyRoot() + "/h");
    sandbox.write("Documents/h/notes.txt", "kept");
    {
        SharedObjectList list(files);
        SharedObjectPaths paths;
        ASSERT_TRUE(sharedObjectFilePath(list.store(), SharedObjectOrigin::fromUrl("http://H/m.qvx"), "/", "prefs", false, paths));
        auto made = std::make_unique<SharedObjectImpl>(m_toplevel, "prefs", paths, false);
        made->setData(newObject());
        SharedObjectImpl* prefs = list.add(std::move(made));
        EXPECT_EQ(list.find("/H/PREFS/", false), prefs);
        EXPECT_EQ(list.find("/h/prefs/", true), nullptr);
        set(*prefs, "a", makeIntegerAtom(1));
        list.flushAll();
        EXPECT_EQ(list.sharedObjectDiskUsage(SharedObjectOrigin::fromUrl("http://h/other.qvx")), 32u);

        EXPECT_EQ(list.deleteAllSharedObjects(SharedObjectOrigin::fromUrl("http://h/m.qvx")), 0u);
        EXPECT_FALSE(std::filesystem::exists(prefsFile()));
        EXPECT_TRUE(std::filesystem::exists(other));
        EXPECT_TRUE(prefs->isDirty());
        set(*prefs, "b", makeIntegerAtom(2));
    }
    auto again = openObject("prefs");
    EXPECT_EQ(get(*again, "a"), makeIntegerAtom(1));
    EXPECT_EQ(get(*again, "b"), makeIntegerAtom(2));
}

// The writer thread: a flush returns while its write is held before the
// rename, the old file stays whole meanwhile, reads wait for the write, and
// a write the thread could not make is made again, and reported, by the
// next flush on the flushing thread.
TEST_P(SharedObjectImplTest, BackgroundWritesLandInOrderAndReportFailuresAtTheNextFlush)
{
    struct Background {
        Background() { sharedobjectwriter::setBackgroundWrites(true); }
        ~Background()
        {
            setBeforeRenameHook({});
            sharedobjectwriter::setBackgroundWrites(false);
        }
    } background;
    auto prefs = openObject("prefs");
    set(*prefs, "a", makeIntegerAtom(1));
    ASSERT_TRUE(prefs->flush());
    sharedobjectwriter::waitForWrites();
    EXPECT_EQ(fileBytes(prefsFile()), kPrefsImage);

    std::promise<void> release;
    std::shared_future<void> released = release.get_future().share();
    setBeforeRenameHook([released] { qx::test::waitReady(released, "the test to release the held write"); });
    set(*prefs, "a", makeIntegerAtom(2));
    ASSERT_TRUE(prefs->flush());
    // Held before its rename: the file is the old one, the new image waits whole.
    EXPECT_EQ(fileBytes(prefsFile()), kPrefsImage);
    // Queued behind the held write, the later images of the file replace
    // each other; the last one lands.
    for (int32_t value = 3; value <= 9; ++value) {
        set(*prefs, "a", makeIntegerAtom(value));
        ASSERT_TRUE(prefs->flush());
    }
    release.set_value();
    auto again = openObject("prefs");   // reading waits for the queue
    EXPECT_EQ(get(*again, "a"), makeIntegerAtom(9));
    setBeforeRenameHook({});

    // A folder where the temporary file goes makes the thread's write fail.
    ASSERT_TRUE(std::filesystem::create_directory(temporaryPathOf(prefsFile())));
    set(*prefs, "a", makeIntegerAtom(10));
    EXPECT_TRUE(prefs->flush());        // queued
    sharedobjectwriter::waitForWrites();
    EXPECT_FALSE(prefs->flush());       // made again here, and failed
    EXPECT_TRUE(prefs->isDirty());
    EXPECT_EQ(get(*openObject("prefs"), "a"), makeIntegerAtom(9));
    std::filesystem::remove(temporaryPathOf(prefsFile()));
    EXPECT_TRUE(prefs->flush());
    EXPECT_EQ(get(*openObject("prefs"), "a"), makeIntegerAtom(10));
}

QX_CORE_TEST_MODES(SharedObjectImplTest);

} // namespace
} // namespace storage
