#pragma once
// The face of a character format: its name as content below version 6
// gives it (8-bit code-page text) and as later content gives it (UTF-8),
// one of the two filled. Device-font faces derive from it and keep their
// platform font, which a face change or a copy drops.

#include <string>

namespace coreplayer::text {

class ECharFormat;

class EFont {
public:
    static constexpr size_t kMaxNameLength = 127;

    explicit EFont(ECharFormat* owner) : m_owner(owner) { }
    virtual ~EFont() = default;
    EFont(const EFont&) = delete;
    EFont& operator=(const EFont&) = delete;

    // Drops the platform font, then stores the name in the slot of 'version'.
    virtual void setFace(const std::string& name, int32_t version);
    // Both names; the platform font is dropped.
    virtual void copyFrom(const EFont& other);
    // Drops the platform font (none in the base).
    virtual void reset() { }

    void setFaceName(const std::string& name, int32_t version);
    void copyNames(const EFont& other);
    static bool sameFace(const EFont& a, const EFont& b);

    const std::string& legacyName() const { return m_legacyName; }
    const std::string& name() const { return m_name; }
    // The name a lookup at 'version' uses.
    const std::string& nameFor(int32_t version) const;
    ECharFormat* owner() const { return m_owner; }

private:
    ECharFormat* m_owner;
    std::string m_legacyName;   // versions up to 5
    std::string m_name;         // version 6 on
};

} // namespace coreplayer::text
