#pragma once
// The native halves of NativeProcess and NativeProcessStartupInfo.
//
// The executable test asks the process-wide task handlers for the file's
// canonical path (platform/process/TaskHandlers.h); the program registers
// no handler, so a start only gets past its checks when a test has added
// one. A started process belongs to its ProcessMonitor (ProcessMonitor.h),
// which the player's asynchronous manager adopts; the object keeps the
// monitor while the process runs and the two output buffers for good, so
// that output left at the exit can still be read.

#include "gc/barriers/RCPtr.h"
#include "player/events/dispatcher/EventDispatcherObject.h"
#include "storage/files/script/FileNatives.h"
#include "services/process/ProcessPipes.h"
#include "vm/core/classes/ClassClosure.h"
#include "vm/core/strings/StringUtf8Text.h"

#include <memory>
#include <string>
#include <vector>

namespace platform { class ProcessBuffer; }
namespace KKgc { class GC; }

namespace qorex {

class Toplevel;
class ProcessMonitor;
enum class ProcessStream;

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
    // A process still running stops being watched.
    ~NativeProcessObject() override;
    bool gcTrace(KKgc::GC* gc, size_t cursor) override;

    // ---- Natives ----
    bool get_running() { return m_running; }
    // Closes standard input and dispatches "standardInputClose" when it was open.
    void closeInput();
    void exit(bool force);
    // The pipes, made on first use and kept.
    InboundPipeObject* get_standardOutput();
    InboundPipeObject* get_standardError();
    OutboundPipeObject* get_standardInput();

    // A block for standard input, written on the background worker:
    // "standardInputProgress" when written, "standardInputIoError" (3218)
    // when the input is closed or the write fails.
    void writeInput(const uint8_t* bytes, uint32_t length);
    // From the write's completion (main thread).
    void inputWritten(uint32_t length, bool written);

    // Launches through the task handler that claims 'executable' and starts
    // watching; Error 3219 with the platform's text when the launch fails.
    void internalStart(const std::string& executable, const std::vector<std::string>& arguments,
        const std::string& workingDirectory);

    // The buffer of an output stream, made on first use.
    platform::ProcessBuffer& buffer(ProcessStream stream);

    // From the monitor's messages (main thread).
    void outputArrived(ProcessStream stream);
    void streamClosed(ProcessStream stream);
    void streamFailed(ProcessStream stream);
    void processExited(ProcessMonitor* monitor, double exitCode, bool known);
    void monitorGone(ProcessMonitor* monitor);

private:
    std::shared_ptr<platform::ProcessBuffer>& bufferSlot(ProcessStream stream);
    InboundPipeObject* inboundPipe(KKgc::RCPtr<InboundPipeObject>& slot, ProcessStream stream);
    void dispatchInputError();
    void dispatchPlain(const char* type);

    bool m_running = false;
    bool m_inputOpen = false;
    ProcessMonitor* m_monitor = nullptr;
    std::shared_ptr<platform::ProcessBuffer> m_output;
    std::shared_ptr<platform::ProcessBuffer> m_error;
    KKgc::RCPtr<InboundPipeObject> m_outputPipe;
    KKgc::RCPtr<InboundPipeObject> m_errorPipe;
    KKgc::RCPtr<OutboundPipeObject> m_inputPipe;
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
