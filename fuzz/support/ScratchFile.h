#pragma once
// The file a harness rewrites for each input (a movie to play, a database
// to open): "<stem>-<process id><extension>" in TMPDIR (else /tmp), removed
// with the files beside it that its users name when the process ends, so a
// run leaves nothing behind. Keep one as a function's static.

#include <cstdio>
#include <cstdlib>
#include <initializer_list>
#include <string>
#include <unistd.h>
#include <vector>

namespace coreplayer::fuzz {

class ScratchFile {
public:
    // 'companions' are suffixes of files made beside it ("-journal").
    ScratchFile(const char* stem, const char* extension, std::initializer_list<const char*> companions = {})
    {
        const char* folder = std::getenv("TMPDIR");
        m_path = std::string(folder && *folder ? folder : "/tmp") + "/" + stem + "-" + std::to_string(getpid()) + extension;
        for (const char* suffix : companions)
            m_companions.push_back(m_path + suffix);
    }
    ~ScratchFile()
    {
        std::remove(m_path.c_str());
        for (const std::string& companion : m_companions)
            std::remove(companion.c_str());
    }
    ScratchFile(const ScratchFile&) = delete;
    ScratchFile& operator=(const ScratchFile&) = delete;

    const std::string& path() const { return m_path; }

private:
    std::string m_path;
    std::vector<std::string> m_companions;
};

} // namespace coreplayer::fuzz
