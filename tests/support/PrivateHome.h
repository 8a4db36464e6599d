#pragma once
// Every test process runs in a home, a working folder and a temporary folder of its own, made
// when it starts and removed when it ends: nothing a test writes (settings, databases, logs)
// reaches the home of whoever runs the tests, another installation of the terminal, or the
// source tree. Header only, so that the test mains of every kind share it.
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>
#include <unistd.h>

namespace kztest {

class PrivateHome {
public:
    PrivateHome()
    {
        const char* tmp = std::getenv("TMPDIR");
        std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/kz-test-XXXXXX";
        if (!mkdtemp(pattern.data())) {
            std::perror("private home");
            std::abort();
        }
        m_Root = pattern;
        const std::filesystem::path root(m_Root);
        for (const char* sub : {"home", "home/.config", "home/.local/share", "home/.cache", "home/.local/state", "run", "tmp", "work"})
            std::filesystem::create_directories(root / sub);
        std::filesystem::permissions(root / "run", std::filesystem::perms::owner_all, std::filesystem::perm_options::replace);
        setenv("HOME", (root / "home").c_str(), 1);
        setenv("XDG_CONFIG_HOME", (root / "home/.config").c_str(), 1);
        setenv("XDG_DATA_HOME", (root / "home/.local/share").c_str(), 1);
        setenv("XDG_CACHE_HOME", (root / "home/.cache").c_str(), 1);
        setenv("XDG_STATE_HOME", (root / "home/.local/state").c_str(), 1);
        setenv("XDG_RUNTIME_DIR", (root / "run").c_str(), 1);
        setenv("TMPDIR", (root / "tmp").c_str(), 1);
        std::error_code ec;
        m_Previous = std::filesystem::current_path(ec);
        std::filesystem::current_path(root / "work", ec);
    }
    ~PrivateHome()
    {
        std::error_code ec;
        if (!m_Previous.empty())
            std::filesystem::current_path(m_Previous, ec);
        if (!std::getenv("KZ_KEEP_TEST_HOME"))
            std::filesystem::remove_all(m_Root, ec);
    }
    PrivateHome(const PrivateHome&) = delete;
    PrivateHome& operator=(const PrivateHome&) = delete;

    const std::string& Root() const { return m_Root; }

private:
    std::string m_Root;
    std::filesystem::path m_Previous;
};

} // namespace kztest
