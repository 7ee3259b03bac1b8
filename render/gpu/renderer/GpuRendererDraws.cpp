// Draw operations: the attribute cache, the quads, strokes, lines and
// meshes from client memory or buffer objects, the filled rectangles and
// bitmap polygons, and the buffer names' pool.

#include "platform/eagl/GlFunctions.h"
#include "player/display/renderpass/TransformState.h"
#include "render/gpu/renderer/GpuBuffer.h"
#include "render/gpu/renderer/GpuDisplayRenderer.h"
#include "render/gpu/renderer/GpuFillStyles.h"
#include "render/gpu/tess/TessPathSink.h"
#include "render/gpu/tess/TessTriangleMesh.h"

#include <algorithm>
#include <cmath>

namespace render::gpu {

using eagl::gl;

// Emptied entries make the next setAttribute call for each location specify its array again.
void GpuDisplayRenderer::resetAttributeCache() { m_attributes.fill({}); }

// The cache compares the pointer, not the data behind it. That is enough for client memory, which
// GL reads at draw time: new values at the same address are picked up without another call. No
// array buffer may be bound here, or GL would take the pointer as an offset into it.
void GpuDisplayRenderer::setAttribute(int32_t location, int32_t components, uint32_t type, bool normalized,
    int32_t stride, const void* pointer)
{
    AttributeEntry& entry = m_attributes[size_t(location)];
    const eagl::GlFunctions& g = gl();
    if (!entry.enabled) {
        g.glEnableVertexAttribArray(GLuint(location));
    } else if (entry.pointer == pointer && entry.components == components && entry.stride == stride
        && entry.type == type && entry.normalized == normalized) {
        return;
    }
    g.glVertexAttribPointer(GLuint(location), components, type, normalized ? GL_TRUE : GL_FALSE, stride, pointer);
    entry = {pointer, components, stride, type, normalized, true};
}

void GpuDisplayRenderer::disableExtraAttributes()
{
    // An array left enabled could make the next draw read through a pointer whose memory is gone.
    // Clearing the enabled flag also makes the next setAttribute specify the pointer afresh, even
    // if it is the same one.
    for (int32_t location : {1, 2, 3, 5}) {
        AttributeEntry& entry = m_attributes[size_t(location)];
        if (entry.enabled) {
            gl().glDisableVertexAttribArray(GLuint(location));
            entry.enabled = false;
        }
    }
}

void GpuDisplayRenderer::drawArrays(uint32_t mode, int32_t count)
{
    // Deferred clears have to reach the target before the geometry, or they would wipe it out.
    flushClears();
    gl().glDrawArrays(mode, 0, count);
    disableExtraAttributes();
}

bool GpuDisplayRenderer::drawStripQuad()
{
    // The set-up methods raise m_noOpDraw when the scissor is empty and return before selecting a
    // program, so nothing may be drawn. This still counts as success.
    if (m_noOpDraw)
        return true;
    static const float kUnitSquare[8] = {0, 0, 1, 0, 0, 1, 1, 1};
    setAttribute(GpuAttributes::kPosition, 2, GL_FLOAT, false, 0, kUnitSquare);
    drawArrays(GL_TRIANGLE_STRIP, 4);
    return true;
}

void GpuDisplayRenderer::drawQuad(float xmin, float ymin, float xmax, float ymax)
{
    if (m_noOpDraw)
        return;
    // A local array is enough, since glDrawArrays has read client memory by the time it returns.
    const float corners[8] = {xmin, ymin, xmax, ymin, xmin, ymax, xmax, ymax};
    setAttribute(GpuAttributes::kPosition, 2, GL_FLOAT, false, 0, corners);
    drawArrays(GL_TRIANGLE_STRIP, 4);
}

// Writes a closed triangle strip along the rectangle's centre line. Each edge gives both its ends
// twice, with opposite normals; the stroke's width is not in the positions but in
// u_halfStrokeWidth. Four edges make 16 vertices and the closing pair 2, so n is 18 and each
// output array needs room for 36 floats.
int32_t GpuDisplayRenderer::strokeRectStrip(float x0, float y0, float x1, float y1, float* positions, float* normals)
{
    struct Edge {
        float fromX, fromY, toX, toY, nx, ny;
    };
    // For x0 < x1 and y0 < y1 the listed normals all point inwards. Every pair thus starts on the
    // inner side, which keeps the strip from twisting at the corners.
    const Edge edges[4] = {
        {x0, y0, x1, y0, 0, 1}, {x1, y0, x1, y1, -1, 0}, {x1, y1, x0, y1, 0, -1}, {x0, y1, x0, y0, 1, 0}};
    int32_t n = 0;
    auto emit = [&](float x, float y, float nx, float ny) {
        positions[n * 2] = x;
        positions[n * 2 + 1] = y;
        normals[n * 2] = nx;
        normals[n * 2 + 1] = ny;
        ++n;
    };
    for (const Edge& e : edges) {
        emit(e.fromX, e.fromY, e.nx, e.ny);
        emit(e.fromX, e.fromY, -e.nx, -e.ny);
        emit(e.toX, e.toY, e.nx, e.ny);
        emit(e.toX, e.toY, -e.nx, -e.ny);
    }
    // Repeating the first pair joins the last edge to the first one.
    emit(x0, y0, 0, 1);
    emit(x0, y0, 0, -1);
    return n;
}

void GpuDisplayRenderer::strokeRect(float x0, float y0, float x1, float y1, bool hairline)
{
    if (m_noOpDraw)
        return;
    // A hairline has no normals: its thickness is the GL line width that setStrokeUniforms sets
    // for stroke types below kExtruded. The flag must therefore agree with the stroke type the
    // fill was prepared for.
    if (hairline) {
        const float loop[8] = {x0, y0, x1, y0, x1, y1, x0, y1};
        setAttribute(GpuAttributes::kPosition, 2, GL_FLOAT, false, 0, loop);
        drawArrays(GL_LINE_LOOP, 4);
        return;
    }
    float positions[kStrokeRectVertices * 2];
    float normals[kStrokeRectVertices * 2];
    const int32_t n = strokeRectStrip(x0, y0, x1, y1, positions, normals);
    setAttribute(GpuAttributes::kPosition, 2, GL_FLOAT, false, 0, positions);
    setAttribute(GpuAttributes::kNormal, 2, GL_FLOAT, false, 0, normals);
    drawArrays(GL_TRIANGLE_STRIP, n);
}

void GpuDisplayRenderer::drawLine(float x0, float y0, float x1, float y1, bool hairline)
{
    if (m_noOpDraw)
        return;
    if (hairline) {
        const float ends[4] = {x0, y0, x1, y1};
        setAttribute(GpuAttributes::kPosition, 2, GL_FLOAT, false, 0, ends);
        drawArrays(GL_LINES, 2);
        return;
    }
    const float dx = x1 - x0;
    const float dy = y1 - y0;
    const float positions[8] = {x0, y0, x0, y0, x1, y1, x1, y1};
    // The normals are perpendicular to the line but as long as the line itself: from (0, 0) to
    // (10, 0) they are (0, -10) and (0, 10). A line of zero length gets zero normals.
    const float normals[8] = {dy, -dx, -dy, dx, dy, -dx, -dy, dx};
    setAttribute(GpuAttributes::kPosition, 2, GL_FLOAT, false, 0, positions);
    setAttribute(GpuAttributes::kNormal, 2, GL_FLOAT, false, 0, normals);
    drawArrays(GL_TRIANGLE_STRIP, 4);
}

// The indices are read from client memory, which needs the element buffer binding to be zero;
// drawBufferedMesh restores that after its own draw. 'count' is the number of indices, not of
// triangles.
bool GpuDisplayRenderer::drawIndexedTriangles(const float* positions, const float* normals, const uint16_t* indices,
    int32_t count)
{
    if (m_noOpDraw)
        return true;
    setAttribute(GpuAttributes::kPosition, 2, GL_FLOAT, false, 0, positions);
    if (normals)
        setAttribute(GpuAttributes::kNormal, 2, GL_FLOAT, false, 0, normals);
    flushClears();
    gl().glDrawElements(GL_TRIANGLES, count, GL_UNSIGNED_SHORT, indices);
    disableExtraAttributes();
    return true;
}

bool GpuDisplayRenderer::drawBufferedMesh(const GpuBuffer& positions, const GpuBuffer* normals, const GpuBuffer* ids,
    const GpuBuffer& indices)
{
    if (m_noOpDraw)
        return true;
    const eagl::GlFunctions& g = gl();
    // Buffer offsets are not client pointers: the cache is bypassed and
    // emptied afterwards.
    auto specify = [&](const GpuBuffer& buffer, int32_t location, GLenum type) {
        buffer.bind();
        g.glEnableVertexAttribArray(GLuint(location));
        g.glVertexAttribPointer(GLuint(location), buffer.components(), type, GL_FALSE, 0, nullptr);
    };
    specify(positions, GpuAttributes::kPosition, GL_FLOAT);
    if (normals)
        specify(*normals, GpuAttributes::kNormal, GL_FLOAT);
    // The ids are not normalised, so a byte of 3 reaches the shader as 3.0.
    if (ids)
        specify(*ids, GpuAttributes::kStrokeId, GL_UNSIGNED_BYTE);
    // glVertexAttribPointer has already captured each array's buffer, so this binding can go
    // before the draw. The index buffer, in contrast, must stay bound until glDrawElements has
    // run.
    g.glBindBuffer(GL_ARRAY_BUFFER, 0);
    indices.bind();
    flushClears();
    g.glDrawElements(GL_TRIANGLES, indices.count(), GL_UNSIGNED_SHORT, nullptr);
    g.glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
    if (normals)
        g.glDisableVertexAttribArray(GpuAttributes::kNormal);
    if (ids)
        g.glDisableVertexAttribArray(GpuAttributes::kStrokeId);
    // GL's pointers now refer to buffer objects. Without the reset, a client pointer equal to a
    // cached one would be skipped and the next draw would read the old buffer.
    resetAttributeCache();
    return true;
}

bool GpuDisplayRenderer::drawLines(const float* positions, const uint16_t* indices, int32_t count)
{
    if (m_noOpDraw)
        return true;
    setAttribute(GpuAttributes::kPosition, 2, GL_FLOAT, false, 0, positions);
    flushClears();
    gl().glDrawElements(GL_LINES, count, GL_UNSIGNED_SHORT, indices);
    disableExtraAttributes();
    return true;
}

bool GpuDisplayRenderer::drawIndexedTexturedTriangles(const float* positions, const float* texCoords,
                                                      const uint8_t* colors, const uint16_t* indices, int32_t count)
{
    if (m_noOpDraw)
        return true;
    setAttribute(GpuAttributes::kPosition, 2, GL_FLOAT, false, 0, positions);
    setAttribute(GpuAttributes::kTexCoord, 2, GL_FLOAT, false, 0, texCoords);
    // Four bytes a vertex, normalised so that 255 becomes 1.0.
    if (colors)
        setAttribute(GpuAttributes::kColor, 4, GL_UNSIGNED_BYTE, true, 0, colors);
    flushClears();
    gl().glDrawElements(GL_TRIANGLES, count, GL_UNSIGNED_SHORT, indices);
    disableExtraAttributes();
    return true;
}

bool GpuDisplayRenderer::drawTrianglesUvt(const float* vertices, int32_t vertexCount, const uint16_t* indices,
                                          int32_t indexCount, int32_t culling)
{
    if (m_noOpDraw)
        return true;
    const eagl::GlFunctions& g = gl();
    // Vertices are five packed floats, hence the stride of 20 bytes: x and y, then the three
    // texture values from the third float on.
    setAttribute(GpuAttributes::kPosition, 2, GL_FLOAT, false, 20, vertices);
    setAttribute(GpuAttributes::kTexCoord, 3, GL_FLOAT, false, 20, vertices + 2);
    // A positive value drops back faces, a negative one front faces, and zero keeps both. Culling
    // is switched off again after the draw so that other shapes are not affected.
    if (culling != 0) {
        g.glCullFace(culling > 0 ? GL_BACK : GL_FRONT);
        g.glEnable(GL_CULL_FACE);
    }
    flushClears();
    if (indices)
        g.glDrawElements(GL_TRIANGLES, indexCount, GL_UNSIGNED_SHORT, indices);
    else
        g.glDrawArrays(GL_TRIANGLES, 0, vertexCount);
    if (culling != 0)
        g.glDisable(GL_CULL_FACE);
    disableExtraAttributes();
    return true;
}

bool GpuDisplayRenderer::drawTrianglesWithMapRows(const float* vertices, int32_t vertexCount)
{
    if (m_noOpDraw)
        return true;
    // A vertex is a position of two floats and three rows of three, 2 + 9 = 11 floats or 44 bytes.
    // The normal, texture and colour locations carry the rows, starting at bytes 8, 20 and 32.
    constexpr int32_t stride = 11 * int32_t(sizeof(float));
    setAttribute(GpuAttributes::kPosition, 2, GL_FLOAT, false, stride, vertices);
    setAttribute(GpuAttributes::kNormal, 3, GL_FLOAT, false, stride, vertices + 2);
    setAttribute(GpuAttributes::kTexCoord, 3, GL_FLOAT, false, stride, vertices + 5);
    setAttribute(GpuAttributes::kColor, 3, GL_FLOAT, false, stride, vertices + 8);
    drawArrays(GL_TRIANGLES, vertexCount);
    return true;
}

void GpuDisplayRenderer::drawTrianglesXYUV(const float* vertices, int32_t vertexCount)
{
    if (m_noOpDraw)
        return;
    // All four floats travel in the position attribute, the layout that the positioned bitmap copy
    // reads.
    setAttribute(GpuAttributes::kPosition, 4, GL_FLOAT, false, 0, vertices);
    drawArrays(GL_TRIANGLES, vertexCount);
}

// Draws the bitmap's used part as a quad in sub-sample units. The view transform set by
// prepareFill divides by m_antialiasSamples, so 'samples' has to equal that for one bitmap pixel
// to cover one target pixel under an identity matrix.
bool GpuDisplayRenderer::drawBitmap(TextureSource* source, const coreplayer::TransformState& state, int32_t samples,
                                    bool flip)
{
    if (!source)
        return false;
    const uint32_t flags = source->textureFormatFlags(this);
    BitmapFill fill(source, flags & 0x4);
    fill.smooth = true;
    const float s = float(std::max(samples, 1));
    const float width = float(std::max(source->textureWidth(), 1));
    const float height = float(std::max(source->textureHeight(), 1));
    const float usedWidth = float(source->width());
    const float usedHeight = float(source->height());
    FillMatrix matrix {s, 0, 0, flip ? -s : s, 0, flip ? s * height : 0};
    // setBitmapFill scales the coordinates of a partly used texture by the used share; shrinking
    // the matrix here cancels that. With s = 4 and 100 of 128 texels used, a is 3.125, and the
    // quad's right edge at 400 maps to 400 / 400 * 100 / 128 = 0.78125, the end of the used part.
    if (flags & 0x40) {
        matrix.a *= usedWidth / width;
        matrix.d *= usedHeight / height;
        matrix.ty *= usedHeight / height;
    }
    fill.setMatrixFloat(matrix);
    if (!prepareFill(state, nullptr, GpuStrokeTypes::kFill, fill, nullptr, 0, nullptr))
        return false;
    if (!m_noOpDraw)
        drawQuad(0, 0, s * usedWidth, s * usedHeight);
    return true;
}

void GpuDisplayRenderer::fillRect(const SRECT& rect, uint32_t argb)
{
    SolidColorFill fill(argb);
    const coreplayer::TransformState identity = coreplayer::TransformState::identity(false);
    if (!prepareFill(identity, nullptr, GpuStrokeTypes::kFill, fill, nullptr, 0, nullptr))
        return;
    // The rectangle is in target pixels while the view transform expects sub-samples: with 4
    // samples, x from 10 to 30 becomes 40 to 120. After a no-op set-up drawQuad returns by itself.
    const float s = float(std::max(m_antialiasSamples, 1));
    drawQuad(float(rect.xmin) * s, float(rect.ymin) * s, float(rect.xmax) * s, float(rect.ymax) * s);
}

bool GpuDisplayRenderer::fillPolygonWithBitmap(TextureSource* source, const coreplayer::TransformState& state,
    int32_t count, const float* points, const std::array<float, 16>& matrix)
{
    // The upper limit protects the local array below, as 16 points fill its 32 floats exactly.
    if (count < 3 || count > 16 || !source)
        return false;
    const bool translucent = source->textureFormatFlags(this) & 0x4;
    BitmapFill fill(source, translucent);
    fill.smooth = true;
    fill.setProjectiveMatrix(matrix);
    coreplayer::TransformState flat = state;
    // The points are used as they are, so the state's matrix is replaced by the identity; its
    // colour transform and blend stack still apply.
    MATRIX::setIdentity(flat.matrix, flat.matrix.isFloat());
    if (!prepareFill(flat, nullptr, GpuStrokeTypes::kFill, fill, nullptr, 0, nullptr))
        return false;
    if (m_noOpDraw)
        return true;
    float copied[32];
    std::copy_n(points, count * 2, copied);
    setAttribute(GpuAttributes::kPosition, 2, GL_FLOAT, false, 0, copied);
    // The fan spreads from the first point, which suits convex polygons.
    drawArrays(GL_TRIANGLE_FAN, count);
    return true;
}

// Created on first use and kept by the renderer, so every caller gets the same sink and shares its
// contents.
render::GpuPathSink& GpuDisplayRenderer::pathSink()
{
    if (!m_pathSink)
        m_pathSink = std::make_unique<render::TessPathSink>();
    return *m_pathSink;
}

render::GpuMeshBuilder& GpuDisplayRenderer::meshBuilder()
{
    if (!m_meshBuilder)
        m_meshBuilder = std::make_unique<render::TessMeshBuilder>();
    return *m_meshBuilder;
}

// The caller owns the buffer, while m_buffers holds only a plain pointer to it. That pointer must
// be removed through forgetBuffer before the object goes away. Pooled names are used up before GL
// is asked for a new one.
std::unique_ptr<GpuBuffer> GpuDisplayRenderer::createBuffer()
{
    GLuint name = 0;
    if (!m_freeBufferNames.empty()) {
        name = m_freeBufferNames.back();
        m_freeBufferNames.pop_back();
    } else {
        gl().glGenBuffers(1, &name);
    }
    auto buffer = std::make_unique<GpuBuffer>(*this, name);
    m_buffers.push_back(buffer.get());
    return buffer;
}

// Only removes the pointer from the list: the GL name is neither deleted nor returned to the pool
// here. An unknown buffer is ignored.
void GpuDisplayRenderer::forgetBuffer(GpuBuffer* buffer)
{
    auto it = std::find(m_buffers.begin(), m_buffers.end(), buffer);
    if (it != m_buffers.end())
        m_buffers.erase(it);
}

} // namespace render::gpu
