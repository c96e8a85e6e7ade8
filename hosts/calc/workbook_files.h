// The file of a saved workbook rewritten so that, whatever fails, the file Calc wrote stays
// whole and keeps what Calc keeps (workbook_files.cpp).
#ifndef CELLKITS_CALC_WORKBOOK_FILES_H
#define CELLKITS_CALC_WORKBOOK_FILES_H

#include <functional>
#include <string>
#include <string_view>

namespace cellkits::calc {

// Why a file could not be rewritten.
enum class File_Problem { ENCRYPTED, READ_ONLY, NO_ROOM, FAILED };

// A rewrite that stopped: the file is as Calc wrote it, unless kept names a complete rewritten
// copy left beside it because not even Calc's own bytes could be put back.
struct Unwritten_File {
    File_Problem problem;
    std::string detail;
    std::string kept;
};

// Rewrites a complete copy of the file, whose bytes it is given, at copy (beside the file);
// whether it changed anything. It may throw an Unwritten_File of its own.
using File_Rewrite = std::function<bool(std::string_view saved, const std::string& copy)>;

// The file at path rewritten through a copy: path's symbolic links are followed, so that a link
// stays a link and the data goes to its target. The copy, written and flushed in full beside
// the target, then takes its place with its mode, owner, group and date, and each descriptor the
// office holds on it (and the office's lock) moves onto the new file; a file of several links,
// or one whose owner cannot be given to the copy, is written in place from the complete copy
// instead (room taken first; Calc's bytes put back should a write fail). Throws Unwritten_File.
void Rewrite_File(const std::string& path, const File_Rewrite& rewrite);

// The file at path (a rewrite's copy) holding bytes and nothing else; throws Unwritten_File.
void Write_File(const std::string& path, std::string_view bytes);

}  // namespace cellkits::calc

#endif
