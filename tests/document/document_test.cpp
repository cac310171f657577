// The document's one way of replacing the image: the checkpoint, the image,
// its view, the modified mark and the listener, all as the caller asked.
#include "colours/colour_model.h"
#include "document/document.h"
#include "document/image_commands.h"
#include "recovery/history.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tesmora {
namespace {

constexpr Colour clRed = rgb(255, 0, 0);
// The cast comes first so that the product is worked out in std::size_t. A buffer of another
// length, such as kPixels - 1, is no whole image and replace must refuse it.
constexpr std::size_t kPixels = static_cast<std::size_t>(kImageSize) * kImageSize;

using Pixels = std::vector<Colour>;

// Copies the pixels out, so a snapshot taken before a step still holds the old image after the
// surface has been drawn on.
Pixels pixelsOf(const Surface& s) { return {s.pixels().begin(), s.pixels().end()}; }

// Every pixel a colour of its own, so a pixel out of place shows.
Pixels distinctPixels()
{
    Pixels p(kPixels);
    // The index is split into two bytes, the low one in red and the high one in green: pixel 300
    // gets rgb(44, 1, 7). That keeps the colours apart for up to 65536 pixels, and the blue of 7
    // keeps them from equalling clRed or clBlack.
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
            // A block's first row and first column belong to the grid, and the image's colour
            // fills the rest. At a zoom of 8, x = 8 is a line while x = 9 to 15 show image column
            // 1, since 9 / 8 and 15 / 8 both give 1.
            const bool grid = x % kZoom == 0 || y % kZoom == 0;
            view[static_cast<std::size_t>(y * kViewSize + x)] =
                grid ? clBlack : image[static_cast<std::size_t>((y / kZoom) * kImageSize + x / kZoom)];
        }
    }
    return view;
}

// Each call the document makes, with everything as it stood at that moment.
struct Heard {
    std::optional<StepKind> step; // none for a change of name
    std::string fileName;
    bool modified;
    // The three images are copies and not references, because the surfaces go on changing after
    // the call has been heard.
    Pixels image;
    Pixels view;
    Pixels checkpoint;
};

// What happened, in order: a step written to the journal, a repaint of the
// window, the listener told.
struct Event {
    enum class Kind { Journal, Repaint, Listener };
    Kind kind;
    std::optional<StepKind> step;
    // Compares the kind and the step, which lets the tests search and count a list of events. A
    // repaint carries no step, so two repaints are equal.
    friend bool operator==(const Event&, const Event&) = default;
};

using Events = std::vector<Event>;

Event journalled(StepKind step) { return {Event::Kind::Journal, step}; }
Event told(StepKind step) { return {Event::Kind::Listener, step}; }
constexpr Event kRepaint{Event::Kind::Repaint, std::nullopt};

// A journal that keeps, in memory, every step it is given, with the image
// it was given, and compares as the recorder does.
class Journal final : public StepJournal {
public:
    // The list is shared with the listener and with the repaint hook of Editing, so entries from
    // three sources stand in one order. It is held by reference and must outlive the journal.
    explicit Journal(Events& events) : m_events(events) { }

    // Returns true when the entry was recorded and false when it was dropped as a repeat. A
    // dropped entry adds neither a record nor an event, which is how the tests see that no step
    // was made.
    bool keep(const Entry& entry, tesmora::Kept when) override
    {
        // A copy of its own, so that later drawing cannot alter what the record holds.
        Pixels image(entry.pixels.begin(), entry.pixels.end());
        // The comparison is with the last record alone, by image, file name and modified mark; the
        // kind and the tool do not count. An empty list has nothing to compare with, so the first
        // entry is kept whatever was asked. Without IfChanged an entry is kept even when it equals
        // the last one.
        if (when == tesmora::Kept::IfChanged && !kept.empty() && kept.back().image == image &&
            kept.back().fileName == entry.fileName && kept.back().modified == entry.modified)
            return false;
        kept.push_back({entry.kind, entry.tool, entry.fileName, entry.modified, std::move(image)});
        m_events.push_back(journalled(entry.kind));
        return true;
    }
    void fileReadOrWritten(const std::string& path) override { filesTouched.push_back(path); }
    void adopt(const recovery::History&) override { ++adopted; }

    struct Record {
        StepKind kind;
        std::optional<Tool> tool;
        std::string fileName;
        bool modified;
        Pixels image;
    };
    std::vector<Record> kept;
    std::vector<std::string> filesTouched;
    int adopted = 0;

private:
    Events& m_events;
};

class Listener final : public DocumentListener {
public:
    Listener(const Surfaces& surfaces, Events& events) : m_surfaces(surfaces), m_events(events) { }
    // The document takes the listener in its constructor, so the listener has to exist first and
    // is given the document afterwards. hear reads through this pointer, so bind must come before
    // the document's first call.
    void bind(const Document& document) { m_document = &document; }

    // A change of name is heard but adds no event, so an Events list holds journal entries,
    // repaints and completed steps alone.
    void fileNameChanged() override { hear(std::nullopt); }
    void stepCompleted(StepKind step) override
    {
        m_events.push_back(told(step));
        hear(step);
    }

    std::vector<Heard> heard;

private:
    void hear(std::optional<StepKind> step)
    {
        // Image1 is the image, Image2 its magnified view and buck_bmp the checkpoint. Copying them
        // together lets a test prove that they already agreed when the listener was told.
        heard.push_back({step, m_document->file_name(), m_document->modified(), pixelsOf(m_surfaces.Image1),
            pixelsOf(m_surfaces.Image2), pixelsOf(m_surfaces.buck_bmp)});
    }

    const Surfaces& m_surfaces;
    Events& m_events;
    const Document* m_document = nullptr;
};

// A document named a.bmp whose checkpoint is the blank image and whose image
// has one red pixel drawn since with the pen, with nothing heard yet.
struct Editing {
    // The argument is the mark the fixture ends with: the pen stroke leaves it set, and markSaved
    // clears it when No is asked for.
    explicit Editing(Modified modified)
    {
        listener.bind(document);
        // The hook captures this, so an Editing object must stay where it was built.
        surfaces.repaintNow = [this] { events.push_back(kRepaint); };
        document.reset(clOlive, clWhite);
        // The name is set after the reset because a reset clears it.
        document.setFileName("a.bmp");
        document.setPenColour(clRed);
        // The stroke changes Image1 and leaves the checkpoint blank, so blank and drawn differ in
        // the one pixel at (1, 1). Tests that tell the two apart by an Undo rely on this.
        document.press(Tool::dot, MouseButton::Left, {1, 1});
        document.release(Tool::dot, {1, 1});
        if (modified == Modified::No)
            document.markSaved();
        blank = pixelsOf(surfaces.buck_bmp);
        drawn = pixelsOf(surfaces.Image1);
        listener.heard.clear();
        // The journal's records stay, since keep compares a new entry with the last one and would
        // accept anything into an empty list. Their count is noted instead, and it is also the
        // index of the first record a test adds.
        keptBefore = journal.kept.size();
        journal.filesTouched.clear();
        events.clear();
    }

    // The steps the journal kept since the fixture was laid out.
    std::size_t keptSince() const { return journal.kept.size() - keptBefore; }

    // Members are built in this order. The journal and the listener hold references to the events,
    // and the document is given the surfaces, the journal and the listener, so it comes after them
    // and is destroyed before them.
    Events events;
    Surfaces surfaces;
    Journal journal{events};
    Listener listener{surfaces, events};
    Document document{surfaces, journal, listener};
    Pixels blank;
    Pixels drawn;
    std::size_t keptBefore = 0;
};

TEST(DocumentReplace, PutsTheImageInPlaceAsOneStepWithTheCheckpointAndModifiedAsAsked)
{
    // Where the image stands after an Undo, which shows what the checkpoint held once replace was
    // done.
    enum class UndoGoesTo { Drawn, Replacement, Blank };
    struct Case {
        const char* name;
        Checkpoint checkpoint;
        Modified before;
        Modified asked;
        StepKind step;
        UndoGoesTo undo;
    };
    // In the first three cases the mark before differs from the one asked for, so replace really
    // has to change it. Before takes the drawn image as the checkpoint, After takes the
    // replacement, and Keep leaves the blank one from before the pen stroke.
    const Case cases[] = {
        {"a paste: Undo takes it back", Checkpoint::Before, Modified::No, Modified::Yes, StepKind::Paste,
            UndoGoesTo::Drawn},
        {"an open: a fresh start Undo stays on", Checkpoint::After, Modified::Yes, Modified::No, StepKind::Open,
            UndoGoesTo::Replacement},
        {"recovered work: unsaved, and a fresh start", Checkpoint::After, Modified::No, Modified::Yes, StepKind::Open,
            UndoGoesTo::Replacement},
        {"the checkpoint kept: Undo goes past both", Checkpoint::Keep, Modified::Yes, Modified::Yes, StepKind::Restore,
            UndoGoesTo::Blank},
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
        // With After, the checkpoint must already hold the replacement when the listener is told,
        // so the copy it made then is compared with the checkpoint as it stands now.
        EXPECT_EQ(heard.checkpoint, pixelsOf(e.surfaces.buck_bmp));

        // Undo is asked of the surfaces here, so that the test looks at the checkpoint itself and
        // not at the document's own Undo step.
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
    // No pixels, one too few, one too many and exactly double. The first and the last would pass a
    // check that asked merely for a multiple of a whole image.
    for (const std::size_t count : {std::size_t{0}, kPixels - 1, kPixels + 1, 2 * kPixels}) {
        SCOPED_TRACE(count);
        Editing e(Modified::No);
        const Pixels view = pixelsOf(e.surfaces.Image2);
        // The counts catch what comparing pixels cannot: a write that puts the same colours back.
        const std::uint64_t imageWrites = e.surfaces.Image1.writeCount();
        const std::uint64_t checkpointWrites = e.surfaces.buck_bmp.writeCount();

        // Before and Yes are asked for so that work done ahead of the size check would show, as a
        // new checkpoint or as a mark that was set.
        EXPECT_FALSE(e.document.replace(Pixels(count, clBlack), Checkpoint::Before, Modified::Yes, StepKind::Paste));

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
        // The Undo gives Redo something to bring back. Without it redo could return false whatever
        // replace had done.
        e.surfaces.undo();
        e.document.replace(distinctPixels(), checkpoint, Modified::Yes, StepKind::Paste);
        EXPECT_FALSE(e.surfaces.redo());
        // A redo that reports false must also have left the replacement in place.
        EXPECT_EQ(pixelsOf(e.surfaces.Image1), distinctPixels());
    }
}

TEST(DocumentSteps, NameResetAndSaveEachTellTheListenerOnceTheyAreDone)
{
    // The fixture starts modified, so it is the save that clears the mark, and naming the document
    // before it can be seen to leave the mark set.
    Editing e(Modified::Yes);

    e.document.setFileName("b.bmp");
    e.document.markSaved();
    e.document.reset(clOlive, clRed);

    const std::vector<Heard>& heard = e.listener.heard;
    // Three calls make four entries, since the reset tells of the name and of the step separately.
    // The indexing below needs this count, so the test stops here if it is wrong.
    ASSERT_EQ(heard.size(), 4u);
    EXPECT_EQ(heard[0].step, std::nullopt);
    EXPECT_EQ(heard[0].fileName, "b.bmp");
    EXPECT_TRUE(heard[0].modified) << "naming is no save";

    EXPECT_EQ(heard[1].step, StepKind::Save);
    EXPECT_FALSE(heard[1].modified);

    // A reset clears the name first, so the captions follow before the step.
    EXPECT_EQ(heard[2].step, std::nullopt);
    EXPECT_EQ(heard[2].fileName, "");
    EXPECT_EQ(heard[3].step, StepKind::New);
    // The first colour given to reset fills the image and the checkpoint alike. The second is
    // painted nowhere and becomes the image's brush, as the last check shows.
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
        StepKind step;
    };
    // Each command moves or recolours the single red pixel at (1, 1) on olive, so it is sure to
    // change the image. The lambdas capture nothing, which lets them be stored as plain function
    // pointers.
    const Case cases[] = {
        {"flip", [](Document& d) { return transformImage(d, Transform::FlipLeftRight); }, StepKind::FlipLeftRight},
        {"turn", [](Document& d) { return transformImage(d, Transform::RotateLeft); }, StepKind::RotateLeft},
        {"shift", [](Document& d) { return transformImage(d, Transform::ShiftDown); }, StepKind::ShiftDown},
        {"replace", [](Document& d) { return replaceColour(d, {1, 1}, clBlue); }, StepKind::ReplaceColour},
    };
    for (const Case& c : cases) {
        // Both starting marks are tried: a command has to set a clear mark and leave a set one as
        // it is.
        for (const Modified before : {Modified::No, Modified::Yes}) {
            SCOPED_TRACE(c.name);
            Editing e(before);

            ASSERT_TRUE(c.command(e.document));

            const Pixels changed = pixelsOf(e.surfaces.Image1);
            // Without this check, the comparisons after Undo and Redo would also hold for a
            // command that did nothing.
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
                // A separate buffer with equal pixels, so edit has to find out by comparing
                // colours that nothing would change.
                const Pixels same(d.image().pixels().begin(), d.image().pixels().end());
                return d.edit(same, StepKind::Rotate180);
            }},
        {"edit with part of an image", [](Document& d) { return d.edit(Pixels(10, clBlue), StepKind::ShiftDown); }},
    };
    for (const Case& c : cases) {
        for (const Modified before : {Modified::No, Modified::Yes}) {
            SCOPED_TRACE(c.name);
            Editing e(before);
            // Counting the writes also catches a checkpoint that is taken and then put back, which
            // comparing pixels would miss.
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
    // The reset clears the mark and gives a plain olive ground for the stripes.
    e.document.reset(clOlive, clWhite);
    for (int y = 0; y < kImageSize; ++y) {
        // In a width of 32, columns 15 and 16 mirror each other, as 31 - 15 = 16, and both run the
        // full height. Mirroring, a half turn and a shift up therefore give the same image again.
        // The stripes are set on the surface directly, so they count as no step and leave the mark
        // clear.
        e.surfaces.Image1.SetPixel(15, y, clBlack);
        e.surfaces.Image1.SetPixel(16, y, clBlack);
    }
    // The reset told the listener of its name and its step. Those entries are dropped so that the
    // list speaks for the transforms alone.
    e.listener.heard.clear();
    EXPECT_FALSE(transformImage(e.document, Transform::FlipLeftRight));
    EXPECT_FALSE(transformImage(e.document, Transform::FlipTopBottom));
    EXPECT_FALSE(transformImage(e.document, Transform::Rotate180));
    EXPECT_FALSE(transformImage(e.document, Transform::ShiftUp));
    EXPECT_TRUE(e.listener.heard.empty());
    EXPECT_FALSE(e.document.modified());
    // Sideways the stripes do move, which shows that the refusals above come from equal pixels and
    // not from an image that cannot be transformed.
    EXPECT_TRUE(transformImage(e.document, Transform::ShiftRight));
}

// Every change of the image passes the document, which writes it to the
// journal, then lets the window repaint, then tells the listener: a kill at
// any moment never loses a step the screen showed.
TEST(DocumentSteps, EveryChangeIsJournalledOnceThenShownThenTold)
{
    struct Case {
        const char* name;
        void (*act)(Document&);
        StepKind step;
        std::optional<Tool> tool;
    };
    const Case cases[] = {
        {"a pen stroke",
            [](Document& d) {
                d.press(Tool::dot, MouseButton::Left, {3, 3});
                d.move(Tool::dot, {6, 3});
                d.release(Tool::dot, {6, 3});
            },
            StepKind::Stroke, Tool::dot},
        {"a line",
            [](Document& d) {
                // Two moves, so the line can be previewed at one end point before it settles at
                // (12, 20). No preview may reach the journal as a step of its own.
                d.press(Tool::line, MouseButton::Left, {3, 3});
                d.move(Tool::line, {9, 7});
                d.move(Tool::line, {12, 20});
                d.release(Tool::line, {12, 20});
            },
            StepKind::Stroke, Tool::line},
        {"a filled ellipse",
            [](Document& d) {
                d.press(Tool::fillen, MouseButton::Left, {2, 2});
                d.move(Tool::fillen, {20, 12});
                d.release(Tool::fillen, {20, 12});
            },
            StepKind::Stroke, Tool::fillen},
        {"a fill",
            [](Document& d) {
                // A fill has its own step kind, so the record is expected to name no tool although
                // one was used for the press.
                d.press(Tool::flood, MouseButton::Left, {10, 10});
                d.release(Tool::flood, {10, 10});
            },
            StepKind::Fill, std::nullopt},
        {"Undo", [](Document& d) { d.undo(); }, StepKind::Undo, std::nullopt},
        {"Redo",
            [](Document& d) {
                // Redo needs an Undo before it to have something to bring back, so this case makes
                // two steps.
                d.undo();
                d.redo();
            },
            StepKind::Redo, std::nullopt},
        {"a paste", [](Document& d) { d.replace(distinctPixels(), StepKind::Paste); }, StepKind::Paste, std::nullopt},
        {"a step from the history", [](Document& d) { d.replace(distinctPixels(), StepKind::Restore); },
            StepKind::Restore, std::nullopt},
        {"a flip", [](Document& d) { transformImage(d, Transform::FlipLeftRight); }, StepKind::FlipLeftRight,
            std::nullopt},
        {"a shift left", [](Document& d) { transformImage(d, Transform::ShiftLeft); }, StepKind::ShiftLeft,
            std::nullopt},
        {"a colour replaced", [](Document& d) { replaceColour(d, {1, 1}, clBlue); }, StepKind::ReplaceColour,
            std::nullopt},
        {"New", [](Document& d) { d.reset(clOlive, clWhite); }, StepKind::New, std::nullopt},
        {"Save", [](Document& d) { d.markSaved(); }, StepKind::Save, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Starting modified makes Save a real change: the image and the name stay the same, so the
        // mark is what sets its record apart from the last one.
        Editing e(Modified::Yes);

        c.act(e.document);

        // Redo's Undo is a step of its own before it.
        Events events = e.events;
        if (c.step == StepKind::Redo) {
            ASSERT_GE(events.size(), 2u);
            ASSERT_EQ(events.front(), journalled(StepKind::Undo));
            // The range ends one past the listener's event for the Undo, so its journal entry,
            // repaint and report go together and the list then begins with what Redo did.
            events.erase(events.begin(), std::find(events.begin(), events.end(), told(StepKind::Undo)) + 1);
        }
        // Previews may repaint while a stroke lasts; after the step is in the
        // journal the screen shows it once, and the listener hears it last.
        const auto written = std::find(events.begin(), events.end(), journalled(c.step));
        ASSERT_NE(written, events.end()) << "the step reached the journal";
        EXPECT_EQ(std::count(events.begin(), events.end(), journalled(c.step)), 1) << "once";
        // This counts journal events of whatever step, so it catches an extra step of another
        // kind, which the count above would let pass.
        EXPECT_EQ(std::count_if(
                      events.begin(), events.end(), [](const Event& ev) { return ev.kind == Event::Kind::Journal; }),
            1)
            << "and nothing else";
        // Save changes nothing on screen.
        const Events shown = c.step == StepKind::Save ? Events{told(c.step)} : Events{kRepaint, told(c.step)};
        // The whole tail is compared, so a second repaint fails, and so does one that comes after
        // the listener was told. A flip must leave exactly a repaint and then the report of
        // FlipLeftRight.
        EXPECT_EQ(Events(written + 1, events.end()), shown);

        const Journal::Record& kept = e.journal.kept.back();
        EXPECT_EQ(kept.kind, c.step);
        EXPECT_EQ(kept.tool, c.tool);
        EXPECT_EQ(kept.image, pixelsOf(e.surfaces.Image1)) << "the journal holds what the screen shows";
        EXPECT_EQ(kept.modified, e.document.modified());
        EXPECT_EQ(kept.fileName, e.document.file_name());
    }
}

TEST(DocumentSteps, WhatChangesNothingIsNoStep)
{
    struct Case {
        const char* name;
        void (*act)(Document&);
    };
    const Case cases[] = {
        {"a second Undo",
            [](Document& d) {
                // The first Undo is a real step. The second finds the checkpoint already shown and
                // must add nothing.
                d.undo();
                d.undo();
            }},
        {"Redo without an Undo", [](Document& d) { d.redo(); }},
        {"a pick",
            [](Document& d) {
                d.press(Tool::spoite, MouseButton::Left, {1, 1});
                d.release(Tool::spoite, {1, 1});
            }},
        {"a right press of the pen",
            [](Document& d) {
                d.press(Tool::dot, MouseButton::Right, {4, 4});
                d.release(Tool::dot, {4, 4});
            }},
        {"a pen stroke over its own colour",
            [](Document& d) {
                // The fixture's pen is still red and the pixel at (1, 1) is red already, so the
                // stroke leaves the image equal to the last record.
                d.press(Tool::dot, MouseButton::Left, {1, 1});
                d.release(Tool::dot, {1, 1});
            }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Editing e(Modified::Yes);
        // The one case that holds a real step is picked out by its name, so this text has to match
        // the entry in the table.
        const bool undoFirst = std::string_view(c.name) == "a second Undo";

        c.act(e.document);

        EXPECT_EQ(e.keptSince(), undoFirst ? 1u : 0u);
        EXPECT_EQ(std::count(e.events.begin(), e.events.end(), told(StepKind::Undo)), undoFirst ? 1 : 0);
    }
}

TEST(DocumentSteps, OpenAndSaveTellTheJournalOfTheFileBeforeTheStep)
{
    Editing e(Modified::Yes);
    // replace takes no file name, so the name is set first and is what the journal is told for the
    // Open. Naming adds no record, hence two below and not three.
    e.document.setFileName("b.bmp");
    e.document.replace(distinctPixels(), StepKind::Open);
    e.document.markSaved();

    EXPECT_EQ(e.journal.filesTouched, (std::vector<std::string>{"b.bmp", "b.bmp"}));
    ASSERT_EQ(e.keptSince(), 2u);
    // keptBefore is the index of the first record after the fixture's own, here the Open; the Save
    // is the last.
    const Journal::Record& opened = e.journal.kept[e.keptBefore];
    EXPECT_EQ(opened.kind, StepKind::Open);
    EXPECT_FALSE(opened.modified) << "an opened file is as it was read";
    EXPECT_EQ(pixelsOf(e.surfaces.buck_bmp), distinctPixels()) << "and Undo goes back no further";
    EXPECT_EQ(e.journal.kept.back().kind, StepKind::Save);
}

// The drawing's working copies of the colours follow the colour model and
// draw nothing themselves.
TEST(DocumentColours, TheImagesPenAndBrushAndThePenColourFollowTheModel)
{
    Editing e(Modified::Yes);
    ColourModel model;
    // The pen's colour is held twice, in the document's state and in the image's pen, and both
    // must follow the model. The brush is checked on the image.
    const auto expect = [&](Colour pen, Colour brush, const char* when) {
        EXPECT_EQ(e.document.state().pen_color, pen) << when;
        EXPECT_EQ(e.surfaces.Image1.pen.color, pen) << when;
        EXPECT_EQ(e.surfaces.Image1.brush.color, brush) << when;
    };
    // Joining passes on the model's present colours at once: the fixture's pen was red and turns
    // black before the model is changed.
    model.addListener(e.document);
    expect(clBlack, clWhite, "joined");
    model.setPen(clRed);
    expect(clRed, clWhite, "a pen colour");
    model.setBrush(clBlue);
    expect(clRed, clBlue, "a brush colour");
    EXPECT_EQ(e.surfaces.Image1.pen.mode, PenMode::Copy);
    EXPECT_EQ(pixelsOf(e.surfaces.Image1), e.drawn) << "a colour set draws nothing";
    // A journal entry, a repaint or a reported step would each have left an event, so an empty
    // list rules out all three.
    EXPECT_TRUE(e.events.empty()) << "and is no step";
    model.removeListener(e.document);
}

} // namespace
} // namespace tesmora
