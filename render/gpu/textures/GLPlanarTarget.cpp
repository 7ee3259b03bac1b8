/*
 * Decoded planes become one drawn quad in steps: resize gives the picture size, begin answers
 * whether there is one, uploadPlanes packs the three planes into luminance textures, and end draws
 * them. Size and colour settings are read again at draw time, so a change made after an upload
 * still affects the next draw.
 */
#include "render/gpu/textures/GLPlanarTarget.h"

#include "media/stream/decode/PlanarVideoFrame.h"
#include "media/video/codecs/yuv/YuvColourMatrix.h"
#include "platform/eagl/GlFunctions.h"
#include "render/gpu/textures/PlaneProgramSet.h"

#include <cstring>

namespace render {

using eagl::gl;

GLPlanarTarget::~GLPlanarTarget()
{
    if (m_textures[0])
        gl().glDeleteTextures(3, m_textures);
}

void GLPlanarTarget::setConversion(int32_t type, bool fullRange)
{
    m_type = type;
    m_fullRange = fullRange;
}

int GLPlanarTarget::begin(const void*) { return m_width > 0 && m_height > 0 ? 1 : 0; }

void GLPlanarTarget::resize(int32_t width, int32_t height)
{
    m_width = width;
    m_height = height;
}

void GLPlanarTarget::upload(int index, const uint8_t* plane, int32_t stride, int32_t width, int32_t rows)
{
    const eagl::GlFunctions& g = gl();
    // glTexImage2D reads the rows back to back here, so the stride's padding is dropped first. The
    // source offset is a ptrdiff_t, which lets a negative stride walk a bottom-up plane backwards.
    m_rows.resize(size_t(width) * size_t(rows));
    for (int32_t r = 0; r < rows; ++r)
        std::memcpy(m_rows.data() + size_t(r) * size_t(width), plane + ptrdiff_t(r) * stride, size_t(width));
    g.glBindTexture(GL_TEXTURE_2D, m_textures[index]);
    g.glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    g.glTexImage2D(GL_TEXTURE_2D, 0, GL_LUMINANCE, width, rows, 0, GL_LUMINANCE, GL_UNSIGNED_BYTE, m_rows.data());
    // With no mipmaps uploaded, the default minifying filter would leave the texture incomplete.
    g.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    g.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    g.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    g.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
}

void GLPlanarTarget::uploadPlanes(const uint8_t* const planes[4], int32_t firstRow, int32_t rows, int32_t yStride, int32_t chromaStride,
                                  int32_t)
{
    // rows is the end row, not a count: firstRow 16 and rows 48 upload 32 rows.
    const int32_t height = rows - firstRow;
    if (height <= 0 || m_width <= 0)
        return;
    if (!m_textures[0])
        gl().glGenTextures(3, m_textures);
    // Chroma is halved both ways and rounded up, so a 5 x 3 picture has 3 x 2 chroma samples.
    const int32_t chromaWidth = (m_width + 1) / 2, chromaRows = (height + 1) / 2;
    upload(0, planes[0] + ptrdiff_t(firstRow) * yStride, yStride, m_width, height);
    upload(1, planes[1] + ptrdiff_t(firstRow / 2) * chromaStride, chromaStride, chromaWidth, chromaRows);
    upload(2, planes[2] + ptrdiff_t(firstRow / 2) * chromaStride, chromaStride, chromaWidth, chromaRows);
    m_uploaded = true;
}

void GLPlanarTarget::end()
{
    // The flag outlives the draw, so a repeated end draws the same textures again until
    // dropContents.
    if (!m_uploaded)
        return;
    const eagl::GlFunctions& g = gl();
    for (int i = 0; i < 3; ++i) {
        g.glActiveTexture(GL_TEXTURE0 + GLenum(i));
        g.glBindTexture(GL_TEXTURE_2D, m_textures[i]);
    }
    g.glActiveTexture(GL_TEXTURE0);
    // The frame matrix's rows are blue, green and red over (Y, U, V); the
    // program's are red, green and blue over (luma, second, first plane).
    float m[9];
    media::video::yuvMatrix(m_type, m_fullRange, m);
    PlaneProgramSet::ColorMatrix matrix {};
    matrix[0] = m[6], matrix[1] = m[8], matrix[2] = m[7];
    matrix[3] = m[3], matrix[4] = m[5], matrix[5] = m[4];
    matrix[6] = m[0], matrix[7] = m[2], matrix[8] = m[1];
    const float w = float(m_width), h = float(m_height);
    // Puts pixel (0, 0) at clip position (-1, 1) and (w, h) at (1, -1), so row 0 is at the top.
    const PlaneProgramSet::Projection projection { 2.0f / w, -2.0f / h, -1.0f, 1.0f };
    const PlaneProgramSet::Quad quad { { { 0, 0, 0, 0 }, { w, 0, 1, 0 }, { 0, h, 0, 1 }, { w, h, 1, 1 } } };
    m_programs.draw(projection, quad, &matrix, m_fullRange ? 0.0f : 16.0f, 0, kThreePlaneProgram);
}

}
