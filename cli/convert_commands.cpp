// rtf2xml and xml2rtf. Document XML outside the program is Windows-1252 bytes, as the server
// stores it; xml2rtf reads it as such.
#include <memory>
#include <string>

#include "cli/command_support.h"
#include "cli/commands.h"
#include "transform/file_io.h"
#include "transform/transform.h"

namespace norvane::cli {

void AddConvertCommands(CLI::App& app) {
  auto rtf_path = std::make_shared<std::string>();
  CLI::App* rtf2xml = app.add_subcommand(
      "rtf2xml", "Write the document XML of an RTF file to standard output (Windows-1252 bytes)");
  rtf2xml->add_option("FILE", *rtf_path, "RTF file")->required();
  rtf2xml->callback([rtf_path] { WriteStandardOutput(ConvertRTFToXML(*rtf_path)); });

  auto xml_path = std::make_shared<std::string>();
  auto out_path = std::make_shared<std::string>();
  CLI::App* xml2rtf = app.add_subcommand(
      "xml2rtf",
      "Write the RTF file of a document XML file (Windows-1252 bytes); nothing is written when "
      "the XML has no Document element");
  xml2rtf->add_option("FILE", *xml_path, "document XML file")->required();
  xml2rtf->add_option("OUT", *out_path, "RTF file to create or replace")->required();
  xml2rtf->callback([xml_path, out_path] {
    // Read as the Windows-1252 bytes it is: no UTF-8 copy of a large document is made.
    if (!ConvertWin1252XMLToRTF(ReadWholeFile(*xml_path).view(), *out_path)) {
      throw CommandFailed("Unable to load the XML document");
    }
  });
}

}  // namespace norvane::cli
