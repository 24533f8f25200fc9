// One document of the office and the desktop's lists of them, by kind. Every call may throw
// HostError with the office's reason.
#pragma once

#include <com/sun/star/frame/XModel.hpp>
#include <memory>
#include <string>
#include <vector>

#include "hosts/libreoffice/office_link.h"

namespace norvane::lo {

enum class Kind { kText, kSpreadsheet, kPresentation };

class OfficeDocument {
 public:
  OfficeDocument(std::shared_ptr<OfficeLink> link,
                 const css::uno::Reference<css::frame::XModel>& model, Kind kind)
      : link_(std::move(link)), model_(model), kind_(kind) {}

  std::string Name();      // file name of its location; the window's title when never saved
  std::string Path();      // folder of its location, "" when never saved
  std::string FullName();  // the location's path, or Name() when never saved
  // Stores it as file (plus the kind's extension when the name has none) with the filter of
  // format: kFileFormatRtf for text, kFileFormatXmlSpreadsheet for spreadsheets,
  // kFileFormatPresentation for presentations; the document then lives in that file. Calc can
  // only export XML Spreadsheet 2003: the workbook is exported, then attached to the written
  // file and marked unmodified, so it reports that file as its location. Other formats throw
  // HostError.
  void SaveAs(const std::string& file, int format);
  void Activate();  // its window to the front, and the desktop's current component
  void Close();     // closes it without asking, as the office's API does
  // The title of its frame (the window's caption before the program's name); "" gives the
  // office's own title back. A document without a window keeps its title.
  void SetTitle(const std::string& title);
  void SetModified(bool modified);  // the office's modified flag
  const css::uno::Reference<css::frame::XModel>& Model() const { return model_; }

 private:
  std::shared_ptr<OfficeLink> link_;
  css::uno::Reference<css::frame::XModel> model_;
  Kind kind_;
};

// The desktop's documents of kind, in the desktop's component order.
std::vector<css::uno::Reference<css::frame::XModel>> DocumentsOf(OfficeLink& link, Kind kind);
// The desktop's current component when it is a document of kind; null otherwise.
css::uno::Reference<css::frame::XModel> ActiveOf(OfficeLink& link, Kind kind);
// Opens path (a document already open there is brought to the front); throws HostError when
// it fails or the file is not a document of kind (which is then closed again).
css::uno::Reference<css::frame::XModel> Load(OfficeLink& link, Kind kind, const std::string& path,
                                             bool read_only, bool as_template = false,
                                             bool hidden = false);
// Shows or hides the windows of the desktop's documents of kind.
void SetVisible(OfficeLink& link, Kind kind, bool visible);
// "Writer", "Calc" or "Impress".
const char* ProgramName(Kind kind);

}  // namespace norvane::lo
