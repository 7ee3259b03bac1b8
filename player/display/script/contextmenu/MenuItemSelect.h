#pragma once
// The choice of an item of an open context menu: the item's plain
// "select", then "menuItemSelect" (not bubbling, not cancelable) with its
// mouse target (the interactive object at or above the node the menu was
// opened over) and the menu's owner, the object whose "contextMenu"
// listener showed it last (PlayerOxmCore::contextMenuOwner). The platform
// that opens the menu records the node and hands it over here. Main
// thread only.

namespace coreplayer {

class EventDispatcherObject;
class InteractiveObject;
class SObject;

// The first interactive object from 'node's display object up through its
// parents; null for none.
InteractiveObject* contextMenuMouseTarget(SObject* node);

// Whether a "menuItemSelect" listener prevented the default. False, and
// nothing dispatched, while the player closes or its VM core shuts down,
// and when nobody on the item's path listens. A listener's error goes to
// the item's uncaught-error report and the answer is false.
bool selectContextMenuItem(EventDispatcherObject* item, SObject* targetNode);

} // namespace coreplayer
