#pragma once
// The focus notices of TV1/TV2 content, in the order the display list
// announces a focus change: 'target'.onKillFocus('other') and
// 'target'.onSetFocus('other') on the nodes' legacy objects (null for no
// node), and onSetFocus(old, new) to the listeners of the content's
// Selection object through its broadcastMessage (once, for the root
// display list). Nothing for content that runs VM code.

#include "player/display/hooks/NodeScriptHooks.h"

namespace coreplayer {

class CorePlayer;
class DisplayList;
class SObject;

void deliverLegacyFocusNotice(CorePlayer& player, FocusNotice notice, DisplayList* list, SObject* target, SObject* other);

} // namespace coreplayer
