#pragma once
// The sandbox of a run: the one given, else a temporary one removed afterwards.

#include "platform/files/CTFileManager.h"

#include <filesystem>
#include <stdlib.h>
#include <string>
#include <system_error>

namespace coreplayer {

class RunSandbox {
public:
    explicit RunSandbox(const std::string& given)
    {
        if (!given.empty()) {
            m_root = given;
        } else {
            std::string pattern = std::filesystem::temp_directory_path() / "player-XXXXXX";
            if (mkdtemp(pattern.data()))
                m_root = m_owned = pattern;
        }
        m_ready = !m_root.empty() && platform::CTFileManager(m_root).createLayout();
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
    const std::string& root() const { return m_root; }

private:
    std::string m_root;
    std::string m_owned;
    bool m_ready = false;
};

} // namespace coreplayer
