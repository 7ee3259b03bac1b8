#pragma once
// A View's input-method state: the script client that composes text for
// the focused object (an IIMEClient handed over in answer to
// "imeStartComposition"), whether the platform's input method is held off
// while the client updates, and the text and clauses of the composition now
// shown. The client is kept alive by a root of its own. Main thread only.

#include "gc/roots/GCRoot.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace qorex {
class OxmObject;
}

namespace coreplayer {

class SObject;
class View;

struct CompositionClause {
    uint32_t start = 0;
    uint32_t end = 0;
    bool selected = false;
    bool converted = false;
};

class ViewIme {
public:
    // Hands a committed composition to the focused object (set with the
    // client by the code that installs it: ImeBridge).
    using Commit = void (*)(View& view, SObject* focus, std::u16string_view text);

    explicit ViewIme(KKgc::GC* gc) : m_root(gc, &m_client, sizeof m_client) { }

    qorex::OxmObject* client() const { return m_client; }
    void setClient(qorex::OxmObject* client) { m_client = client; }
    Commit commit() const { return m_commit; }
    void setCommit(Commit commit) { m_commit = commit; }
    bool suspended() const { return m_suspended; }
    void setSuspended(bool suspended) { m_suspended = suspended; }
    std::vector<CompositionClause>& clauses() { return m_clauses; }
    const std::vector<CompositionClause>& clauses() const { return m_clauses; }
    // The running composition's text, made empty when there is none.
    std::u16string& text()
    {
        if (!m_text)
            m_text.emplace();
        return *m_text;
    }
    bool hasText() const { return m_text.has_value(); }
    void dropText() { m_text.reset(); }
    // The composition is over: no text and no clauses.
    void clear()
    {
        m_text.reset();
        m_clauses.clear();
    }

private:
    qorex::OxmObject* m_client = nullptr;
    KKgc::GCRoot m_root;
    Commit m_commit = nullptr;
    bool m_suspended = false;
    std::vector<CompositionClause> m_clauses;
    std::optional<std::u16string> m_text;
};

} // namespace coreplayer
