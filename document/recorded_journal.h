#pragma once

#include "document/step_journal.h"
#include "recovery/recorder.h"

namespace tesmora {

// The document's steps kept by the recovery recorder: in the history and,
// once it has one, in this run's journal.
class RecordedJournal final : public StepJournal {
public:
    explicit RecordedJournal(recovery::Recorder& recorder) : m_recorder(recorder) { }

    bool keep(const Entry& entry, Kept when) override;
    void fileReadOrWritten(const std::string& path) override { m_recorder.fileReadOrWritten(path); }
    void adopt(const recovery::History& recovered) override { m_recorder.adopt(recovered); }

private:
    recovery::Recorder& m_recorder;
};

} // namespace tesmora
