/*
 * Makes the player's file-reference slot on demand and hands out the manager and the older
 * engine's classes it owns. The static FileReferenceManager functions go through this slot. The
 * of() calls create what they need, while the existing() calls only look and may return null.
 */
#include "storage/files/script/PlayerFileReferences.h"

#include "player/core/player/CorePlayer.h"

#include "storage/files/script/FileReferenceManager.h"
#include "storage/files/script/LegacyFileReferenceClasses.h"

namespace coreplayer {

PlayerFileReferences::PlayerFileReferences(CorePlayer& player) : m_player(player) { }

// The older engine's classes go first: their records leave the manager.
PlayerFileReferences::~PlayerFileReferences()
{
    m_legacyClasses.reset();
    m_manager.reset();
}

PlayerFileReferences& PlayerFileReferences::of(CorePlayer& player)
{
    if (PlayerFileReferences* made = existing(player))
        return *made;
    auto slot = std::make_unique<PlayerFileReferences>(player);
    // The reference is taken before the move; it stays valid because moving the unique_ptr leaves
    // the object at its address.
    PlayerFileReferences& references = *slot;
    player.setFileReferences(std::move(slot));
    return references;
}

PlayerFileReferences* PlayerFileReferences::existing(CorePlayer& player)
{
    // Null both for an empty slot and for a slot object of another type.
    return dynamic_cast<PlayerFileReferences*>(player.fileReferences());
}

FileReferenceManager& PlayerFileReferences::manager()
{
    // Without an installed manager, the first use falls back to a DownloadRefusingManager.
    if (!m_manager)
        m_manager = std::make_unique<DownloadRefusingManager>(m_player);
    return *m_manager;
}

// Destroys the manager held before, so references obtained from manager() earlier must not be kept
// across this call.
void PlayerFileReferences::install(std::unique_ptr<FileReferenceManager> manager) { m_manager = std::move(manager); }

LegacyFileReferenceClasses& PlayerFileReferences::legacyClasses()
{
    if (!m_legacyClasses)
        m_legacyClasses = std::make_unique<LegacyFileReferenceClasses>(m_player);
    return *m_legacyClasses;
}

// ---- The manager of the player ----

FileReferenceManager& FileReferenceManager::of(CorePlayer& player) { return PlayerFileReferences::of(player).manager(); }

FileReferenceManager* FileReferenceManager::existing(CorePlayer& player)
{
    PlayerFileReferences* references = PlayerFileReferences::existing(player);
    return references ? references->existingManager() : nullptr;
}

void FileReferenceManager::install(CorePlayer& player, std::unique_ptr<FileReferenceManager> manager)
{
    PlayerFileReferences::of(player).install(std::move(manager));
}

} // namespace coreplayer
