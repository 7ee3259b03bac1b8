/*
 * Holds a character format's value semantics: copying, setters, comparison and the lazily cached
 * font metrics. Setters that go through invalidateMetrics clear the valid bit, and the next
 * ensureMetrics measures again through the device. Both comparisons mask that bit out, so
 * measuring a format does not make it differ from an equal one.
 */
#include "text/classic/engine/ECharFormat.h"

#include "text/classic/engine/EDevice.h"

#include <cstring>

namespace coreplayer::text {

namespace {

char lowerAscii(char c) { return c >= 'A' && c <= 'Z' ? char(c + 32) : c; }

bool targetsEqual(const char* a, const char* b)
{
    for (size_t i = 0;; ++i) {
        if (lowerAscii(a[i]) != lowerAscii(b[i]))
            return false;
        // Both characters matched, so a zero here ends both strings.
        if (!a[i])
            return true;
    }
}

}

ECharFormat::ECharFormat() : m_font(std::make_unique<EFont>(this)) { }

// Each format owns an EFont built with a pointer to that format, so a copy makes its own and takes
// over the contents, not the pointer.
ECharFormat::ECharFormat(const ECharFormat& other) : m_font(std::make_unique<EFont>(this)) { copyFrom(other); }

ECharFormat& ECharFormat::operator=(const ECharFormat& other)
{
    // A self-copy would lose the link target: setTargetBytes zeroes m_target before it reads its
    // argument, which would be the same buffer.
    if (this != &other)
        copyFrom(other);
    return *this;
}

void ECharFormat::copyFrom(const ECharFormat& other)
{
    m_font->copyFrom(*other.m_font);
    setTargetBytes(other.m_target);
    url = other.url;
    imageMarkup = other.imageMarkup;
    // The metrics-valid bit comes along with the cached metrics below, so a copy of a measured
    // format is not measured again.
    flags = other.flags;
    color = other.color;
    size = other.size;
    letterSpacing = other.letterSpacing;
    ascent = other.ascent;
    descent = other.descent;
    tabUnit = other.tabUnit;
}

void ECharFormat::setTargetBytes(const char* text)
{
    // 32 bytes are copied and the last of them is forced to 0: 31 characters.
    std::memset(m_target, 0, sizeof m_target);
    std::memcpy(m_target, text, strnlen(text, kMaxTargetLength));
}

void ECharFormat::invalidateMetrics()
{
    ascent = descent = tabUnit = kStale;
    flags &= ~kMetricsValid;
}

void ECharFormat::setUrl(const std::string& address, bool keepLong)
{
    // Without keepLong, a 200-byte address keeps its first 128 bytes.
    url = keepLong ? address : address.substr(0, kMaxShortUrl);
    invalidateMetrics();
}

void ECharFormat::setTarget(const std::string& target)
{
    setTargetBytes(target.c_str());
    invalidateMetrics();
}

void ECharFormat::setFace(const std::string& name, int32_t version)
{
    m_font->setFace(name, version);
    invalidateMetrics();
}

void ECharFormat::setDefaults(const std::string& face, int32_t newSize, uint32_t newFlags, uint32_t colour, int32_t version)
{
    m_font->setFace(face, version);
    // Replaces the metrics-valid bit too. newFlags must not carry it, or ensureMetrics would
    // return early and leave the metrics at -1.
    flags = newFlags;
    color = colour;
    size = newSize;
    setTargetBytes("");
    url.clear();
    imageMarkup.clear();
    ascent = descent = tabUnit = kStale;
}

bool ECharFormat::equalsForGlyphs(const ECharFormat& a, const ECharFormat& b)
{
    // Flags 0x4001 and 0x1 compare equal here, as they differ only in the metrics-valid bit.
    return EFont::sameFace(*a.m_font, *b.m_font) && a.size == b.size && (a.flags & ~kMetricsValid) == (b.flags & ~kMetricsValid)
        && a.color == b.color && a.letterSpacing == b.letterSpacing;
}

bool ECharFormat::equals(const ECharFormat& a, const ECharFormat& b)
{
    return equalsForGlyphs(a, b) && targetsEqual(a.m_target, b.m_target) && a.url == b.url && a.imageMarkup == b.imageMarkup;
}

void ECharFormat::ensureMetrics(EDevice& device, int32_t version)
{
    // Only this bit decides, not the version: metrics taken for one version stay until something
    // invalidates them. Code that assigns the public size directly has to call invalidateMetrics
    // itself.
    if (flags & kMetricsValid)
        return;
    device.clearSelectedFormat();
    device.selectFormat(*this, version);
    device.getMetrics(ascent, descent, tabUnit);
    flags |= kMetricsValid;
}

} // namespace coreplayer::text
