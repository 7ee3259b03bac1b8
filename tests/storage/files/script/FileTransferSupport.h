#pragma once
// What the file-transfer tests of both script engines share: the alerts
// shown while an AlertLog lives, and dialog answers that choose given
// paths and record what each dialog asked.

#include "platform/alert/PlatformAlert.h"
#include "player/core/player/FileDialogAnswers.h"

#include <string>
#include <vector>

namespace coreplayer::test {

class AlertLog {
public:
    AlertLog()
    {
        platform::setAlertObserver([this](const char* title, const char* message, const char* button) {
            shown.push_back(std::string(title) + " | " + message + " | " + button);
        });
    }
    ~AlertLog() { platform::setAlertObserver({}); }
    AlertLog(const AlertLog&) = delete;
    AlertLog& operator=(const AlertLog&) = delete;
    std::vector<std::string> shown;
};

// Each dialog is answered with 'paths' and leaves its kind and default
// name in 'asked' (and the name alone in 'names').
class RecordedAnswers final : public FileDialogAnswers {
public:
    std::vector<std::string> answer(FileDialogKind kind, const std::string& defaultName) override
    {
        static const char* const kKinds[] = {"open", "openMultiple", "save"};
        asked.push_back(std::string(kKinds[size_t(kind)]) + " " + defaultName);
        names.push_back(defaultName);
        return paths;
    }
    std::vector<std::string> paths;
    std::vector<std::string> asked;
    std::vector<std::string> names;
};

} // namespace coreplayer::test
