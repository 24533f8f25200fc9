// The common core of the in-memory office programs: a list of open documents, each with its
// bytes, a folder and a name; save-as writes a real file and open reads one. Used by the
// in-memory word processor, spreadsheet program and presentation program.
#pragma once

#include <functional>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

namespace norvane {

// One document held by an in-memory program.
struct MemoryDocument {
  std::string name;     // file name, or a caption such as "Document1" before the first save
  std::string folder;   // folder of the file without a trailing "/", "" before the first save
  std::string content;  // the bytes save-as writes
  std::string title;    // the window title set by SetTitle; "" shows the name
  bool modified = false;
  std::string FullName() const { return folder.empty() ? name : folder + "/" + name; }
};

class MemoryProgram {
 public:
  // program names this program in the verbose log ("word", ...); extension is the one save-as
  // gives a file name that has none (as the office programs do), without the dot.
  MemoryProgram(std::string program, std::string extension);

  // ---- what tests and the command line set up ----
  bool add_extension = true;      // save-as appends "." + extension to a name without one
  int failing_opens = 0;          // the next N opens throw HostError ("fails once, twice")
  int failing_saves = 0;          // the next N save-as calls throw HostError
  std::function<void()> on_save;  // runs at the start of every save-as (a slow program)
  bool save_writes_file = true;   // false: save-as succeeds but leaves no file behind
  std::ostream* log = nullptr;    // verbose mode: every call is described on this stream
  bool visible = false;
  int applications_created = 0;  // application objects handed out for this program

  // A new, never-saved document holding content; it becomes the active one.
  std::shared_ptr<MemoryDocument> Create(const std::string& caption, std::string content);
  // Open documents in the order they were opened or created.
  const std::vector<std::shared_ptr<MemoryDocument>>& Documents() const { return documents_; }
  // The front document; nullptr when none is open.
  std::shared_ptr<MemoryDocument> Active() const { return active_; }
  // The open document with this full name, or nullptr.
  std::shared_ptr<MemoryDocument> Find(const std::string& full_name) const;

  // ---- what the application and document objects do (throw HostError on failure) ----
  std::shared_ptr<MemoryDocument> ActiveOrThrow() const;
  std::shared_ptr<MemoryDocument> At(int index) const;  // 1-based
  // Reads the file at path into a document (an already open one is brought to the front).
  std::shared_ptr<MemoryDocument> Open(const std::string& path, bool read_only);
  // Writes doc's bytes to file_name (plus the extension when it has none); the document then
  // lives in that file's folder under that file's name.
  void SaveAs(MemoryDocument& doc, const std::string& file_name, int file_format);
  void Activate(MemoryDocument& doc);
  void Close(MemoryDocument& doc);
  void SetVisible(bool on);
  void SetTitle(MemoryDocument& doc, const std::string& title) const;
  void SetModified(MemoryDocument& doc, bool modified) const;
  // Writes one line to the verbose log, when there is one.
  void Log(const std::string& line) const;

 private:
  std::shared_ptr<MemoryDocument> Share(MemoryDocument& doc) const;

  std::string program_;
  std::string extension_;
  std::vector<std::shared_ptr<MemoryDocument>> documents_;
  std::shared_ptr<MemoryDocument> active_;
};

}  // namespace norvane
