// The shared data library has no code of its own: every part is linked in whole from the static libraries of
// the data folders (see CMakeLists.txt), so this file only gives the linker a translation unit to start from.
