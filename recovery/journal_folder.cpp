/*
 * Picks the journal folder from the environment, makes the missing folders on its path, opens it
 * and hands it out as an owned descriptor once the checks pass. Ownership and permissions are read
 * from the descriptor after opening, so they hold for the very folder that will be used. A failure
 * at any stage comes back as a FolderError with the reason, and describe() turns that into a line
 * of text.
 */
#include "recovery/journal_folder.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <utility>

namespace tesmora::recovery {

namespace {

// An unset variable gives nothing, one set to nothing gives an empty string; absolute() turns both
// down.
std::optional<std::string> variable(const char* name)
{
    const char* value = std::getenv(name);
    if (!value)
        return std::nullopt;
    return std::string(value);
}

bool absolute(const std::optional<std::string>& path) { return path && !path->empty() && path->front() == '/'; }

// mkdir -p: each missing folder on the way, private as the state folders
// under a home are meant to be. Folders that exist are left as they are.
bool makeFolders(const std::string& path, int& error)
{
    // The search starts at 1 to skip the root's slash: /home/a/x gives /home, /home/a, then the
    // whole path when find returns npos.
    for (std::size_t slash = path.find('/', 1);; slash = path.find('/', slash + 1)) {
        const std::string prefix = path.substr(0, slash);
        // A prefix ending in a slash comes from a doubled slash and names a folder already
        // handled. EEXIST is also what a plain file or a link gives, so what is really there is
        // settled when open() opens it.
        if (!prefix.empty() && prefix.back() != '/' && ::mkdir(prefix.c_str(), 0700) != 0 && errno != EEXIST) {
            error = errno;
            return false;
        }
        if (slash == std::string::npos)
            return true;
    }
}

} // namespace

JournalEnvironment JournalEnvironment::fromProcess() { return {variable("XDG_STATE_HOME"), variable("HOME")}; }

std::string FolderError::describe() const
{
    std::string what;
    switch (reason) {
    case Reason::NoHome: return "no absolute XDG_STATE_HOME or HOME to keep the journal in";
    case Reason::CannotCreate: what = "cannot be made or opened"; break;
    case Reason::NotADirectory: what = "is not a folder"; break;
    case Reason::SymbolicLink: what = "is a symbolic link"; break;
    case Reason::NotOwned: what = "belongs to another user"; break;
    case Reason::OpenToOthers: what = "is open to other users"; break;
    }
    std::string line = "journal folder " + path + " " + what;
    if (errorNumber != 0)
        line += std::string(": ") + std::strerror(errorNumber);
    return line;
}

std::variant<JournalFolder, FolderError> JournalFolder::open(const JournalEnvironment& environment)
{
    std::string path;
    if (absolute(environment.stateHome))
        path = *environment.stateHome + "/tesmora";
    else if (absolute(environment.home))
        path = *environment.home + "/.local/state/tesmora";
    else
        return FolderError{FolderError::Reason::NoHome, {}, 0};

    const auto refuse = [&path](FolderError::Reason reason, int error = 0) { return FolderError{reason, path, error}; };
    int error = 0;
    if (!makeFolders(path, error))
        return refuse(FolderError::Reason::CannotCreate, error);

    // O_NOFOLLOW concerns the last part of the path only; a home reached through a link still
    // works.
    const int fd = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) {
        // Saved at once, because the lstat below may overwrite errno.
        error = errno;
        // Tell a planted link or file from a folder we may not enter.
        struct stat st{};
        if (::lstat(path.c_str(), &st) == 0) {
            if (S_ISLNK(st.st_mode))
                return refuse(FolderError::Reason::SymbolicLink);
            if (!S_ISDIR(st.st_mode))
                return refuse(FolderError::Reason::NotADirectory);
        }
        return refuse(FolderError::Reason::CannotCreate, error);
    }
    // From here the object owns fd, so each refusal below closes it on return.
    JournalFolder folder(fd, path);
    struct stat st{};
    if (::fstat(fd, &st) != 0)
        return refuse(FolderError::Reason::CannotCreate, errno);
    if (!S_ISDIR(st.st_mode))
        return refuse(FolderError::Reason::NotADirectory);
    if (st.st_uid != ::geteuid())
        return refuse(FolderError::Reason::NotOwned);
    // Mode 0700 passes; 0750 leaves 050 under the mask and is refused. makeFolders does not change
    // the mode of a folder that already exists.
    if ((st.st_mode & 077) != 0)
        return refuse(FolderError::Reason::OpenToOthers);
    return folder;
}

// The source is left with -1, so its destructor does not close the descriptor taken over here.
JournalFolder::JournalFolder(JournalFolder&& other) noexcept :
    m_fd(std::exchange(other.m_fd, -1)), m_path(std::move(other.m_path))
{
}

JournalFolder& JournalFolder::operator=(JournalFolder&& other) noexcept
{
    // Without this test a self-move would close the descriptor and then keep its number.
    if (this != &other) {
        if (m_fd >= 0)
            ::close(m_fd);
        m_fd = std::exchange(other.m_fd, -1);
        m_path = std::move(other.m_path);
    }
    return *this;
}

JournalFolder::~JournalFolder()
{
    if (m_fd >= 0)
        ::close(m_fd);
}

} // namespace tesmora::recovery
