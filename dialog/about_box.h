// The About box model: product name, version, two notices; Aboutok hides it.
#pragma once

#include <string>

namespace norvane {

class AboutBox {
 public:
  std::string caption = "About Norvane";
  std::string product_name = "Norvane";
  std::string version = NORVANE_VERSION;
  std::string notice1 =
      "Opens documents from a Tavrel document server and saves them there, for the Quenta "
      "word processor, the Ledra spreadsheet and the Vistan presentation program.";
  std::string notice2 =
      "Copyright \u00A9 Belvano. This program is provided as is, without warranty of any kind.";
  bool visible = false;

  // Hides the box; the instance stays for the next showing.
  void Aboutok() { visible = false; }
};

}  // namespace norvane
