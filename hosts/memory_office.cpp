/*
 * Builds host factories over the three shared in-memory programs and switches their verbose log
 * together.
 */
#include "hosts/memory_office.h"

#include "hosts/memory_presentation.h"
#include "hosts/memory_spreadsheet.h"
#include "hosts/memory_word.h"

namespace norvane {

HostFactories MemoryOffice::Factories() const {
  HostFactories f;
  // The lambda copies the shared pointer, so every application object it makes works on the same
  // MemoryProgram and keeps it alive.
  f.word = [p = word] { return MakeMemoryWordApplication(p); };
  f.spreadsheet = [p = spreadsheet] { return MakeMemorySpreadsheetApplication(p); };
  f.presentation = [p = presentation] { return MakeMemoryPresentationApplication(p); };
  return f;
}

void MemoryOffice::SetLog(std::ostream* log) {
  word->log = log;
  spreadsheet->log = log;
  presentation->log = log;
}

}  // namespace norvane
