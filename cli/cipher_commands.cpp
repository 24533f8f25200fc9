// encrypt and decrypt: the cipher of the connection history file over standard streams. The
// cipher works on Windows-1252 bytes; the key arrives as the terminal's UTF-8 text and is
// converted, so a key such as "clé" means what it means to the history file.
#include <memory>
#include <string>

#include "cli/command_support.h"
#include "cli/commands.h"
#include "platform/windows1252.h"
#include "support/encryption.h"

namespace norvane::cli {
namespace {

// Accepts a key only when Windows-1252 can hold every character of it.
const CLI::Validator kWin1252Text(
    [](std::string& text) -> std::string {
      std::string converted;
      return AppendUtf8AsWin1252(converted, text) == 0
                 ? std::string()
                 : "a character that Windows-1252 lacks, or text that is not UTF-8";
    },
    "TEXT");

void AddCipherCommand(CLI::App& app, const char* name, const char* description, bool encrypt) {
  auto key = std::make_shared<std::string>();
  CLI::App* command = app.add_subcommand(name, description);
  command->add_option("KEY", *key, "key; letter case does not matter")
      ->required()
      ->check(kWin1252Text);
  command->callback([key, encrypt] {
    const std::string text = ReadStandardInput();
    const std::string pwd = Utf8ToWin1252(*key);
    Encryption cipher;
    WriteStandardOutput(encrypt ? cipher.EncryptText(text, pwd) : cipher.DecryptText(text, pwd));
  });
}

}  // namespace

void AddCipherCommands(CLI::App& app) {
  AddCipherCommand(app, "encrypt", "Encipher standard input to standard output with KEY", true);
  AddCipherCommand(app, "decrypt", "Decipher standard input to standard output with KEY", false);
}

}  // namespace norvane::cli
