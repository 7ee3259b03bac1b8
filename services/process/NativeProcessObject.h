#pragma once
// The native halves of NativeProcess and NativeProcessStartupInfo.
//
// The executable test asks the process-wide task handlers for the file's
// canonical path (platform/process/TaskHandlers.h). A NativeProcess never
// gets a process here: launching through a handler from script is not
// offered, so running stays false and closeInput and exit find nothing to
// act on.

#include "gc/barriers/RCPtr.h"
#include "player/events/dispatcher/EventDispatcherObject.h"
#include "player/files/FileNatives.h"
#include "vm/core/classes/ClassClosure.h"

namespace qorex {

class Toplevel;

// The executable test: a handler accepts the file's canonical path. TypeError
// 2007 naming "file" for a null file.
bool isValidExecutable(Toplevel* top, coreplayer::FileObject* file);

class NativeProcessClass final : public ClassClosure {
public:
    explicit NativeProcessClass(DispatchTable* cvtable) : ClassClosure(cvtable) { }
    NativeProcessClass(DispatchTable* cvtable, CreateInstanceProc createInstance) : ClassClosure(cvtable, createInstance) { }

    // ---- Natives ----
    bool isValidExecutable(coreplayer::FileObject* file) { return qorex::isValidExecutable(toplevel(), file); }
};

class NativeProcessObject final : public coreplayer::EventDispatcherObject {
public:
    using coreplayer::EventDispatcherObject::EventDispatcherObject;

    // ---- Natives ----
    bool get_running() { return m_running; }
    void closeInput() { }
    void exit(bool) { }

private:
    bool m_running = false;
};

class NativeProcessStartupInfoObject final : public OxmObject {
public:
    using OxmObject::OxmObject;
    bool gcTrace(KKgc::GC* gc, size_t cursor) override;

    // ---- Natives ----
    coreplayer::FileObject* get_executable() { return m_executable.get(); }
    coreplayer::FileObject* get_workingDirectory() { return m_workingDirectory.get(); }
    OxmObject* get_arguments() { return m_arguments.get(); }
    void set_arguments(OxmObject* value) { m_arguments = value; }

    // The compiled setters store after their checks.
    void storeExecutable(coreplayer::FileObject* file) { m_executable = file; }
    void storeWorkingDirectory(coreplayer::FileObject* file) { m_workingDirectory = file; }

private:
    KKgc::RCPtr<coreplayer::FileObject> m_executable;
    KKgc::RCPtr<coreplayer::FileObject> m_workingDirectory;
    KKgc::RCPtr<OxmObject> m_arguments;
};

} // namespace qorex
