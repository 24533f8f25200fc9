// The state every part of the library shares: one set per thread, created empty, resettable.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "automation/doc_types.h"

namespace norvane {

class UserInterface;
class Connector;
class OpenDialog;
class AboutBox;
class WordApplication;
class SpreadsheetApplication;
class PresentationApplication;

// What the request builders read from and do to the dialog (or a stand-in such as the CLI).
class ConnectionSource {
 public:
  virtual ~ConnectionSource() = default;
  virtual std::string DomainText() const = 0;  // current text of UrlDomainCombo
  virtual void ClearFolderChain() = 0;         // the builders' failure path empties ImageCombo
};

// How the library reaches the office programs; each returns a new application object.
struct HostFactories {
  std::function<std::shared_ptr<WordApplication>()> word;
  std::function<std::shared_ptr<SpreadsheetApplication>()> spreadsheet;
  std::function<std::shared_ptr<PresentationApplication>()> presentation;
};

struct SharedState {
  SharedState();
  ~SharedState();

  DocTypeCode CurDocType = 0;
  std::string CurDocName;
  std::string CurServerDir;
  std::string CurFileType;
  std::shared_ptr<SpreadsheetApplication> CallerXLApp;
  std::shared_ptr<PresentationApplication> CallerPPTApp;

  // The last folder listing; empty vectors are the unallocated listing.
  std::vector<std::string> FileNames;
  std::vector<std::int16_t> FileTypes;
  std::vector<std::int16_t> FileAccess;

  std::unique_ptr<Connector> ServerConnector;  // created on first use

  std::vector<std::string> HistDomains, HistUsers, HistPasswords;

  std::unique_ptr<OpenDialog> Dialog;  // created on first use; destroyed on close
  std::unique_ptr<AboutBox> About;     // created on first use, kept

  std::shared_ptr<WordApplication> WordGlobal;
  std::shared_ptr<SpreadsheetApplication> ExcelGlobal;
  std::shared_ptr<PresentationApplication> PPTGlobal;

  // Not owned. Null UI: messages go to standard error (see platform/console_ui.h).
  UserInterface* UI = nullptr;
  ConnectionSource* Connection = nullptr;
  HostFactories Hosts;
};

// This thread's shared state.
SharedState& Shared();
// Replaces this thread's shared state by a fresh, empty one (tests; unloading the library).
void ResetShared();
// The user interface in use: Shared().UI, or the console one when none is set.
UserInterface& UI();

}  // namespace norvane
