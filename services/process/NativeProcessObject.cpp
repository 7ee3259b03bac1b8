#include "services/process/NativeProcessObject.h"

#include "platform/process/ProcessBuffer.h"
#include "platform/process/TaskHandlers.h"
#include "player/core/CTGlobals.h"
#include "player/core/player/CorePlayer.h"
#include "player/events/helpers/EventHelpers.h"
#include "player/host/messages/PlayerErrorIds.h"
#include "player/host/oxmcore/PlayerOxmCore.h"
#include "services/process/ProcessMonitor.h"
#include "vm/core/builtins/BuiltinClassId.h"
#include "vm/core/coreservices/CoreStrings.h"
#include "vm/core/strings/String.h"
#include "vm/core/strings/StringCopies.h"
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

std::string utf8Text(String* text)
{
    if (!text)
        return {};
    StringUtf8Copy copy(text);
    return std::string(copy.data(), size_t(copy.length()));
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
    auto process = std::make_unique<platform::OSXProcess>();
    std::shared_ptr<platform::ProcessBuffer>& output = bufferSlot(ProcessStream::Output);
    std::shared_ptr<platform::ProcessBuffer>& error = bufferSlot(ProcessStream::Error);
    output->reset();
    error->reset();
    process->setOutputBuffer(process->standardOutput(), output.get());
    process->setOutputBuffer(process->standardError(), error.get());
    coreplayer::CorePlayer* player = playerCore()->corePlayer();
    std::string refusal = "No player";
    if (player && process->launch(executable, arguments, workingDirectory)) {
        auto monitor = std::make_unique<ProcessMonitor>(player, this, std::move(process), output, error);
        ProcessMonitor* started = monitor.get();
        player->globals().asyncManager().adopt(std::move(monitor));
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
