/*
 * Gives the bound renderbuffer its storage and passes presents on to an installed presenter,
 * counting each one, shown or not.
 */
#include "platform/eagl/EaglLayer.h"

#include "platform/eagl/GlFunctions.h"

namespace eagl {

uint32_t EaglLayer::renderbufferStorage()
{
    if (m_width <= 0 || m_height <= 0)
        return GL_INVALID_VALUE;
    const GlFunctions& g = gl();
    // Drains older errors so that the result speaks for this call alone; the cap ends the loop if
    // errors never stop.
    for (int guard = 0; guard < 64 && g.glGetError() != GL_NO_ERROR; ++guard) { }
    g.glRenderbufferStorage(GL_RENDERBUFFER, m_format == ColorFormat::Rgb565 ? GL_RGB565 : GL_RGBA8, m_width, m_height);
    return g.glGetError();
}

bool EaglLayer::presentRenderbuffer(uint32_t name)
{
    ++m_presentCount;
    return !m_presenter || m_presenter(name, m_width, m_height);
}

} // namespace eagl
