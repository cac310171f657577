/*
 * Saves through writeFileAtomically and then looks at what is on disk: the bytes, the mode, the
 * owner and group, the links, and the names in the folder. The tests loop over cases, each in a
 * TempFolder of its own, so a leftover from one save cannot be taken for another's. Umask and
 * AsNobody change state of the whole process for the length of a scope and put it back in their
 * destructors, so the order in which they are made and destroyed matters. The umask defined here
 * counts its calls, and those made by the Umask guard count too.
 */
#include "disk/atomic_file.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <grp.h>
#include <iterator>
#include <optional>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>
#include <vector>

namespace {
// Raised by the umask below on each call, whoever makes it; a test compares its value before and
// after a save rather than expecting zero.
std::atomic<int> umaskCalls{0};
} // namespace

// Stands in for the C library's umask, so a test sees every change of the
// process-wide mask: another thread creating a file meanwhile would get it.
extern "C" mode_t umask(mode_t mask) noexcept
{
    umaskCalls.fetch_add(1);
    // The raw system call is needed because calling ::umask here would come back to this very
    // function and never end.
    return static_cast<mode_t>(::syscall(SYS_umask, mask));
}

namespace tesmora {
namespace {

constexpr uid_t kNobody = 65534;
constexpr gid_t kNogroup = 65534;
constexpr gid_t kUsers = 100;

const std::vector<std::uint8_t> kNew{'B', 'M', 'n', 'e', 'w'};

std::string readFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

void writeFile(const std::string& path, const std::string& text) { std::ofstream(path, std::ios::binary) << text; }

// Uses lstat, which looks at the link itself; stat would follow it and never report one. A missing
// path gives false.
bool isLink(const std::string& path)
{
    struct stat st{};
    return ::lstat(path.c_str(), &st) == 0 && S_ISLNK(st.st_mode);
}

// What the link points to; empty for anything but a link.
std::string linkText(const std::string& path)
{
    // With an error code, read_symlink returns an empty path for a plain or missing file instead
    // of throwing.
    std::error_code error;
    return std::filesystem::read_symlink(path, error).string();
}

struct TempFolder {
    TempFolder()
    {
        // mkdtemp writes the name it picked over the six X's, so the string has to be modifiable.
        std::string name = (std::filesystem::temp_directory_path() / "atomic-XXXXXX").string();
        path = ::mkdtemp(name.data()) ? name : std::string();
    }
    ~TempFolder() { std::filesystem::remove_all(path); }
    std::string operator/(const std::string& name) const { return path + '/' + name; }
    // The names in the folder and its subfolders, sorted.
    std::vector<std::string> entries() const
    {
        std::vector<std::string> names;
        for (const auto& e : std::filesystem::recursive_directory_iterator(path))
            names.push_back(e.path().lexically_relative(path).string());
        // Directory iteration has no set order, so the names are sorted to compare equal to a
        // fixed list.
        std::sort(names.begin(), names.end());
        return names;
    }
    std::string path;
};

// Root takes nobody's effective ids, with the users group besides its own,
// until destroyed: the kernel then checks every access as for that user.
class AsNobody {
public:
    AsNobody()
    {
        m_groups.resize(static_cast<std::size_t>(::getgroups(0, nullptr)));
        const gid_t groups[] = {kNogroup, kUsers};
        // The order matters: setting the groups and the effective group needs root, so the user id
        // is given up last. The first step that fails stops the rest and leaves m_ok false.
        m_ok = ::getgroups(static_cast<int>(m_groups.size()), m_groups.data()) >= 0 && ::setgroups(2, groups) == 0 &&
            ::setegid(kNogroup) == 0 && ::seteuid(kNobody) == 0;
    }
    ~AsNobody()
    {
        // Root's user id comes back first, since the other two calls need it; that is allowed
        // because only the effective id was changed. If any step fails the process aborts, as
        // later tests would otherwise run under the wrong ids.
        if (::seteuid(0) != 0 || ::setegid(0) != 0 || ::setgroups(m_groups.size(), m_groups.data()) != 0)
            std::abort();
    }
    bool ok() const { return m_ok; }

private:
    std::vector<gid_t> m_groups;
    bool m_ok = false;
};

TEST(AtomicFile, EveryNameTheFileSystemTakesSaves)
{
    // 255 bytes is the longest name ext4 and tmpfs take; the temporary file
    // beside it must not need more.
    for (const std::size_t length : {5u, 248u, 249u, 250u, 255u}) {
        SCOPED_TRACE(length);
        TempFolder dir;
        // The length counts the four bytes of ".bmp": 5 gives "n.bmp", and 255 gives 251 n's and
        // the extension.
        const std::string name = std::string(length - 4, 'n') + ".bmp";
        EXPECT_TRUE(writeFileAtomically(dir / name, kNew));
        EXPECT_EQ(readFile(dir / name), "BMnew");
        EXPECT_EQ(dir.entries(), std::vector{name}) << "no temporary file is left behind";
    }
}

// Sets the umask until destroyed.
class Umask {
public:
    // umask returns the mask it replaces, which is the one the destructor puts back.
    explicit Umask(mode_t mask) : m_old(::umask(mask)) { }
    ~Umask() { ::umask(m_old); }

private:
    mode_t m_old;
};

TEST(AtomicFile, ANewFileTakesTheUmaskAndAReplacedFileKeepsItsMode)
{
    struct Case {
        mode_t umask;
        std::optional<mode_t> old; // the mode of the file replaced, if any
        mode_t after;
    };
    // A new file gets 0666 less the mask: 0666 under 027 is 0640. A replaced file's mode is not
    // masked: 0604 under 027 stays 0604, where masking would give 0600.
    const Case cases[] = {
        {027, std::nullopt, 0640},
        {022, std::nullopt, 0644},
        {077, std::nullopt, 0600},
        {0, std::nullopt, 0666},
        {027, 0604, 0604},
        {077, 0666, 0666},
        {0, 0600, 0600},
    };
    for (const Case& c : cases) {
        ::testing::Message trace;
        trace << std::oct << "umask " << c.umask << ", " << (c.old ? "replacing a file of mode " : "a new file");
        if (c.old)
            trace << *c.old;
        SCOPED_TRACE(trace);
        TempFolder dir;
        const std::string file = dir / "f.bmp";
        if (c.old) {
            writeFile(file, "old");
            // chmod takes no account of the umask, so the old file has exactly the case's mode
            // whatever mask the test was started with.
            ASSERT_EQ(::chmod(file.c_str(), *c.old), 0);
        }
        const Umask mask(c.umask);
        // Read after the guard is made, because its constructor calls umask and would otherwise be
        // counted against the save.
        const int callsBefore = umaskCalls.load();
        EXPECT_TRUE(writeFileAtomically(file, kNew));
        EXPECT_EQ(umaskCalls.load(), callsBefore) << "the process-wide umask is left alone";
        struct stat st{};
        ASSERT_EQ(::stat(file.c_str(), &st), 0);
        // The mask 07777 drops the file type from st_mode and keeps the permission, setuid, setgid
        // and sticky bits.
        EXPECT_EQ(st.st_mode & 07777, c.after) << std::oct << (st.st_mode & 07777);
        EXPECT_EQ(readFile(file), "BMnew");
    }
}

TEST(AtomicFile, SavingThroughALinkWritesWhereItPointsAndKeepsTheLink)
{
    struct Case {
        const char* name;
        // The target text is stored in the link as given and resolved from the link's own folder:
        // a.bmp leads to sub/b.bmp, whose ../t.bmp is then t.bmp in the top folder.
        std::vector<std::pair<std::string, std::string>> links; // name, what it points to
        const char* existing; // a file there before, or nullptr
        const char* written; // where the bytes go; nullptr when refused
    };
    const Case cases[] = {
        {"to a file", {{"a.bmp", "t.bmp"}}, "t.bmp", "t.bmp"},
        {"dangling", {{"a.bmp", "t.bmp"}}, nullptr, "t.bmp"},
        {"two links, the second relative to its own folder", {{"a.bmp", "sub/b.bmp"}, {"sub/b.bmp", "../t.bmp"}},
            nullptr, "t.bmp"},
        {"to itself", {{"a.bmp", "a.bmp"}}, nullptr, nullptr},
        {"a loop of two", {{"a.bmp", "b.bmp"}, {"b.bmp", "a.bmp"}}, nullptr, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempFolder dir;
        std::filesystem::create_directory(dir / "sub");
        for (const auto& [name, to] : c.links)
            std::filesystem::create_symlink(to, dir / name);
        if (c.existing)
            writeFile(dir / c.existing, "old");
        // Taken once the links and any old file are in place, so a refused save can be shown to
        // have added and removed no name.
        const std::vector<std::string> before = dir.entries();

        EXPECT_EQ(writeFileAtomically(dir / "a.bmp", kNew), c.written != nullptr);

        for (const auto& [name, to] : c.links)
            EXPECT_EQ(linkText(dir / name), to) << name << " is still the same link";
        if (c.written) {
            EXPECT_EQ(readFile(dir / c.written), "BMnew");
            EXPECT_FALSE(isLink(dir / c.written));
        } else {
            EXPECT_EQ(dir.entries(), before);
        }
    }
}

TEST(AtomicFile, SavesOnlyWhereADirectWriteWouldAndKeepsOwnerAndGroup)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root to make files of other users and to save as nobody";
    enum class By { Root, Nobody };
    struct Case {
        const char* name;
        By by;
        uid_t uid;
        gid_t gid;
        mode_t mode;
        bool saved;
        uid_t uidAfter;
    };
    // The folder lets nobody replace any file in it, so a rename alone would succeed even in the
    // first two cases; they expect a refusal because the file itself cannot be written. In the
    // fourth, the group survives because AsNobody has the users group among its groups.
    const Case cases[] = {
        {"nobody's own read-only file", By::Nobody, kNobody, kNogroup, 0444, false, kNobody},
        {"root's file in nobody's folder", By::Nobody, 0, 0, 0644, false, 0},
        {"nobody's file of another of its groups", By::Nobody, kNobody, kUsers, 0644, true, kNobody},
        // Nobody cannot give the file back to root, but keeps its group.
        {"root's file writable by the users group", By::Nobody, 0, kUsers, 0664, true, kNobody},
        {"nobody's file saved by root", By::Root, kNobody, kUsers, 0640, true, kNobody},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempFolder dir;
        // Nobody may write the folder, and it is not sticky: only the file's
        // own permissions stand in the way.
        ASSERT_EQ(::chown(dir.path.c_str(), kNobody, kNogroup), 0);
        const std::string file = dir / "f.bmp";
        writeFile(file, "old");
        ASSERT_EQ(::chown(file.c_str(), c.uid, c.gid), 0);
        ASSERT_EQ(::chmod(file.c_str(), c.mode), 0);

        bool saved = false;
        {
            // Empty when root saves. The enclosing block ends the change of ids right after the
            // save, so the checks below run as root again and can read a file of any owner or
            // mode.
            std::optional<AsNobody> nobody;
            if (c.by == By::Nobody) {
                ASSERT_TRUE(nobody.emplace().ok());
            }
            saved = writeFileAtomically(file, kNew);
        }

        EXPECT_EQ(saved, c.saved);
        EXPECT_EQ(readFile(file), c.saved ? "BMnew" : "old");
        struct stat st{};
        ASSERT_EQ(::stat(file.c_str(), &st), 0);
        EXPECT_EQ(st.st_uid, c.uidAfter);
        EXPECT_EQ(st.st_gid, c.gid);
        EXPECT_EQ(st.st_mode & 07777, c.mode);
        // Holds for refused saves too: they leave the old file and no temporary one.
        EXPECT_EQ(dir.entries(), std::vector<std::string>{"f.bmp"});
    }
}

} // namespace
} // namespace tesmora
