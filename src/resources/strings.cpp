#include "resources/strings.h"

const char* ResourceString(int id) {
  switch (id) {
    case 1: return " ";  // the default settings file
    default: return "";
  }
}
