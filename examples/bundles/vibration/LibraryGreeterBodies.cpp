// qx.test.LibraryGreeter: greet(name) answers "<name> greeted by the library".

#include "scriptblocks/greeter/classes/LibraryGreeter.h"

#include "vm/core/coreservices/CoreStrings.h"
#include "vm/core/oxmcore/OxmCore.h"
#include "vm/exec/script/ScriptOps.h"
#include "vm/exec/script/ScriptText.h"

#include <string>

namespace qorex::scriptblocks::greeter {

// Builds the greeting in UTF-8 and hands it back as a new script string, keeping no state between
// calls.
void LibraryGreeterBodies::instanceInit(script::Env, OxmObject*) { }

String* LibraryGreeterBodies::greet(script::Env env, OxmObject*, String* name)
{
    // The name is wrapped as an atom because utf8Text reads atoms; "root" becomes "root greeted by
    // the library".
    const std::string text = script::utf8Text(env, script::toAtom(env, name)) + " greeted by the library";
    return env.core()->strings().newStringUTF8(text.c_str());
}

} // namespace qorex::scriptblocks::greeter
