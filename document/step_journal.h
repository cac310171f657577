#pragma once

#include "core/colour.h"
#include "core/steps.h"
#include "core/tool.h"

#include <optional>
#include <span>
#include <string>

namespace tesmora::recovery {
class History;
}

namespace tesmora {

// Where the document writes each step the moment it completes, before the
// screen shows it, so that what the user saw is never lost by a kill.
class StepJournal {
public:
    // A step with the document as it leaves it.
    struct Entry {
        StepKind kind;
        std::optional<Tool> tool; // set for strokes
        const std::string& fileName;
        bool modified;
        std::span<const Colour> pixels; // the whole image, row by row
        // The step goes on from the one before it: a floating piece moved
        // again is still the one step that lifted it, and its newest image
        // takes the place of the one before in the history.
        bool continues = false;
    };

    virtual ~StepJournal() = default;

    // Keeps the step; with Kept::IfChanged only when the image, its name or
    // its mark differ from the last step kept. Returns whether it was kept.
    virtual bool keep(const Entry& entry, Kept when) = 0;
    // The document's file was just read or written at path.
    virtual void fileReadOrWritten(const std::string& path) = 0;
    // Carries on from the steps of a run that died.
    virtual void adopt(const recovery::History& recovered) = 0;
};

} // namespace tesmora
