#pragma once

#include <optional>
#include <string>
#include <variant>

namespace tesmora::recovery {

// Where the journals live comes from the environment, passed in so tests can
// point it at a folder of their own.
struct JournalEnvironment {
    std::optional<std::string> stateHome; // XDG_STATE_HOME
    std::optional<std::string> home; // HOME
    static JournalEnvironment fromProcess();
};

// Why the journal folder cannot be used. The caller says so once and runs
// without a journal: the folder guards other runs' unsaved work, so one that
// others could read, or swap under us, is not used at all.
struct FolderError {
    enum class Reason {
        NoHome, // neither variable gives an absolute path
        CannotCreate, // mkdir or open failed; see errorNumber
        NotADirectory,
        SymbolicLink,
        NotOwned, // owned by another user
        OpenToOthers, // group or other permission bits set
    };
    Reason reason = Reason::NoHome;
    std::string path;
    int errorNumber = 0;
    // A line for logs and test traces, in English.
    std::string describe() const;
};

// The open journal folder. Everything inside it is reached through its file
// descriptor (openat and friends), never by a path, so a folder renamed or
// replaced by a link after the checks cannot redirect a write.
class JournalFolder {
public:
    // $XDG_STATE_HOME/tesmora when that is absolute, else
    // $HOME/.local/state/tesmora; missing folders are made, the last with
    // mode 0700.
    static std::variant<JournalFolder, FolderError> open(const JournalEnvironment& environment);

    JournalFolder(JournalFolder&& other) noexcept;
    JournalFolder& operator=(JournalFolder&& other) noexcept;
    JournalFolder(const JournalFolder&) = delete;
    JournalFolder& operator=(const JournalFolder&) = delete;
    ~JournalFolder();

    int fd() const noexcept { return m_fd; }
    const std::string& path() const noexcept { return m_path; }

private:
    JournalFolder(int fd, std::string path) : m_fd(fd), m_path(std::move(path)) { }
    int m_fd = -1;
    std::string m_path;
};

} // namespace tesmora::recovery
