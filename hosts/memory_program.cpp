/*
 * Keeps the open documents of one in-memory office program in the order they arrived, together
 * with the one in front. It carries out the open, save-as, activate and close steps that the
 * application and document objects ask for. Open and SaveAs touch real files, and every call logs
 * itself first when a log stream is set. The test switches are read afresh on each call.
 */
#include "hosts/memory_program.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "documents/host_interfaces.h"

namespace norvane {
namespace fs = std::filesystem;

MemoryProgram::MemoryProgram(std::string program, std::string extension)
    : program_(std::move(program)), extension_(std::move(extension)) {}

void MemoryProgram::Log(const std::string& line) const {
  if (log) *log << program_ << ": " << line << '\n';
}

// (caption, content) as the office tests of the command line, the automation and the documents
// call it in a great many places; the content is usually a long literal, the caption a name.
// NOLINTNEXTLINE(bugprone-easily-swappable-parameters)
std::shared_ptr<MemoryDocument> MemoryProgram::Create(const std::string& caption,
                                                      std::string content) {
  // No check is made for a caption already in use, so two documents can share a full name, and
  // Find then returns the earlier one.
  auto doc = std::make_shared<MemoryDocument>();
  doc->name = caption;
  doc->content = std::move(content);
  documents_.push_back(doc);
  active_ = doc;
  return doc;
}

// The whole FullName string is compared, so "a/b.rtf" does not match "./a/b.rtf" or any other
// spelling of the same file.
std::shared_ptr<MemoryDocument> MemoryProgram::Find(const std::string& full_name) const {
  for (const auto& doc : documents_)
    if (doc->FullName() == full_name) return doc;
  return nullptr;
}

std::shared_ptr<MemoryDocument> MemoryProgram::ActiveOrThrow() const {
  if (!active_) throw HostError(program_ + ": no document is open");
  return active_;
}

std::shared_ptr<MemoryDocument> MemoryProgram::At(int index) const {
  if (index < 1 || index > static_cast<int>(documents_.size()))
    throw HostError(program_ + ": no document number " + std::to_string(index));
  return documents_[index - 1];
}

std::shared_ptr<MemoryDocument> MemoryProgram::Open(const std::string& path, bool read_only) {
  Log("open " + path + (read_only ? " read-only" : " read-write"));
  // The failure counter is spent before the already-open check, so a failing open throws even for
  // a document that is already open.
  if (failing_opens > 0) {
    --failing_opens;
    throw HostError(program_ + ": the program refused to open " + path);
  }
  // A document opened from the same path string is brought to the front without reading the file
  // again, so changes to the file since then are not seen.
  if (auto open = Find(path)) {
    active_ = open;
    return open;
  }
  std::ifstream in(path, std::ios::binary);
  if (!in) throw HostError(program_ + ": cannot open " + path);
  auto doc = std::make_shared<MemoryDocument>();
  doc->content.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  // bad() signals a read error, not the normal end of the file that ends the copy above.
  if (in.bad()) throw HostError(program_ + ": cannot read " + path);
  // "/docs/a.ppt" gives name "a.ppt" and folder "/docs"; a bare "a.ppt" gives folder "", so
  // FullName is "a.ppt" again and Find can match it later.
  const fs::path p(path);
  doc->name = p.filename().string();
  doc->folder = p.parent_path().string();
  documents_.push_back(doc);
  active_ = doc;
  return doc;
}

void MemoryProgram::SaveAs(MemoryDocument& doc, const std::string& file_name, int file_format) {
  Log("save " + doc.name + " as " + file_name + " (format " + std::to_string(file_format) + ")");
  // on_save runs before the failure counter is checked, so the slowness it simulates happens even
  // for saves that are set to fail.
  if (on_save) on_save();
  if (failing_saves > 0) {
    --failing_saves;
    throw HostError(program_ + ": the program refused to save " + file_name);
  }
  fs::path p(file_name);
  // With extension "rtf", "out/report" becomes "out/report.rtf" while "out/report.txt" is kept; a
  // dot file such as ".hidden" has no extension, so it becomes ".hidden.rtf".
  if (add_extension && !p.has_extension()) p += "." + extension_;
  if (save_writes_file) {
    std::ofstream out(p, std::ios::binary | std::ios::trunc);
    out.write(doc.content.data(), static_cast<std::streamsize>(doc.content.size()));
    out.close();
    // close flushes the stream, so checking it afterwards catches a failure in opening, writing or
    // flushing alike.
    if (!out) throw HostError(program_ + ": cannot write " + p.string());
  }
  // The document is renamed even when save_writes_file is false, so its FullName then points at a
  // file that was never written.
  doc.name = p.filename().string();
  doc.folder = p.parent_path().string();
  doc.modified = false;
}

// Maps a reference back to the program's owning pointer by address; a document already closed, or
// one this program never held, throws.
std::shared_ptr<MemoryDocument> MemoryProgram::Share(MemoryDocument& doc) const {
  for (const auto& d : documents_)
    if (d.get() == &doc) return d;
  throw HostError(program_ + ": the document " + doc.name + " is no longer open");
}

void MemoryProgram::Activate(MemoryDocument& doc) {
  Log("activate " + doc.FullName());
  active_ = Share(doc);
}

void MemoryProgram::Close(MemoryDocument& doc) {
  Log("close " + doc.FullName());
  auto shared = Share(doc);
  // Share has just found this pointer in documents_, so find cannot return end here.
  documents_.erase(std::find(documents_.begin(), documents_.end(), shared));
  // Closing the front document puts the last one in the list in front, not the one that was active
  // before it; with none left, Active returns nullptr.
  if (active_ == shared) active_ = documents_.empty() ? nullptr : documents_.back();
}

void MemoryProgram::SetTitle(MemoryDocument& doc, const std::string& title) const {
  Log("title " + doc.FullName() + ": " + title);
  doc.title = title;
}

void MemoryProgram::SetModified(MemoryDocument& doc, bool modified) const {
  Log(std::string(modified ? "modified " : "unmodified ") + doc.FullName());
  doc.modified = modified;
}

void MemoryProgram::SetVisible(bool on) {
  Log(on ? "show" : "hide");
  visible = on;
}

}  // namespace norvane
