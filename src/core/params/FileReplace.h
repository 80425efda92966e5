#pragma once

// Replacing a file so that a failure never destroys the one that was there: the new content is
// written to a temporary file beside it, synced to the disk and renamed over it. Used for
// PARAMS.TXT and for every file a command writes.

#include <filesystem>
#include <functional>
#include <iosfwd>
#include <string>

namespace pw {

// Writes the content into the stream; returns false to abandon the write (the user cancelled,
// or the content cannot be produced), and the old file then stays as it was.
using FileWriter = std::function<bool(std::ostream& out)>;

enum class ReplaceOutcome {
    Replaced,   // the file holds what the writer wrote
    Abandoned,  // the writer returned false; nothing changed
    Failed,     // nothing changed; error says why
};

struct ReplaceResult {
    ReplaceOutcome outcome = ReplaceOutcome::Failed;
    std::string error;  // the system's text ("No space left on device") when Failed
};

// Replaces `file` with what `write` writes. A link is followed: the file it points to is
// replaced and the link stays. A regular file is replaced through "<file>.tmp-<process id>"
// beside it: written, flushed and synced, given the permissions of the file it replaces, then
// renamed over it, and the folder synced; a file nobody may write (read-only) is refused
// rather than replaced. Something that is not a regular file (a device such as /dev/null, a
// pipe) is written in place. On any failure the temporary file is removed.
ReplaceResult ReplaceFile(const std::filesystem::path& file, const FileWriter& write);

}  // namespace pw
