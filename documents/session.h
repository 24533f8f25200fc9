// The document the add-in works on and the office programs it reaches (a part of the caller's
// context); and what one open or save routine works with.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "platform/user_interface.h"
#include "protocol/call_result.h"
#include "protocol/connector.h"
#include "protocol/request_builders.h"
#include "support/doc_types.h"

namespace norvane {

class WordApplication;
class SpreadsheetApplication;
class PresentationApplication;

// How the library reaches the office programs; each returns a new application object.
struct HostFactories {
  std::function<std::shared_ptr<WordApplication>()> word;
  std::function<std::shared_ptr<SpreadsheetApplication>()> spreadsheet;
  std::function<std::shared_ptr<PresentationApplication>()> presentation;
};

// The office programs: the factories, the objects made from them (on first use), and the ones
// the caller handed over with a save.
struct OfficePrograms {
  HostFactories hosts;
  std::shared_ptr<WordApplication> WordGlobal;
  std::shared_ptr<SpreadsheetApplication> ExcelGlobal;
  std::shared_ptr<PresentationApplication> PPTGlobal;
  std::shared_ptr<SpreadsheetApplication> CallerXLApp;
  std::shared_ptr<PresentationApplication> CallerPPTApp;
};

// The current document: its type (from the add-in), name, server folder and listed type.
struct DocumentSession {
  DocTypeCode CurDocType = doctype::kNone;
  std::string CurDocName;
  std::string CurServerDir;
  std::string CurFileType;
  // SHA-256 (hex) of the content the last successful save of the session stored; a caller
  // that clears it learns from it whether a save it started stored anything.
  std::string stored_digest;
  OfficePrograms office;
};

// What an open or save routine works with.
struct ExchangeContext {
  ServerAccount account;    // the server and the credentials of the requests
  std::string server_dir;   // the server folder
  std::string DocName;      // name on the server and in the work folder
  std::string work_folder;  // the document type's work folder, ending in "/"
  OfficePrograms& office;
  UserInterface& ui;        // the routine's messages, questions, pointer and progress
  const Connector& server;  // what the routine's server calls go through
  // Turns a server call that ended without an answer into what the user sees (the caller's
  // adapter); empty: nothing is shown.
  std::function<void(const CallResult&)> tell_call;
  // Where a save that stored the document puts its SHA-256 (the session's stored_digest);
  // nullptr: nowhere.
  std::string* stored_digest = nullptr;
  // The dialog's status line, where a routine that leaves the dialog open without a message
  // box says how it ended (a cancelled save); nullptr: nowhere.
  std::string* status_line = nullptr;
};

}  // namespace norvane
