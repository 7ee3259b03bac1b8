#pragma once
// The native halves of the shader classes of zolvo.display. A Shader holds
// its ShaderData and a precision; ShaderData keeps nothing of its byte code
// (no translator to interpreter programs exists, so compileShaderData
// answers null). ShaderInput and ShaderParameter are plain records.
// ShaderJob runs a compiled program over its target on the player's
// ShaderJobManager; a job whose shader compiles to no program is refused
// and never queued.

#include "gc/barriers/RCPtr.h"
#include "player/display/drawinglist/DrawingRecords.h"
#include "player/display/script/objects/BlendShaderSource.h"
#include "player/filters/FilterShader.h"
#include "player/events/dispatcher/EventDispatcherObject.h"
#include "vm/core/objects/NativeFields.h"
#include "vm/core/objects/OxmObject.h"

#include <atomic>
#include <cstdint>

namespace qorex {
class String;
}

namespace render { class CompiledShader; }

namespace coreplayer {

class BitmapDataObject;
class ShaderDataObject;

// A Shader is what a ShaderFilter runs (FilterShader), what a display
// object blends with (BlendShaderSource) and what Graphics fills with
// (DrawingShaderSource).
class ShaderObject final : public qorex::OxmObject,
                           public FilterShader,
                           public BlendShaderSource,
                           public DrawingShaderSource {
public:
    static constexpr int32_t kPrecisionFull = 0;
    static constexpr int32_t kPrecisionFast = 1;

    QX_NATIVE_FIELDS;

    using OxmObject::OxmObject;
    bool gcTrace(KKgc::GC* gc, size_t cursor) override;

    // ---- Natives (data is a field) ----
    qorex::String* get_precisionHint();
    // "full" or "fast" (interned first, so equal texts built at run time
    // count); anything else raises ArgumentError 2004.
    void set_precisionHint(qorex::String* p);

    ShaderDataObject* data() const { return m_data.get(); }
    void setData(ShaderDataObject* data);
    int32_t precision() const { return m_precision; }

    // FilterShader: byte code is present once data is set; the filter's
    // program comes from the compile step (none in this system).
    bool hasByteCode() override { return m_data.get() != nullptr; }
    render::ShaderProgramData* compileForFilter() override;
    // The blend instances of the compile step's program (none in this system).
    std::unique_ptr<render::BlendShaderInstance> compileForBlend() override;
    // A counted fill over the instances of the compile step's program (none
    // in this system).
    DrawingShader* compileForFill() override;

private:
    KKgc::RCPtr<ShaderDataObject> m_data;
    int32_t m_precision = kPrecisionFull;
};

class ShaderDataObject final : public qorex::OxmObject {
public:
    using OxmObject::OxmObject;
    // TypeError 2007 for null; the byte code is neither read nor kept.
    void _setByteCode(qorex::OxmObject* byteCode);
};

// Its input, sizes, channels and index are field natives.
class ShaderInputObject final : public qorex::OxmObject {
public:
    QX_NATIVE_FIELDS;

    using OxmObject::OxmObject;
    bool gcTrace(KKgc::GC* gc, size_t cursor) override;

    // A BitmapData, ByteArray or Vector.<Number>; anything else, null
    // included, raises ArgumentError 2004.
    void set_input(qorex::Atom input);

private:
    KKgc::RCPtr<qorex::OxmObject> m_input;
    int32_t m_width = 0;
    int32_t m_height = 0;
    int32_t m_channels = 0;
    int32_t m_index = 0;
};

// Its value and index are field natives.
class ShaderParameterObject final : public qorex::OxmObject {
public:
    QX_NATIVE_FIELDS;

    using OxmObject::OxmObject;
    bool gcTrace(KKgc::GC* gc, size_t cursor) override;

    // Parameters come from parsed byte code, which this system never reads,
    // so no parameter has a type.
    qorex::String* get_type() { return nullptr; }
    int32_t get_index() { return m_index; }

private:
    KKgc::RCPtr<qorex::OxmObject> m_value;
    int32_t m_index = 0;
};

class ShaderJobObject final : public EventDispatcherObject {
public:
    QX_NATIVE_FIELDS;

    using EventDispatcherObject::EventDispatcherObject;
    ~ShaderJobObject() override;
    bool gcTrace(KKgc::GC* gc, size_t cursor) override;

    // ---- Natives (shader, width and height are fields) ----
    void start(bool waitForCompletion);
    void cancel() { m_cancelled.store(1, std::memory_order_release); }
    double get_progress();
    qorex::Atom get_target();
    void set_target(qorex::Atom s);

    // ---- The manager's side ----
    enum class TargetKind : uint8_t { None, Bitmap, Bytes, Numbers };
    render::CompiledShader* compiled() const { return m_compiled; }
    TargetKind targetKind() const { return m_kind; }
    int32_t jobWidth() const { return m_jobWidth; }
    int32_t jobHeight() const { return m_jobHeight; }
    int32_t rowStride() const { return m_rowStride; }
    uint8_t* buffer() const { return m_buffer; }
    std::atomic<uint32_t>& doneMask() { return m_doneMask; }
    std::atomic<int32_t>& rowsDone() { return m_rowsDone; }
    const std::atomic<uint8_t>& cancelled() const { return m_cancelled; }
    ShaderJobObject* next() const { return m_next; }
    void setNext(ShaderJobObject* job) { m_next = job; }
    // On the player thread: the result into the typed target, then
    // "complete" when 'dispatch' (never for a cancelled job).
    void deliver(bool dispatch);

private:
    void freeBuffer();
    void releaseCompiled();
    // The checks, the target's classification and the job buffer made by start.
    void prepare();

    KKgc::RCPtr<ShaderObject> m_shader;
    KKgc::RCPtr<qorex::OxmObject> m_targetObject;   // the `target` property
    qorex::Atom m_targetAtom = qorex::kNullObjectAtom;
    KKgc::RCPtr<qorex::OxmObject> m_typedTarget;    // taken at start
    int32_t m_width = 0;
    int32_t m_height = 0;
    render::CompiledShader* m_compiled = nullptr;
    ShaderJobObject* m_next = nullptr;
    TargetKind m_kind = TargetKind::None;
    std::atomic<uint8_t> m_cancelled { 0 };
    bool m_started = false;
    int32_t m_jobWidth = 0;
    int32_t m_jobHeight = 0;
    int32_t m_rowStride = 0;
    uint8_t* m_buffer = nullptr;
    std::atomic<uint32_t> m_doneMask { 0 };
    std::atomic<int32_t> m_rowsDone { 0 };
};

} // namespace coreplayer

namespace qorex {
using coreplayer::ShaderDataObject;
using coreplayer::ShaderInputObject;
using coreplayer::ShaderJobObject;
using coreplayer::ShaderObject;
using coreplayer::ShaderParameterObject;
} // namespace qorex
