#pragma once
// The sandbox of a run: the one given, else a temporary one removed afterwards.

#include "platform/files/CTFileManager.h"

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <stdlib.h>
#include <string>
#include <system_error>

namespace coreplayer {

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
            if (mkdtemp(pattern.data()))
                m_root = m_owned = pattern;
            else
                m_reason = pattern + ": " + std::strerror(errno);
        }
        m_ready = !m_root.empty() && platform::CTFileManager(m_root).createLayout();
        if (!m_ready && m_reason.empty())
            m_reason = m_root + ": its folders cannot be made there";
    }
    ~RunSandbox()
    {
        std::error_code ignored;
        if (!m_owned.empty())
            std::filesystem::remove_all(m_owned, ignored);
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
