#pragma once
// The player's policy-file manager for a socket script run, asking the
// test's policy server at its port in place of the master port, and the
// policy that grants every port to everyone.

#include "tests/net/script/sockets/SocketScriptRun.h"
#include "player/core/security/PlayerSecurity.h"

#include "platform/urlloading/UrlLoader.h"
#include "player/core/streams/CurlURLStreamProvider.h"
#include "net/policy/PolicyFileManager.h"
#include "net/policy/SocketPolicyUrl.h"

#include <functional>

namespace coreplayer::test {

class PolicyFiles {
public:
    PolicyFiles(SocketScriptRun& run, uint16_t masterPort)
        : m_player(*run.player())
        , m_loader(m_player, platform::UrlLoaderSettings {})
        , manager(m_player, m_loader)
    {
        setSocketPolicyMasterPort(masterPort);
        m_player.security().setPolicyFileDecider(&manager);
    }
    ~PolicyFiles()
    {
        m_player.security().setPolicyFileDecider(nullptr);
        setSocketPolicyMasterPort(kDefaultSocketPolicyMasterPort);
    }
    PolicyFiles(const PolicyFiles&) = delete;
    PolicyFiles& operator=(const PolicyFiles&) = delete;

    std::function<void()> tick() { return [this] { manager.tick(); }; }
    // Some file is known and none is still being fetched.
    bool settled() const
    {
        for (const auto& file : manager.files())
            if (file->isPending())
                return false;
        return !manager.files().empty();
    }

private:
    CorePlayer& m_player;
    StreamLoader m_loader;

public:
    PolicyFileManager manager;
};

inline constexpr const char* kGrantAll =
    "<cross-domain-policy><allow-access-from domain=\"*\" to-ports=\"*\"/></cross-domain-policy>";

} // namespace coreplayer::test
