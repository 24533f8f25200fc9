// Starts libcurl and parses the small XML file named on the command line, then ends: the least
// any Norvane command does before its own work.
#include <curl/curl.h>

#include <cstdio>
#include <pugixml.hpp>

int main(int argc, char** argv) {
  if (curl_global_init(CURL_GLOBAL_DEFAULT) != CURLE_OK) return 1;
  pugi::xml_document document;
  const bool parsed = argc > 1 && document.load_file(argv[1]);
  curl_global_cleanup();
  if (!parsed) std::fputs("no XML file read\n", stderr);
  return parsed ? 0 : 1;
}
