// The three in-memory office programs together, and the factories that hand the library new
// application objects of them (every object of one program sees the same open documents, as
// the automation objects of one running office program do).
#pragma once

#include <memory>
#include <ostream>

#include "documents/session.h"
#include "hosts/memory_program.h"

namespace norvane {

struct MemoryOffice {
  std::shared_ptr<MemoryProgram> word = std::make_shared<MemoryProgram>("word", "rtf");
  std::shared_ptr<MemoryProgram> spreadsheet =
      std::make_shared<MemoryProgram>("spreadsheet", "xml");
  std::shared_ptr<MemoryProgram> presentation =
      std::make_shared<MemoryProgram>("presentation", "ppt");

  // Factories for Session().office.hosts; each call makes a new application object.
  HostFactories Factories() const;
  // Verbose mode: all three programs describe every call on log (nullptr: quiet).
  void SetLog(std::ostream* log);
};

}  // namespace norvane
