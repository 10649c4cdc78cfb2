// zvoasm: assembles a script source into a compiled script object.
//   zvoasm [-x] INPUT.zasm OUTPUT.zvo
// -x writes the scrambled form. Errors go to stderr as "INPUT:line N: ..." with exit code 1.
#include <cstdio>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>

#include "zvoasm.h"

int main(int argc, char** argv) {
  ZvoAsmOptions opt;
  int i = 1;
  if (i < argc && std::string(argv[i]) == "-x") {
    opt.scrambled = true;
    i++;
  }
  if (argc - i != 2) {
    std::fprintf(stderr, "usage: zvoasm [-x] INPUT OUTPUT\n");
    return 2;
  }
  std::ifstream in(argv[i], std::ios::binary);
  if (!in) {
    std::fprintf(stderr, "zvoasm: cannot read %s\n", argv[i]);
    return 1;
  }
  std::string src((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  ZvoAsmOutput out;
  if (!ZvoAssemble(src, &out, opt)) {
    std::fprintf(stderr, "%s:%s\n", argv[i], out.error.c_str());
    return 1;
  }
  std::string tmp = std::string(argv[i + 1]) + ".tmp";
  {
    std::ofstream o(tmp, std::ios::binary | std::ios::trunc);
    o.write(reinterpret_cast<const char*>(out.image.data()),
            static_cast<std::streamsize>(out.image.size()));
    if (!o) {
      std::fprintf(stderr, "zvoasm: cannot write %s\n", tmp.c_str());
      return 1;
    }
  }
  if (std::rename(tmp.c_str(), argv[i + 1]) != 0) {
    std::fprintf(stderr, "zvoasm: cannot write %s\n", argv[i + 1]);
    std::remove(tmp.c_str());
    return 1;
  }
  return 0;
}
