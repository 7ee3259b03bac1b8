#pragma once
// One match of a RegExp in a subject: the byte ranges of the whole match
// and of every capturing group of the pattern (unset ones included), the
// UTF-16 index of the match, and the pattern's named groups. Texts are
// made on request from the subject, which must outlive the match.
//
// The capture vector is sized from the pattern's group count: small
// patterns use the inline pairs, larger ones a vector of plain memory.

#include "vm/core/atoms/Atom.h"

#include <cstdint>
#include <memory>

namespace qorex {

class PcreRegex;
class RegExpSubject;
class String;

class RegExpMatch {
public:
    // 33 pairs and the library's work space: the vector of small patterns.
    static constexpr int32_t kInlineInts = 99;

    RegExpMatch() = default;
    RegExpMatch(const RegExpMatch&) = delete;
    RegExpMatch& operator=(const RegExpMatch&) = delete;

    // Runs the pattern at 'byteStart' of the subject. False for no match, a
    // pattern that did not compile, a start outside the subject, or a match
    // that hit its limits; the accessors are then not to be used.
    bool run(const PcreRegex* regex, int32_t groups, bool namedGroups, RegExpSubject& subject, int32_t byteStart);

    RegExpSubject& subject() const { return *m_subject; }
    // Capturing groups of the pattern (group 0 not counted).
    int32_t groupCount() const { return m_groups; }
    int32_t start() const { return m_vector[0]; }
    int32_t end() const { return m_vector[1]; }
    bool isEmpty() const { return start() == end(); }
    int32_t index() const { return m_index; }   // UTF-16 index of start()

    // 0 <= group <= groupCount().
    bool isSet(int32_t group) const { return m_vector[2 * group] >= 0; }
    int32_t groupStart(int32_t group) const { return m_vector[2 * group]; }
    int32_t groupEnd(int32_t group) const { return m_vector[2 * group + 1]; }
    // The group's text; null when unset.
    String* groupText(int32_t group) const;
    // The group's text; the empty string when unset.
    String* groupTextOrEmpty(int32_t group) const;
    // The group's text as an atom; undefined when unset.
    Atom groupAtom(int32_t group) const;

    // Named groups in the pattern's table order; none unless the source
    // declares them with "(?P<".
    int32_t namedGroupCount() const { return m_nameCount; }
    const char* namedGroupName(int32_t k) const { return m_nameTable + k * m_nameEntrySize + 2; }
    int32_t namedGroupNumber(int32_t k) const;

private:
    RegExpSubject* m_subject = nullptr;
    int32_t m_groups = 0;
    int32_t m_index = 0;
    int* m_vector = m_inline;
    int m_inline[kInlineInts];
    std::unique_ptr<int[]> m_large;   // kept for the next run of the same size
    int32_t m_largeInts = 0;
    const char* m_nameTable = nullptr;
    int32_t m_nameCount = 0;
    int32_t m_nameEntrySize = 0;
};

} // namespace qorex
