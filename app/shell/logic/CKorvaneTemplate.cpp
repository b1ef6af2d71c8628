/*
 * Decides which template takes a file and what happens once it is opened. The registered document
 * strings supply each template's extension list; MatchDocType first looks for the path among the
 * template's open documents and otherwise rates it against that list. OpenDocumentFile leaves the
 * opening to the base class and then runs the hook on the result. The strings must be registered
 * before a template's filter is read.
 */
#include "app/shell/logic/CKorvaneTemplate.h"

#include "platform/ui/core/StringTable.h"

#include <algorithm>
#include <cctype>

namespace korvane::shell {

using korvane::ui::Confidence;

void RegisterTemplateStrings() {
  korvane::ui::RegisterStrings({
      {129, "\nKorvane\nKorvane\nKorvane Files (*.spc)\n.spc\nKorvane.Document\nKorvane Document"},
      {130, "CHRO\nKorvane\n\n\n.rc*\nKorvane.Document\nKorvane Document"},
      {131,
       "SPEC\nKorvane\nRawDataFile\nKorvane Files (*.dat;*.spc;*.ms;*.t2d; *.rs*)\n.dat;.spc;.ms;.rs*;.t2d;\n"
       "Korvane.Document\nKorvane Document"},
      {132, "SPEC\nKorvane\nSpecResultFile\nResult Spectrum  Files (*.rs*)\n.rs*\nKorvane.Document\nKorvane Document"},
      {133,
       "CHRO\nKorvane\nChroResultFile\nResult Chromatogram Files (*.rc*)\n.rc*\nKorvane.Document\n"
       "Korvane Document"},
      {134, "SPEC\nKorvane\nMaldiSpecFile\n\n.ms*\nKorvane.Document\nKorvane Document"},
  });
}

Confidence MatchExtensionList(const std::string& path, const std::string& extensionList) {
  if (extensionList.empty()) return korvane::ui::yesAttemptForeign;
  // The extension belongs to the file name: a folder "run.dat" says nothing about the files in it.
  const size_t slash = path.find_last_of('/');
  const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
  const size_t dot = name.find_last_of('.');
  std::string ext = dot == std::string::npos ? std::string() : name.substr(dot);
  // Only the file's extension is lowered, so the patterns themselves must be written in lower
  // case.
  std::transform(ext.begin(), ext.end(), ext.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  size_t start = 0;
  // A trailing ";" leaves start equal to the size; that last round yields an empty pattern, which
  // is skipped below.
  while (start <= extensionList.size()) {
    size_t semi = extensionList.find(';', start);
    if (semi == std::string::npos) semi = extensionList.size();
    const std::string pattern = extensionList.substr(start, semi - start);
    if (!pattern.empty()) {
      // For ".rs12" against ".rs*", n is 4: ".rs" agrees, "*" takes the "1", and the "2" is not
      // looked at.
      const size_t n = std::min(pattern.size(), ext.size());
      bool match = true;
      for (size_t i = 0; i < n && match; ++i) match = pattern[i] == '*' || pattern[i] == ext[i];
      if (match) return korvane::ui::yesAttemptNative;
    }
    start = semi + 1;
  }
  return korvane::ui::yesAttemptForeign;
}

Confidence CKorvaneTemplate::MatchDocType(const std::string& path, korvane::ui::Document** open) const {
  *open = nullptr;
  for (korvane::ui::Document* d : documents()) {
    // Documents without a path are passed over, so an empty path cannot match one of them.
    if (!d->GetPathName().empty() && d->GetPathName() == path) {
      *open = d;
      return korvane::ui::yesAlreadyOpen;
    }
  }
  return MatchExtensionList(path, GetDocString(korvane::ui::filterExt));
}

korvane::ui::Document* CKorvaneTemplate::OpenDocumentFile(const std::string& path) {
  korvane::ui::Document* document = DocTemplate::OpenDocumentFile(path);
  // Without a document, or with no hook set, the hook step is skipped.
  if (document && afterOpen_) afterOpen_(*document);
  return document;
}

}  // namespace korvane::shell
