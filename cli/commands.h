// The command groups of the norvane tool. Each registers its subcommands on the top-level app;
// main() calls every one. A subcommand's callback does the work and reports failure by throwing
// (see command_support.h).
#pragma once

#include <CLI/CLI.hpp>

namespace norvane::cli {

// rtf2xml and xml2rtf: word-processor documents between RTF and document XML.
void AddConvertCommands(CLI::App& app);
// encrypt and decrypt: the connection history's cipher, standard input to standard output.
void AddCipherCommands(CLI::App& app);
// login and history: the dialog's login and the connection history.
void AddHistoryCommands(CLI::App& app);
// open and save: XMLOpen / XMLSaveAs with an office program, the dialog played from a file.
void AddDocumentCommands(CLI::App& app);
// ls, mkdir, rm, get and put: folders and documents on a Tavrel server.
void AddServerCommands(CLI::App& app);

}  // namespace norvane::cli
