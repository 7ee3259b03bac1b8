#pragma once
// The sandbox of a run: the one given, else a temporary one removed afterwards:
// when the sandbox goes, or at the latest when the process exits normally, so
// a run whose world is kept to the end (a test process's shared session, a
// runner that never tears its player down) leaves no folder behind.

#include "platform/files/CTFileManager.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <stdlib.h>
#include <string>
#include <system_error>
#include <vector>

namespace coreplayer {

// The process's temporary sandboxes still standing; the list's destructor,
// run at exit, removes them.
class OwnedSandboxes {
public:
    static OwnedSandboxes& ofProcess()
    {
        static OwnedSandboxes folders;
        return folders;
    }
    ~OwnedSandboxes()
    {
        std::error_code ignored;
        for (const std::string& folder : m_folders)
            std::filesystem::remove_all(folder, ignored);
    }
    void add(const std::string& folder)
    {
        std::lock_guard<std::mutex> hold(m_lock);
        m_folders.push_back(folder);
    }
    void remove(const std::string& folder)
    {
        std::lock_guard<std::mutex> hold(m_lock);
        m_folders.erase(std::remove(m_folders.begin(), m_folders.end(), folder), m_folders.end());
    }

private:
    OwnedSandboxes() = default;
    std::mutex m_lock;
    std::vector<std::string> m_folders;
};

class RunSandbox {
public:
    // A given folder may be relative (to the working folder) or new: it is
    // made, with the layout inside it.
    explicit RunSandbox(const std::string& given)
    {
        if (!given.empty()) {
            std::error_code error;
            const std::filesystem::path root = std::filesystem::absolute(given, error).lexically_normal();
            if (!error)
                std::filesystem::create_directories(root, error);
            if (error) {
                m_reason = given + ": " + error.message();
                return;
            }
            m_root = root.string();
        } else {
            std::string pattern = std::filesystem::temp_directory_path() / "player-XXXXXX";
            if (mkdtemp(pattern.data())) {
                m_root = m_owned = pattern;
                OwnedSandboxes::ofProcess().add(m_owned);
            } else
                m_reason = pattern + ": " + std::strerror(errno);
        }
        m_ready = !m_root.empty() && platform::CTFileManager(m_root).createLayout();
        if (!m_ready && m_reason.empty())
            m_reason = m_root + ": its folders cannot be made there";
    }
    ~RunSandbox()
    {
        std::error_code ignored;
        if (!m_owned.empty()) {
            std::filesystem::remove_all(m_owned, ignored);
            OwnedSandboxes::ofProcess().remove(m_owned);
        }
    }
    RunSandbox(const RunSandbox&) = delete;
    RunSandbox& operator=(const RunSandbox&) = delete;
    bool ready() const { return m_ready; }
    // Why the sandbox is not ready.
    const std::string& reason() const { return m_reason; }
    const std::string& root() const { return m_root; }

private:
    std::string m_root;
    std::string m_owned;
    std::string m_reason;
    bool m_ready = false;
};

} // namespace coreplayer
