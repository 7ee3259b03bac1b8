/*
 * Keeps one path as up to three separately stored texts and converts between them lazily. The
 * assign functions build the new text first, then release the old ones and fill just the primary
 * slot, so no cached form outlives the value it came from. The readers fill empty slots on demand,
 * with platformPath and utf16 both going through the UTF-8 text. Joining and splitting also end in
 * a new primary text with empty caches, while copyFrom duplicates the caches too.
 */
#include "base/text/paths/ZolvoFileString.h"

#include "base/text/charsets/PlatformTextConversion.h"
#include "base/text/charsets/TextEncoding.h"
#include "base/text/strings/CStringUtils.h"
#include "base/text/unicode/UnicodeConversion.h"
#include "base/text/unicode/WideString.h"
#include "base/vmpi/VMPIAlloc.h"

#include <cstring>
#include <utility>

namespace base {

namespace {

// The shared empty text: never written, never freed.
char kSharedEmpty[1] = { 0 };

// The pointer decides, not the content: a heap block that happens to hold "" is freed like any
// other.
void freeText(char* text)
{
    if (text != kSharedEmpty)
        VMPI_free(text);
}

// Null and "" both become the shared text, so assign(nullptr) gives an empty path and not a null
// one.
char* copyOrSharedEmpty(const char* text)
{
    return (text && *text) ? strdupAlloc(text) : kSharedEmpty;
}

uint16_t* copyUnits(const uint16_t* units)
{
    if (!units)
        return nullptr;
    // The count includes the terminator, so the copy below carries it along.
    size_t count = wideStrLen(units) + 1;
    auto* copy = static_cast<uint16_t*>(VMPI_alloc(count * sizeof(uint16_t), kAllocNone));
    std::memcpy(copy, units, count * sizeof(uint16_t));
    return copy;
}

// The shared text is passed on by address, which keeps the test in freeText valid for the copy;
// null stays null.
char* copyText(const char* text)
{
    return text == kSharedEmpty ? kSharedEmpty : strdupAlloc(text);
}

} // namespace

ZolvoFileString::ZolvoFileString()
    : m_utf8Text(kSharedEmpty)
{
}

ZolvoFileString::ZolvoFileString(const char* utf8Text)
{
    assign(utf8Text);
}

ZolvoFileString::ZolvoFileString(const ZolvoFileString& other)
{
    copyFrom(other);
}

ZolvoFileString& ZolvoFileString::operator=(const ZolvoFileString& other)
{
    copyFrom(other);
    return *this;
}

// Null is what the readers take as "not derived yet", so the pointers must be reset along with the
// release. Until the next assignment the primary text is null, not "".
void ZolvoFileString::clear()
{
    freeText(m_platformText);
    freeText(m_utf8Text);
    VMPI_free(m_utf16Text);
    m_platformText = nullptr;
    m_utf8Text = nullptr;
    m_utf16Text = nullptr;
}

void ZolvoFileString::copyFrom(const ZolvoFileString& other)
{
    // Without this test clear() would free the very texts that are copied next.
    if (&other == this)
        return;
    clear();
    m_platformText = copyText(other.m_platformText);
    m_utf8Text = copyText(other.m_utf8Text);
    m_utf16Text = copyUnits(other.m_utf16Text);
    m_isUTF8 = other.m_isUTF8;
}

// Moves the blocks over and leaves nulls behind, so the destructor of the other path cannot free
// them a second time.
void ZolvoFileString::takeFrom(ZolvoFileString& other)
{
    clear();
    m_platformText = std::exchange(other.m_platformText, nullptr);
    m_utf8Text = std::exchange(other.m_utf8Text, nullptr);
    m_utf16Text = std::exchange(other.m_utf16Text, nullptr);
    m_isUTF8 = other.m_isUTF8;
}

void ZolvoFileString::assign(const char* utf8Text)
{
    // The text may be one of this path's own forms.
    char* copy = copyOrSharedEmpty(utf8Text);
    clear();
    m_utf8Text = copy;
    m_isUTF8 = true;
}

void ZolvoFileString::assignUTF16(const uint16_t* units)
{
    // Converting before clear() allows units to be this path's own UTF-16 form.
    char* converted = utf16ToUTF8Alloc(units, false);
    clear();
    m_utf8Text = converted;
    m_isUTF8 = true;
}

void ZolvoFileString::assignInCurrentEncoding(const char* text)
{
    if (m_isUTF8) {
        assign(text);
        return;
    }
    // Copied before clear() for the same reason as in assign. Null counts as "", and m_isUTF8 is
    // already false here, so it needs no update.
    char* copy = strdupAlloc(text ? text : "");
    clear();
    m_platformText = copy;
}

const char* ZolvoFileString::utf8()
{
    // Converts just when the system encoding is primary and present; a cleared path gives null. A
    // conversion that yielded null is tried again on the next call.
    if (!m_utf8Text && !m_isUTF8 && m_platformText)
        m_utf8Text = convertToUTF8Alloc(m_platformText, TextKind::SystemEncoding, false);
    return m_utf8Text;
}

const char* ZolvoFileString::platformPath()
{
    if (!m_platformText) {
        // utf8() never calls back into this method, so a path without any text ends in null and
        // not in recursion.
        if (const char* text = utf8())
            m_platformText = convertUTF8ToSystemEncoding(text, false);
    }
    return m_platformText;
}

const uint16_t* ZolvoFileString::utf16()
{
    if (!m_utf16Text) {
        if (const char* text = utf8())
            m_utf16Text = utf8ToUTF16Alloc(text);
    }
    return m_utf16Text;
}

// Looks at the primary text alone and converts nothing, which lets it be const.
bool ZolvoFileString::isEmpty() const
{
    const char* text = primaryText();
    return !text || !*text;
}

// Comparing in UTF-8 lets paths with different primary encodings be equal. Two unavailable texts
// are equal, but an unavailable one differs from "".
bool ZolvoFileString::equals(ZolvoFileString& other)
{
    const char* a = utf8();
    const char* b = other.utf8();
    if (!a || !b)
        return a == b;
    return std::strcmp(a, b) == 0;
}

ZolvoFileString ZolvoFileString::concatPaths(ZolvoFileString& a, ZolvoFileString& b, bool useUTF8)
{
    ZolvoFileString result;
    // Drops the shared empty text set by the constructor. If it stayed, utf8() on a result in the
    // system encoding would return "" and never convert the joined text.
    result.clear();
    if (useUTF8) {
        result.m_utf8Text = strconcatAlloc(a.utf8(), b.utf8());
        result.m_isUTF8 = true;
    } else {
        result.m_platformText = strconcatAlloc(a.platformPath(), b.platformPath());
        result.m_isUTF8 = false;
    }
    return result;
}

// The joined text is complete before takeFrom releases the old one, so a path can be appended to
// itself. The current encoding is kept.
void ZolvoFileString::appendPath(ZolvoFileString& other)
{
    ZolvoFileString joined = concatPaths(*this, other, m_isUTF8);
    takeFrom(joined);
}

void ZolvoFileString::prependPath(ZolvoFileString& other)
{
    ZolvoFileString joined = concatPaths(other, *this, m_isUTF8);
    takeFrom(joined);
}

bool ZolvoFileString::appendSeparatorIfMissing(char c)
{
    if (c <= 0)
        return false;
    const char* text = utf8();
    size_t length = text ? std::strlen(text) : 0;
    // In UTF-8 the bytes of a multi-byte character are all 0x80 or above, so an ASCII separator
    // cannot match inside one.
    if (length > 0 && text[length - 1] == c)
        return false;
    char separator[2] = { c, 0 };
    ZolvoFileString path(separator);
    appendPath(path);
    return true;
}

void ZolvoFileString::appendComponent(const char* utf8Text)
{
    ZolvoFileString component(utf8Text);
    appendComponentString(component);
}

void ZolvoFileString::appendComponentString(ZolvoFileString& other)
{
    appendSeparatorIfMissing('/');
    appendPath(other);
}

bool ZolvoFileString::parentDirectory(ZolvoFileString* name)
{
    // The full copy also hands over the encoding flag, which assignInCurrentEncoding relies on
    // below to store the tail in the right form.
    if (name)
        name->copyFrom(*this);
    const char* primary = primaryText();
    if (!primary)
        return false;
    char* copy = strdupAlloc(primary);
    char* slash = std::strrchr(copy, '/');
    if (!slash) {
        VMPI_free(copy);
        return false;
    }
    // For "/a/b.txt" the name becomes "b.txt" and this path "/a"; for "/a" they become "a" and "".
    if (name)
        name->assignInCurrentEncoding(slash + 1);
    *slash = 0;
    assignInCurrentEncoding(copy);
    VMPI_free(copy);
    return true;
}

} // namespace base
