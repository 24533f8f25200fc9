// The About box model: product name, version, two notices; Aboutok hides it.
#pragma once

#include <string>

namespace norvane {

class AboutBox {
 public:
  std::string Caption = "About Norvane";
  std::string ProductName = "Norvane";
  std::string Version = NORVANE_VERSION;
  std::string Notice1 =
      "Opens documents from a Tavrel document server and saves them there, for the Quenta "
      "word processor, the Ledra spreadsheet and the Vistan presentation program.";
  std::string Notice2 =
      "Copyright \u00A9 Belvano. This program is provided as is, without warranty of any kind.";
  bool Visible = false;

  // Hides the box; the instance stays for the next showing.
  void Aboutok() { Visible = false; }
};

}  // namespace norvane
