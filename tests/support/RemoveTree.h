// Removal of what a test made in folders that other users may have written
// in (a root opened to them for a row, a machine several users share, the
// ordinary user's folders of a program run by root). Each entry is removed
// through a descriptor of the folder that holds it, looked up once and
// never through a link: another user who changes the tree meanwhile (a
// folder swapped for a link, a link put in its place) cannot lead the
// removal outside it, even where root removes it.
#pragma once

#include <string>
#include <vector>

namespace GTestSupport {

// The names of the entries of the open folder (its descriptor stays open
// and unmoved), without "." and ".."; empty when it cannot be listed.
std::vector<std::string> NamesIn(int inFolder);

// Removes the folder and everything below it; a link found on the way, or
// at inPath itself, is removed, never followed. A folder of the caller's own
// that it may not write in is opened to it first. False when something could
// not be removed (what could stays removed).
bool RemoveTree(const std::string& inPath);

}  // namespace GTestSupport
