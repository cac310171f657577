// Runs the reader over every file of the public BMP corpus: good files must
// decode exactly as their reference renderings, questionable ones too unless
// listed as refused, and bad ones must be refused or decode the same way
// every time.

#include "bmp_test_support.h"

#include <QImage>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <sstream>

namespace tesmora::bmp::testing {
namespace {

namespace fs = std::filesystem;

const std::set<std::string> kQuestionableWeReject{};

// These files carry more precision than their 8-bit reference, and a few of
// their values sit just past the midpoint between two 8-bit levels that the
// reference rounded the other way: rgb32-111110 (64 red and 64 green values
// of 1690/2047 = 210.53/255, drawn as 210) and rgba64 (96 values of
// 178/8192 linear = 40.54/255, drawn as 40). Exact scaling cannot reproduce
// them, so those two are held to within one level.
const std::set<std::string> kHigherPrecisionThanReference{"rgb32-111110.bmp", "rgba64.bmp"};

// The BMP Suite the project carries, so every clone reads it.
fs::path corpusDir() { return fs::path(TESMORA_CORPUS_DIR); }

struct CorpusFile {
    std::string path; // relative to the corpus, e.g. "q/pal2.bmp"
    std::vector<std::string> references; // acceptable renderings; none for "-"
};

void PrintTo(const CorpusFile& file, std::ostream* out) { *out << (file.path.empty() ? "(no corpus)" : file.path); }

std::vector<std::uint8_t> readFile(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::vector<CorpusFile> readManifest()
{
    std::vector<CorpusFile> files;
    std::ifstream in(corpusDir() / "MANIFEST.tsv");
    std::string line;
    std::getline(in, line); // column names
    while (std::getline(in, line)) {
        std::istringstream fields(line);
        CorpusFile file;
        if (!(fields >> file.path))
            continue;
        for (std::string reference; fields >> reference;) {
            if (reference != "-")
                file.references.push_back(reference);
        }
        files.push_back(file);
    }
    return files;
}

// Without the corpus a single empty entry stands in, and it skips.
// A missing or empty manifest still makes one case, which then fails: a
// corpus that went missing must not pass as a suite of no tests.
std::vector<CorpusFile> corpusOrPlaceholder()
{
    std::vector<CorpusFile> files = readManifest();
    if (files.empty())
        files.push_back({});
    return files;
}

std::string testName(const ::testing::TestParamInfo<CorpusFile>& info)
{
    if (info.param.path.empty())
        return "CorpusMissing";
    std::string name = info.param.path.substr(0, info.param.path.rfind('.'));
    std::replace_if(name.begin(), name.end(), [](char c) { return !std::isalnum(static_cast<unsigned char>(c)); }, '_');
    return name;
}

// Differences between a decode and one reference rendering. Our colours have
// no alpha and the reader ignores it, so the comparison is by RGB: the
// references keep the colour of translucent pixels unmultiplied, but store
// fully transparent ones as 0, 0, 0, 0, so those are left out.
//
// The corpus lists rgb24.jpg for the embedded JPEG but does not ship it; the
// PNG of the same picture stands in. The payload is quality 75 with chroma
// subsampling, which smears the picture's sharp colour edges, so the decode
// need only stay close on average: a mean worst-channel error of about 6,
// where a wrong picture or swapped channels give well over 50.
std::string differences(const Image& decoded, const std::string& referenceName, int tolerance)
{
    fs::path path = corpusDir() / "reference" / referenceName;
    bool lossy = false;
    if (path.extension() == ".jpg" && !fs::exists(path)) {
        path.replace_extension(".png");
        lossy = true;
    }
    QImage reference(QString::fromStdString(path.string()));
    if (reference.isNull())
        return referenceName + ": cannot load " + path.string();
    reference = reference.convertToFormat(QImage::Format_ARGB32);
    if (reference.width() != decoded.width || reference.height() != decoded.height) {
        return referenceName + ": size " + std::to_string(reference.width()) + "x" +
            std::to_string(reference.height()) + ", decoded " + std::to_string(decoded.width) + "x" +
            std::to_string(decoded.height);
    }
    int mismatches = 0;
    long totalError = 0;
    std::string first;
    for (int y = 0; y < decoded.height; ++y) {
        for (int x = 0; x < decoded.width; ++x) {
            const QRgb want = reference.pixel(x, y);
            if (qAlpha(want) == 0)
                continue;
            const Colour got = decoded.pixels[static_cast<std::size_t>(y * decoded.width + x)];
            const int error = std::max({std::abs(qRed(want) - redOf(got)), std::abs(qGreen(want) - greenOf(got)),
                std::abs(qBlue(want) - blueOf(got))});
            totalError += error;
            if (lossy || error <= tolerance)
                continue;
            if (mismatches++ == 0) {
                std::ostringstream s;
                s << " first at (" << x << ", " << y << "): want " << qRed(want) << "," << qGreen(want) << ","
                  << qBlue(want) << " got " << int{redOf(got)} << "," << int{greenOf(got)} << "," << int{blueOf(got)};
                first = s.str();
            }
        }
    }
    if (lossy) {
        const double meanError = static_cast<double>(totalError) / (decoded.width * decoded.height);
        if (meanError <= 10.0)
            return {};
        return referenceName + ": mean error " + std::to_string(meanError) + " against " + path.string();
    }
    if (mismatches == 0)
        return {};
    return referenceName + ": " + std::to_string(mismatches) + " pixels differ;" + first;
}

// The reader shows pixels that an RLE file skips as palette entry 0, which is
// the "-0" rendering. The plain rendering leaves them transparent, which the
// comparison above would let any colour match, so where a "-0" rendering is
// listed it is the only one that counts.
std::vector<std::string> renderingsWeMustMatch(const CorpusFile& file)
{
    for (const std::string& reference : file.references) {
        if (reference.ends_with("-0.png"))
            return {reference};
    }
    return file.references;
}

class BmpCorpus : public ::testing::TestWithParam<CorpusFile> { };

TEST_P(BmpCorpus, DecodesAsAReferenceOrIsRefused)
{
    const CorpusFile& file = GetParam();
    ASSERT_FALSE(file.path.empty()) << "no BMP corpus manifest at " << corpusDir();
    const std::vector<std::uint8_t> bytes = readFile(corpusDir() / file.path);
    ASSERT_FALSE(bytes.empty()) << file.path;
    const char group = file.path.front();
    const std::string name = fs::path(file.path).filename().string();

    CheckingSink sink;
    const Result result = decodeDetailed(bytes, sink, decodeEmbedded);
    if (group == 'g' || (group == 'q' && !kQuestionableWeReject.contains(name))) {
        ASSERT_EQ(result, Result::Ok);
    }
    if (group == 'q' && kQuestionableWeReject.contains(name)) {
        EXPECT_NE(result, Result::Ok) << "opens now: take it off the refused list";
    }
    if (result != Result::Ok) {
        EXPECT_FALSE(decodeFitted(bytes, 32, 32, decodeEmbedded).has_value());
        return;
    }

    for (const std::string& fault : sink.faultsAfterSuccess())
        ADD_FAILURE() << fault;
    const Image& decoded = sink.image();

    if (!file.references.empty()) {
        std::string report;
        bool matched = false;
        const int tolerance = kHigherPrecisionThanReference.contains(name) ? 1 : 0;
        for (const std::string& reference : renderingsWeMustMatch(file)) {
            const std::string diff = differences(decoded, reference, tolerance);
            matched = matched || diff.empty();
            report += "\n  " + (diff.empty() ? reference + ": identical" : diff);
        }
        EXPECT_TRUE(matched) << "matches none of its references:" << report;
    }

    // Deterministic, and the same picture through every entry point.
    const std::optional<Image> again = decodeImage(bytes, decodeEmbedded);
    ASSERT_TRUE(again.has_value());
    EXPECT_TRUE(again->pixels == decoded.pixels) << "a second decode differs";

    const std::optional<std::vector<Colour>> fitted = decodeFitted(bytes, 32, 32, decodeEmbedded);
    ASSERT_TRUE(fitted.has_value());
    StretchFitter whole(decoded.width, decoded.height, 32, 32);
    for (int y = 0; y < decoded.height; ++y)
        whole.addRow(y,
            std::span(decoded.pixels)
                .subspan(static_cast<std::size_t>(y * decoded.width), static_cast<std::size_t>(decoded.width)));
    EXPECT_TRUE(*fitted == whole.result()) << "fitting while streaming differs from fitting the whole picture";
}

INSTANTIATE_TEST_SUITE_P(Bmpsuite, BmpCorpus, ::testing::ValuesIn(corpusOrPlaceholder()), testName);

TEST(BmpCorpusManifest, ListsEveryFileOfTheCorpus)
{
    ASSERT_TRUE(fs::exists(corpusDir() / "MANIFEST.tsv")) << "no BMP corpus at " << corpusDir();
    std::set<std::string> listed;
    for (const CorpusFile& file : readManifest()) {
        listed.insert(file.path);
        EXPECT_TRUE(fs::exists(corpusDir() / file.path)) << file.path << " is listed but missing";
    }
    for (const char* group : {"g", "q", "b"}) {
        for (const fs::directory_entry& entry : fs::directory_iterator(corpusDir() / group)) {
            const std::string path = std::string(group) + "/" + entry.path().filename().string();
            EXPECT_TRUE(listed.contains(path)) << path << " is not in MANIFEST.tsv, so no test reads it";
        }
    }
}

} // namespace
} // namespace tesmora::bmp::testing
