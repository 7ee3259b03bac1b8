#pragma once
// Makes the script object of a 3D resource through its class in the
// player's class table (no constructor arguments), with the native
// instance type 'T'; and the error of a method the resource does not
// carry out yet.

#include "player/vm/toplevel/PlayerToplevel.h"
#include "vm/exec/script/ScriptFactories.h"

namespace coreplayer {

template <class T>
T* makeScriptResource3D(PlayerToplevel& top, int32_t classId)
{
    qorex::ClassClosure* cls = top.playerClass(classId);
    qorex::Atom argv[1] = { cls->atom() };
    return static_cast<T*>(
        qorex::atomPointer<qorex::OxmObject>(cls->constructWith(&qorex::script::createInstance<T>, 0, argv)));
}

// Error 1001 naming 'method' ("not implemented").
[[noreturn]] void raiseNotImplemented(qorex::OxmObject& self, const char* method);

} // namespace coreplayer
