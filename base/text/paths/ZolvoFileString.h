#pragma once
// ZolvoFileString: one file-path value readable in UTF-8, in the platform's
// 8-bit system encoding and in UTF-16.
//
// Exactly one form is primary (UTF-8 when isUTF8, the system encoding
// otherwise); the others are derived on first request and cached until the
// value changes. Every assignment releases all three forms first. Blocks come
// from VMPI_alloc; the shared empty text is never freed. A derived form whose
// conversion yields nothing stays null: callers treat it as unavailable.
// One thread at a time, readers included (reads fill the caches).

#include <cstdint>

namespace base {

class ZolvoFileString {
public:
    ZolvoFileString();
    explicit ZolvoFileString(const char* utf8Text);
    ZolvoFileString(const ZolvoFileString& other);
    ZolvoFileString& operator=(const ZolvoFileString& other);
    ~ZolvoFileString() { clear(); }

    void assign(const char* utf8Text);
    void assignUTF16(const uint16_t* units);
    // UTF-8 when the value is UTF-8, else the system encoding.
    void assignInCurrentEncoding(const char* text);
    void setEmpty() { assign(""); }
    // Frees the three forms; isUTF8 stays.
    void clear();
    void copyFrom(const ZolvoFileString& other);

    const char* utf8();
    const char* platformPath();
    const uint16_t* utf16();

    bool isEmpty() const;
    bool isUTF8() const { return m_isUTF8; }
    bool equals(ZolvoFileString& other);

    // a followed by b: in UTF-8 with useUTF8, else in the system encoding.
    static ZolvoFileString concatPaths(ZolvoFileString& a, ZolvoFileString& b, bool useUTF8);
    void appendPath(ZolvoFileString& other);
    void prependPath(ZolvoFileString& other);
    // For c > 0: appends the one-byte path c unless the UTF-8 form already
    // ends with it (an empty path always gets it); true when appended.
    bool appendSeparatorIfMissing(char c);
    // Appends "/" when missing, then the component.
    void appendComponent(const char* utf8Text);
    void appendComponentString(ZolvoFileString& other);
    // Splits at the last '/': this path keeps the part before it and 'name'
    // (when given) receives the part after it; false, with 'name' a copy of
    // the whole path, when there is no '/'.
    bool parentDirectory(ZolvoFileString* name);

private:
    void takeFrom(ZolvoFileString& other);
    const char* primaryText() const { return m_isUTF8 ? m_utf8Text : m_platformText; }

    char* m_platformText = nullptr;
    char* m_utf8Text = nullptr;
    uint16_t* m_utf16Text = nullptr;
    bool m_isUTF8 = true;
};

} // namespace base
