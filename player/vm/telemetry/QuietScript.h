#pragma once
// Script calls whose exceptions fall back instead of escaping: the value
// conversions read, write, look up and construct through these.

#include "vm/core/errors/ScriptException.h"
#include "vm/core/frames/ExceptionFrame.h"

namespace coreplayer {

// Runs 'body'; false when a script exception left it (the exception is dropped).
template<class Body>
bool quietly(qorex::OxmCore* core, Body&& body)
{
    qorex::ExceptionFrame frame(core);
    try {
        body();
        return true;
    } catch (const qorex::ScriptException&) {
        frame.beginCatch();
        return false;
    }
}

} // namespace coreplayer
