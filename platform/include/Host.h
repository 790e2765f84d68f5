// What the platform and the program take from the operating system beyond the C++ library,
// besides what Files.h and Storage.h declare: one folder of implementations a system
// (platform/posix/ for Linux and the browser's emscripten), chosen at link time, so that a
// further system adds a folder and no conditions.
#pragma once

#include <string>

// Whether anything is at the path (a file, a folder, ...), and whether a folder is.
bool PathExists(const std::string& path);
bool FolderExists(const std::string& path);

// The user's home folder (an absolute path); empty when the system names none.
std::string HomeFolder();

// The program's own file as the system knows it, even when started through a link; empty
// when the system does not say.
std::string ProgramFile();
