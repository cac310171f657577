/*
 * Translates a document step into the recorder's terms, a continuing step replacing the one before
 * it; the recorder's answer counts only for Kept::IfChanged, any other step being reported as
 * kept.
 */
#include "document/recorded_journal.h"

namespace tesmora {

bool RecordedJournal::keep(const Entry& entry, Kept when)
{
    const recovery::Recorder::What what{entry.kind, entry.tool,
        entry.continues ? recovery::format::Replaces::TheStepBefore : recovery::format::Replaces::No};
    const recovery::Recorder::Document document{entry.fileName, entry.modified, entry.pixels};
    if (when == Kept::IfChanged)
        return m_recorder.recordIfChanged(what, document);
    m_recorder.record(what, document);
    return true;
}

} // namespace tesmora
