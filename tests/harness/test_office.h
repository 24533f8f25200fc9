// One headless office per test program, with its own profile in a temporary folder, reached
// over a pipe named after the test process; ended (its whole process group) afterwards.
#pragma once

#include <com/sun/star/frame/XModel.hpp>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include "hosts/libreoffice/office_link.h"

namespace norvane::testing {

class TestOffice {
 public:
  // Starts soffice and waits (bounded) until it accepts; throws std::runtime_error on failure.
  // prepare runs first, with the profile's file URL (to add extensions to it, say). connection:
  // where it accepts; "" for a pipe named after the test process.
  explicit TestOffice(const std::function<void(const std::string&)>& prepare = {},
                      std::string connection = "");
  ~TestOffice();
  TestOffice(const TestOffice&) = delete;
  TestOffice& operator=(const TestOffice&) = delete;

  const std::string& connection() const { return connection_; }
  const std::shared_ptr<OfficeLink>& link() const { return link_; }
  // Kills the office at once, as a crash would.
  void Kill();
  // Stops the office's processes (SIGSTOP), as a hung office; Resume() lets them run again. An
  // office still stopped at the end is killed rather than asked to end.
  void Stop();
  void Resume();
  // Closes every document the office holds.
  void CloseAll();

  // A new, never-saved document of the given factory ("swriter", "scalc", "simpress"), made the
  // desktop's current one.
  css::uno::Reference<css::frame::XModel> NewDocument(const char* factory);
  // The whole text of a Writer document, the string in cell A1 of a Calc document's first
  // sheet, the slide count of an Impress document.
  static std::string WriterText(const css::uno::Reference<css::frame::XModel>& doc);
  static void SetWriterText(const css::uno::Reference<css::frame::XModel>& doc,
                            const std::string& utf8);
  static std::string CellA1(const css::uno::Reference<css::frame::XModel>& doc);
  static void SetCellA1(const css::uno::Reference<css::frame::XModel>& doc,
                        const std::string& utf8);
  static int SlideCount(const css::uno::Reference<css::frame::XModel>& doc);
  static void AddSlides(const css::uno::Reference<css::frame::XModel>& doc, int count);
  // The desktop's current component as a model (null when none).
  css::uno::Reference<css::frame::XModel> Current() const;
  // The open document loaded from path, or null.
  css::uno::Reference<css::frame::XModel> Find(const std::filesystem::path& path) const;

 private:
  std::filesystem::path folder_;
  std::string connection_;
  int pid_ = -1;
  bool stopped_ = false;
  std::shared_ptr<OfficeLink> link_;
};

}  // namespace norvane::testing
