#include "services/clipboard/PlatformClipboard.h"

#include "platform/clipboard/SystemClipboard.h"

namespace qorex {

bool PlatformClipboard::isTextFormat(std::string_view format) { return format.substr(0, 8) == "qri:text"; }

bool PlatformClipboard::hasText()
{
    if (m_system)
        return m_system->hasText();
    return m_privateText && !m_privateText->empty();
}

std::optional<std::string> PlatformClipboard::text()
{
    if (m_system)
        return m_system->text();
    return m_privateText;
}

void PlatformClipboard::setText(const std::string& utf8)
{
    if (m_system)
        (void)m_system->setText(utf8);
    else
        m_privateText = utf8;
}

} // namespace qorex
