// Linked into a program, makes its host open Mach-O files with our loader from the start.
#include "macho/MachOLoader.h"

namespace {

const bool registered = (macho::RegisterMachOLoader(), true);

}  // namespace
