#include "services/process/NativeProcessObject.h"

#include "platform/process/TaskHandlers.h"
#include "vm/core/strings/StringCopies.h"
#include "vm/core/toplevel/Toplevel.h"

#include <string>

namespace qorex {

bool isValidExecutable(Toplevel* top, coreplayer::FileObject* file)
{
    if (!file)
        top->throwNullArgumentError("file");
    String* path = file->_getCanonicalPath();
    if (!path)
        return false;
    StringUtf8Copy copy(path);
    return platform::isValidExecutable(std::string(copy.data(), size_t(copy.length())));
}

bool NativeProcessStartupInfoObject::gcTrace(KKgc::GC* gc, size_t cursor)
{
    OxmObject::gcTrace(gc, cursor);
    gc->markPointer(m_executable.get());
    gc->markPointer(m_workingDirectory.get());
    gc->markPointer(m_arguments.get());
    return false;
}

} // namespace qorex
