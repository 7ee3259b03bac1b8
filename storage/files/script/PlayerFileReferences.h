#pragma once
// The player's file-reference slot: its one FileReferenceManager and the
// older engine's FileReference and FileReferenceList classes, each made on
// first need; all go as the player closes.

#include "player/core/player/PlayerListeners.h"

#include <memory>

namespace coreplayer {

class FileReferenceManager;
class LegacyFileReferenceClasses;

class PlayerFileReferences final : public FileReferenceSlot {
public:
    explicit PlayerFileReferences(CorePlayer& player);
    ~PlayerFileReferences() override;

    static PlayerFileReferences& of(CorePlayer& player);
    static PlayerFileReferences* existing(CorePlayer& player);

    FileReferenceManager& manager();
    FileReferenceManager* existingManager() const { return m_manager.get(); }
    void install(std::unique_ptr<FileReferenceManager> manager);
    LegacyFileReferenceClasses& legacyClasses();

private:
    CorePlayer& m_player;
    std::unique_ptr<FileReferenceManager> m_manager;
    std::unique_ptr<LegacyFileReferenceClasses> m_legacyClasses;
};

} // namespace coreplayer
