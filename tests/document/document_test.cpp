// The document's one way of replacing the image: the checkpoint, the image,
// its view, the modified mark and the listener, all as the caller asked.
#include "document/document.h"
#include "document/image_commands.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace tesmora {
namespace {

constexpr Colour clRed = rgb(255, 0, 0);
constexpr std::size_t kPixels = static_cast<std::size_t>(kImageSize) * kImageSize;

using Pixels = std::vector<Colour>;

Pixels pixelsOf(const Surface& s) { return {s.pixels().begin(), s.pixels().end()}; }

// Every pixel a colour of its own, so a pixel out of place shows.
Pixels distinctPixels()
{
    Pixels p(kPixels);
    for (std::size_t i = 0; i < kPixels; ++i)
        p[i] = rgb(static_cast<std::uint8_t>(i % 256), static_cast<std::uint8_t>(i / 256), 7);
    return p;
}

// What the magnified view should show for an image: each pixel as an 8 x 8
// block under black grid lines on its top and left.
Pixels viewOf(const Pixels& image)
{
    Pixels view(static_cast<std::size_t>(kViewSize) * kViewSize);
    for (int y = 0; y < kViewSize; ++y) {
        for (int x = 0; x < kViewSize; ++x) {
            const bool grid = x % kZoom == 0 || y % kZoom == 0;
            view[static_cast<std::size_t>(y * kViewSize + x)] =
                grid ? clBlack : image[static_cast<std::size_t>((y / kZoom) * kImageSize + x / kZoom)];
        }
    }
    return view;
}

// Each call the document makes, with everything as it stood at that moment.
struct Heard {
    std::optional<DocumentStep> step; // none for a change of name
    std::string fileName;
    bool modified;
    Pixels image;
    Pixels view;
    Pixels checkpoint;
};

class Listener final : public DocumentListener {
public:
    explicit Listener(const Surfaces& surfaces) : m_surfaces(surfaces) { }
    void bind(const Document& document) { m_document = &document; }

    void fileNameChanged() override { hear(std::nullopt); }
    void stepCompleted(DocumentStep step) override { hear(step); }

    std::vector<Heard> heard;

private:
    void hear(std::optional<DocumentStep> step)
    {
        heard.push_back({step, m_document->file_name(), m_document->modified(), pixelsOf(m_surfaces.Image1),
            pixelsOf(m_surfaces.Image2), pixelsOf(m_surfaces.buck_bmp)});
    }

    const Surfaces& m_surfaces;
    const Document* m_document = nullptr;
};

// A document named a.bmp whose checkpoint is the blank image and whose image
// has one red pixel drawn since, with nothing heard yet.
struct Editing {
    explicit Editing(Modified modified)
    {
        listener.bind(document);
        document.reset(clOlive, clWhite);
        document.setFileName("a.bmp");
        surfaces.Image1.SetPixel(1, 1, clRed);
        surfaces.copy_bmp("copy");
        if (modified == Modified::Yes)
            document.markModified();
        blank = pixelsOf(surfaces.buck_bmp);
        drawn = pixelsOf(surfaces.Image1);
        listener.heard.clear();
    }

    Surfaces surfaces;
    Listener listener{surfaces};
    Document document{surfaces, listener};
    Pixels blank;
    Pixels drawn;
};

TEST(DocumentReplace, PutsTheImageInPlaceAsOneStepWithTheCheckpointAndModifiedAsAsked)
{
    enum class UndoGoesTo { Drawn, Replacement, Blank };
    struct Case {
        const char* name;
        Checkpoint checkpoint;
        Modified before;
        Modified asked;
        DocumentStep step;
        UndoGoesTo undo;
    };
    const Case cases[] = {
        {"a paste: Undo takes it back", Checkpoint::Before, Modified::No, Modified::Yes, DocumentStep::Paste,
            UndoGoesTo::Drawn},
        {"an open: a fresh start Undo stays on", Checkpoint::After, Modified::Yes, Modified::No, DocumentStep::Open,
            UndoGoesTo::Replacement},
        {"recovered work: unsaved, and a fresh start", Checkpoint::After, Modified::No, Modified::Yes,
            DocumentStep::Recovered, UndoGoesTo::Replacement},
        {"the checkpoint kept: Undo goes past both", Checkpoint::Keep, Modified::Yes, Modified::Yes,
            DocumentStep::Restore, UndoGoesTo::Blank},
    };
    const Pixels replacement = distinctPixels();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Editing e(c.before);

        ASSERT_TRUE(e.document.replace(replacement, c.checkpoint, c.asked, c.step));

        const bool modified = c.asked == Modified::Yes;
        EXPECT_EQ(pixelsOf(e.surfaces.Image1), replacement);
        EXPECT_EQ(pixelsOf(e.surfaces.Image2), viewOf(replacement));
        EXPECT_EQ(e.document.modified(), modified);
        EXPECT_EQ(e.document.file_name(), "a.bmp");
        // Told once, with the step done: the journal keeps what it is told.
        ASSERT_EQ(e.listener.heard.size(), 1u);
        const Heard& heard = e.listener.heard.front();
        EXPECT_EQ(heard.step, c.step);
        EXPECT_EQ(heard.modified, modified);
        EXPECT_EQ(heard.image, replacement);
        EXPECT_EQ(heard.view, viewOf(replacement));
        EXPECT_EQ(heard.checkpoint, pixelsOf(e.surfaces.buck_bmp));

        e.surfaces.undo();
        const Pixels& undone = c.undo == UndoGoesTo::Drawn ? e.drawn
            : c.undo == UndoGoesTo::Blank                  ? e.blank
                                                           : replacement;
        EXPECT_EQ(pixelsOf(e.surfaces.Image1), undone);
        EXPECT_EQ(pixelsOf(e.surfaces.Image2), viewOf(undone));
        EXPECT_EQ(e.document.modified(), modified) << "Undo leaves the mark alone";
    }
}

TEST(DocumentReplace, RefusesAnythingButAWholeImageAndChangesNothing)
{
    for (const std::size_t count : {std::size_t{0}, kPixels - 1, kPixels + 1, 2 * kPixels}) {
        SCOPED_TRACE(count);
        Editing e(Modified::No);
        const Pixels view = pixelsOf(e.surfaces.Image2);
        const std::uint64_t imageWrites = e.surfaces.Image1.writeCount();
        const std::uint64_t checkpointWrites = e.surfaces.buck_bmp.writeCount();

        EXPECT_FALSE(
            e.document.replace(Pixels(count, clBlack), Checkpoint::Before, Modified::Yes, DocumentStep::Paste));

        EXPECT_EQ(pixelsOf(e.surfaces.Image1), e.drawn);
        EXPECT_EQ(pixelsOf(e.surfaces.Image2), view);
        EXPECT_EQ(pixelsOf(e.surfaces.buck_bmp), e.blank) << "no checkpoint taken";
        EXPECT_EQ(e.surfaces.Image1.writeCount(), imageWrites);
        EXPECT_EQ(e.surfaces.buck_bmp.writeCount(), checkpointWrites);
        EXPECT_FALSE(e.document.modified());
        EXPECT_TRUE(e.listener.heard.empty());
    }
}

TEST(DocumentReplace, LeavesNothingForRedoToBringBack)
{
    for (const Checkpoint checkpoint : {Checkpoint::Before, Checkpoint::After, Checkpoint::Keep}) {
        Editing e(Modified::Yes);
        e.surfaces.undo();
        e.document.replace(distinctPixels(), checkpoint, Modified::Yes, DocumentStep::Paste);
        EXPECT_FALSE(e.surfaces.redo());
        EXPECT_EQ(pixelsOf(e.surfaces.Image1), distinctPixels());
    }
}

TEST(DocumentSteps, NameResetAndSaveEachTellTheListenerOnceTheyAreDone)
{
    Editing e(Modified::Yes);

    e.document.setFileName("b.bmp");
    e.document.markSaved();
    e.document.reset(clOlive, clRed);

    const std::vector<Heard>& heard = e.listener.heard;
    ASSERT_EQ(heard.size(), 4u);
    EXPECT_EQ(heard[0].step, std::nullopt);
    EXPECT_EQ(heard[0].fileName, "b.bmp");
    EXPECT_TRUE(heard[0].modified) << "naming is no save";

    EXPECT_EQ(heard[1].step, DocumentStep::Save);
    EXPECT_FALSE(heard[1].modified);

    // A reset clears the name first, so the captions follow before the step.
    EXPECT_EQ(heard[2].step, std::nullopt);
    EXPECT_EQ(heard[2].fileName, "");
    EXPECT_EQ(heard[3].step, DocumentStep::New);
    const Pixels blank(kPixels, clOlive);
    EXPECT_EQ(heard[3].image, blank);
    EXPECT_EQ(heard[3].checkpoint, blank);
    EXPECT_EQ(heard[3].view, viewOf(blank));
    EXPECT_FALSE(heard[3].modified);
    EXPECT_EQ(e.surfaces.Image1.brush.color, clRed);
}

TEST(DocumentEdit, ACommandIsOneStepUndoTakesBackAndRedoBringsAgain)
{
    struct Case {
        const char* name;
        bool (*command)(Document&);
        DocumentStep step;
    };
    const Case cases[] = {
        {"flip", [](Document& d) { return transformImage(d, Transform::FlipLeftRight); }, DocumentStep::FlipLeftRight},
        {"turn", [](Document& d) { return transformImage(d, Transform::RotateLeft); }, DocumentStep::RotateLeft},
        {"shift", [](Document& d) { return transformImage(d, Transform::ShiftDown); }, DocumentStep::Shift},
        {"replace", [](Document& d) { return replaceColour(d, {1, 1}, clBlue); }, DocumentStep::ReplaceColour},
    };
    for (const Case& c : cases) {
        for (const Modified before : {Modified::No, Modified::Yes}) {
            SCOPED_TRACE(c.name);
            Editing e(before);

            ASSERT_TRUE(c.command(e.document));

            const Pixels changed = pixelsOf(e.surfaces.Image1);
            EXPECT_NE(changed, e.drawn);
            EXPECT_EQ(pixelsOf(e.surfaces.Image2), viewOf(changed));
            EXPECT_TRUE(e.document.modified());
            ASSERT_EQ(e.listener.heard.size(), 1u);
            EXPECT_EQ(e.listener.heard.front().step, c.step);
            EXPECT_EQ(e.listener.heard.front().image, changed);
            EXPECT_EQ(e.listener.heard.front().checkpoint, e.drawn) << "the checkpoint is taken first";

            e.surfaces.undo();
            EXPECT_EQ(pixelsOf(e.surfaces.Image1), e.drawn) << "Undo goes back to just before the command";
            ASSERT_TRUE(e.surfaces.redo());
            EXPECT_EQ(pixelsOf(e.surfaces.Image1), changed);
        }
    }
}

TEST(DocumentEdit, ACommandThatChangesNoPixelIsNoStepAtAll)
{
    struct Case {
        const char* name;
        bool (*command)(Document&);
    };
    // The image is olive but for one red pixel at (1, 1), after a blank
    // checkpoint.
    const Case cases[] = {
        {"replace a colour by itself", [](Document& d) { return replaceColour(d, {1, 1}, clRed); }},
        {"replace outside the image", [](Document& d) { return replaceColour(d, {-1, 40}, clBlue); }},
        {"edit with the image as it is",
            [](Document& d) {
                const Pixels same(d.image().pixels().begin(), d.image().pixels().end());
                return d.edit(same, DocumentStep::Rotate180);
            }},
        {"edit with part of an image", [](Document& d) { return d.edit(Pixels(10, clBlue), DocumentStep::Shift); }},
    };
    for (const Case& c : cases) {
        for (const Modified before : {Modified::No, Modified::Yes}) {
            SCOPED_TRACE(c.name);
            Editing e(before);
            const std::uint64_t checkpointWrites = e.surfaces.buck_bmp.writeCount();

            EXPECT_FALSE(c.command(e.document));

            EXPECT_EQ(pixelsOf(e.surfaces.Image1), e.drawn);
            EXPECT_EQ(e.surfaces.buck_bmp.writeCount(), checkpointWrites) << "no checkpoint";
            EXPECT_EQ(e.document.modified(), before == Modified::Yes);
            EXPECT_TRUE(e.listener.heard.empty());
        }
    }

    // A symmetric image flipped, turned half round or shifted along its
    // stripes comes out as it was.
    Editing e(Modified::No);
    e.document.reset(clOlive, clWhite);
    for (int y = 0; y < kImageSize; ++y) {
        e.surfaces.Image1.SetPixel(15, y, clBlack);
        e.surfaces.Image1.SetPixel(16, y, clBlack);
    }
    e.listener.heard.clear();
    EXPECT_FALSE(transformImage(e.document, Transform::FlipLeftRight));
    EXPECT_FALSE(transformImage(e.document, Transform::FlipTopBottom));
    EXPECT_FALSE(transformImage(e.document, Transform::Rotate180));
    EXPECT_FALSE(transformImage(e.document, Transform::ShiftUp));
    EXPECT_TRUE(e.listener.heard.empty());
    EXPECT_FALSE(e.document.modified());
    EXPECT_TRUE(transformImage(e.document, Transform::ShiftRight));
}

} // namespace
} // namespace tesmora
