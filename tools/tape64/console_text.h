// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

#include <string>
#include <vector>

// Windows only: the console programs' text is UTF-8 throughout. The arguments
// are taken wide, as the system gives them, and converted; the console shows
// what the programs print as UTF-8.
namespace c64::tape64 {

// The arguments after the program's own name, as UTF-8.
std::vector<std::string> utf8Arguments(int argc, wchar_t** argv);

// While alive, the console (if there is one) shows output as UTF-8; the
// console's previous code page comes back at the end.
class Utf8Console {
  public:
    Utf8Console();
    ~Utf8Console();
    Utf8Console(const Utf8Console&) = delete;
    Utf8Console& operator=(const Utf8Console&) = delete;

  private:
    unsigned previous_;
};

}  // namespace c64::tape64
