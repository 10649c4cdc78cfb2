// The bytecode assembler: turns the readable text form of a script (tools/zvoasm/README.md)
// into a compiled script object image, plain or scrambled. Tests build every script fixture
// with it, and the demo game is assembled with it.
#pragma once
#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

struct ZvoAsmOptions {
  bool scrambled = false;  // write the "X" magic and scramble the code
};

struct ZvoAsmOutput {
  std::vector<uint8_t> image;              // the whole object file
  std::vector<uint8_t> code;               // the code block as it runs (never scrambled)
  std::map<std::string, uint32_t> labels;  // label and function name -> code offset
  std::string error;                       // "line N: what is wrong" (first error)
};

// False with out->error set when the source has an error.
bool ZvoAssemble(std::string_view source, ZvoAsmOutput* out, const ZvoAsmOptions& options = {});
// Convenience for tests: the image, or an empty vector with the error in *error.
std::vector<uint8_t> ZvoAssembleOrError(std::string_view source, std::string* error,
                                        bool scrambled = false);

// The built-in command table: name -> key (for a name with two keys, the first listed).
bool ZvoCommandKey(std::string_view name, uint32_t* key);
// Number of named commands known to the assembler.
size_t ZvoCommandCount();
