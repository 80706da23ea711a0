#pragma once
// Turns a table case's description into a test name (letters and digits kept, the rest '_').

#include <cctype>
#include <string>

inline std::string CaseName(const char* what) {
  std::string name;
  for (const char* p = what; *p != '\0'; ++p) name += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
  return name;
}
