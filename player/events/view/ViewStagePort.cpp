// What the display list's stage layout, resize and focus operations ask of
// the view, answered through its client.

#include "player/display/context/DisplayContext.h"
#include "player/display/list/DisplayList.h"
#include "player/events/view/View.h"

namespace coreplayer {

bool View::getScreenRect(render::SRECT& out)
{
    render::SRECT usable;
    m_client->getScreenRect(out, usable);
    return !out.isEmpty();
}

bool View::hasGpuRenderer()
{
    DisplayContext* context = m_displayList ? m_displayList->renderTarget() : nullptr;
    return context && context->hasGpuRenderer();
}

void View::invalidateStage()
{
    m_stageVideosChanged = true;
    if (m_displayList)
        m_displayList->invalidateAll();
    render::SRECT client;
    m_client->getClientRect(client);
    if (!client.isEmpty())
        m_client->invalidateRect(client);
}

void View::refreshStage(int mode)
{
    if (mode == 1 && m_renderNow)
        m_renderNow(*this);
    else
        m_client->requestRedraw();
}

// A focus change commits the input method's composition.
void View::endTextInput() { endComposition(true); }

bool View::needsBackgroundFill() { return !m_client->hasSoftKeyboard(); }

void View::setKeyboardActive(bool show)
{
    if (show)
        m_client->showSoftKeyboard(true);
    else
        m_client->hideSoftKeyboard();
}

} // namespace coreplayer
