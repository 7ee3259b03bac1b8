/*
 * Gives script display objects their nodes in one of two ways: a bare node over a runtime or given
 * character, or a full placement of a library character outside any display list. A constructor
 * first asks for the character bound to its class, then tries to place it, and falls back to a
 * bare node when there is none or placing fails. Kind mismatches end in one shared refusal that
 * aborts the content and throws.
 */
#include "player/display/script/objects/ScriptNodes.h"

#include "player/core/player/PlayerFacts.h"
#include "player/display/character/SCharacter.h"
#include "player/display/list/DisplayList.h"
#include "player/display/list/NodeKinds.h"
#include "player/display/list/PlaceRecord.h"
#include "player/display/list/SObject.h"
#include "player/display/script/objects/DisplayObject.h"
#include "player/vm/messages/PlayerErrorIds.h"
#include "player/vm/oxmcore/CharacterClassLookups.h"
#include "player/vm/oxmcore/PlayerOxmCore.h"
#include "player/vm/realm/ScriptMovie.h"
#include "player/vm/toplevel/PlayerToplevel.h"
#include "scriptblocks/player/ids/InvalidQVXErrorIds.h"
#include "vm/core/coreservices/CoreStrings.h"
#include "vm/core/traits/Traits.h"

#include <string>

namespace coreplayer {

namespace {

// The ids of the runtime characters of script-made nodes; a kind of a
// layer above installs its own with its record.
constexpr uint16_t kScriptShapeId = 0xfff8;
constexpr uint16_t kScriptSpriteId = 0xfffa;
// The empty default button.
constexpr uint16_t kDefaultButtonId = 0xfff6;

uint16_t runtimeCharacterId(int32_t kind)
{
    // The static's initializer installs the ids once, on first use, before anything is looked up.
    static NodeKindRegistry& kinds = [] () -> NodeKindRegistry& {
        NodeKindRegistry& process = nodeKinds();
        process.installOrStop(kCharShape, { .runtimeId = kScriptShapeId });
        process.installOrStop(kCharButton, { .runtimeId = kDefaultButtonId });
        process.installOrStop(kCharSprite, { .runtimeId = kScriptSpriteId });
        return process;
    }();
    const uint16_t id = kinds.of(kind).runtimeId;
    // An id of 0 in the kind's record means it has none, and the script sprite's id is used.
    return id ? id : kScriptSpriteId;
}

}

void createDisplayNode(DisplayObject& object, int32_t kind)
{
    // The new character belongs to no movie, so the node is given ownership of it.
    auto* character = new SCharacter(nullptr, runtimeCharacterId(kind), kind, SCharacter::kRuntimeTagCode);
    character->flags |= SCharacter::kFlagRuntime;
    createDisplayNode(object, character, true);
}

void createDisplayNode(DisplayObject& object, SCharacter* character, bool owned)
{
    PlayerOxmCore* core = object.playerCore();
    CorePlayer* player = core ? core->corePlayer() : nullptr;
    SObject* node = SObject::create(object.gc(), player);
    node->setCharacter(character, owned);
    // Script code made it, so it is script-3 content even without a timeline.
    node->setFlags(SObject::kVisible | SObject::kDetached | SObject::kTv3Movie);
    if (player) {
        // The counter is raised first, so after "instance4" comes "instance5". The generated-name
        // flag keeps such a name from being set as a property on the parent's object.
        node->setName("instance" + std::to_string(++displayTreeOf(*player).instanceCounter));
        node->setFlags(SObject::kGeneratedName);
    }
    object.setSObject(node);
}

[[noreturn]] void refuseInvalidData(DisplayObject& object)
{
    PlayerOxmCore* core = object.playerCore();
    // The abort comes before the throw, so a handler that catches the error already runs in
    // aborted content.
    if (CorePlayer* player = core->corePlayer())
        abortContent(*player);
    PlayerToplevel* top = object.playerToplevel();
    ScriptMovie* movie = top->currentScriptPlayer();
    qorex::String* url = movie ? core->strings().newStringUTF8(movie->url().c_str()) : nullptr;
    core->throwPlayerError(top->playerClass(qorex::scriptblocks::player::classes::InvalidQVXError::id), kInvalidData, url);
}

// Walks from the object's own class towards the root and stops at the first binding. If that one
// has the wrong kind the call does not return: a fitting binding further up is not tried.
SCharacter* boundSymbolCharacter(DisplayObject& object, int32_t kind)
{
    PlayerOxmCore* core = object.playerCore();
    if (!core)
        return nullptr;
    for (const qorex::Traits* traits = object.traits(); traits; traits = traits->base()) {
        SCharacter* character = characterForClass(core, traits);
        if (!character)
            continue;
        // A loaded movie's character is compared as a sprite, so callers pass kCharSprite for
        // both.
        const int32_t found = character->kind == kCharScriptSprite ? kCharSprite : character->kind;
        if (found != kind)
            refuseInvalidData(object);
        return character;
    }
    return nullptr;
}

bool createBoundNode(DisplayObject& object, SCharacter* character)
{
    PlayerOxmCore* core = object.playerCore();
    CorePlayer* player = core ? core->corePlayer() : nullptr;
    if (!player)
        return false;
    PlaceRecord record;
    record.flags = PlaceRecord::kHasCharacter | PlaceRecord::kHasMatrix | PlaceRecord::kHasColorTransform;
    record.character = character;
    // Made by script: a timeline it is later put under leaves it alone.
    record.scriptPlaced = true;
    // The object travels with the record, so placement has it at hand before setSObject links it
    // to the node below.
    record.scriptObject = &object;
    SObject* node = DisplayList::placeObject(player, nullptr, record);
    // With no node made the object stays unbound, and the caller can still use createDisplayNode.
    if (!node)
        return false;
    node->setFlags(SObject::kDetached);
    object.setSObject(node);
    return true;
}

void requireNodeKind(DisplayObject& object, int32_t kind, bool (*accepted)(const SObject* node))
{
    SObject* node = object.node();
    if (!node || accepted(node))
        return;
    if (SCharacter* character = node->character())
        character->kind = kind;
    // Sets the same character again now that its kind has changed. The node's own ownership flag
    // is passed back in, so who owns the character stays the same.
    node->setCharacter(node->character(), node->flags() & SObject::kOwnsCharacter);
    refuseInvalidData(object);
}

} // namespace coreplayer
