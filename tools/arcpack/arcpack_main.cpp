// arcpack: packs a folder tree or a list of files into a ".arc" archive.
//   arcpack [-v 1|2|3] -o OUT.arc FOLDER
//   arcpack [-v 1|2|3] -o OUT.arc FILE...
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "arcpack.h"
#include "platform/fs.h"
#include "platform/path.h"

namespace {
int Usage() {
  fprintf(stderr, "usage: arcpack [-v 1|2|3] -o OUT.arc (FOLDER | FILE...)\n");
  return 2;
}
}  // namespace

int main(int argc, char** argv) {
  int version = 3;
  std::string out;
  std::vector<std::string> inputs;
  for (int i = 1; i < argc; ++i) {
    // An option given last without its value fails the i + 1 test, falls through to the '-' branch
    // and ends in the usage text.
    if (strcmp(argv[i], "-v") == 0 && i + 1 < argc) {
      // Text that is not a number becomes 0 here, which the range check after the loop refuses.
      version = atoi(argv[++i]);
    } else if (strcmp(argv[i], "-o") == 0 && i + 1 < argc) {
      out = argv[++i];
    } else if (argv[i][0] == '-') {
      return Usage();
    } else {
      inputs.push_back(argv[i]);
    }
  }
  // Wrong usage exits with 2, while failures in reading or packing exit with 1.
  if (out.empty() || inputs.empty() || version < 1 || version > 3) return Usage();

  std::vector<ArcPackMember> members;
  std::string error;
  for (const std::string& in : inputs) {
    // Folders and single files may be mixed; all of them add to one member list, so a name clash
    // between two inputs shows up only when the archive is built.
    if (FsIsDir(in)) {
      if (!ArcPackCollectFolder(in, &members, &error)) {
        fprintf(stderr, "arcpack: %s\n", error.c_str());
        return 1;
      }
      continue;
    }
    ArcPackMember m;
    m.name = PathHostNameToCp932(FsBaseName(in));
    if (!FsReadFile(in, &m.data)) {
      fprintf(stderr, "arcpack: cannot read %s\n", in.c_str());
      return 1;
    }
    members.push_back(std::move(m));
  }
  if (!ArcPackWriteFile(out, version, members, &error)) {
    fprintf(stderr, "arcpack: %s\n", error.c_str());
    return 1;
  }
  printf("arcpack: %zu files -> %s (version %d)\n", members.size(), out.c_str(), version);
  return 0;
}
