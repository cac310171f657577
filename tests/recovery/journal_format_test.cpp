// The journal's bytes, fixed: journals already on disk must keep reading,
// and a step must keep being written as it always was. Each case is a step
// with its record as the format writes it, byte for byte.

#include "recovery/journal_format.h"

#include <gtest/gtest.h>

#include <sstream>

namespace tesmora::recovery {
namespace {

// Reads whitespace-separated hex numbers, one byte each, so the wider gaps in the tables are just
// for the eye. Reading stops at the first token that is not hex, which would cut the result short
// without an error.
std::string fromHex(std::string_view hex)
{
    std::string bytes;
    std::istringstream in{std::string(hex)};
    unsigned byte = 0;
    while (in >> std::hex >> byte)
        bytes.push_back(static_cast<char>(byte));
    return bytes;
}

// The images of the stroke below: two pixels changed from a blank one.
Image strokeImage()
{
    // Index 1023 needs both bytes of the index, and 0x80FFFFFF sets the top bit of the pixel, so a
    // mistake in byte order or sign shows.
    Image image{};
    image[5] = 0x00112233;
    image[1023] = 0x80FFFFFF;
    return image;
}

struct GoldenRecord {
    const char* what;
    StepInfo info;
    format::ImageForm form;
    // Stored as given: "zz" and "ch" below are not real images, since writing and parsing a record
    // do not unpack it.
    std::string packedImage;
    const char* record;
};

std::vector<GoldenRecord> goldenRecords()
{
    StepInfo stroke;
    stroke.kind = StepKind::Stroke;
    stroke.tool = Tool::rects;
    // Numbers are written little end first: this time is 0x19AF232B27B and appears as 7b b2 32 f2
    // 9a 01 00 00.
    stroke.timeMs = 1'765'000'000'123;
    stroke.fileName = "/home/u/pic.bmp";
    // Each value takes eight bytes, and its digits are chosen so that a swapped or reversed field
    // is visible: the first appears as 08 07 down to 01, and 3126, or 0x0C36, as 36 0c followed by
    // zeros.
    stroke.file = FileIdentity{0x0102030405060708, 0x1112131415161718, 3126, 1'700'000'000'123'456'789};
    stroke.modified = true;
    const std::string listed = fromHex("05 00 33 22 11 00  ff 03 ff ff ff 80");

    // Without a file the identity's 32 bytes are still written, as zeros, and the name has length
    // 0, so the fields after them do not move.
    StepInfo blank;
    blank.kind = StepKind::New;
    blank.timeMs = 42;

    StepInfo saved;
    saved.kind = StepKind::Save;
    // Negative values must survive too: -1 is written as eight ff bytes, and the -4 below as fc
    // and seven ff.
    saved.timeMs = -1;
    saved.fileName = "a";
    saved.file = FileIdentity{1, 2, 3, -4};

    // A copy of the stroke, so its record differs just by the digest: the length grows by eight
    // from 4b to 53, the flags go from 0b to 1b, and the closing four bytes change.
    StepInfo digested = stroke;
    digested.file->contentDigest = 0x0123456789ABCDEF;

    // The digested stroke has to stay last, because a test below takes it with back().
    return {
        {"a stroke listing two pixels, of a file", stroke, format::ImageForm::Pixels, listed,
            "43 52 53 54 4b 00 00 00  00 02 0b 00 7b b2 32 f2  9a 01 00 00 08 07 06 05  04 03 02 01 18 17 16 15 "
            "14 13 12 11 36 0c 00 00  00 00 00 00 15 cd 85 3d  fe 9c 97 17 0f 00 2f 68  6f 6d 65 2f 75 2f 70 69 "
            "63 2e 62 6d 70 0c 00 05  00 33 22 11 00 ff 03 ff  ff ff 80 0c ec 21 bd"},
        {"a New, whole, without a file", blank, format::ImageForm::Whole, "zz",
            "43 52 53 54 32 00 00 00  05 ff 04 00 2a 00 00 00  00 00 00 00 00 00 00 00  00 00 00 00 00 00 00 00 "
            "00 00 00 00 00 00 00 00  00 00 00 00 00 00 00 00  00 00 00 00 00 00 02 00  7a 7a 0d 77 d0 4e"},
        {"a Save, a change, before the epoch", saved, format::ImageForm::Change, "ch",
            "43 52 53 54 33 00 00 00  09 ff 02 00 ff ff ff ff  ff ff ff ff 01 00 00 00  00 00 00 00 02 00 00 00 "
            "00 00 00 00 03 00 00 00  00 00 00 00 fc ff ff ff  ff ff ff ff 01 00 61 02  00 63 68 b0 14 3d c9"},
        // As the stroke, with flag 16 and the digest after the mtime.
        {"a stroke of a file with its content digest", digested, format::ImageForm::Pixels, listed,
            "43 52 53 54 53 00 00 00  00 02 1b 00 7b b2 32 f2  9a 01 00 00 08 07 06 05  04 03 02 01 18 17 16 15 "
            "14 13 12 11 36 0c 00 00  00 00 00 00 15 cd 85 3d  fe 9c 97 17 ef cd ab 89  67 45 23 01 0f 00 2f 68 "
            "6f 6d 65 2f 75 2f 70 69  63 2e 62 6d 70 0c 00 05  00 33 22 11 00 ff 03 ff  ff ff 80 ac dc 79 90"},
    };
}

TEST(JournalBytes, TheFileHeaderIsFixed)
{
    // Written and checked against the same bytes, so the writer and the reader cannot drift
    // together to a new header unnoticed.
    EXPECT_EQ(format::fileHeader(), fromHex("54 53 4d 4a 52 4e 4c 0a  01 00 00 00 fc 56 ad 0c"));
    EXPECT_EQ(
        format::checkFileHeader(fromHex("54 53 4d 4a 52 4e 4c 0a  01 00 00 00 fc 56 ad 0c")), format::HeaderCheck::Ok);
}

TEST(JournalBytes, APixelListIsIndexThenChangeLittleEndFirst)
{
    // Six bytes a pixel, two for the index and four for the change: pixel 5 gives 05 00 and then
    // 33 22 11 00. Against a blank image the change equals the new pixel.
    const Image blank{};
    const format::ImagePacker::Packed packed = format::packImage(strokeImage(), &blank);
    EXPECT_EQ(packed.form, format::ImageForm::Pixels);
    EXPECT_EQ(packed.bytes, fromHex("05 00 33 22 11 00  ff 03 ff ff ff 80"));
}

TEST(JournalBytes, EachStepIsWrittenAndReadAsItAlwaysWas)
{
    for (const GoldenRecord& golden : goldenRecords()) {
        SCOPED_TRACE(golden.what);
        // Has to outlive the payload below, which is a view and not a copy.
        const std::string bytes = fromHex(golden.record);
        std::string written;
        format::appendRecord(written, golden.info, golden.form, golden.packedImage);
        // Comparing with the fixed bytes, and not just reading back what was written, catches a
        // change made to writer and reader alike.
        EXPECT_EQ(written, bytes);

        const std::optional<std::size_t> length = format::payloadLength(bytes);
        ASSERT_TRUE(length);
        // The length counts the payload alone. For the first stroke it is 0x4b, or 75, and header
        // and trailer bring the record to 87 bytes.
        EXPECT_EQ(format::kRecordHeaderSize + *length + format::kRecordTrailerSize, bytes.size());
        const std::optional<std::string_view> payload = format::checkedPayload(bytes);
        ASSERT_TRUE(payload);
        const std::optional<format::Payload> parsed = format::parsePayload(*payload);
        ASSERT_TRUE(parsed);
        EXPECT_EQ(parsed->info, golden.info);
        EXPECT_EQ(parsed->form, golden.form);
        EXPECT_EQ(parsed->packedImage, golden.packedImage);
    }
}

TEST(JournalBytes, ADigestNeedsAFileIdentityAndRoomForItself)
{
    const GoldenRecord golden = goldenRecords().back();
    std::string record;
    format::appendRecord(record, golden.info, golden.form, golden.packedImage);
    // Copied out of the record so it can be altered and given straight to parsePayload; a changed
    // byte then meets the parser's own rules, not the check on the whole record.
    std::string payload(*format::checkedPayload(record));
    // The unaltered payload must parse, or the refusals below would prove nothing.
    ASSERT_TRUE(format::parsePayload(payload));

    std::string withoutFile = payload;
    // Clears the flag for a file and leaves the one for the digest, taking 0x1b to 0x19.
    withoutFile[format::kPayloadFlags.at] = static_cast<char>(withoutFile[format::kPayloadFlags.at] & ~2);
    EXPECT_FALSE(format::parsePayload(withoutFile)) << "a digest of no file";

    // The smallest payload claiming a digest, with nowhere to put it.
    std::string bare(format::kFixedPayload, '\0');
    // Flags 2 and 4, a file and a whole image, make the rest of the claim consistent, so what is
    // wrong is the digest's eight bytes, which do not fit.
    bare[format::kPayloadFlags.at] = 2 | 4 | 16;
    EXPECT_FALSE(format::parsePayload(bare));
}

} // namespace
} // namespace tesmora::recovery
