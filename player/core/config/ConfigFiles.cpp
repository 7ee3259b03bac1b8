#include "player/core/config/ConfigFiles.h"

#include "platform/files/CTFileManager.h"
#include "player/core/config/FileHelpers.h"

#include <cstdio>
#include <fcntl.h>
#include <unistd.h>

namespace coreplayer {

std::unique_ptr<TraceRedirect> TraceRedirect::open(const std::string& path, bool append)
{
    int file = ::open(path.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC | (append ? O_APPEND : O_TRUNC), 0644);
    if (file < 0)
        return nullptr;
    fflush(stderr);
    int saved = fcntl(STDERR_FILENO, F_DUPFD_CLOEXEC, 3);
    if (saved < 0 || dup2(file, STDERR_FILENO) < 0) {
        if (saved >= 0)
            close(saved);
        close(file);
        return nullptr;
    }
    close(file);
    return std::unique_ptr<TraceRedirect>(new TraceRedirect(saved));
}

TraceRedirect::~TraceRedirect()
{
    fflush(stderr);
    dup2(m_saved, STDERR_FILENO);
    close(m_saved);
}

bool readConfigFile(const platform::CTFileManager& files, const std::string& directory, const char* name,
    ConfigFile file, ConfigContext& context)
{
    if (directory.empty())
        return false;
    std::string text;
    if (!readTextFile(files, directory + "/" + name, text))
        return false;
    applyConfigText(file, context, text.data(), text.size());
    return true;
}

namespace {

std::unique_ptr<TraceRedirect> openTraceLog(const platform::CTFileManager& files, const GlobalsSettings& settings,
    const TraceOptions& trace)
{
    if (!settings.errorReportingEnable && !settings.traceOutputFileEnable)
        return nullptr;
    const std::string& name = settings.traceOutputFileName.empty() ? std::string("zolvolog.txt") : settings.traceOutputFileName;
    std::string folder;
    if (trace.hostForcesTrace) {
        if (!trace.explicitTracePath.empty()) {
            std::string path;
            if (!files.resolve(trace.explicitTracePath, path) || !ensureParentDirectory(files, path))
                return nullptr;
            return TraceRedirect::open(path, true);
        }
        if (!files.logsFolder(folder))
            return nullptr;
        return TraceRedirect::open(folder + "/" + name, true);
    }
    if (!files.logsFolder(folder))
        return nullptr;
    return TraceRedirect::open(folder + "/" + name, false);
}

} // namespace

std::unique_ptr<TraceRedirect> readUserConfig(const platform::CTFileManager& files, const std::string& directory,
    ConfigContext& context, const TraceOptions& trace)
{
    readConfigFile(files, directory, "kk.cfg", ConfigFile::User, context);
    std::unique_ptr<TraceRedirect> redirect = openTraceLog(files, context.settings, trace);
    if (context.settings.policyFileLog && !context.settings.policyFileLogAppend)
        appendToLogFile(files, "policyfiles.txt", std::string(), true);
    return redirect;
}

void readAdminConfig(const platform::CTFileManager& files, const std::string& directory, ConfigContext& context)
{
    readConfigFile(files, directory, "kks.cfg", ConfigFile::Admin, context);
}

void readOemConfig(const platform::CTFileManager& files, const std::string& directory, ConfigContext& context)
{
    readConfigFile(files, directory, "oem.cfg", ConfigFile::Oem, context);
}

} // namespace coreplayer
