#pragma once
// The display nodes of script display objects: the node of an object script
// code constructed, and the script object of a node a timeline placed
// (constructed with the node parked on the VM core, so the object's
// constructor binds it).

#include <cstdint>

namespace coreplayer {

class DisplayObject;
class PlayerOxmCore;
class SCharacter;
class SObject;

// Binds 'object' (which has none) to a new node of character kind 'kind',
// on the player of the object's VM core when it has one. Its character has
// the id the kind's record gives a script-made node (NodeKinds.h: a shape
// 0xfff8, the empty default button 0xfff6, a text field's edit text 0xfff9
// and a text line's 0xfff1 from their text layers); a script sprite's
// 0xfffa for a kind without one.
void createDisplayNode(DisplayObject& object, int32_t kind);
// The same over a given character (a movie's definition), which the node
// owns only when 'owned'.
void createDisplayNode(DisplayObject& object, SCharacter* character, bool owned);

// The library character bound to the object's class, or to the nearest of
// its base classes with a binding (SymbolClass entries of the movies of the
// object's core); null when none. A binding to a character of another kind
// than 'kind' (a loaded movie counts as a sprite) aborts the content and
// raises InvalidQVXError 2136.
SCharacter* boundSymbolCharacter(DisplayObject& object, int32_t kind);

// Binds 'object' (which has none) to a new node of 'character', placed as
// script code places it: outside every display list, at the identity, with
// its own timeline at its first frame. False when no node could be made.
bool createBoundNode(DisplayObject& object, SCharacter* character);

// Aborts the content and raises InvalidQVXError 2136 with the URL of the
// running movie.
[[noreturn]] void refuseInvalidData(DisplayObject& object);

// A node handed over must have the object's kind ('accepted' answers it):
// otherwise the character becomes 'kind', the content is aborted and
// InvalidQVXError 2136 raised.
void requireNodeKind(DisplayObject& object, int32_t kind, bool (*accepted)(const SObject* node));

} // namespace coreplayer
