// A program that runs TestService as a service when the service manager starts it.
#include <cstdlib>

#include "TestService.h"

int main(int argc, char** argv) {
  const char* name = std::getenv("KORVANE_SERVICE_NAME");
  if (!name) return 2;
  TestService service(name, TRUE);
  return service.Begin() ? 0 : 1;
}
