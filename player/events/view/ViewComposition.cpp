// The input method's composition when the focus moves: the platform commits
// or drops it, or, when content composes through a script client, the
// View hands the text to the object losing the focus.

#include "player/display/list/DisplayList.h"
#include "player/events/view/View.h"

#include <string>

namespace coreplayer {

void View::endComposition(bool commit)
{
    if (m_ime.suspended())
        return;
    if (m_client->platformHandlesIME()) {
        m_client->resetPlatformIME();
        return;
    }
    if (!m_client->setCompositionCommit(commit) || m_ime.client())
        flushComposition(commit);
}

void View::flushComposition(bool commit)
{
    // Cleared first: script code run by the commit may start a composition of its own.
    const std::u16string text = m_ime.text();
    m_ime.clear();
    SObject* focus = m_displayList ? m_displayList->announcedFocus() : nullptr;
    if (commit && focus && m_ime.commit())
        m_ime.commit()(*this, focus, text);
}

} // namespace coreplayer
