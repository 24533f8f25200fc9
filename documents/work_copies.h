// Housekeeping of the work folders: the copies of documents the office no longer holds.
#pragma once

#include "documents/session.h"

namespace norvane {

// Copies older than this are the ones RemoveUnheldWorkCopies may remove: a younger one may be
// on its way into an office that has not loaded it yet.
inline constexpr int kWorkCopyQuietSeconds = 60;

// Removes from context.work_folder the copies (and their records) that no document of the word
// processor, spreadsheet or presentation program holds, that no office has locked (a
// ".~lock.NAME#" beside them) and that are older than kWorkCopyQuietSeconds; records whose
// copy is gone go too. Hidden files and unfinished replacements are left alone. When a
// program cannot say what it holds, nothing is removed. Throws nothing.
void RemoveUnheldWorkCopies(const ExchangeContext& context);

}  // namespace norvane
