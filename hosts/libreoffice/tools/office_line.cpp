// norvane-office-line: the main job's hand on the office over UNO.
//   norvane-office-line append TEXT   adds TEXT as a last paragraph of the active Writer document
//   norvane-office-line quit          ends the office
// The office is the one at $NORVANE_OFFICE (else the setting, else the per-user pipe); nothing
// is started. Exit status 1 with the reason on standard error when the office refuses.
#include <com/sun/star/text/ControlCharacter.hpp>
#include <com/sun/star/text/XText.hpp>
#include <com/sun/star/text/XTextDocument.hpp>
#include <com/sun/star/text/XTextRange.hpp>
#include <iostream>
#include <string>

#include "hosts/libreoffice/office_link.h"
#include "hosts/libreoffice/uno_strings.h"

int main(int argc, char** argv) {
  using namespace norvane;
  using namespace css;
  const std::string verb = argc > 1 ? argv[1] : "";
  if (!((verb == "append" && argc == 3) || (verb == "quit" && argc == 2))) {
    std::cerr << "usage: norvane-office-line append TEXT | quit\n";
    return 2;
  }
  try {
    const auto link = ConnectOffice(OfficeConnectionString());
    if (!link) throw HostError("no office answers at " + OfficeConnectionString());
    link->Run([&] {
      if (verb == "quit") {
        link->Desktop()->terminate();
        return;
      }
      const uno::Reference<text::XTextDocument> doc(link->Desktop()->getCurrentComponent(),
                                                    uno::UNO_QUERY);
      if (!doc.is()) throw HostError("the office's active document is not a Writer document");
      const uno::Reference<text::XText> body = doc->getText();
      body->insertControlCharacter(body->getEnd(), text::ControlCharacter::PARAGRAPH_BREAK, false);
      body->insertString(body->getEnd(), lo::ToOUString(argv[2]), false);
    });
  } catch (const HostError& e) {
    if (verb == "quit") return 0;  // an office already gone has nothing left to end
    std::cerr << "norvane-office-line: " << e.what() << "\n";
    return 1;
  }
  return 0;
}
