#include "services/process/NativeProcessObject.h"

#include "platform/process/ProcessBuffer.h"
#include "platform/process/TaskHandlers.h"
#include "player/core/globals/CTGlobals.h"
#include "player/core/player/BackgroundWorkManager.h"
#include "player/vm/toplevel/PlayerToplevel.h"
#include "scriptblocks/player/ids/InboundPipeIds.h"
#include "scriptblocks/player/ids/OutboundPipeIds.h"
#include "player/core/player/PlayerFacts.h"
#include "player/events/helpers/EventHelpers.h"
#include "player/vm/messages/PlayerErrorIds.h"
#include "player/vm/oxmcore/CorePlayerOf.h"
#include "player/vm/oxmcore/PlayerOxmCore.h"
#include "services/process/ProcessMonitor.h"
#include "gc/roots/GCRoot.h"
#include "vm/core/builtins/BuiltinClassId.h"
#include "vm/core/coreservices/CoreStrings.h"
#include "vm/core/strings/String.h"
#include "vm/core/strings/StringCopies.h"
#include "vm/core/strings/StringUtf8Text.h"
#include "vm/core/toplevel/Toplevel.h"

#include <limits>
#include <string>

namespace qorex {

bool isValidExecutable(Toplevel* top, coreplayer::FileObject* file)
{
    if (!file)
        top->throwNullArgumentError("file");
    String* path = file->_getCanonicalPath();
    return path && platform::isValidExecutable(utf8Text(path));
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

namespace qorex {

namespace {

const char* streamEvent(ProcessStream stream, const char* outputType, const char* errorType)
{
    return stream == ProcessStream::Output ? outputType : errorType;
}

// One block for standard input. The process is shared so that it outlives
// the write; the object is held by a root until the completion has run.
class PipeWriteItem final : public coreplayer::BackgroundWorkItem {
public:
    PipeWriteItem(NativeProcessObject* target, std::shared_ptr<platform::OSXProcess> process, const uint8_t* bytes,
        uint32_t length)
        : m_target(target), m_root(target->gc(), &m_target, sizeof m_target), m_process(std::move(process)),
          m_bytes(bytes, bytes + length)
    {
    }
    void run(coreplayer::BackgroundWorkContext&) override
    {
        if (m_process->isRunning() && !m_process->standardInput().isClosed() && !m_process->isExitRequested())
            m_written = m_process->standardInput().write(m_bytes.data(), m_bytes.size());
        m_process.reset();
    }
    void complete(coreplayer::CorePlayer&) override
    {
        if (m_target)
            m_target->inputWritten(uint32_t(m_bytes.size()), m_written);
    }

private:
    NativeProcessObject* m_target;
    KKgc::GCRoot m_root;
    std::shared_ptr<platform::OSXProcess> m_process;
    std::vector<uint8_t> m_bytes;
    bool m_written = false;
};

} // namespace

NativeProcessObject::~NativeProcessObject()
{
    if (ProcessMonitor* monitor = m_monitor) {
        m_monitor = nullptr;
        monitor->detach();
    }
}

std::shared_ptr<platform::ProcessBuffer>& NativeProcessObject::bufferSlot(ProcessStream stream)
{
    std::shared_ptr<platform::ProcessBuffer>& slot = stream == ProcessStream::Output ? m_output : m_error;
    if (!slot)
        slot = std::make_shared<platform::ProcessBuffer>();
    return slot;
}

platform::ProcessBuffer& NativeProcessObject::buffer(ProcessStream stream) { return *bufferSlot(stream); }

void NativeProcessObject::dispatchPlain(const char* type)
{
    coreplayer::dispatchSimpleEvent(this, playerCore()->strings().internConstantString(type), false, false);
}

void NativeProcessObject::internalStart(const std::string& executable, const std::vector<std::string>& arguments,
    const std::string& workingDirectory)
{
    auto process = std::make_shared<platform::OSXProcess>();
    std::shared_ptr<platform::ProcessBuffer>& output = bufferSlot(ProcessStream::Output);
    std::shared_ptr<platform::ProcessBuffer>& error = bufferSlot(ProcessStream::Error);
    output->reset();
    error->reset();
    process->setOutputBuffer(process->standardOutput(), output.get());
    process->setOutputBuffer(process->standardError(), error.get());
    coreplayer::CorePlayer* player = corePlayerOf(playerCore());
    std::string refusal = "No player";
    if (player && process->launch(executable, arguments, workingDirectory)) {
        auto monitor = std::make_unique<ProcessMonitor>(player, this, process, output, error);
        ProcessMonitor* started = monitor.get();
        globalsOf(*player).asyncManager().adopt(std::move(monitor));
        if (started->start()) {
            m_monitor = started;
            m_running = true;
            m_inputOpen = true;
            return;
        }
        // Without a monitor thread nobody would ever report the exit.
        started->detach();
        refusal = "No monitor thread";
    } else if (player) {
        refusal = process->errorText();
    }
    String* text = playerCore()->strings().newStringUTF8(refusal.data(), int32_t(refusal.size()));
    toplevel()->throwErrorOfClass(BuiltinClassId::Error, coreplayer::kProcessCouldNotStart, text);
}

bool NativeProcessObject::gcTrace(KKgc::GC* gc, size_t cursor)
{
    coreplayer::EventDispatcherObject::gcTrace(gc, cursor);
    gc->markPointer(m_outputPipe.get());
    gc->markPointer(m_errorPipe.get());
    gc->markPointer(m_inputPipe.get());
    return false;
}

InboundPipeObject* NativeProcessObject::inboundPipe(KKgc::RCPtr<InboundPipeObject>& slot, ProcessStream stream)
{
    if (!slot) {
        ClassClosure* cls = playerToplevel()->playerClass(scriptblocks::player::classes::InboundPipe::id);
        Atom argv[1] = {cls->atom()};
        auto* pipe = atomPointer<InboundPipeObject>(cls->construct(0, argv));
        pipe->attach(this, bufferSlot(stream));
        slot = pipe;
    }
    return slot.get();
}

InboundPipeObject* NativeProcessObject::get_standardOutput() { return inboundPipe(m_outputPipe, ProcessStream::Output); }
InboundPipeObject* NativeProcessObject::get_standardError() { return inboundPipe(m_errorPipe, ProcessStream::Error); }

OutboundPipeObject* NativeProcessObject::get_standardInput()
{
    if (!m_inputPipe) {
        ClassClosure* cls = playerToplevel()->playerClass(scriptblocks::player::classes::OutboundPipe::id);
        Atom argv[1] = {cls->atom()};
        auto* pipe = atomPointer<OutboundPipeObject>(cls->construct(0, argv));
        pipe->attach(this);
        m_inputPipe = pipe;
    }
    return m_inputPipe.get();
}

void NativeProcessObject::dispatchInputError()
{
    coreplayer::dispatchIOErrorEvent(this, playerCore()->strings().internConstantString("standardInputIoError"), false,
        false, coreplayer::kProcessInputWriteFailed, nullptr);
}

void NativeProcessObject::writeInput(const uint8_t* bytes, uint32_t length)
{
    platform::OSXProcess* process = m_monitor ? m_monitor->process() : nullptr;
    coreplayer::CorePlayer* player = corePlayerOf(playerCore());
    if (!process || !player || process->standardInput().isClosed()) {
        dispatchInputError();
        return;
    }
    coreplayer::queueBackgroundWork(std::make_unique<PipeWriteItem>(this, m_monitor->sharedProcess(), bytes, length),
        *player);
}

void NativeProcessObject::inputWritten(uint32_t length, bool written)
{
    if (!written) {
        dispatchInputError();
        return;
    }
    coreplayer::dispatchProgressEvent(this, playerCore()->strings().internConstantString("standardInputProgress"), false,
        false, length, 0);
}

void NativeProcessObject::closeInput()
{
    platform::OSXProcess* process = m_monitor ? m_monitor->process() : nullptr;
    if (!process || !m_inputOpen)
        return;
    m_inputOpen = false;
    process->standardInput().close();
    dispatchPlain("standardInputClose");
}

void NativeProcessObject::exit(bool force)
{
    if (platform::OSXProcess* process = m_monitor ? m_monitor->process() : nullptr)
        process->requestExit(force);
}

void NativeProcessObject::outputArrived(ProcessStream stream)
{
    platform::ProcessBuffer& bytes = buffer(stream);
    String* type = playerCore()->strings().internConstantString(
        streamEvent(stream, "standardOutputData", "standardErrorData"));
    // Output nobody listens for is dropped, which frees the buffer.
    if (!willTrigger(type)) {
        bytes.reset();
        return;
    }
    if (const size_t available = bytes.available())
        coreplayer::dispatchProgressEvent(this, type, false, false, available, 0);
}

void NativeProcessObject::streamClosed(ProcessStream stream)
{
    dispatchPlain(streamEvent(stream, "standardOutputClose", "standardErrorClose"));
}

void NativeProcessObject::streamFailed(ProcessStream stream)
{
    String* type = playerCore()->strings().internConstantString(
        streamEvent(stream, "standardOutputIoError", "standardErrorIoError"));
    coreplayer::dispatchIOErrorEventWithText(this, type, false, false, 0, playerCore()->strings().internConstantString(""));
}

void NativeProcessObject::processExited(ProcessMonitor* monitor, double exitCode, bool known)
{
    if (monitor != m_monitor)
        return;
    m_monitor = nullptr;
    m_running = false;
    // The platform closed standard input with everything else; a close the
    // script did not make is announced now.
    if (m_inputOpen) {
        m_inputOpen = false;
        dispatchPlain("standardInputClose");
    }
    coreplayer::dispatchNativeProcessExitEvent(this, known ? exitCode : std::numeric_limits<double>::quiet_NaN());
}

void NativeProcessObject::monitorGone(ProcessMonitor* monitor)
{
    if (monitor != m_monitor)
        return;
    m_monitor = nullptr;
    m_running = false;
    m_inputOpen = false;
}

} // namespace qorex
