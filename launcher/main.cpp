/*
 * Hands the command line to launcher::Run and returns its exit code.
 */
#include <iostream>

#include "launcher/Launcher.h"

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  const int code = launcher::Run(args, std::cout);
  std::cout.flush();
  return code;
}
