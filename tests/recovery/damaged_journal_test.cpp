// Journals as a crash, a bad disk or another program may leave them. The
// scan never crashes, hangs or trusts a length: it recovers the whole steps
// before any damage and passes over what is not a journal of ours, leaving
// it where it is.

#include "core/byte_order.h"
#include "recovery/journal_format.h"
#include "recovery/journal_reader.h"
#include "recovery/journal_writer.h"
#include "recovery_test_support.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>
#include <zlib.h>

namespace tesmora::recovery {
namespace {

namespace fs = std::filesystem;
using testing::openFolder;
using testing::stepNumber;
using testing::TempFolder;

// Steps are numbered from 0, so a good journal holds steps 0 to 4 and stepNumber(kSteps) is the
// one that would come next. The damages index records up to the fourth, so there must be at least
// that many.
constexpr int kSteps = 5;

// The byte offsets of a journal's records, from a good journal's bytes.
std::vector<std::size_t> recordStarts(const std::string& journal)
{
    // Each record starts with four bytes of magic, then the payload's length in four bytes, low
    // byte first. Adding header, payload and trailer leads to the next record. The lengths are
    // taken as they are, so the bytes must come from an undamaged journal.
    std::vector<std::size_t> starts;
    for (std::size_t at = format::kFileHeaderSize; at < journal.size();) {
        starts.push_back(at);
        const auto* p = reinterpret_cast<const unsigned char*>(journal.data() + at);
        at += format::kRecordHeaderSize + le32(p + 4) + format::kRecordTrailerSize;
    }
    return starts;
}

std::string zlibOf(const std::string& bytes)
{
    // compressBound gives the most room the result can need; compress then sets length to what it
    // used, and the resize cuts off the rest.
    uLongf length = compressBound(static_cast<uLong>(bytes.size()));
    std::string out(length, '\0');
    compress(reinterpret_cast<Bytef*>(out.data()), &length, reinterpret_cast<const Bytef*>(bytes.data()),
        static_cast<uLong>(bytes.size()));
    out.resize(length);
    return out;
}

// A record whose frame and CRC hold around whatever image bytes it is given.
std::string recordWithImage(const std::string& packedImage, format::ImageForm form = format::ImageForm::Change)
{
    // Carries the info of step 5, so appended to the good journal it is a plausible next step and
    // only its image can be at fault. appendRecord is given the bytes already packed and does the
    // framing.
    std::string record;
    format::appendRecord(record, stepNumber(kSteps).info, form, packedImage);
    return record;
}

// The payload of a good record, to be spoilt and framed again.
std::string payloadOf(const std::string& record)
{
    return record.substr(
        format::kRecordHeaderSize, record.size() - format::kRecordHeaderSize - format::kRecordTrailerSize);
}

// Pixel list entries: index and XOR.
std::string listedPixels(std::initializer_list<std::pair<unsigned, Colour>> pixels)
{
    // An entry takes six bytes, two of index and four of XOR, low byte first: {1, 1} becomes 01 00
    // 01 00 00 00. Neither order, repeats nor range is checked here, so the damages can list
    // pixels wrongly.
    std::string bytes;
    for (const auto& [index, change] : pixels) {
        bytes.push_back(static_cast<char>(index & 0xFFu));
        bytes.push_back(static_cast<char>(index >> 8));
        for (int shift = 0; shift < 32; shift += 8)
            bytes.push_back(static_cast<char>((change >> shift) & 0xFFu));
    }
    return bytes;
}

// A record whose frame and CRC hold around any payload.
std::string recordWithPayload(const std::string& payload)
{
    // Framed by hand because appendRecord builds the payload itself and could not be given a
    // spoilt one.
    std::string record;
    const auto put = [&record](std::uint32_t v) {
        for (int shift = 0; shift < 32; shift += 8)
            record.push_back(static_cast<char>((v >> shift) & 0xFFu));
    };
    put(format::kRecordMagic);
    put(static_cast<std::uint32_t>(payload.size()));
    record += payload;
    // The CRC covers the length and the payload but not the magic, hence the four bytes skipped.
    put(format::crcOfRecord(std::string_view(record).substr(4)));
    return record;
}

// One way to spoil a journal and what must be left of it. The two counts differ when a record's
// frame and payload fields hold but its image does not unpack: the listing counts that step, and
// loading stops before it.
struct Damage {
    const char* what;
    std::string (*damage)(const std::string& good);
    std::size_t listedSteps; // 0: not listed
    std::size_t loadedSteps; // what loadJournal brings back
    // What the summary should say. It is compared only when the journal is listed, and stays false
    // for a bad image, which shows up only on loading.
    bool damaged;
};

std::string flipBit(std::string bytes, std::size_t at)
{
    // Changes a single bit, so the same call on the result would restore the byte.
    bytes[at] = static_cast<char>(bytes[at] ^ 0x10);
    return bytes;
}

// Offsets are taken from the record starts. [3] - 10 falls within the third record, so two steps
// remain; [1] + 5 is the second byte of the second record's length, after its four bytes of magic;
// [1] - 1 is the last byte of the first record, its CRC. Losing the first step loses the journal,
// as later steps are changes that need its whole image.
const Damage kDamages[] = {
    {"nothing wrong", [](const std::string& good) { return good; }, kSteps, kSteps, false},
    {"an empty file", [](const std::string&) { return std::string(); }, 0, 0, false},
    {"half a header", [](const std::string& good) { return good.substr(0, 9); }, 0, 0, false},
    {"a header alone", [](const std::string& good) { return good.substr(0, format::kFileHeaderSize); }, 0, 0, false},
    {"a flipped bit in the header", [](const std::string& good) { return flipBit(good, 3); }, 0, 0, false},
    {"a torn last record", [](const std::string& good) { return good.substr(0, good.size() - 7); }, kSteps - 1,
        kSteps - 1, true},
    {"a last record torn in its frame",
        [](const std::string& good) { return good.substr(0, recordStarts(good).back() + 5); }, kSteps - 1, kSteps - 1,
        true},
    {"a flipped bit in the third step's image",
        [](const std::string& good) { return flipBit(good, recordStarts(good)[3] - 10); }, 2, 2, true},
    {"a flipped bit in the second step's length",
        [](const std::string& good) { return flipBit(good, recordStarts(good)[1] + 5); }, 1, 1, true},
    {"a flipped bit in the first step's CRC",
        [](const std::string& good) { return flipBit(good, recordStarts(good)[1] - 1); }, 0, 0, false},
    {"garbage after the steps", [](const std::string& good) { return good + std::string(3000, '\x5a'); }, kSteps,
        kSteps, true},
    {"garbage instead of a journal", [](const std::string& good) { return std::string(good.size(), '\xa5'); }, 0, 0,
        false},
    {"a record claiming 4 GiB",
        [](const std::string& good) {
            // Keeps two whole records, then adds a frame whose length, low byte first, is
            // 0xfffffff0, with only 100 bytes behind it. The reader must hold the length against
            // what is there before using it.
            std::string bytes = good.substr(0, recordStarts(good)[2]);
            bytes += std::string("\x43\x52\x53\x54\xf0\xff\xff\xff", 8) + std::string(100, '\0');
            return bytes;
        },
        2, 2, true},
    {"a record one byte longer than any can be",
        [](const std::string& good) { return good + recordWithPayload(std::string(format::kMaxPayload + 1, '\0')); },
        kSteps, kSteps, true},
    {"a newer format",
        [](const std::string& good) {
            // Byte 8 holds the version. The CRC over the first 12 bytes is worked out again and
            // stored behind them, low byte first, so the header is sound and the version is the
            // one reason to pass it over.
            std::string bytes = good;
            bytes[8] = 2;
            const std::uint32_t crc = format::crcOfRecord(std::string_view(bytes).substr(0, 12));
            for (std::size_t i = 0; i < 4; ++i)
                bytes[12 + i] = static_cast<char>((crc >> (8 * i)) & 0xFFu);
            return bytes;
        },
        0, 0, false},
    {"a first step that is no whole image",
        [](const std::string& good) {
            const Image image = stepNumber(0).image;
            // Packing an image against itself gives a change, not a whole image. As the first step
            // it has nothing to build on, although its record is well formed.
            const format::ImagePacker::Packed unchanged = format::packImage(image, &image);
            return good.substr(0, format::kFileHeaderSize) + recordWithImage(unchanged.bytes, unchanged.form);
        },
        0, 0, false},
    // The frame and CRC hold around these; the payload itself is wrong.
    {"a payload of unknown kind",
        [](const std::string& good) {
            std::string payload = payloadOf(recordWithImage(""));
            // The first payload byte tells the kind. The CRC is made anew afterwards, so it cannot
            // be what stops this record.
            payload[0] = 42;
            return good + recordWithPayload(payload);
        },
        kSteps, kSteps, true},
    {"a payload both whole and a pixel list",
        [](const std::string& good) {
            std::string payload = payloadOf(recordWithImage(listedPixels({{1, 1}}), format::ImageForm::Pixels));
            // Sets a second form bit beside the one for the pixel list, so the record claims two
            // forms that exclude each other.
            payload[2] = static_cast<char>(payload[2] | 4);
            return good + recordWithPayload(payload);
        },
        kSteps, kSteps, true},
    {"a name running past the payload",
        [](const std::string& good) {
            std::string payload(format::kFixedPayload, '\0');
            // These two bytes, low byte first, claim a name of 0x0fff = 4095 bytes, while the
            // payload ends with its fixed part.
            payload[44] = '\xff';
            payload[45] = '\x0f';
            return good + recordWithPayload(payload);
        },
        kSteps, kSteps, true},
    {"an image inflating beyond 4096 bytes",
        [](const std::string& good) { return good + recordWithImage(zlibOf(std::string(8192, '\0'))); }, kSteps + 1,
        kSteps, false},
    {"an image inflating short of 4096 bytes",
        [](const std::string& good) { return good + recordWithImage(zlibOf(std::string(4095, '\0'))); }, kSteps + 1,
        kSteps, false},
    {"an image that is no zlib stream",
        [](const std::string& good) { return good + recordWithImage(std::string(200, '\x77')); }, kSteps + 1, kSteps,
        false},
    {"an image with bytes after its stream",
        [](const std::string& good) { return good + recordWithImage(zlibOf(std::string(4096, '\0')) + "xx"); },
        kSteps + 1, kSteps, false},
    {"pixels listed out of order",
        [](const std::string& good) {
            // Indexes must rise from entry to entry, so 3 after 5 is refused on loading; the next
            // case shows that an equal index is refused too.
            return good + recordWithImage(listedPixels({{5, 1}, {3, 1}}), format::ImageForm::Pixels);
        },
        kSteps + 1, kSteps, false},
    {"a pixel listed twice",
        [](const std::string& good) {
            return good + recordWithImage(listedPixels({{5, 1}, {5, 1}}), format::ImageForm::Pixels);
        },
        kSteps + 1, kSteps, false},
    {"a pixel listed beyond the image",
        [](const std::string& good) {
            // An image is 4096 bytes at four a pixel, so 1024 pixels, and the last valid index is
            // 1023.
            return good + recordWithImage(listedPixels({{1024, 1}}), format::ImageForm::Pixels);
        },
        kSteps + 1, kSteps, false},
    {"a pixel list cut short",
        [](const std::string& good) {
            // Five bytes are one short of an entry.
            return good + recordWithImage(listedPixels({{1, 1}}).substr(0, 5), format::ImageForm::Pixels);
        },
        kSteps + 1, kSteps, false},
    {"more pixels listed than any list holds",
        [](const std::string& good) {
            std::string many;
            // The <= makes one entry more than the limit. The indexes rise without repeats, so
            // order is not what is wrong.
            for (unsigned i = 0; i <= format::kMaxListedPixels; ++i)
                many += listedPixels({{i, 1}});
            return good + recordWithImage(many, format::ImageForm::Pixels);
        },
        kSteps + 1, kSteps, false},
};

class DamagedJournal : public ::testing::Test {
protected:
    // The good journal is made by the real writer and kept as bytes only. Its file is removed
    // again, so each test starts with an empty folder and plants just what it needs.
    void SetUp() override
    {
        std::unique_ptr<JournalWriter> writer = JournalWriter::create(folder);
        ASSERT_TRUE(writer);
        for (int n = 0; n < kSteps; ++n)
            writer->append(stepNumber(n));
        writer->close();
        const fs::path file = temp.journals() / writer->fileName();
        good = testing::readFile(file);
        fs::remove(file);
        // One record per step is what the damages rely on when they index the record starts;
        // without this check a change in the writer could send them out of bounds.
        ASSERT_EQ(recordStarts(good).size(), std::size_t{kSteps});
    }

    TempFolder temp;
    // Opened from temp, so it has to be declared after it; members are built in this order and
    // destroyed in reverse.
    JournalFolder folder = openFolder(temp);
    std::string good;
};

TEST_F(DamagedJournal, RecoversTheWholeStepsBeforeTheDamage)
{
    for (const Damage& d : kDamages) {
        SCOPED_TRACE(d.what);
        const std::string name = "run-1-1-damaged.tsj";
        const fs::path file = temp.journals() / name;
        const std::string bytes = d.damage(good);
        testing::writeFile(file, bytes);

        // The listing comes first and is judged by listedSteps, loading afterwards by loadedSteps.
        const std::vector<JournalSummary> found = findAbandoned(folder);
        if (d.listedSteps == 0) {
            EXPECT_TRUE(found.empty());
        } else {
            // An assertion rather than an expectation, since found[0] is used right after.
            ASSERT_EQ(found.size(), 1u);
            EXPECT_EQ(found[0].name, name);
            EXPECT_EQ(found[0].steps, d.listedSteps);
            EXPECT_EQ(found[0].damaged, d.damaged);
            // The last listed step, counted from 0: five listed steps end with step 4. For a bad
            // image appended at the end this is step 5, though loading stops at step 4.
            EXPECT_EQ(found[0].last, stepNumber(static_cast<int>(d.listedSteps) - 1).info);
        }
        const std::optional<History> history = loadJournal(folder, name);
        ASSERT_EQ(history.has_value(), d.loadedSteps > 0);
        if (history) {
            ASSERT_EQ(history->size(), d.loadedSteps);
            // The history runs newest first while steps are numbered oldest first, so with five
            // steps image(0) is step 4 and image(4) is step 0.
            for (std::size_t i = 0; i < d.loadedSteps; ++i)
                EXPECT_EQ(history->image(i), stepNumber(static_cast<int>(d.loadedSteps - 1 - i)).image);
        }
        if (d.loadedSteps > 0) {
            // lastImage must agree with loading, not with the listing: where the final image does
            // not unpack, it gives the one before.
            EXPECT_EQ(lastImage(folder, name), stepNumber(static_cast<int>(d.loadedSteps) - 1).image);
        }
        // Reading never changes or removes a journal, damaged or not.
        EXPECT_EQ(testing::readFile(file), bytes);
        fs::remove(file);
    }
}

TEST_F(DamagedJournal, OneDamagedByteBeforeTheSecondStepIsSetAsideOnce)
{
    const fs::path dir = temp.journals();
    const std::string name = "run-4-4-0000000000000004.tsj";
    const std::string aside = name + ".damaged";
    // Every byte of the header and of the first step, the only whole image.
    for (std::size_t at = 0; at < recordStarts(good)[1]; ++at) {
        SCOPED_TRACE("byte " + std::to_string(at));
        std::string bytes = good;
        // Inverts all eight bits, so the byte is certain to differ whatever it was.
        bytes[at] = static_cast<char>(~bytes[at]);
        testing::writeFile(dir / name, bytes);

        EXPECT_TRUE(findAbandoned(folder).empty());
        // The journal is not offered for recovery, yet it is reported as unreadable, so its loss
        // does not go unnoticed.
        EXPECT_EQ(findUnreadable(folder), std::vector{name});
        EXPECT_EQ(setAsideUnreadable(folder), std::vector{aside});
        EXPECT_FALSE(fs::exists(dir / name));
        EXPECT_EQ(testing::readFile(dir / aside), bytes) << "kept as it was, for the user";
        // The new name ends in .damaged, so neither call takes it for a journal again.
        EXPECT_TRUE(findUnreadable(folder).empty());
        EXPECT_TRUE(setAsideUnreadable(folder).empty()) << "said once";
        fs::remove(dir / aside);
    }
}

TEST_F(DamagedJournal, OnlyAJournalThatHeldSomethingCountsAsUnreadable)
{
    std::string newer = good;
    // A new version with a CRC that fits it. This is a journal of another format, not a damaged
    // one, and must be left in place.
    newer[format::kHeaderVersion.at] = 2;
    const std::uint32_t crc = format::crcOfRecord(std::string_view(newer).substr(0, format::kHeaderCrc.at));
    for (std::size_t i = 0; i < 4; ++i)
        newer[format::kHeaderCrc.at + i] = static_cast<char>((crc >> (8 * i)) & 0xFFu);
    // None of these is a damaged journal with steps in it: they hold no record, no sign of being a
    // journal, a format still to come, or nothing wrong. The damaged header is flipped at byte 13,
    // inside its own CRC, and then cut so that no record follows.
    const struct {
        const char* what;
        std::string bytes;
    } notCounted[] = {
        {"an empty file, as a run leaves it before its lock", ""},
        {"half a header", good.substr(0, 9)},
        {"a header alone", good.substr(0, format::kFileHeaderSize)},
        {"a damaged header alone", flipBit(good, 13).substr(0, format::kFileHeaderSize)},
        {"garbage", std::string(good.size(), '\x5a')},
        {"a newer format", newer},
        {"a good journal", good},
    };
    const fs::path file = temp.journals() / "run-5-5-0000000000000005.tsj";
    for (const auto& [what, bytes] : notCounted) {
        SCOPED_TRACE(what);
        testing::writeFile(file, bytes);
        EXPECT_TRUE(findUnreadable(folder).empty());
        EXPECT_TRUE(setAsideUnreadable(folder).empty());
        // Checks the name as well as the bytes, since a file set aside would no longer be found
        // here.
        EXPECT_EQ(testing::readFile(file), bytes);
    }

    // A live run's journal is its own, damaged or not.
    testing::writeFile(file, flipBit(good, 100));
    const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    // A flock belongs to the open file, not to the process, so the scan meets this lock when it
    // opens the journal itself. That lets the test play the live run without starting another
    // process.
    ASSERT_EQ(::flock(fd, LOCK_EX), 0);
    EXPECT_TRUE(findUnreadable(folder).empty());
    EXPECT_TRUE(setAsideUnreadable(folder).empty());
    ::close(fd);
    // Closing the descriptor dropped the lock. The same bytes now count as unreadable, which shows
    // that the lock alone held the scan back.
    EXPECT_EQ(findUnreadable(folder).size(), 1u) << "once its run is gone";
}

TEST_F(DamagedJournal, PassesOverWhatIsNoJournalFile)
{
    const fs::path dir = temp.journals();
    // Lies outside the journal folder, so the scan can reach it only through what is planted. Its
    // content is good, which leaves the kind or the owner of the file as the reason to pass over
    // it.
    testing::writeFile(temp.path() / "target.tsj", good);
    struct Plant {
        const char* what;
        // Returns false when the system does not permit it; the test then skips that case with a
        // note instead of failing.
        bool (*plant)(const fs::path& at, const fs::path& goodJournal);
    };
    const Plant plants[] = {
        {"a FIFO", [](const fs::path& at, const fs::path&) { return ::mkfifo(at.c_str(), 0600) == 0; }},
        {"a symbolic link to a good journal",
            [](const fs::path& at, const fs::path& target) {
                fs::create_symlink(target, at);
                return true;
            }},
        {"a folder", [](const fs::path& at, const fs::path&) { return fs::create_directory(at); }},
        {"a character device",
            [](const fs::path& at, const fs::path&) {
                return ::mknod(at.c_str(), S_IFCHR | 0600, makedev(1, 3)) == 0;
            }},
        {"another user's journal",
            [](const fs::path& at, const fs::path& target) {
                fs::copy_file(target, at);
                // The copy exists before chown is tried, so a refusal leaves a good journal of our
                // own behind.
                return ::chown(at.c_str(), 65534, 65534) == 0;
            }},
    };
    for (const Plant& p : plants) {
        SCOPED_TRACE(p.what);
        const std::string name = "run-2-2-planted.tsj";
        if (!p.plant(dir / name, temp.path() / "target.tsj")) {
            std::cout << "[   NOTE   ] cannot plant " << p.what << " here (needs root)\n";
            // Clears away what a half-done plant left, or the next one would find its name taken
            // and its result falsified.
            fs::remove(dir / name);
            continue;
        }
        // A reader blocking on the FIFO would hang here.
        EXPECT_TRUE(findAbandoned(folder).empty());
        EXPECT_FALSE(loadJournal(folder, name));
        EXPECT_FALSE(lastImage(folder, name));
        EXPECT_FALSE(discardJournal(folder, name));
        // symlink_status looks at the entry itself, so for the link this proves that the link is
        // still there and not merely its target.
        EXPECT_TRUE(fs::exists(fs::symlink_status(dir / name)));
        // Removes a link without touching its target, which the later plants still copy from.
        fs::remove(dir / name);
    }
}

TEST_F(DamagedJournal, OnlyJournalNamesAreTouched)
{
    // Both files have the same good content, so the name alone decides which is listed.
    testing::writeFile(temp.journals() / "notes.txt", good);
    testing::writeFile(temp.journals() / "run-3-3-good.tsj", good);
    const std::vector<JournalSummary> found = findAbandoned(folder);
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found[0].name, "run-3-3-good.tsj");
    // Besides the wrong ending, these are names with path parts in them. A name is refused by both
    // calls, so neither can be led to anything but a journal directly in the folder.
    for (const char* name : {"notes.txt", "../target.tsj", "run-3-3-good.tsj/..", ".", ".."}) {
        EXPECT_FALSE(loadJournal(folder, name)) << name;
        EXPECT_FALSE(discardJournal(folder, name)) << name;
    }
    // The refused discard must also have left the file in place.
    EXPECT_TRUE(fs::exists(temp.journals() / "notes.txt"));
}

} // namespace
} // namespace tesmora::recovery
