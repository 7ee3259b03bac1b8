#pragma once
// A View's input-method state: the script client that composes text for
// the focused object (an IIMEClient handed over in answer to
// "imeStartComposition"), whether the platform's input method is held off
// while the client updates, and the clauses of the composition now shown.
// The client is kept alive by a root of its own. Main thread only.

#include "gc/roots/GCRoot.h"

#include <cstdint>
#include <vector>

namespace qorex {
class OxmObject;
}

namespace coreplayer {

struct CompositionClause {
    uint32_t start = 0;
    uint32_t end = 0;
    bool selected = false;
    bool converted = false;
};

class ViewIme {
public:
    explicit ViewIme(KKgc::GC* gc) : m_root(gc, &m_client, sizeof m_client) { }

    qorex::OxmObject* client() const { return m_client; }
    void setClient(qorex::OxmObject* client) { m_client = client; }
    bool suspended() const { return m_suspended; }
    void setSuspended(bool suspended) { m_suspended = suspended; }
    std::vector<CompositionClause>& clauses() { return m_clauses; }
    const std::vector<CompositionClause>& clauses() const { return m_clauses; }

private:
    qorex::OxmObject* m_client = nullptr;
    KKgc::GCRoot m_root;
    bool m_suspended = false;
    std::vector<CompositionClause> m_clauses;
};

} // namespace coreplayer
