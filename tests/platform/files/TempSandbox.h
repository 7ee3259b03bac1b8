#pragma once
// A fresh sandbox directory for one test, laid out as the file manager
// expects and removed with everything in it at the end of the scope.

#include "platform/files/CTFileManager.h"
#include "tests/support/TestFolders.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

namespace platform::test {

class TempSandbox {
public:
    TempSandbox()
    {
        std::string patternText = qx::test::temporaryPath("qx-sandbox-XXXXXX");
        char* pattern = patternText.data();
        char* made = mkdtemp(pattern);
        m_root = made ? made : "";
        CTFileManager files(m_root);
        m_ready = made && files.createLayout();
    }
    ~TempSandbox()
    {
        std::error_code ignored;
        if (!m_root.empty())
            std::filesystem::remove_all(m_root, ignored);
    }
    TempSandbox(const TempSandbox&) = delete;
    TempSandbox& operator=(const TempSandbox&) = delete;

    bool ready() const { return m_ready; }
    const std::string& root() const { return m_root; }
    std::string path(const std::string& relative) const { return m_root + "/" + relative; }

    // Makes missing parent folders.
    void write(const std::string& relative, const std::string& bytes) const
    {
        std::filesystem::create_directories(std::filesystem::path(path(relative)).parent_path());
        std::ofstream(path(relative), std::ios::binary | std::ios::trunc) << bytes;
    }
    // The file's bytes; empty when it does not exist (see exists()).
    std::string read(const std::string& relative) const
    {
        std::ifstream in(path(relative), std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    bool exists(const std::string& relative) const { return std::filesystem::exists(path(relative)); }

private:
    std::string m_root;
    bool m_ready = false;
};

} // namespace platform::test
