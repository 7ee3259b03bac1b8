#pragma once
// The vertex streams of a 3D draw in GL: the set streams packed into GL
// attributes 0, 1, ... in stream order (the programs bind their attributes
// the same way), each attribute's buffer, pointer and divisor sent only
// when changed, and every attribute past the last set stream disabled.

#include <cstdint>

namespace render {

// What a bound vertex buffer gives the draw.
struct GLStreamSource {
    // The buffer's identity (never 0).
    uint32_t identity = 0;
    // Its GL buffer object; 0 when its data stays in client memory.
    uint32_t bufferObject = 0;
    const uint8_t* clientData = nullptr;
    int32_t dwordsPerVertex = 0;
    // Instances per element; 0 for per-vertex data.
    int32_t instanceStep = 0;
};

struct GLStreamBinding {
    // 0x10..0x40 one to four floats, 0x41 four normalised bytes, 0 none.
    int32_t format = 0;
    int32_t byteOffset = 0;
    const GLStreamSource* source = nullptr;
};

constexpr int32_t kGLStreams = 16;

class GLVertexStreams {
public:
    // 'maxVertexAttribs': the driver's limit (at most 16 are used).
    explicit GLVertexStreams(int32_t maxVertexAttribs);

    void reset();
    // Binds the streams; 'dirty' after anyone else used the context
    // (generic attribute values go back to (0, 0, 0, 1)); 'respecify'
    // resends every set stream (a driver that loses them with the
    // program). Answers the number of set streams.
    int32_t bind(const GLStreamBinding (&streams)[kGLStreams], bool dirty, bool respecify);

    uint32_t arrayBuffer() const { return m_arrayBuffer; }
    void forgetArrayBuffer() { m_arrayBuffer = 0; }
    // Someone else bound that buffer (by identity) to GL_ARRAY_BUFFER.
    void noteArrayBuffer(uint32_t identity) { m_arrayBuffer = identity; }

private:
    struct Attribute {
        // The stream last bound here: 0 identity when none.
        int32_t format = 0;
        int32_t byteOffset = 0;
        uint32_t identity = 0;
        // The pointer last sent; valid only with 'pointerSent'.
        bool pointerSent = false;
        const void* pointer = nullptr;
        int32_t components = 0;
        int32_t stride = 0;
        uint32_t type = 0;
        bool normalised = false;
        uint32_t bufferIdentity = 0;
        // 1 enabled, 0 disabled, -1 unknown.
        int32_t enabled = -1;
        // -1 unknown.
        int32_t divisor = -1;
    };

    int32_t m_limit;
    uint32_t m_arrayBuffer = 0;
    Attribute m_attributes[kGLStreams];
};

} // namespace render
