// The framework's application object, as far as the library's application class relies on it.
#pragma once

#include <string>

#include "platform/core/CWinThread.h"

namespace fw {

class CWinApp : public CWinThread {
 public:
  explicit CWinApp(const char* appName = nullptr) : m_pszAppName(appName ? appName : "") {}
  BOOL InitInstance() override { return TRUE; }

  std::string m_pszAppName;
};

}  // namespace fw
