#pragma once
// The display nodes of script display objects: the node of an object script
// code constructed, and the script object of a node a timeline placed
// (constructed with the node parked on the VM core, so the object's
// constructor binds it).

#include <cstdint>

namespace coreplayer {

class DisplayObject;
class PlayerOxmCore;
class SObject;

// Binds 'object' (which has none) to a new node of character kind 'kind'
// (kCharSprite, kCharShape, or kCharButton: the empty default button
// 0xfff6), on the player of the object's VM core when it has one.
void createDisplayNode(DisplayObject& object, int32_t kind);

// A node handed over must have the object's kind ('accepted' answers it):
// otherwise the character becomes 'kind', the content is aborted and
// InvalidQVXError 2136 raised.
void requireNodeKind(DisplayObject& object, int32_t kind, bool (*accepted)(const SObject* node));

} // namespace coreplayer
