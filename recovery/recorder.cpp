#include "recovery/recorder.h"

#include "recovery/file_identity.h"

#include <algorithm>

namespace tesmora::recovery {

Recorder::~Recorder()
{
    if (m_writer)
        m_writer->close();
}

bool Recorder::startJournal(const JournalFolder& folder)
{
    m_writer = JournalWriter::create(folder);
    if (!m_writer)
        return false;
    // The steps so far are the journal's beginning, and read back from it
    // from now on.
    History before = std::move(m_history);
    m_history = History(m_budget, m_writer->records());
    before.forEachOldestFirst([this](const Step& step) { keep(step); });
    return true;
}

void Recorder::keep(const Step& step, format::Replaces replaces)
{
    const bool replacing = replaces == format::Replaces::TheStepBefore && m_history.size() > 1;
    // A step in place of another holds its whole image, which no reader
    // needs the step before it for.
    format::ImagePacker::Packed packed =
        replacing ? format::packImage(step.image, nullptr) : m_history.pack(step.image);
    std::optional<RecordPlace> place;
    if (m_writer)
        place = m_writer->appendPacked(step.info, packed, replacing ? replaces : format::Replaces::No);
    if (replacing)
        m_history.replaceNewest(step, std::move(packed), place);
    else
        m_history.push(step, std::move(packed), place);
}

std::optional<FileIdentity> Recorder::identityFor(const std::string& fileName) const
{
    if (fileName.empty() || fileName != m_identityPath)
        return std::nullopt;
    return m_identity;
}

void Recorder::record(What what, const Document& document)
{
    Step step;
    step.info.kind = what.kind;
    step.info.tool = what.tool;
    step.info.timeMs = nowUnixMs();
    step.info.fileName = document.fileName;
    step.info.file = identityFor(document.fileName);
    step.info.modified = document.modified;
    std::copy_n(document.pixels.begin(), std::min(document.pixels.size(), step.image.size()), step.image.begin());
    if (startsAnImage(what.kind))
        m_history.clear();
    keep(step, what.replaces);
}

bool Recorder::recordIfChanged(What what, const Document& document)
{
    // The last step as the history holds it: nothing else is kept about it.
    if (!m_history.empty()) {
        const StepInfo last = m_history.info(0);
        const Image& image = m_history.newestImage();
        const bool same = document.modified == last.modified && document.fileName == last.fileName &&
            document.pixels.size() == image.size() && std::equal(image.begin(), image.end(), document.pixels.begin());
        if (same)
            return false;
    }
    record(what, document);
    return true;
}

void Recorder::fileReadOrWritten(const std::string& path)
{
    m_identityPath = path;
    m_identity = currentIdentity(path);
}

void Recorder::adopt(const History& recovered)
{
    // Only the last image's steps: the ones before its New or Open were
    // another image's. Index 0 is the newest step.
    std::size_t start = 0;
    while (start + 1 < recovered.size() && !startsAnImage(recovered.info(start).kind))
        ++start;
    // This run's journal becomes the copy, in place of the image it held;
    // the recovered journal stays the one offered until the copy is whole.
    const bool copying = m_writer && m_writer->beginAdoption();
    m_history.clear();
    recovered.forEachOldestFirst(start + 1, [this](const Step& step) { keep(step); });
    if (copying)
        m_writer->finishAdoption(recovered.records());
    if (!m_history.empty()) {
        const StepInfo last = m_history.info(0);
        m_identityPath = last.fileName;
        m_identity = last.file;
    }
}

bool Recorder::takeFailureNotice() noexcept { return m_writer && m_writer->takeFailureNotice(); }

void Recorder::closeAndRemove()
{
    if (m_writer)
        m_writer->closeAndRemove();
    m_writer.reset();
}

void Recorder::closeForSignal()
{
    if (!m_writer)
        return;
    if (!m_history.empty() && m_history.info(0).modified)
        m_writer->close();
    else
        m_writer->closeAndRemove();
    m_writer.reset();
}

} // namespace tesmora::recovery
