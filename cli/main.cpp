// norvane: the library's document conversions and history cipher from the command line.
#include <CLI/CLI.hpp>

#include "cli/command_support.h"
#include "cli/commands.h"

int main(int argc, char** argv) {
  CLI::App app{
      "Norvane: open and save documents on a Tavrel server, from the shell or through the dialog.",
      "norvane"};
  app.set_version_flag("--version", NORVANE_VERSION);
  // Exactly one subcommand must be named, so running with none or with two is refused as a usage
  // error.
  app.require_subcommand(1);
  app.footer(
      "Exit status: 0 done, 1 failed (the reason on standard error), 2 usage, 3 cancelled by the "
      "user (Cancel or Escape in the dialog).");
  // Each call registers its subcommands on app, and help lists them in this order.
  norvane::cli::AddConvertCommands(app);
  norvane::cli::AddCipherCommands(app);
  norvane::cli::AddHistoryCommands(app);
  norvane::cli::AddDocumentCommands(app);
  norvane::cli::AddServerCommands(app);
  // Parses the arguments and runs the chosen subcommand's callback; its result becomes the exit
  // status.
  return norvane::cli::RunCommandLine(app, argc, argv);
}
