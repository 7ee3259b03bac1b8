/*
 * Carries the string options of a script-side options object to and from its stored record. The
 * three string setters share one path that copies the text to UTF-8, hands it to the record's own
 * setter and raises an error if that refuses. The getters ask the record for a name and return it
 * as an interned string. The object also keeps its owner reachable for the collector.
 */
#include "player/window/script/NativeWindowInitOptionsNatives.h"

#include "player/vm/messages/PlayerErrorIds.h"
#include "vm/core/coreservices/CoreStrings.h"
#include "vm/core/strings/String.h"
#include "vm/core/strings/StringCopies.h"
#include "vm/core/toplevel/Toplevel.h"

#include <cstring>
#include <string_view>

namespace qorex {

bool NativeWindowInitOptionsObject::gcTrace(KKgc::GC* gc, size_t cursor)
{
    OxmObject::gcTrace(gc, cursor);
    // The base class traces its own part first; the owner is held in a field of this class, so it
    // has to be marked here.
    gc->markPointer(m_owner.get());
    return false;
}

void NativeWindowInitOptionsObject::store(bool (coreplayer::WindowOptions::*set)(std::string_view), String* value)
{
    // A null value skips the conversion and ends in the same error as an unknown name.
    if (value) {
        // The copy has to outlive the call below, because the string_view only points into its
        // buffer.
        StringUtf8Copy text(value);
        if ((m_options.*set)(std::string_view(text.data(), size_t(text.length()))))
            return;
    }
    toplevel()->throwArgumentError(coreplayer::kInvalidParameter);
}

String* NativeWindowInitOptionsObject::interned(const char* name)
{
    // A code without a name comes in as a null pointer and reads as null in script; the check also
    // keeps strlen from being given null.
    return name ? CoreStrings::of(core()).internStringUTF8(name, int32_t(std::strlen(name))) : nullptr;
}

String* NativeWindowInitOptionsObject::get_type() { return interned(m_options.typeName()); }

void NativeWindowInitOptionsObject::set_type(String* value) { store(&coreplayer::WindowOptions::setType, value); }

String* NativeWindowInitOptionsObject::get_systemChrome() { return interned(m_options.systemChromeName()); }

void NativeWindowInitOptionsObject::set_systemChrome(String* value)
{
    store(&coreplayer::WindowOptions::setSystemChrome, value);
}

String* NativeWindowInitOptionsObject::get_renderMode() { return interned(m_options.renderModeName()); }

void NativeWindowInitOptionsObject::set_renderMode(String* value)
{
    store(&coreplayer::WindowOptions::setRenderMode, value);
}

} // namespace qorex
