// The text of a PDF file as pdftotext lays it out (empty when the tool or the file is missing).
#pragma once

#include <cstdio>
#include <string>

inline std::string PdfText(const std::string& pdf) {
  const std::string command = "pdftotext -layout '" + pdf + "' - 2>/dev/null";
  FILE* in = popen(command.c_str(), "r");
  if (!in) return {};
  std::string text;
  char buffer[4096];
  size_t n = 0;
  while ((n = fread(buffer, 1, sizeof buffer, in)) > 0) text.append(buffer, n);
  pclose(in);
  return text;
}
