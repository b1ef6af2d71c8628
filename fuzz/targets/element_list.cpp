// The element-list file of the elemental-target tool: parsed, written and parsed again to the same rows.
#include "app/processing/logic/ElementListFile.h"
#include "fuzz/FuzzSupport.h"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const auto check = [](const std::string& formula) { return !formula.empty() && formula.size() < 200; };
  const auto rows = elementlist::Parse(korvane::fuzz::AsText(data, size), check);
  if (const auto* read = std::get_if<std::vector<elementlist::Row>>(&rows)) {
    const auto again = elementlist::Parse(elementlist::Write(*read), check);
    const auto* back = std::get_if<std::vector<elementlist::Row>>(&again);
    if (!back || *back != *read) std::abort();
  } else {
    elementlist::ErrorText(std::get<elementlist::ParseError>(rows), "input.txt");
  }
  return 0;
}
