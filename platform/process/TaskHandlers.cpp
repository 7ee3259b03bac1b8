#include "platform/process/TaskHandlers.h"

#include <algorithm>
#include <mutex>
#include <vector>

namespace platform {

namespace {

std::mutex& handlerLock()
{
    static std::mutex lock;
    return lock;
}

std::vector<const TaskHandler*>& handlers()
{
    static std::vector<const TaskHandler*> list;
    return list;
}

} // namespace

void addTaskHandler(const TaskHandler& handler)
{
    std::lock_guard<std::mutex> held(handlerLock());
    handlers().push_back(&handler);
}

void removeTaskHandler(const TaskHandler& handler)
{
    std::lock_guard<std::mutex> held(handlerLock());
    auto& list = handlers();
    list.erase(std::remove(list.begin(), list.end(), &handler), list.end());
}

const TaskHandler* findTaskHandler(const std::string& launchPath)
{
    std::lock_guard<std::mutex> held(handlerLock());
    for (const TaskHandler* handler : handlers())
        if (handler->accept && handler->accept(*handler, launchPath.c_str()))
            return handler;
    return nullptr;
}

bool isValidExecutable(const std::string& canonicalPath)
{
    return findTaskHandler(canonicalPath) != nullptr;
}

} // namespace platform
