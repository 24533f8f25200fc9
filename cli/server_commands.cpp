// ls, mkdir, rm, get and put: the server operations of the dialog and of the document routines,
// without a window. Every command takes the same connection options (ConnectionOptions); the
// password comes from $NORVANE_PASSWORD or, with --password-stdin, from standard input, never
// from the command line. How a call ended without an answer (a fault, the connection message)
// goes to standard error (cli/call_messages.h), with a progress bar for long transfers.
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <memory>
#include <optional>
#include <pugixml.hpp>
#include <string>

#include "base64/base64.h"
#include "cli/call_messages.h"
#include "cli/command_support.h"
#include "cli/commands.h"
#include "cli/history_commands.h"
#include "documents/presentation_envelope.h"
#include "platform/terminal_text.h"
#include "platform/windows1252.h"
#include "protocol/listing.h"
#include "protocol/request_builders.h"
#include "protocol/xml_escaping.h"
#include "support/utilities.h"
#include "transform/transform.h"

namespace norvane::cli {
namespace {

constexpr const char* kPasswordVariable = "NORVANE_PASSWORD";

// What a server command was told about the connection.
struct ConnectionOptions {
  std::string server, user;
  bool password_stdin = false;
};

// The connection of one command and the last listing it read.
struct Session {
  ServerAccount account;
  Listing listing;
};

void AddConnectionOptions(CLI::App* command, ConnectionOptions& o) {
  command->add_option("--server", o.server,
                      "server domain as the dialog takes it, e.g. tavrel.example:8080 or "
                      "https://tavrel.example (default: the most recent history entry)");
  command->add_option("--user", o.user, "user name (default: that of the history entry)");
  command->add_flag("--password-stdin", o.password_stdin,
                    "read the password from the first line of standard input (otherwise "
                    "$NORVANE_PASSWORD, else the history entry's saved password)");
}

std::string ReadPasswordLine() {
  std::string line;
  std::getline(std::cin, line);
  if (!line.empty() && line.back() == '\r') line.pop_back();
  return line;
}

// The one place where the options become a connection. Without --server the most recent
// history entry is used; its saved password only goes with its own user name.
Session OpenSession(const ConnectionOptions& o) {
  Session session;
  ServerAccount* s = &session.account;
  s->domain = TrimAll(o.server);
  s->username = o.user;
  std::optional<std::string> saved_password;
  if (s->domain.empty()) {
    const std::optional<SavedConnection> last = MostRecentConnection();
    if (!last) {
      throw CLI::ValidationError("--server", "no server given and no connection in the history");
    }
    s->domain = last->domain;
    if (s->username.empty()) s->username = last->user;
    if (s->username == last->user && !last->password.empty()) saved_password = last->password;
  }
  if (s->username.empty()) throw CLI::ValidationError("--user", "no user name given");
  if (o.password_stdin) {
    s->password = ReadPasswordLine();
  } else if (const char* env = std::getenv(kPasswordVariable)) {
    s->password = env;
  } else if (saved_password) {
    s->password = *saved_password;
  }
  return session;
}

// Lists dir with the given dtype into the session's listing; throws CommandFailed when no
// listing comes back.
void ListFolder(Session& s, const std::string& dir, DocTypeCode dtype) {
  s.listing = Listing();
  const std::string answer =
      AnswerOrFail(SendGetFiles(Connector(), s.account, dir, dtype, s.listing, ConsoleWatched()),
                   "No listing of " + dir + " from " + s.account.domain);
  // The listing keeps its old state for an answer of another kind; say so rather than show it.
  pugi::xml_document doc;
  if (!doc.load_buffer(answer.data(), answer.size(), pugi::parse_minimal, pugi::encoding_utf8) ||
      std::string_view(doc.document_element().name()) != "files") {
    throw CommandFailed("The server's answer for " + dir + " is not a folder listing");
  }
}

// Names come from the server: they are escaped as ls escapes names for a terminal, unless raw
// bytes were asked for and standard output is no terminal.
void List(const ConnectionOptions& o, const std::string& dir, int dtype, bool raw) {
  if (raw && ::isatty(STDOUT_FILENO)) {
    throw CLI::ValidationError("--raw", "standard output is a terminal; names are escaped there");
  }
  Session s = OpenSession(o);
  ListFolder(s, dir, static_cast<DocTypeCode>(dtype));
  const Listing& shared = s.listing;
  std::string out;
  for (std::size_t i = 0; i < shared.FileNames.size(); ++i) {
    out += std::to_string(shared.FileTypes[i]) + '\t';
    out += raw ? shared.FileNames[i] : EscapeForTerminal(shared.FileNames[i], TerminalText::kName);
    out += '\n';
  }
  WriteStandardOutput(out);
}

void MakeFolder(const ConnectionOptions& o, ServerEntry folder) {
  folder.name = CollapseRepeats(folder.name, " ");
  folder.type = doctype::kFolder;
  if (folder.name.empty()) throw CLI::ValidationError("NAME", "the folder name is empty");
  Session s = OpenSession(o);
  ListFolder(s, folder.dir, doctype::kNone);
  if (IsInFileList(s.listing, folder.name)) throw CommandFailed("Folders already exists!");
  AnswerOrFail(SendCreateFolder(Connector(), s.account, folder, ConsoleWatched()),
               "The folder " + folder.name + " was not created in " + folder.dir);
}

void Remove(const ConnectionOptions& o, const std::string& dir, const std::string& name) {
  Session s = OpenSession(o);
  ListFolder(s, dir, doctype::kNone);
  if (!IsInFileList(s.listing, name)) throw CommandFailed(name + " is not in " + dir);
  AnswerOrFail(SendDelete(Connector(), s.account, {dir, name, GetFileType(s.listing, name)},
                          ConsoleWatched()),
               name + " was not deleted from " + dir);
}

// Writes the file of a fetched document at path, as the open routine of its type writes it.
// The file is replaced only once the whole document has decoded.
void WriteDocument(DocTypeCode type, std::string& answer, const std::filesystem::path& path) {
  if (type == doctype::kSpreadsheet) {
    std::string bytes;
    bytes.reserve(answer.size() + 2);
    if (const std::size_t lost = AppendUtf8AsWin1252(bytes, answer)) {
      std::cerr << "warning: " << lost << " character(s) have no Windows-1252 form; written as ?\n";
    }
    bytes += "\r\n";
    answer = std::string();  // released before writing
    SaveBinaryFile(path, bytes);
    return;
  }
  if (type == doctype::kPresentation) {
    // The envelope as this program and the server write it, around plain Base64 text: decoded
    // straight from the answer, as the parse below would find it, without parsing it.
    if (const std::optional<std::string_view> text = PlainPresentationText(answer)) {
      SaveBinaryFileFromBase64(path, *text);
      return;
    }
    // The answer is text already: the envelope's declared encoding does not apply.
    pugi::xml_document doc;
    if (!doc.load_buffer_inplace(answer.data(), answer.size(), pugi::parse_default,
                                 pugi::encoding_utf8)) {
      throw CommandFailed("The presentation's envelope is not well-formed XML");
    }
    const pugi::xml_node root = doc.document_element();
    if (std::string_view(root.name()) != "ppt") {
      throw CommandFailed("The answer is not a presentation envelope (root " +
                          std::string(root.name()) + ")");
    }
    // The usual envelope holds one text: it is decoded where the parse left it, straight into
    // the file.
    const pugi::xml_node text = root.first_child();
    if (text && !text.next_sibling() &&
        (text.type() == pugi::node_pcdata || text.type() == pugi::node_cdata)) {
      SaveBinaryFileFromBase64(path, text.value());
      return;
    }
    std::string bytes;
    for (pugi::xml_node c : root.children()) {
      if (c.type() == pugi::node_pcdata || c.type() == pugi::node_cdata) {
        AppendFromBase64(bytes, c.value());
      }
    }
    SaveBinaryFile(path, bytes);
    return;
  }
  // Every other type opens as a word-processor document.
  std::string rtf;
  switch (RtfFromDocumentXml(answer, rtf)) {
    case RtfRendering::kNotWellFormed:
      throw CommandFailed("The document XML is not well-formed");
    case RtfRendering::kNoDocument:
      throw CommandFailed("The answer holds no Document element");
    case RtfRendering::kRendered:
      break;
  }
  answer = std::string();
  SaveBinaryFile(path, rtf);
}

std::filesystem::path OutputPath(const std::string& name, const std::string& output) {
  if (!output.empty()) return output;
  if (name.empty() || name == "." || name == ".." || name.find('/') != std::string::npos ||
      name.find('\0') != std::string::npos) {
    throw CommandFailed("The name " + name + " cannot be a file name here; give -o FILE");
  }
  return name;
}

void Get(const ConnectionOptions& o, const std::string& dir, const std::string& name,
         const std::string& output) {
  const std::filesystem::path path = OutputPath(name, output);
  Session s = OpenSession(o);
  ListFolder(s, dir, doctype::kNone);
  if (!IsInFileList(s.listing, name)) {
    throw CommandFailed("File " + name + " does not exist in the current FOLDER.");
  }
  const DocTypeCode type = GetFileType(s.listing, name);
  if (type == doctype::kFolder) throw CommandFailed(name + " is a folder");
  if (type == doctype::kPdf) throw CommandFailed(name + " is a PDF document, which is not opened");
  CallOptions options = ConsoleWatched();
  // A presentation's Base64 decodes into the file while it arrives.
  std::optional<ArrivingPresentation> arriving;
  if (type == doctype::kPresentation) options.run_sink = &arriving.emplace(path);
  CallResult result =
      SendGetContent(Connector(), s.account, {dir, name, doctype::kContent}, options);
  if (arriving && arriving->Commit(result)) return;
  std::string answer =
      AnswerOrFail(std::move(result), "No content of " + name + " from " + s.account.domain);
  WriteDocument(type, answer, path);  // written beside the file, then renamed over it
}

// The text a save routine sends for the file at path.
std::string EncodeDocument(DocTypeCode type, const std::string& path) {
  if (type == doctype::kPresentation) {
    // Read and encoded piece by piece: the file's bytes are never held beside their text.
    std::string content(kPresentationEnvelopeStart);
    AppendFileAsBase64(content, path, kPresentationEnvelopeEnd.size());
    content.append(kPresentationEnvelopeEnd);
    return content;
  }
  if (type == doctype::kSpreadsheet) return Win1252ToUtf8(LoadBinaryFile(path));
  return Win1252ToUtf8(DocumentXmlFromRtf(LoadBinaryFile(path)));
}

void Put(const ConnectionOptions& o, const ServerEntry& entry, const std::string& file) {
  std::string content = EncodeDocument(entry.type, file);
  const Session s = OpenSession(o);
  AnswerOrFail(SendSaveFile(Connector(), s.account, entry, content, ConsoleWatched()),
               entry.name + " was not stored in " + entry.dir);
}

}  // namespace

void AddServerCommands(CLI::App& app) {
  {
    auto o = std::make_shared<ConnectionOptions>();
    auto dir = std::make_shared<std::string>("/");
    auto dtype = std::make_shared<int>(0);
    auto raw = std::make_shared<bool>(false);
    CLI::App* c = app.add_subcommand(
        "ls",
        "List a server folder: one line per entry, its type, a TAB and its name; control and "
        "bidirectional characters and backslashes in names escaped as ls --escape does");
    c->add_option("DIR", *dir, "server folder (default /)");
    c->add_option("--type", *dtype, "document type sent as dtype; 0 lists every entry")
        ->check(CLI::Range(-32768, 32767));
    c->add_flag("--raw", *raw,
                "write names byte for byte, unescaped (refused when standard output is a "
                "terminal)");
    AddConnectionOptions(c, *o);
    c->callback([=] { List(*o, *dir, *dtype, *raw); });
  }
  {
    auto o = std::make_shared<ConnectionOptions>();
    auto dir = std::make_shared<std::string>();
    auto name = std::make_shared<std::string>();
    CLI::App* c = app.add_subcommand("mkdir", "Create the folder NAME in the server folder DIR");
    c->add_option("DIR", *dir, "server folder")->required();
    c->add_option("NAME", *name, "new folder's name (blanks trimmed and collapsed)")->required();
    AddConnectionOptions(c, *o);
    c->callback([=] { MakeFolder(*o, {.dir = *dir, .name = *name}); });
  }
  {
    auto o = std::make_shared<ConnectionOptions>();
    auto dir = std::make_shared<std::string>();
    auto name = std::make_shared<std::string>();
    CLI::App* c = app.add_subcommand("rm", "Delete the entry NAME (a document or a folder) of DIR");
    c->add_option("DIR", *dir, "server folder")->required();
    c->add_option("NAME", *name, "entry name, exactly as listed")->required();
    AddConnectionOptions(c, *o);
    c->callback([=] { Remove(*o, *dir, *name); });
  }
  {
    auto o = std::make_shared<ConnectionOptions>();
    auto dir = std::make_shared<std::string>();
    auto name = std::make_shared<std::string>();
    auto output = std::make_shared<std::string>();
    CLI::App* c = app.add_subcommand(
        "get",
        "Fetch the document NAME of DIR and write its file as opening it does: type 100 as RTF, "
        "200 as Windows-1252 text with a final CR LF, 300 decoded from Base64");
    c->add_option("DIR", *dir, "server folder")->required();
    c->add_option("NAME", *name, "document name, exactly as listed")->required();
    c->add_option("-o,--output", *output, "file to write (default: NAME in the current folder)");
    AddConnectionOptions(c, *o);
    c->callback([=] { Get(*o, *dir, *name, *output); });
  }
  {
    auto o = std::make_shared<ConnectionOptions>();
    auto dir = std::make_shared<std::string>();
    auto name = std::make_shared<std::string>();
    auto file = std::make_shared<std::string>();
    auto type = std::make_shared<int>(0);
    CLI::App* c = app.add_subcommand(
        "put",
        "Store FILE as the document NAME in DIR as saving it does: type 100 from RTF to document "
        "XML, 200 as Windows-1252 text, 300 as Base64 in a ppt envelope");
    c->add_option("DIR", *dir, "server folder")->required();
    c->add_option("NAME", *name, "document name on the server")->required();
    c->add_option("FILE", *file, "local file")->required()->check(CLI::ExistingFile);
    c->add_option("--type", *type, "document type: 100, 200 or 300")
        ->required()
        ->check(CLI::IsMember({100, 200, 300}));
    AddConnectionOptions(c, *o);
    c->callback([=] {
      Put(*o, {.dir = *dir, .name = *name, .type = static_cast<DocTypeCode>(*type)}, *file);
    });
  }
}

}  // namespace norvane::cli
