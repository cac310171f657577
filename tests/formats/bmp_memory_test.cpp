// Whatever a small file declares, opening it must not take more than a few
// rows of memory. This binary replaces the global allocator to track the
// peak of live heap memory, so it stays apart from the other tests.

#include "bmp_test_support.h"
#include "disk/file_source.h"

#include <malloc.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <new>

namespace {

// Holds the usable size of each heap block now live. It is atomic because operator new may run on
// any thread, and g_peak is raised from it after each allocation.
std::atomic<std::size_t> g_live{0};
std::atomic<std::size_t> g_peak{0};

// Returns null on failure so that the nothrow forms can use it directly; tracked() turns the null
// into bad_alloc for the throwing forms.
void* trackedOrNull(std::size_t size) noexcept
{
    // operator new must give a non-null pointer even for size 0, while malloc(0) may return null,
    // so one byte is asked for.
    void* p = std::malloc(size == 0 ? 1 : size);
    if (p == nullptr)
        return nullptr;
    // The usable size is counted, not the requested one, because untracked() knows only the
    // pointer and must subtract exactly what was added here.
    const std::size_t live = g_live += malloc_usable_size(p);
    std::size_t peak = g_peak.load();
    // A failed exchange reloads peak, so the loop ends once this thread has stored its value or
    // another has stored one at least as high.
    while (live > peak && !g_peak.compare_exchange_weak(peak, live)) { }
    return p;
}

void* tracked(std::size_t size)
{
    void* p = trackedOrNull(size);
    if (p == nullptr)
        throw std::bad_alloc();
    return p;
}

void untracked(void* p) noexcept
{
    if (p == nullptr)
        return;
    // The size has to be read before the block is freed; afterwards the pointer may not be
    // queried.
    g_live -= malloc_usable_size(p);
    std::free(p);
}

} // namespace

void* operator new(std::size_t size) { return tracked(size); }
void* operator new[](std::size_t size) { return tracked(size); }
void operator delete(void* p) noexcept { untracked(p); }
void operator delete[](void* p) noexcept { untracked(p); }
void operator delete(void* p, std::size_t) noexcept { untracked(p); }
void operator delete[](void* p, std::size_t) noexcept { untracked(p); }
// GoogleTest 1.15 allocates with the nothrow forms and frees with the plain
// ones: every form that pairs with the ones above comes here too.
void* operator new(std::size_t size, const std::nothrow_t&) noexcept { return trackedOrNull(size); }
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept { return trackedOrNull(size); }
void operator delete(void* p, const std::nothrow_t&) noexcept { untracked(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { untracked(p); }

namespace tesmora::bmp::testing {
namespace {

// Far below the 64 MiB a file under 1 MiB may cost; a decoder holding the
// whole picture of any case below would need 64 MiB or more.
constexpr std::size_t kBudget = 1024 * 1024;

// Measures growth over the heap at the start: the peak is reset to the live total, so blocks made
// earlier, such as the file bytes, don't count. Calls must not nest, since an inner one would
// reset the outer one's peak.
template <typename F> std::size_t peakHeapOf(F&& run)
{
    const std::size_t before = g_live.load();
    g_peak = before;
    run();
    return g_peak.load() - before;
}

struct Declaration {
    std::string name;
    BmpFields fields;
};

BmpFields declaring(
    int width, int height, std::uint16_t bits, std::uint32_t compression, std::vector<std::uint8_t> pixels)
{
    BmpFields s;
    s.width = width;
    s.height = height;
    s.bitsPerPixel = bits;
    s.compression = compression;
    if (bits <= 8)
        s.palette = {rgb(1, 2, 3), rgb(4, 5, 6)};
    if (compression == 3)
        s.masks = {0xFF0000, 0xFF00, 0xFF};
    s.pixels = std::move(pixels);
    return s;
}

std::vector<Declaration> declarations()
{
    std::vector<Declaration> cases{
        {"Rle8LargestSquare", declaring(kMaxSide, kMaxSide, 8, 1, {0, 1})},
        {"Rle8LargestSquareNoEnd", declaring(kMaxSide, -kMaxSide, 8, 1, {10, 1, 0, 0, 10, 1})},
        {"Rle4DeltaToTheEnd", declaring(kMaxSide, kMaxSide, 4, 2, {0, 2, 255, 255, 0, 2, 255, 255})},
        {"Uncompressed64Bit", declaring(kMaxSide, 2048, 64, 0, std::vector<std::uint8_t>(4096, 0x7F))},
        {"Uncompressed1Bit", declaring(kMaxSide, 2048, 1, 0, std::vector<std::uint8_t>(4096, 0x55))},
        {"Bitfields32", declaring(kMaxSide, 2048, 32, 3, std::vector<std::uint8_t>(4096, 0x7F))},
        {"Huffman", declaring(kMaxSide, 2048, 1, 3, {0x00, 0x10, 0x35, 0x00})},
    };
    // Index 6 is the Huffman case, so the list order matters here. Compression 3 means Huffman
    // only in a 64-byte OS/2 header; elsewhere it means bit fields.
    cases[6].fields.headerSize = 64;
    BmpFields rle24 = declaring(kMaxSide, kMaxSide, 24, 4, {255, 1, 2, 3, 0, 1});
    rle24.headerSize = 64;
    cases.push_back({"Rle24LargestSquare", rle24});
    return cases;
}

void PrintTo(const Declaration& c, std::ostream* out) { *out << c.name; }

class BmpMemory : public ::testing::TestWithParam<Declaration> { };

TEST_P(BmpMemory, ATinyFileDeclaringAHugePictureStaysWithinAFewRows)
{
    const std::vector<std::uint8_t> bytes = buildBmp(GetParam().fields);
    ASSERT_LT(bytes.size(), 1024u * 1024u);
    bool opened = false;
    const std::size_t fitted = peakHeapOf([&] { opened = decodeFitted(bytes, 32, 32).has_value(); });
    EXPECT_TRUE(opened);
    EXPECT_LT(fitted, kBudget) << "decodeFitted peaked at " << fitted << " bytes";
    const std::size_t whole = peakHeapOf([&] { EXPECT_FALSE(decodeImage(bytes).has_value()); });
    EXPECT_LT(whole, kBudget) << "decodeImage peaked at " << whole << " bytes before refusing";
}

// The editor reads through a file's window rather than from memory.
TEST_P(BmpMemory, ThroughAFileTheWindowIsAllItAdds)
{
    const std::vector<std::uint8_t> bytes = buildBmp(GetParam().fields);
    // mkstemp overwrites the X's in place, so path holds the real file name afterwards.
    std::string path = (std::filesystem::temp_directory_path() / "tesmora-memory-XXXXXX").string();
    const int fd = mkstemp(path.data());
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::write(fd, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
    ::close(fd);
    bool opened = false;
    // The file is opened inside the measured call so that whatever FileSource allocates counts
    // against the budget too.
    const std::size_t peak = peakHeapOf([&] {
        const std::unique_ptr<FileSource> file = FileSource::open(path);
        opened = file && decodeFitted(*file, 32, 32).has_value();
    });
    ::unlink(path.c_str());
    EXPECT_TRUE(opened);
    EXPECT_LT(peak, kBudget) << "decodeFitted from the file peaked at " << peak << " bytes";
}

INSTANTIATE_TEST_SUITE_P(
    Declared, BmpMemory, ::testing::ValuesIn(declarations()), [](const auto& info) { return info.param.name; });

TEST(BmpMemory, RefusalsAllocateNothingSizedByTheHeader)
{
    // The first header is refused for its sides. The second has allowed sides but puts its pixels
    // 1 GiB into a tiny file.
    BmpFields huge = declaring(3000000, 2000000, 24, 0, std::vector<std::uint8_t>(64, 0));
    BmpFields past = declaring(kMaxSide, kMaxSide, 8, 0, {0});
    past.pixelOffset = 1u << 30;
    for (const BmpFields& fields : {huge, past}) {
        const std::vector<std::uint8_t> bytes = buildBmp(fields);
        const std::size_t peak = peakHeapOf([&] { EXPECT_FALSE(decodeFitted(bytes, 32, 32).has_value()); });
        // A 32 x 32 result alone takes 1024 * 4 = 4096 bytes, so the refusal has to come before
        // even the output is allocated.
        EXPECT_LT(peak, 4096u);
    }
}

} // namespace
} // namespace tesmora::bmp::testing
