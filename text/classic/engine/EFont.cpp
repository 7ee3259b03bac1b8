/*
 * Keeps a face name in one of two slots chosen by content version; setFace and copyFrom first call
 * the virtual reset, so a derived face drops its font before the name changes.
 */
#include "text/classic/engine/EFont.h"

#include "text/classic/fonts/FieldVersions.h"

namespace coreplayer::text {

void EFont::setFace(const std::string& name, int32_t version)
{
    reset();
    setFaceName(name, version);
}

void EFont::copyFrom(const EFont& other)
{
    reset();
    copyNames(other);
}

void EFont::setFaceName(const std::string& name, int32_t version)
{
    // Emptying both slots keeps a name stored at version 5 from lingering after a change at
    // version 8.
    m_legacyName.clear();
    m_name.clear();
    std::string& slot = versions::usesUnicodeText(version) ? m_name : m_legacyName;
    slot = name.substr(0, kMaxNameLength);
}

void EFont::copyNames(const EFont& other)
{
    m_legacyName = other.m_legacyName;
    m_name = other.m_name;
}

bool EFont::sameFace(const EFont& a, const EFont& b) { return a.m_legacyName == b.m_legacyName && a.m_name == b.m_name; }

const std::string& EFont::nameFor(int32_t version) const { return versions::usesUnicodeText(version) ? m_name : m_legacyName; }

} // namespace coreplayer::text
