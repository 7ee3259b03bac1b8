// ShaderJob natives: start with its checks in order, cancel, progress, and
// the delivery of a finished job into its typed target.

#include "player/bitmaps/engine/BitmapDataImpl.h"
#include "player/bitmaps/script/BitmapNatives.h"
#include "player/vm/messages/PlayerErrorIds.h"
#include "player/shaders/jobs/ShaderJobManager.h"
#include "player/shaders/script/ShaderCompile.h"
#include "player/shaders/script/ShaderNatives.h"

#include "gc/collector/GC.h"
#include "player/events/helpers/EventHelpers.h"
#include "player/events/types/EventTypeIndex.h"
#include "player/vm/oxmcore/PlayerOxmCore.h"
#include "player/vm/toplevel/PlayerToplevel.h"
#include "render/bitmaps/core/LockablePixelStore.h"
#include "render/bitmaps/pixelops/PixelAddress.h"
#include "render/bitmaps/shader/CompiledShader.h"
#include "vm/builtins/bytes/ByteArray.h"
#include "vm/builtins/bytes/ByteArrayObject.h"
#include "vm/builtins/vector/TypedVectorObject.h"
#include "vm/core/coreservices/CoreErrors.h"
#include "vm/core/coreservices/CoreStrings.h"
#include "vm/core/errors/ScriptException.h"
#include "vm/core/frames/ExceptionFrame.h"
#include "vm/core/names/CountedRelease.h"
#include "vm/core/oxmcore/OxmCore.h"
#include "vm/core/toplevel/Toplevel.h"

#include <cmath>
#include <cstring>
#include <new>

namespace coreplayer {

using namespace qorex;

namespace {

// Exclusive limit: prepare refuses 8192, so the longest side accepted is 8191.
constexpr int32_t kMaxSide = 8192;
constexpr size_t kBufferSlack = 64;

// Reverses the four bytes: 0x11223344 becomes 0x44332211.
uint32_t swapped(uint32_t v) { return (v >> 24) | (v >> 8 & 0xff00u) | (v << 8 & 0xff0000u) | (v << 24); }

} // namespace

ShaderJobObject::~ShaderJobObject()
{
    // The buffer and the compiled program are not collector memory, so they are released by hand.
    // Both helpers null their pointer, which makes it harmless that deliver may have freed the
    // buffer already.
    freeBuffer();
    releaseCompiled();
    releaseAtomSlot(&m_targetAtom);
    m_shader.clear();
    m_typedTarget.clear();
}

bool ShaderJobObject::gcTrace(KKgc::GC* gc, size_t cursor)
{
    // The base class marks its own references first. The shader, the typed target and the target
    // atom are the ones added here; the typed target matters while a job runs, when the target
    // property is already null.
    EventDispatcherObject::gcTrace(gc, cursor);
    gc->markPointer(m_shader.get());
    gc->markPointer(m_typedTarget.get());
    gc->markAtom(m_targetAtom);
    return false;
}

// The alignment must match the operator new in prepare. Deleting null does nothing, so this may be
// called at any time.
void ShaderJobObject::freeBuffer()
{
    ::operator delete(m_buffer, std::align_val_t(16), std::nothrow);
    m_buffer = nullptr;
}

void ShaderJobObject::releaseCompiled()
{
    if (m_compiled)
        m_compiled->release();
    m_compiled = nullptr;
}

Atom ShaderJobObject::get_target() { return m_targetAtom; }

// Goes through the write barrier, as a plain store could hide the new reference from a collection
// in progress.
void ShaderJobObject::set_target(Atom s) { OxmCore::atomWriteBarrier(gc(), this, &m_targetAtom, s); }

double ShaderJobObject::get_progress()
{
    // The counter is shared by all workers, so 30 finished rows of 120 read as 0.25 whichever
    // bands they came from.
    return double(m_rowsDone.load(std::memory_order_acquire)) / double(m_jobHeight);
}

// Validates the job and makes everything the workers need: size, stride, program and buffer. The
// order of the checks decides which error a script sees, and the code after each throw relies on
// the throw not returning. A refusal after the target property is cleared leaves it null, so a
// script must set it again before another start.
void ShaderJobObject::prepare()
{
    Toplevel* top = toplevel();
    // Not started yet, with a shader, its byte code and a target.
    if (m_started)
        top->throwArgumentError(kAlreadyStarted);
    ShaderObject* shader = m_shader.get();
    if (!shader)
        top->throwNullArgumentError("shader");
    ShaderDataObject* data = shader->data();
    if (!data)
        top->throwArgumentError(kNoByteCode);
    if (isNullOrUndefinedAtom(m_targetAtom))
        top->throwNullArgumentError("target");
    // The target kind: BitmapData, ByteArray or Vector.<Number>.
    OxmObject* target = isObjectAtom(m_targetAtom) ? atomPointer<OxmObject>(m_targetAtom) : nullptr;
    if (target && BitmapDataObject::cast(target))
        m_kind = TargetKind::Bitmap;
    else if (target && dynamic_cast<ByteArrayObject*>(target))
        m_kind = TargetKind::Bytes;
    else if (target && dynamic_cast<DoubleVectorObject*>(target))
        m_kind = TargetKind::Numbers;
    else
        top->throwArgumentError(kInvalidParameter);
    // The job size: a bitmap's own, else the given width and height; then the program compiled.
    m_jobWidth = m_width;
    // Only starting values: for a bitmap both are replaced by the size of its store, so the
    // script's width and height have no effect there.
    m_jobHeight = m_height;
    // Drops a program left by an earlier start that failed after compiling.
    releaseCompiled();
    if (m_kind == TargetKind::Bitmap) {
        BitmapDataImpl* bitmap = BitmapDataObject::cast(target)->bitmap();
        // Done before the store is read, since the size and stride below come from it.
        if (bitmap)
            bitmap->resolvePendingImage();
        render::LockablePixelStore* store = bitmap ? bitmap->store() : nullptr;
        if (!store || store->getRowBytes() == 0)
            top->throwArgumentError(kInvalidParameter);
        m_jobWidth = store->width();
        m_jobHeight = store->height();
        // Using the bitmap's own stride gives the job buffer the same row layout as the store it
        // will be copied into.
        m_rowStride = store->getRowBytes();
    } else if (m_jobWidth < 1 || m_jobHeight < 1) {
        top->throwArgumentError(kInvalidParameter);
    }
    m_compiled = compileShaderData(data, 1, shader->precision());
    m_typedTarget.set(gc(), this, target);
    // The target property is cleared: the job holds the typed target.
    set_target(kNullObjectAtom);
    // Sizes first; a missing program is refused before anything is
    // allocated or queued.
    if (m_jobWidth < 1 || m_jobWidth >= kMaxSide || m_jobHeight < 1 || m_jobHeight >= kMaxSide)
        top->throwError(kOutOfMemory);
    if (!m_compiled)
        top->throwArgumentError(kInvalidParameter);
    // Rows hold 4-byte floats and are rounded up to 16 bytes: 5 pixels of 3 channels take 60
    // bytes, and (60 + 15) & ~15 gives 64. The size checks above keep this product small.
    if (m_kind != TargetKind::Bitmap)
        m_rowStride = (m_jobWidth * m_compiled->outputChannels() * 4 + 15) & ~15;
    // The allocation converts the stride to size_t, where a negative value would turn into a huge
    // one.
    if (m_rowStride < 1)
        top->throwError(kOutOfMemory);
    // Frees what an earlier attempt may have left. With 100 rows of 64 bytes the new buffer is
    // 6464 bytes, slack included.
    freeBuffer();
    m_buffer = static_cast<uint8_t*>(::operator new(size_t(m_jobHeight) * size_t(m_rowStride) + kBufferSlack,
                                                    std::align_val_t(16), std::nothrow));
    if (!m_buffer)
        top->throwError(kOutOfMemory);
}

// prepare comes first because it may throw, and then nothing has been queued and m_started is
// still false.
void ShaderJobObject::start(bool waitForCompletion)
{
    prepare();
    // Reset the progress, then queue (and wait when asked to).
    m_doneMask.store(0, std::memory_order_relaxed);
    // Relaxed stores are enough: enqueue then takes the manager's lock, which the workers also
    // take before they see the job.
    m_rowsDone.store(0, std::memory_order_relaxed);
    ShaderJobManager& manager = ShaderJobManager::of(*playerCore());
    manager.enqueue(this);
    m_started = true;
    // Waiting covers the whole queue: jobs queued earlier are delivered here as well, also without
    // their events.
    if (waitForCompletion)
        manager.finishAll();
}

// Copies the private buffer into the target, frees it and then sends the event if asked, so a
// listener finds the result in place.
void ShaderJobObject::deliver(bool dispatch)
{
    // Makes the progress read exactly 1, even for a cancelled job whose workers stopped early.
    m_rowsDone.store(m_jobHeight, std::memory_order_release);
    // A cancelled job leaves its target untouched and sends no event.
    if (m_cancelled.load(std::memory_order_acquire)) {
        freeBuffer();
        return;
    }
    PlayerOxmCore* core = playerCore();
    ExceptionFrame frame(core);
    // Script exceptions, for instance from a listener, end here and are reported. One that escaped
    // would leave the loop in ShaderJobManager::deliver, and the remaining jobs, already unlinked,
    // would not be delivered.
    try {
        OxmObject* target = m_typedTarget.get();
        const int32_t channels = m_compiled ? m_compiled->outputChannels() : 0;
        if (m_kind == TargetKind::Bitmap) {
            BitmapDataObject* bitmapObject = BitmapDataObject::cast(target);
            BitmapDataImpl* bitmap = bitmapObject ? bitmapObject->bitmap() : nullptr;
            render::LockablePixelStore* store = bitmap ? bitmap->store() : nullptr;
            // Looked up again because the bitmap may have lost its pixels since the start. The
            // buffer is then left for the destructor.
            if (!store || store->getRowBytes() == 0)
                return;
            // Held over the whole copy; a single invalidate of the full bounds follows once it is
            // lifted.
            bitmap->setUpdatesLocked(true);
            if (store->lock(nullptr, 0)) {
                int32_t stride = 0;
                uint8_t* row = render::pixelAddress(*store, render::storeBounds(*store), &stride);
                // Takes the smaller stride so that neither row is overrun: 64 against 48 copies 48
                // bytes. The store's stride may be negative, hence abs here, while 'row' advances
                // by the signed value.
                const size_t bytes = size_t(std::min(m_rowStride, std::abs(stride)));
                for (int32_t y = 0; row && y < m_jobHeight && y < store->height(); ++y, row += stride)
                    std::memcpy(row, m_buffer + size_t(y) * size_t(m_rowStride), bytes);
                store->unlock(false);
            }
            freeBuffer();
            bitmap->setUpdatesLocked(false);
            bitmap->invalidate(bitmapObject->bounds(), false);
            if (dispatch)
                dispatchShaderEvent(this, core->constantString(eventtype::kComplete), false, false, target, nullptr,
                                    nullptr);
        } else if (m_kind == TargetKind::Bytes) {
            ByteArray* array = static_cast<ByteArrayObject*>(target)->array();
            const uint32_t rowFloats = uint32_t(channels) * uint32_t(m_jobWidth);
            // The result is packed, without the row padding: 5 pixels of 3 channels are 15 floats,
            // so 4 rows make 240 bytes although the buffer uses 64 per row.
            array->setLength(rowFloats * 4 * uint32_t(m_jobHeight));
            array->setPosition(0);
            // Both strings are interned, so comparing the pointers compares the text.
            const bool little = core->strings().internString(array->endian()) == core->strings().internConstantString("littleEndian");
            // Fetched after setLength, so that it points at storage of the full new length.
            uint8_t* out = array->buffer().getWritableData();
            const size_t sourceStride = size_t(m_rowStride) & ~size_t(3);
            for (int32_t y = 0; y < m_jobHeight; ++y) {
                const uint8_t* from = m_buffer + size_t(y) * sourceStride;
                uint8_t* to = out + size_t(y) * rowFloats * 4;
                if (little) {
                    std::memcpy(to, from, rowFloats * 4);
                    continue;
                }
                for (uint32_t k = 0; k < rowFloats; ++k) {
                    uint32_t w;
                    // memcpy moves the word in and out without relying on the alignment or type of
                    // the byte storage.
                    std::memcpy(&w, from + 4 * k, 4);
                    w = swapped(w);
                    std::memcpy(to + 4 * k, &w, 4);
                }
            }
            freeBuffer();
            if (dispatch)
                dispatchShaderEvent(this, core->constantString(eventtype::kComplete), false, false, nullptr, target,
                                    nullptr);
        } else if (m_kind == TargetKind::Numbers) {
            auto* vector = static_cast<DoubleVectorObject*>(target);
            const uint32_t rowFloats = uint32_t(channels) * uint32_t(m_jobWidth);
            vector->setLength(rowFloats * uint32_t(m_jobHeight));
            for (int32_t y = 0; y < m_jobHeight; ++y) {
                const uint8_t* from = m_buffer + size_t(y) * size_t(m_rowStride);
                for (uint32_t k = 0; k < rowFloats; ++k) {
                    float v;
                    std::memcpy(&v, from + 4 * k, 4);
                    // Rows are packed here too: with 15 floats per row, row 2 and k = 3 go to
                    // index 33. Widening float to double loses nothing.
                    vector->setAt(uint32_t(y) * rowFloats + k, double(v));
                }
            }
            freeBuffer();
            if (dispatch)
                dispatchShaderEvent(this, core->constantString(eventtype::kComplete), false, false, nullptr, nullptr,
                                    target);
        } else {
            freeBuffer();
        }
    } catch (const ScriptException&) {
        frame.beginCatch();
        reportUncaught(core->errors().pendingException());
    }
}

} // namespace coreplayer
