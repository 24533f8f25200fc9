// The open, save and already-open routines of each document type. They work on the shared
// state and the dialog (Shared().Dialog), as the open/save command leaves them.
#pragma once

#include <string>

namespace norvane {

void SaveWordFile();
void OpenWordFile();
bool IsDocOpen(const std::string& DocName);
void SaveExcelFile();
void OpenExcelFile();
bool IsExcelOpen(const std::string& DocName);
void SavePPTFile();
void OpenPPTFile();
bool IsPPTOpen(const std::string& DocName);
void SaveAcrobatFile();  // does nothing
void OpenAcrobatFile();  // does nothing

}  // namespace norvane
