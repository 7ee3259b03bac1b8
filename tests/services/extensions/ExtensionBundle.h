#pragma once
// Bundles of extension packages written by the tests, and a session whose
// bundle's extensions are loaded after it is made and before its root
// movie loads, as the shell does.

#include "services/extensions/ExtensionDiscovery.h"
#include "player/core/security/PlayerSecurity.h"
#include "services/extensions/ExtensionLibraries.h"

#include "player/core/security/SecurityContext.h"
#include "player/core/security/SecurityContextTable.h"
#include "tests/player/session/SessionRun.h"
#include "tools/qvx/QvxWriter.h"

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

namespace services::test {

// A bundle folder with packages the test writes.
class Bundle {
public:
    Bundle()
        : m_root(std::filesystem::temp_directory_path() / ("qx-bundle-" + std::to_string(getpid()) + "-" + std::to_string(s_count++)))
    {
        std::filesystem::create_directories(m_root);
    }
    ~Bundle() { std::filesystem::remove_all(m_root); }
    Bundle(const Bundle&) = delete;
    Bundle& operator=(const Bundle&) = delete;
    std::string path() const { return m_root.string(); }
    std::filesystem::path package(const std::string& id) const { return m_root / "META-INF/QRI/extensions" / id; }

    // A package whose descriptor has the platform entries and a library
    // ("QVX", no movie) for each entry named in 'libraries'.
    void add(const std::string& id, const std::string& platformsXml, std::initializer_list<const char*> libraries,
             const std::string& descriptorId = "")
    {
        const std::filesystem::path qne = package(id) / "META-INF/QNE";
        std::filesystem::create_directories(qne);
        std::ofstream(qne / "extension.xml") << "<extension xmlns=\"urn:qne\"><id>" << (descriptorId.empty() ? id : descriptorId)
                                             << "</id><versionNumber>1</versionNumber><platforms>" << platformsXml
                                             << "</platforms></extension>";
        for (const char* platform : libraries)
            writeLibrary(id, platform, {'Q', 'V', 'X'});
    }
    void writeLibrary(const std::string& id, const char* platform, const std::vector<uint8_t>& bytes) const
    {
        const std::filesystem::path folder = package(id) / "META-INF/QNE" / platform;
        std::filesystem::create_directories(folder);
        std::ofstream(folder / "library.qvx", std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    }

private:
    static inline int s_count = 0;
    std::filesystem::path m_root;
};

// A platform entry of a descriptor.
inline std::string entry(const char* name, const char* initializer, bool app = false)
{
    return std::string("<platform name=\"") + name + "\">" + (app ? "<applicationDeployment>" : "<deviceDeployment>") +
           "<initializer>" + initializer + "</initializer><finalizer>ProbeExtFini</finalizer>" +
           (app ? "</applicationDeployment>" : "</deviceDeployment>") + "</platform>";
}

// A movie of VM content of 'frames' frames; with 'block', a reference to
// that compiled block in its first frame.
inline std::vector<uint8_t> vmMovie(int version, const uint8_t* block = nullptr, int frames = 1)
{
    qvx::QvxWriter w(version, qvx::Rect { 0, 2000, 0, 2000 }, 24 << 8);
    w.fileAttributes(0x08);
    if (block) {
        qvx::CompiledBlockId id;
        std::copy_n(block, id.size(), id.begin());
        w.doTvxReference(id);
    }
    for (int frame = 0; frame < frames; ++frame)
        w.showFrame();
    w.end();
    return w.finish();
}

// The root movie is vmMovie(14) at "app:/main.qvx".
struct LoadedSession {
    LoadedSession(const Bundle& bundle, const std::vector<std::string>& ids)
        : run(vmMovie(14), true, [&](coreplayer::PlayerSession& session) {
              hadExtensions = session.player().security().securityContexts().applicationContext().hasExtensions;
              libraries = std::make_unique<ExtensionLibraries>(session.player());
              registered = ExtensionDiscovery::loadAll(session.player().globals(), *libraries, bundle.path(), ids, false);
          })
    {
    }

    bool hadExtensions = true;
    int registered = -1;
    std::unique_ptr<ExtensionLibraries> libraries;
    coreplayer::test::SessionRun run;
};

} // namespace services::test
