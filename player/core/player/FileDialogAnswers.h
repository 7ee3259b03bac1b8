#pragma once
// Who answers the player's file dialogs. This platform shows none, so
// without answers every dialog ends cancelled; a harness or qvxrun's
// --file-dialog gives the player answers that choose paths instead.

#include <cstdint>
#include <string>
#include <vector>

namespace coreplayer {

enum class FileDialogKind : uint8_t {
    Open,           // one file to read
    OpenMultiple,   // several files to read
    Save,           // a file to write, offered a default name
};

class FileDialogAnswers {
public:
    virtual ~FileDialogAnswers() = default;
    // The chosen paths (native, UTF-8); none cancels the dialog. An open or
    // save dialog takes the first.
    virtual std::vector<std::string> answer(FileDialogKind kind, const std::string& defaultName) = 0;
};

// Every dialog chooses the same paths.
class FixedFileDialogAnswers final : public FileDialogAnswers {
public:
    explicit FixedFileDialogAnswers(std::vector<std::string> paths) : m_paths(std::move(paths)) { }
    // "PATH[,PATH...]"; false (nothing kept) for an empty path.
    static bool parse(const std::string& list, std::vector<std::string>& paths);
    std::vector<std::string> answer(FileDialogKind, const std::string&) override { return m_paths; }

private:
    std::vector<std::string> m_paths;
};

} // namespace coreplayer
