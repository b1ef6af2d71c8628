// The program's document template: picks files by the extension patterns of its document string and, for data
// that carries chromatograms, gives a newly opened document its chromatogram frame as well.
#pragma once

#include "platform/ui/core/Document.h"

#include <functional>
#include <string>

namespace korvane::shell {

// The fit of a file for an extension list such as ".dat;.spc;.ms;.rs*;.t2d;": 3 for an empty list or no match, 4 for
// the first pattern that agrees with the file name's extension (lower case) over the shorter of the two lengths,
// "*" matching any one character. A name without "." has an empty extension, which every pattern matches.
korvane::ui::Confidence MatchExtensionList(const std::string& path, const std::string& extensionList);

// Resource ids of the three templates, and the order they are added in (the first of equal fits wins a file).
inline constexpr UINT IDR_DATA_TEMPLATE = 131, IDR_CHRO_TEMPLATE = 130, IDR_MALDI_TEMPLATE = 134;
inline constexpr UINT kTemplateOrder[] = {IDR_DATA_TEMPLATE, IDR_CHRO_TEMPLATE, IDR_MALDI_TEMPLATE};
// The document strings 129-134.
void RegisterTemplateStrings();

class CKorvaneTemplate : public korvane::ui::DocTemplate {
 public:
  using DocTemplate::DocTemplate;
  // 5 with the open document whose path equals `path` exactly (paths are canonical); else the extension rule.
  korvane::ui::Confidence MatchDocType(const std::string& path, korvane::ui::Document** open) const override;
  // The base opening, then `afterOpen` (the chromatogram frame rule) for the document made.
  korvane::ui::Document* OpenDocumentFile(const std::string& path) override;
  void setAfterOpen(std::function<void(korvane::ui::Document&)> hook) { afterOpen_ = std::move(hook); }

 private:
  std::function<void(korvane::ui::Document&)> afterOpen_;
};

}  // namespace korvane::shell
