// The runtime host's operations on the root content's VM core: the
// application's identity, the initial window, and the objects of the first
// invoke.

#include "shell/app/RuntimeHost.h"

#include "player/core/player/PlayerFacts.h"
#include "player/core/security/PlayerSecurity.h"
#include "player/core/security/SecurityContextTable.h"
#include "player/vm/oxmcore/PlayerOxmCore.h"
#include "player/vm/toplevel/PlayerToplevel.h"
#include "player/window/script/NativeWindowInitOptionsNatives.h"
#include "player/window/script/NativeWindowObject.h"
#include "player/window/WindowOptions.h"
#include "scriptblocks/player/ids/NativeWindowIds.h"
#include "scriptblocks/player/ids/NativeWindowInitOptionsIds.h"
#include "services/application/InvokeEvents.h"
#include "shell/app/PlatformAppServices.h"
#include "vm/core/classes/ClassClosure.h"
#include "vm/core/coreservices/CoreStrings.h"
#include "vm/core/strings/String.h"

namespace shell {

using qorex::Atom;

// Records both identifiers in the player's security identity, then sets up the platform services
// with the application identifier alone. A core without a player skips the first step but still
// gets the second.
void Runtime::setupApplication(coreplayer::PlayerOxmCore& core, coreplayer::PlayerToplevel& top, const std::string& applicationId,
    const std::string& publisherId)
{
    if (coreplayer::CorePlayer* player = core.corePlayer()) {
        coreplayer::SandboxIdentity& identity = securityOf(*player).securityContexts().identity();
        identity.applicationId = applicationId;
        identity.publisherId = publisherId;
    }
    PlatformAppServices::setupApplication(core, top, applicationId);
}

// Builds an options object from the native options, then constructs the window from it. The
// setters have to run before the window is constructed, because the options object is its only
// constructor argument. The title is not part of the options and is set on the finished window.
coreplayer::NativeWindowObject* Runtime::createInitialWindow(coreplayer::PlayerToplevel& top, const coreplayer::WindowOptions& options,
    const std::string& title)
{
    qorex::CoreStrings& strings = qorex::CoreStrings::of(top.core());
    qorex::ClassClosure* optionsClass = top.playerClass(qorex::scriptblocks::player::classes::NativeWindowInitOptions::id);
    // Slot 0 holds the class itself and is not counted: construct gets 0 here, and 1 for the
    // window below, whose options sit in slot 1.
    Atom optionsArgv[] = {optionsClass->atom()};
    // The cast is unchecked and relies on the class identifier requested above; the two must be
    // changed together.
    auto* made = static_cast<qorex::NativeWindowInitOptionsObject*>(qorex::atomPointer<qorex::OxmObject>(optionsClass->construct(0, optionsArgv)));
    // A code without a name keeps the record's own.
    if (const char* name = options.typeName())
        made->set_type(strings.internConstantString(name));
    if (const char* name = options.systemChromeName())
        made->set_systemChrome(strings.internConstantString(name));
    if (const char* name = options.renderModeName())
        made->set_renderMode(strings.internConstantString(name));
    // Unlike the three names above, these flags are set unconditionally, so the record's own
    // values are replaced even when an option is false.
    made->set_transparent(options.transparent);
    made->set_minimizable(options.minimizable);
    made->set_maximizable(options.maximizable);
    made->set_resizable(options.resizable);
    qorex::ClassClosure* windowClass = top.playerClass(qorex::scriptblocks::player::classes::NativeWindow::id);
    Atom windowArgv[] = {windowClass->atom(), made->atom()};
    auto* window = static_cast<coreplayer::NativeWindowObject*>(qorex::atomPointer<qorex::OxmObject>(windowClass->construct(1, windowArgv)));
    // The title is run-time text, so it becomes a new string, whereas the names above are interned
    // as constants.
    window->set_title(strings.newStringUTF8(title.c_str()));
    return window;
}

Atom Runtime::createFile(coreplayer::PlayerToplevel& top, const std::string& path)
{
    return coreplayer::newFile(top, path);
}

// Converts the native strings to VM strings and passes the directory and arguments through as
// atoms. A null reason stays a null string pointer and is not turned into an empty string, so the
// event's maker can tell the two apart.
Atom Runtime::createInvokeEvent(coreplayer::PlayerToplevel& top, const std::string& type, bool bubbles, bool cancelable,
    Atom currentDirectory, Atom arguments, const char* reason)
{
    qorex::CoreStrings& strings = qorex::CoreStrings::of(top.core());
    return coreplayer::newInvokeEvent(top, strings.newStringUTF8(type.c_str()), bubbles, cancelable, currentDirectory, arguments,
        reason ? strings.newStringUTF8(reason) : nullptr);
}

} // namespace shell
