// Class names of legacy objects: the kind table, functions, and the dotted
// path of a constructor stored below `_global`, cycles included; and the
// XML payloads that give an object its XML kind.

#include "legacy/objects/ClassNames.h"
#include "legacy/objects/NativeCalls.h"
#include "legacy/objects/ScriptHeap.h"
#include "legacy/objects/ScriptObject.h"
#include "legacy/objects/XmlPayloads.h"

#include <gtest/gtest.h>

namespace legacy {
namespace {

// Stands in wherever a native function object is needed. The tests use such functions as
// constructors to be named and do not call them.
class Nothing final : public NativeHandler {
public:
    void call(NativeCall&) override { }
};

TEST(ClassNames, NativeKindsByTheTable)
{
    ScriptHeap heap;
    struct Case {
        uint8_t kind;
        const char* name;
    };
    // Two kinds can share a name, as 1 and 40 do. Kinds between named ones can lack a name, as 39
    // does between 38 and 41, and these give Object, as does 255, the highest value the type can
    // hold.
    const Case cases[] = {
        { 1, "XMLSocket" }, { 40, "XMLSocket" }, { 2, "TextField" }, { 7, "Array" }, { 20, "SharedObjectData" },
        { 21, "Object" }, { 22, "MovieClipLoader" }, { 38, "Transform" }, { 39, "Object" }, { 41, "NetGroup" },
        { 42, "Object" }, { 44, "Object" }, { 45, "FileReference" }, { 46, "LocalConnection" }, { 47, "Object" },
        { 255, "Object" },
    };
    for (const Case& c : cases) {
        ScriptObject* object = heap.makeObject();
        object->setKind(c.kind);
        // The cast prints the kind as a number in a failure message, since a uint8_t would be
        // printed as a character.
        EXPECT_EQ(classNameOf(object), c.name) << int(c.kind);
    }
}

TEST(ClassNames, APlainObjectIsNamedByWhereItsConstructorIsStored)
{
    ScriptHeap heap;
    Nothing handler;
    ScriptObject* ui = heap.makeObject();
    ScriptObject* controls = heap.makeObject();
    ScriptObject* button = heap.makeNativeFunction(&handler, 1);
    heap.global()->setMemberByName("ui", ScriptAtom::object(ui));
    ui->setMemberByName("controls", ScriptAtom::object(controls));
    controls->setMemberByName("Button", ScriptAtom::object(button));
    // A cycle back up does not loop.
    controls->setMemberByName("up", ScriptAtom::object(ui));

    ScriptObject* instance = heap.makeObject();
    // The function carries no name of its own. Its name is found by searching the members below
    // `_global` for this very object and joining the member names on the way with dots; `_global`
    // itself is not part of the path.
    instance->setMemberByName("__constructor__", ScriptAtom::object(button));
    EXPECT_EQ(classNameOf(instance), "ui.controls.Button");
    // The version affects only how the string is marked: the text is the same, but under 5 it
    // counts as code page text.
    const ScriptAtom value = classNameValueOf(heap, instance, 6);
    EXPECT_EQ(value.stringValue(), "ui.controls.Button");
    EXPECT_FALSE(value.stringRep()->codePage);
    EXPECT_TRUE(classNameValueOf(heap, instance, 5).stringRep()->codePage);

    // A function is named by what it is, so the path at which it is stored plays no part.
    EXPECT_EQ(classNameOf(button), "Function");
    ScriptObject* numbered = heap.makeObject();
    // A constructor member that is not an object cannot be searched for, so the name falls back to
    // Object.
    numbered->setMemberByName("__constructor__", heap.number(3));
    EXPECT_EQ(classNameOf(numbered), "Object");
    EXPECT_EQ(classNameOf(heap.makeObject()), "Object");
    // A constructor nothing below `_global` holds.
    ScriptObject* orphan = heap.makeObject();
    // Here the search has to go through everything below `_global` before it gives up, so with the
    // member up leading back to ui it ends only if objects already seen are not entered again.
    orphan->setMemberByName("__constructor__", ScriptAtom::object(heap.makeNativeFunction(&handler, 2)));
    EXPECT_EQ(classNameOf(orphan), "Object");
    EXPECT_EQ(classNameOf(nullptr), "Object");
}

TEST(ClassNames, TheNearestHolderNamesAConstructorStoredTwice)
{
    ScriptHeap heap;
    Nothing handler;
    ScriptObject* constructor = heap.makeNativeFunction(&handler, 1);
    ScriptObject* deep = heap.makeObject();
    ScriptObject* deeper = heap.makeObject();
    // Stored first three levels down, then once more right below `_global`.
    heap.global()->setMemberByName("deep", ScriptAtom::object(deep));
    // The function is reachable as deep.deeper.Far and as Near. A search that went to the bottom
    // of each branch in the order of storing would meet Far first, while a search level by level
    // finds Near at the first level.
    deep->setMemberByName("deeper", ScriptAtom::object(deeper));
    deeper->setMemberByName("Far", ScriptAtom::object(constructor));
    heap.global()->setMemberByName("Near", ScriptAtom::object(constructor));

    ScriptObject* instance = heap.makeObject();
    instance->setMemberByName("__constructor__", ScriptAtom::object(constructor));
    EXPECT_EQ(classNameOf(instance), "Near");
    // A second constructor found below the first one's holders, asked after it.
    ScriptObject* other = heap.makeNativeFunction(&handler, 2);
    // This member is added after a name has already been asked for, so an earlier search must not
    // hide what was stored since.
    deeper->setMemberByName("Other", ScriptAtom::object(other));
    instance->setMemberByName("__constructor__", ScriptAtom::object(other));
    EXPECT_EQ(classNameOf(instance), "deep.deeper.Other");
    // `_global` itself as constructor has no path.
    instance->setMemberByName("__constructor__", ScriptAtom::object(heap.global()));
    // The search starts at `_global`, and here no member below it leads back to it, so there is no
    // name to give.
    EXPECT_EQ(classNameOf(instance), "Object");
}

TEST(XmlPayloads, AttachingSetsTheKindAndEachReaderTakesItsKinds)
{
    ScriptHeap heap;
    // Only the addresses of these two integers matter: a payload is kept as a plain pointer and
    // compared as one.
    int node = 0, document = 0;
    const ScriptAtom element = ScriptAtom::object(heap.makeObject());
    const ScriptAtom xml = ScriptAtom::object(heap.makeObject());
    attachXmlNodePayload(element, &node);
    attachXmlDocumentPayload(xml, &document);
    EXPECT_EQ(classNameOf(element.objectValue()), "XMLNode");
    EXPECT_EQ(classNameOf(xml.objectValue()), "XML");
    // The node reader accepts both kinds, as a document is also a node, while the document reader
    // turns down a plain node with null.
    EXPECT_EQ(xmlNodePayloadOf(element), &node);
    EXPECT_EQ(xmlDocumentPayloadOf(element), nullptr);
    EXPECT_EQ(xmlNodePayloadOf(xml), &document);
    EXPECT_EQ(xmlDocumentPayloadOf(xml), &document);
    // Not an object, or no payload: nothing happens.
    attachXmlNodePayload(heap.number(3), &node);
    const ScriptAtom plain = ScriptAtom::object(heap.makeObject());
    attachXmlDocumentPayload(plain, nullptr);
    // A null payload leaves the kind at 0, so the object is not taken for XML without data behind
    // it.
    EXPECT_EQ(plain.objectValue()->kind(), 0);
    EXPECT_EQ(xmlNodePayloadOf(plain), nullptr);
    // Null is no object, and the reader answers it with a null pointer as it does an object
    // without a payload.
    EXPECT_EQ(xmlNodePayloadOf(ScriptAtom::null()), nullptr);
}

} // namespace
} // namespace legacy
