// The About box model: product name, version, two notices; Aboutok hides it.
#pragma once

#include <string>

namespace norvane {

class AboutBox {
 public:
  std::string Caption = "About Norvane";
  std::string ProductName = "Norvane";
  std::string Version = NORVANE_VERSION;
  std::string Notice1;
  std::string Notice2;
  bool Visible = false;

  // Hides the box; the instance stays for the next showing.
  void Aboutok() { Visible = false; }
};

}  // namespace norvane
