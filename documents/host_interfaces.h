// The office programs as the document routines see them: the few calls the routines make,
// in each program's own terms. Names and paths are UTF-8; a folder Path() has no trailing "/".
// Any call may throw HostError when the program refuses it. The routines make one call at a
// time, but not always from one thread: a SaveAs runs on a helper thread while the user
// interface's thread waits for it.
#pragma once

#include <memory>
#include <stdexcept>
#include <string>
#include <utility>

#include "platform/user_interface.h"

namespace norvane {

// A call of an office program failed: what() in plain words, Details() the program's own text.
struct HostError : std::runtime_error, WithDetails {
  // The plain words first, the program's own text second, as every error with details takes them.
  // NOLINTNEXTLINE(bugprone-easily-swappable-parameters)
  explicit HostError(const std::string& message, std::string technical = {})
      : std::runtime_error(message), WithDetails(std::move(technical)) {}
};

// The file formats the routines save in, by the office programs' own numbers, which SaveAs
// takes; a program asked for a format it cannot write throws HostError.
enum FileFormat : int {
  kFileFormatPresentation = 1,     // PowerPoint 97 presentation
  kFileFormatRtf = 6,              // Rich Text Format
  kFileFormatXmlSpreadsheet = 46,  // XML Spreadsheet 2003
};

// ---- word processor -------------------------------------------------------------------
class WordDocument {
 public:
  virtual ~WordDocument() = default;
  virtual std::string Name() = 0;  // file name the program keeps it under
  virtual std::string Path() = 0;  // folder of that file, "" for a never-saved document
  // Saves under fileName in fileFormat (kFileFormatRtf); the document then lives at that path.
  virtual void SaveAs(const std::string& file_name, int file_format) = 0;
  virtual void Activate() = 0;  // brings the document to the front
  virtual void Close() = 0;     // closes with the program's own default about unsaved changes
  // The title its window shows in place of the file name ("" gives the program's own back).
  virtual void SetTitle(const std::string& title) = 0;
  // Marks it changed since its last save (true) or saved (false).
  virtual void SetModified(bool modified) = 0;
};

class WordApplication {
 public:
  virtual ~WordApplication() = default;
  virtual int DocumentsCount() = 0;
  virtual std::shared_ptr<WordDocument> Document(int index) = 0;  // 1-based; throws out of range
  virtual std::shared_ptr<WordDocument> ActiveDocument() = 0;     // throws HostError when none
  // Opens the file (readOnly false: read-write); returns the opened document.
  virtual std::shared_ptr<WordDocument> OpenDocument(const std::string& path, bool read_only) = 0;
  virtual void SetVisible(bool visible) = 0;
};

// ---- spreadsheet program --------------------------------------------------------------
class Workbook {
 public:
  virtual ~Workbook() = default;
  virtual std::string Name() = 0;
  virtual std::string Path() = 0;
  virtual std::string FullName() = 0;  // Path() + "/" + Name(), or Name() when never saved
  // fileFormat kFileFormatXmlSpreadsheet; accessMode 1 = no change.
  virtual void SaveAs(const std::string& file_name, int file_format, int access_mode) = 0;
  virtual void Activate() = 0;
  // The title its window shows in place of the file name ("" gives the program's own back).
  virtual void SetTitle(const std::string& title) = 0;
  // Marks it changed since its last save (true) or saved (false).
  virtual void SetModified(bool modified) = 0;
};

class SpreadsheetApplication {
 public:
  virtual ~SpreadsheetApplication() = default;
  virtual int WorkbooksCount() = 0;
  virtual std::shared_ptr<Workbook> WorkbookAt(int index) = 0;  // 1-based
  virtual std::shared_ptr<Workbook> ActiveWorkbook() = 0;       // throws HostError when none
  virtual std::shared_ptr<Workbook> OpenWorkbook(const std::string& path, bool read_only) = 0;
  virtual void SetVisible(bool visible) = 0;
};

// ---- presentation program -------------------------------------------------------------
class Presentation {
 public:
  virtual ~Presentation() = default;
  virtual std::string Name() = 0;
  virtual std::string Path() = 0;
  virtual std::string FullName() = 0;
  // fileFormat kFileFormatPresentation; embedTrueTypeFonts -2 = mixed.
  virtual void SaveAs(const std::string& file_name, int file_format, int embed_true_type_fonts) = 0;
  // The title its window shows in place of the file name ("" gives the program's own back).
  virtual void SetTitle(const std::string& title) = 0;
  // Marks it changed since its last save (true) or saved (false).
  virtual void SetModified(bool modified) = 0;
};

class PresentationApplication {
 public:
  virtual ~PresentationApplication() = default;
  virtual int PresentationsCount() = 0;
  virtual std::shared_ptr<Presentation> PresentationAt(int index) = 0;  // 1-based
  virtual std::shared_ptr<Presentation> ActivePresentation() = 0;  // throws HostError when none
  virtual std::shared_ptr<Presentation> OpenPresentation(const std::string& path, bool read_only,
                                                         bool untitled, bool with_window) = 0;
  virtual void SetVisible(bool visible) = 0;
};

}  // namespace norvane
