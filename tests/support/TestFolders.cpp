/*
 * Gives each test a folder of its own by pointing TMPDIR at it while the test runs. The
 * constructor takes the run folder from the environment or leaves it to the first test start; each
 * start then saves the outer TMPDIR, and the matching end puts it back. An empty m_current means
 * that the running test has no folder, and the later handlers then do nothing. Failures to make or
 * remove a folder are not test failures.
 */
#include "tests/support/TestFolders.h"

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <system_error>
#include <unistd.h>

namespace qx::test {

namespace {

namespace fs = std::filesystem;

// Test names are kept short enough that a socket path a few names deep
// below them stays within the 107 bytes of an AF_UNIX address.
constexpr size_t kLongestName = 48;

// Unset, empty and "0" count as off; any other value, even "no", counts as on.
bool setting(const char* name)
{
    const char* value = std::getenv(name);
    return value && *value && std::string(value) != "0";
}

// Removes 'folder' and everything in it, also what a test made unreadable
// or unwritable to check permissions.
void removeFolder(const fs::path& folder)
{
    std::error_code error;
    fs::remove_all(folder, error);
    if (!error || !fs::exists(folder))
        return;
    // Deleting an entry needs write and search rights on the directory holding it, so only
    // directories are changed. Each gets its rights before the increment descends into it. Links
    // are passed over, as the change would reach their targets. A failed change goes to 'ignored'
    // and does not end the walk.
    for (auto it = fs::recursive_directory_iterator(folder, fs::directory_options::skip_permission_denied, error);
         !error && it != fs::recursive_directory_iterator(); it.increment(error)) {
        std::error_code ignored;
        if (it->is_directory(ignored) && !it->is_symlink(ignored))
            fs::permissions(it->path(), fs::perms::owner_all, fs::perm_options::add, ignored);
    }
    fs::permissions(folder, fs::perms::owner_all, fs::perm_options::add, error);
    fs::remove_all(folder, error);
    if (error)
        std::fprintf(stderr, "could not remove the test folder %s: %s\n", folder.c_str(), error.message().c_str());
}

} // namespace

std::string temporaryPath(const std::string& name)
{
    const char* tmpdir = std::getenv("TMPDIR");
    return std::string(tmpdir && *tmpdir ? tmpdir : "/tmp") + "/" + name;
}

TestFolders::TestFolders()
    : m_keep(setting("QX_KEEP_TEST_FOLDERS"))
{
    if (const char* run = std::getenv("QX_TEST_RUN"); run && *run) {
        m_run = run;
        std::error_code error;
        fs::create_directories(m_run, error);
        return;
    }
    m_ownRun = true;   // made before the first test: listing the tests makes none
}

fs::path TestFolders::folderFor(const fs::path& run, const std::string& suite, const std::string& name)
{
    std::string full = suite + "." + name;
    std::string safe;
    for (char c : full)
        safe += (std::isalnum(static_cast<unsigned char>(c)) || c == '.' || c == '_' || c == '-') ? c : '_';
    // The cut name is 39 characters, a dash and eight hash digits, 48 in all. The hash is of the
    // unreplaced name, so long names that differ only in replaced characters or past the cut still
    // get different hashes, barring a collision.
    if (safe.size() > kLongestName) {
        char hash[17];
        std::snprintf(hash, sizeof hash, "%08zx", std::hash<std::string> {}(full) & 0xffffffffu);
        safe = safe.substr(0, kLongestName - 9) + "-" + hash;
    }
    return run / safe;
}

void TestFolders::OnTestStart(const testing::TestInfo& test)
{
    m_named = false;
    if (m_ownRun && m_run.empty()) {
        std::string pattern = temporaryPath("qx-tests-XXXXXX");
        // mkdtemp writes the final name into 'pattern'. If it fails, m_run stays empty, this test
        // runs without a folder and the next start tries again.
        if (mkdtemp(pattern.data()))
            m_run = pattern;
    }
    if (m_run.empty())
        return;
    m_current = folderFor(m_run, test.test_suite_name(), test.name());
    // A folder kept from an earlier run under the same name would otherwise show its old files to
    // this test.
    removeFolder(m_current);
    std::error_code error;
    fs::create_directories(m_current, error);
    if (error) {
        std::fprintf(stderr, "could not make the test folder %s: %s\n", m_current.c_str(), error.message().c_str());
        m_current.clear();
        return;
    }
    const char* previous = std::getenv("TMPDIR");
    // Tells an unset TMPDIR from an empty one, so that the end of the test can restore either.
    m_hadTmpdir = previous != nullptr;
    m_previousTmpdir = previous ? previous : "";
    setenv("TMPDIR", m_current.c_str(), 1);
    setenv("TEST_TMPDIR", m_current.c_str(), 1);
}

void TestFolders::OnTestPartResult(const testing::TestPartResult& result)
{
    if (!result.failed() || m_named || m_current.empty())
        return;
    m_named = true;
    std::printf("(the test's temporary folder %s is kept)\n", m_current.c_str());
    // Flushed now, so that the line is not lost if the test crashes later.
    std::fflush(stdout);
}

void TestFolders::OnTestEnd(const testing::TestInfo& test)
{
    if (m_current.empty())
        return;
    if (m_hadTmpdir)
        setenv("TMPDIR", m_previousTmpdir.c_str(), 1);
    else
        unsetenv("TMPDIR");
    unsetenv("TEST_TMPDIR");
    if (test.result()->Failed() || m_keep) {
        if (!m_named)
            std::printf("(the test's temporary folder %s is kept)\n", m_current.c_str());
    } else {
        removeFolder(m_current);
    }
    m_current.clear();
}

void TestFolders::OnTestProgramEnd(const testing::UnitTest&)
{
    if (!m_ownRun || m_run.empty())
        return;
    std::error_code error;
    // Only when empty: kept folders stay.
    fs::remove(m_run, error);
}

} // namespace qx::test
