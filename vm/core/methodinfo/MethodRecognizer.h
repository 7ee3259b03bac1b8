#pragma once
// Rules naming methods by their printable names (exact text or a pattern
// between percent signs) or by a range of global method numbers (the
// pool's method-id base plus the id; 0 bounds are open). The verbose-only
// rules of a core are a list of these.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace qorex {

class MethodInfo;
class PcreRegex;
class ValuePrinter;

class MethodRecognizer {
public:
    enum class Kind : uint8_t { Name, Pattern, Range };

    // Reads one recognizer from 'text' at 'position', which moves past what
    // was read: "-M", "N-M", "N" at the end (N and above), "N" before
    // anything else (exactly N), "%pattern%", or a name up to 'separator'.
    // Null for empty text.
    static std::unique_ptr<MethodRecognizer> parse(std::string_view text, size_t& position, char separator);
    ~MethodRecognizer();

    Kind kind() const { return m_kind; }
    bool matches(const MethodInfo* method) const;
    // "methods with a name that exactly matches '...'", "methods with names
    // matching '...'", "methods processed in the range N-M".
    void print(ValuePrinter& printer) const;

private:
    MethodRecognizer() = default;

    Kind m_kind = Kind::Name;
    std::string m_text;
    std::unique_ptr<PcreRegex> m_regex;   // null when the pattern did not compile
    uint32_t m_low = 0;
    uint32_t m_high = 0;
};

// The parsed verbose-only rules of a rules text (comma-separated items,
// double quotes around an item skipped). Parsing echoes each rule on the
// console, or warns about one that does not parse.
class VerboseOnlyRules {
public:
    VerboseOnlyRules(std::string_view rules, ValuePrinter& console);
    ~VerboseOnlyRules();
    bool empty() const { return m_rules.empty(); }
    // Whether some rule names 'method'.
    bool matches(const MethodInfo* method) const;

private:
    std::vector<std::unique_ptr<MethodRecognizer>> m_rules;
};

} // namespace qorex
