// The vertex streams of a 3D draw on Mesa's software rasteriser through
// the recording GL table: set streams packed into attributes in order, the
// rest disabled, unchanged streams costing nothing, a dirty scope
// resending all, and the divisor of an instanced buffer set back to 0 when
// a buffer without instances takes its attribute; GL's own attribute
// state read back where it matters.

#include "render/3d/gl/GLVertexStreams.h"
#include "tests/render/gpu/support/RecordingGl.h"
#include "tests/render/3d/gl/LiveGlTest.h"

#include <gtest/gtest.h>

#include <optional>

namespace render {
namespace {

using testing::glCallText;

class VertexStreams : public test::LiveGlTest {
protected:
    void SetUp() override
    {
        LiveGlTest::SetUp();
        if (HasFatalFailure())
            return;
        eagl::gl().glGenBuffers(2, m_buffers);
        for (GLuint buffer : m_buffers) {
            eagl::gl().glBindBuffer(GL_ARRAY_BUFFER, buffer);
            eagl::gl().glBufferData(GL_ARRAY_BUFFER, 1024, nullptr, GL_STATIC_DRAW);
        }
        eagl::gl().glBindBuffer(GL_ARRAY_BUFFER, 0);
        m_plain = {7, m_buffers[0], nullptr, 4, 0};
        m_instanced = {8, m_buffers[1], nullptr, 4, 1};
        m_client = {9, 0, m_clientBytes, 3, 0};
        m_recorder.emplace();
    }
    void TearDown() override
    {
        m_recorder.reset();
        if (m_context)
            eagl::gl().glDeleteBuffers(2, m_buffers);
    }

    std::vector<std::string> bind(bool dirty = false)
    {
        m_recorder->clear();
        m_streams.bind(m_bindings, dirty, false);
        return m_recorder->callTexts();
    }

    GLint attribute(GLuint index, GLenum name)
    {
        GLint value = -1;
        eagl::gl().glGetVertexAttribiv(index, name, &value);
        return value;
    }

    GLuint m_buffers[2] = {};
    uint8_t m_clientBytes[256] = {};
    GLStreamSource m_plain, m_instanced, m_client;
    GLStreamBinding m_bindings[kGLStreams];
    GLVertexStreams m_streams {16};
    std::optional<testing::RecordingGl> m_recorder;
};

TEST_F(VertexStreams, StreamsZeroAndThreeReachAttributesZeroAndOne)
{
    m_bindings[0] = {0x30, 0, &m_plain};
    m_bindings[3] = {0x41, 12, &m_plain};
    std::vector<std::string> expected {
        glCallText("glBindBuffer", GL_ARRAY_BUFFER, m_buffers[0]), glCallText("glEnableVertexAttribArray", 0),
        glCallText("glVertexAttribPointer", 0, 3, GL_FLOAT, 0, 16, static_cast<const void*>(nullptr)),
        glCallText("glVertexAttribDivisor", 0, 0), glCallText("glEnableVertexAttribArray", 1),
        glCallText("glVertexAttribPointer", 1, 4, GL_UNSIGNED_BYTE, 1, 16, reinterpret_cast<const void*>(12)),
        glCallText("glVertexAttribDivisor", 1, 0)};
    for (int i = 2; i < 16; ++i)
        expected.push_back(glCallText("glDisableVertexAttribArray", i));
    EXPECT_EQ(bind(), expected);
    for (GLuint i = 0; i < 16; ++i)
        EXPECT_EQ(attribute(i, GL_VERTEX_ATTRIB_ARRAY_ENABLED), i < 2 ? 1 : 0) << i;
    EXPECT_EQ(attribute(1, GL_VERTEX_ATTRIB_ARRAY_SIZE), 4);
    EXPECT_EQ(attribute(1, GL_VERTEX_ATTRIB_ARRAY_NORMALIZED), 1);
    EXPECT_EQ(attribute(0, GL_VERTEX_ATTRIB_ARRAY_STRIDE), 16);
    EXPECT_EQ(bind(), std::vector<std::string> {}) << "nothing changed";

    // A new offset on stream 3 re-sends its pointer alone; dropping stream 0
    // moves stream 3 down to attribute 0 and disables attribute 1.
    m_bindings[3].byteOffset = 4;
    EXPECT_EQ(bind(), std::vector<std::string> {glCallText("glVertexAttribPointer", 1, 4, GL_UNSIGNED_BYTE, 1, 16,
                                                            reinterpret_cast<const void*>(4))});
    m_bindings[0] = {};
    EXPECT_EQ(bind(), (std::vector<std::string> {
                          glCallText("glVertexAttribPointer", 0, 4, GL_UNSIGNED_BYTE, 1, 16, reinterpret_cast<const void*>(4)),
                          glCallText("glDisableVertexAttribArray", 1)}));
    EXPECT_EQ(attribute(1, GL_VERTEX_ATTRIB_ARRAY_ENABLED), 0);
}

TEST_F(VertexStreams, ADirtyScopeResendsEverything)
{
    m_bindings[0] = {0x20, 8, &m_plain};
    m_bindings[1] = {0x10, 0, &m_client};
    bind();
    EXPECT_EQ(bind(), std::vector<std::string> {});
    // Someone else bound another buffer and disabled the attributes.
    eagl::gl().glBindBuffer(GL_ARRAY_BUFFER, m_buffers[1]);
    eagl::gl().glDisableVertexAttribArray(0);
    eagl::gl().glDisableVertexAttribArray(1);
    m_streams.reset();
    const std::vector<std::string> calls = bind(true);
    EXPECT_EQ(m_recorder->count("glVertexAttrib4f"), 16u);
    EXPECT_EQ(calls[0], glCallText("glVertexAttrib4f", 0, 0.0f, 0.0f, 0.0f, 1.0f));
    // The buffer, then none for the client-memory stream.
    EXPECT_EQ(m_recorder->count("glBindBuffer"), 2u);
    EXPECT_EQ(m_recorder->count("glEnableVertexAttribArray"), 2u);
    EXPECT_EQ(m_recorder->count("glVertexAttribPointer"), 2u);
    EXPECT_EQ(m_recorder->count("glDisableVertexAttribArray"), 14u);
    EXPECT_EQ(attribute(0, GL_VERTEX_ATTRIB_ARRAY_BUFFER_BINDING), GLint(m_buffers[0]));
    EXPECT_EQ(attribute(1, GL_VERTEX_ATTRIB_ARRAY_BUFFER_BINDING), 0) << "client memory";
    EXPECT_EQ(attribute(1, GL_VERTEX_ATTRIB_ARRAY_ENABLED), 1);
    EXPECT_EQ(attribute(1, GL_VERTEX_ATTRIB_ARRAY_STRIDE), 12);
}

TEST_F(VertexStreams, APlainBufferSetsTheInstancedDivisorBackToZero)
{
    m_bindings[0] = {0x40, 0, &m_instanced};
    bind();
    EXPECT_EQ(attribute(0, GL_VERTEX_ATTRIB_ARRAY_DIVISOR), 1);
    m_bindings[0] = {0x40, 0, &m_plain};
    const std::vector<std::string> calls = bind();
    EXPECT_EQ(calls.back(), glCallText("glVertexAttribDivisor", 0, 0));
    EXPECT_EQ(attribute(0, GL_VERTEX_ATTRIB_ARRAY_DIVISOR), 0);
    // Plain buffers after plain buffers never touch the divisor.
    m_bindings[0] = {0x40, 16, &m_plain};
    bind();
    EXPECT_EQ(m_recorder->count("glVertexAttribDivisor"), 0u);
}

} // namespace
} // namespace render
