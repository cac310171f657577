#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace tesmora {

// What the user did, as one completed step of the image. The numbers are
// written to journals: never renumber, never reuse; a new kind takes the
// next number and a row of its own in kSteps below.
enum class StepKind : std::uint8_t {
    Stroke = 0,
    Fill = 1,
    Paste = 2,
    Drop = 3, // written by older versions; a drop is now an Open
    Open = 4,
    New = 5,
    Undo = 6,
    Redo = 7,
    Restore = 8, // an older step brought back from the history
    Save = 9,
    FlipLeftRight = 10,
    FlipTopBottom = 11,
    RotateRight = 12,
    RotateLeft = 13,
    Rotate180 = 14,
    Shift = 15, // one pixel, direction not kept; written by older versions
    ReplaceColour = 16,
    ShiftUp = 17,
    ShiftDown = 18,
    ShiftLeft = 19,
    ShiftRight = 20,
    Move = 21, // a selection's pixels moved
    Duplicate = 22, // a selection's pixels copied and moved
    Cut = 23,
    Delete = 24, // a selection's pixels made transparent
    Outline = 25, // an outline in the pen colour round what is drawn
};

// The kind added last: a new kind goes after it, takes its place here and
// gets its row at the end of kSteps, which is then checked to hold one row
// for every kind up to it.
inline constexpr StepKind kNewestStepKind = StepKind::Outline;

// Where Undo goes once a step has put a new image in place.
enum class Checkpoint {
    Before, // taken from the image being replaced: Undo takes the step back
    After, // taken from the new image: Undo goes back no further than it
    Keep, // left as it was
};

// Whether the image counts as changed since it was last blanked, opened or
// saved.
enum class Modified { No, Yes };

// What a step does to the modified mark.
enum class MarksModified { No, Yes, AsItWas };

// When the step is kept: always, or only when it changed the image, its
// name or its mark (a stroke that drew nothing, a second Undo).
enum class Kept { Always, IfChanged };

// Whether this version still writes the kind, or only reads it from older
// journals.
enum class Written { Yes, OnlyByOlderVersions };

// Whether the step read or wrote the document's file, which the journal
// then knows again.
enum class TouchesFile { No, Yes };

// Everything the editor knows of a kind of step.
struct StepFacts {
    StepKind kind;
    // The history's name for the step (UTF-8); a stroke is named after its
    // tool, and this is its name when the tool is not known.
    std::string_view historyName;
    Checkpoint checkpoint;
    MarksModified modified;
    Kept kept;
    TouchesFile file;
    Written written;
};

inline constexpr std::array kSteps{
    StepFacts{
        StepKind::Stroke, "描画", Checkpoint::Keep, MarksModified::Yes, Kept::IfChanged, TouchesFile::No, Written::Yes},
    StepFacts{StepKind::Fill, "塗りつぶし", Checkpoint::Keep, MarksModified::Yes, Kept::IfChanged, TouchesFile::No,
        Written::Yes},
    StepFacts{StepKind::Paste, "貼り付け", Checkpoint::Before, MarksModified::Yes, Kept::Always, TouchesFile::No,
        Written::Yes},
    StepFacts{StepKind::Drop, "開く", Checkpoint::After, MarksModified::No, Kept::Always, TouchesFile::Yes,
        Written::OnlyByOlderVersions},
    StepFacts{
        StepKind::Open, "開く", Checkpoint::After, MarksModified::No, Kept::Always, TouchesFile::Yes, Written::Yes},
    StepFacts{
        StepKind::New, "新規作成", Checkpoint::After, MarksModified::No, Kept::Always, TouchesFile::No, Written::Yes},
    StepFacts{StepKind::Undo, "元に戻す", Checkpoint::Keep, MarksModified::AsItWas, Kept::IfChanged, TouchesFile::No,
        Written::Yes},
    StepFacts{StepKind::Redo, "やり直し", Checkpoint::Keep, MarksModified::AsItWas, Kept::Always, TouchesFile::No,
        Written::Yes},
    StepFacts{StepKind::Restore, "履歴から戻す", Checkpoint::Before, MarksModified::Yes, Kept::Always, TouchesFile::No,
        Written::Yes},
    StepFacts{
        StepKind::Save, "保存", Checkpoint::Keep, MarksModified::No, Kept::Always, TouchesFile::Yes, Written::Yes},
    StepFacts{StepKind::FlipLeftRight, "左右反転", Checkpoint::Before, MarksModified::Yes, Kept::Always,
        TouchesFile::No, Written::Yes},
    StepFacts{StepKind::FlipTopBottom, "上下反転", Checkpoint::Before, MarksModified::Yes, Kept::Always,
        TouchesFile::No, Written::Yes},
    StepFacts{StepKind::RotateRight, "右へ90度回転", Checkpoint::Before, MarksModified::Yes, Kept::Always,
        TouchesFile::No, Written::Yes},
    StepFacts{StepKind::RotateLeft, "左へ90度回転", Checkpoint::Before, MarksModified::Yes, Kept::Always,
        TouchesFile::No, Written::Yes},
    StepFacts{StepKind::Rotate180, "180度回転", Checkpoint::Before, MarksModified::Yes, Kept::Always, TouchesFile::No,
        Written::Yes},
    StepFacts{StepKind::Shift, "ずらす", Checkpoint::Before, MarksModified::Yes, Kept::Always, TouchesFile::No,
        Written::OnlyByOlderVersions},
    StepFacts{StepKind::ReplaceColour, "色の置き換え", Checkpoint::Before, MarksModified::Yes, Kept::Always,
        TouchesFile::No, Written::Yes},
    StepFacts{StepKind::ShiftUp, "上へずらす", Checkpoint::Before, MarksModified::Yes, Kept::Always, TouchesFile::No,
        Written::Yes},
    StepFacts{StepKind::ShiftDown, "下へずらす", Checkpoint::Before, MarksModified::Yes, Kept::Always, TouchesFile::No,
        Written::Yes},
    StepFacts{StepKind::ShiftLeft, "左へずらす", Checkpoint::Before, MarksModified::Yes, Kept::Always, TouchesFile::No,
        Written::Yes},
    StepFacts{StepKind::ShiftRight, "右へずらす", Checkpoint::Before, MarksModified::Yes, Kept::Always, TouchesFile::No,
        Written::Yes},
    StepFacts{
        StepKind::Move, "移動", Checkpoint::Before, MarksModified::Yes, Kept::Always, TouchesFile::No, Written::Yes},
    StepFacts{StepKind::Duplicate, "複製", Checkpoint::Before, MarksModified::Yes, Kept::Always, TouchesFile::No,
        Written::Yes},
    StepFacts{
        StepKind::Cut, "切り取り", Checkpoint::Before, MarksModified::Yes, Kept::Always, TouchesFile::No, Written::Yes},
    StepFacts{
        StepKind::Delete, "削除", Checkpoint::Before, MarksModified::Yes, Kept::Always, TouchesFile::No, Written::Yes},
    StepFacts{StepKind::Outline, "縁取り", Checkpoint::Before, MarksModified::Yes, Kept::Always, TouchesFile::No,
        Written::Yes},
};

// Each row stands at its kind's number, so a kind finds its row by index
// and a row missing or out of order does not build.
consteval bool stepsInJournalOrder()
{
    for (std::size_t i = 0; i < kSteps.size(); ++i) {
        if (static_cast<std::size_t>(kSteps[i].kind) != i)
            return false;
    }
    return true;
}
static_assert(stepsInJournalOrder(), "kSteps holds one row per StepKind, in the order of their numbers");
static_assert(kSteps.size() == static_cast<std::size_t>(kNewestStepKind) + 1, "every StepKind has its row in kSteps");

// The highest number a journal may hold.
inline constexpr std::uint8_t kLastStepKind = static_cast<std::uint8_t>(kSteps.back().kind);

constexpr const StepFacts& stepFacts(StepKind kind) noexcept { return kSteps[static_cast<std::size_t>(kind)]; }

} // namespace tesmora
