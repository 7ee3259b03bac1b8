/*
 * Builds the System, NetConnection, SharedObject and NetStream globals on a heap and acts as the
 * native handler for two of their constructors. install() runs the capabilities step first, then
 * makes NetConnection and SharedObject through makeClass, whose functions come back to call() with
 * a constructor id. NetStream differs: its constructor and methods all come from the native class
 * table. A table native that cannot be made is left out, and the rest of the installation goes on.
 */
#include "legacy/natives/SystemObjects.h"

#include "legacy/natives/NativeCallPath.h"
#include "legacy/natives/NativeClassTable.h"
#include "legacy/objects/ScriptHeap.h"
#include "legacy/objects/ScriptObject.h"
#include "legacy/objects/ScriptVariable.h"

#include <array>
#include <iterator>
#include <utility>

namespace legacy {

namespace {

// Leaves out the read-only flag, so members set with it can still be assigned; the capabilities
// query depends on this to replace the defaults.
constexpr uint16_t kFixed = ScriptVariable::kDontEnum | ScriptVariable::kDontDelete;
constexpr uint16_t kFixedReadOnly = kFixed | ScriptVariable::kReadOnly;

// The NetConnection prototype's natives, by their index in class 2100.
constexpr std::array<const char*, 11> kNetConnectionMethods = {
    "connect", "close", "call", "addHeader", "connectedProxyType", "usingTLS", "protocol", "nearID", "farID",
    "nearNonce", "farNonce",
};

// The NetStream prototype's natives of the dispatcher, by their id in
// class 2101.
constexpr std::array<std::pair<const char*, uint32_t>, 5> kNetStreamMethods = {{
    {"close", 0}, {"attachAudio", 1}, {"attachVideo", 2}, {"send", 3}, {"setBufferTime", 4},
}};

// Needs the table and the call path ready to serve the query class, because the query runs during
// installation and not on first use.
void installCapabilities(ScriptHeap& heap, NativeClassTable& table, NativeCallPath& path, ScriptObject* global)
{
    ScriptObject* system = heap.makeObject();
    global->setMemberByName("System", ScriptAtom::object(system));
    ScriptObject* capabilities = heap.makeObject();
    system->setMemberByName("capabilities", ScriptAtom::object(capabilities));
    // The defaults the query overwrites.
    for (const char* name : {"hasAudio", "hasMP3", "hasAudioEncoder", "hasVideoEncoder", "hasAccessibility"})
        capabilities->setMemberByName(name, ScriptAtom::boolean(true), kFixed);
    capabilities->setMemberByName("hasTLS", ScriptAtom::boolean(false), kFixed);
    capabilities->setMemberByName("screenResolutionX", heap.number(800), kFixed);
    capabilities->setMemberByName("screenResolutionY", heap.number(600), kFixed);
    capabilities->setMemberByName("screenDPI", heap.number(72), kFixed);
    capabilities->setMemberByName("screenColor", heap.string("color"), kFixed);
    capabilities->setMemberByName("pixelAspectRatio", heap.number(1), kFixed);
    ScriptAtom query;
    // Without a query native the defaults above remain as the final values.
    if (!makeNativeFunction(heap, table, SystemObjects::kQueryClass, 0, false, query))
        return;
    // Set without kFixed, since the member is temporary and must be deletable after the call.
    capabilities->setMemberByName("Query", query);
    ScriptAtom ignored;
    // Called as a method of the capabilities object, so that object is the receiver the query
    // writes to. Its return value is not used.
    path.callMethod(capabilities, "Query", {}, ignored);
    capabilities->deleteVariable("Query");
}

} // namespace

void SystemObjects::call(NativeCall& call)
{
    // Both constructors arrive here. A SharedObject construction leaves at this test, as does
    // NetConnection called as a plain function, without "new".
    if (!call.isConstruct || !call.thisObject || call.id != kNetConnection)
        return;
    ScriptObject* connection = call.thisObject;
    connection->setMemberByName("isConnected", ScriptAtom::boolean(false), kFixedReadOnly);
    connection->setKind(kNetConnectionKind);
    connection->setMemberByName("contentType", call.heap.string("application/x-fcs"));
}

// Expects Function to be on the global object already; if it is not an object, the constructor's
// "__proto__" is not set here.
ScriptObject* SystemObjects::makeClass(ScriptHeap& heap, int32_t constructorId)
{
    // The constructor inherits from Function (hidden below 6), its
    // prototype from Object; each names the other.
    ScriptObject* global = heap.global();
    // The function carries this handler and the id, which is how call() later tells the classes
    // apart. This object must therefore stay alive while scripts can call the constructors.
    ScriptObject* constructor = heap.makeNativeFunction(this, constructorId);
    const ScriptAtom function = global->getMember("Function");
    if (ScriptObject* functionClass = function.objectValue())
        constructor->setMemberByName("__proto__", functionClass->getMember("prototype"), ScriptVariable::kHiddenBelow6);
    givePrototype(heap, constructor);
    return constructor;
}

void SystemObjects::install(ScriptHeap& heap)
{
    ScriptObject* global = heap.global();
    installCapabilities(heap, m_table, m_path, global);

    ScriptObject* netConnection = makeClass(heap, kNetConnection);
    global->setMemberByName("NetConnection", ScriptAtom::object(netConnection));
    // Used without a null check: it relies on makeClass having given the constructor a prototype
    // object.
    ScriptObject* proto = netConnection->getMember("prototype").objectValue();
    proto->setMemberByName("proxyType", heap.string("none"), kFixed);
    // The position in the array is the method index, so "nearID" is bound to index 7. Inserting or
    // reordering names would bind the later ones to different natives.
    for (size_t i = 0; i < kNetConnectionMethods.size(); ++i) {
        ScriptAtom method;
        if (makeNativeFunction(heap, m_table, kNetConnectionClass, uint32_t(i), false, method))
            proto->setMemberByName(kNetConnectionMethods[i], method, kFixed);
    }

    global->setMemberByName("SharedObject", ScriptAtom::object(makeClass(heap, kSharedObject)));
    installNetStream(heap);
}

void SystemObjects::installNetStream(ScriptHeap& heap)
{
    ScriptObject* global = heap.global();
    ScriptAtom made;
    // Passing true asks for a function that comes with a prototype object; the methods below are
    // added to it. If this fails, no NetStream global is defined at all.
    if (!makeNativeFunction(heap, m_table, kNetStreamClass, kNetStreamConstruct, true, made))
        return;
    ScriptObject* constructor = made.objectValue();
    global->setMemberByName("NetStream", made);
    ScriptObject* proto = constructor->getMember("prototype").objectValue();
    if (!proto)
        return;
    const auto add = [&](const char* name, uint32_t index) {
        ScriptAtom method;
        if (makeNativeFunction(heap, m_table, kNetStreamClass, index, false, method))
            proto->setMemberByName(name, method, kFixed);
    };
    // Two index ranges fill one prototype: the dispatcher's ids 0 to 4, then the commands counted
    // up from kNetStreamPlay, so "seek" is 502.
    for (const auto& [name, id] : kNetStreamMethods)
        add(name, id);
    for (uint32_t i = 0; i < std::size(kNetStreamCommands); ++i)
        add(kNetStreamCommands[i], kNetStreamPlay + i);
}

} // namespace legacy
