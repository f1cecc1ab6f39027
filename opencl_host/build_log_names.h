#pragma once
// A device build log names the file the implementation compiled, which is not
// the user's: PoCL writes the program's text to "<its kernel cache>/tempfile_XXXXXX.cl"
// and its compiler's messages point there. Diagnostics show the user's own file
// name instead, so that "file:line:column" leads to the text they edit.

#include <string>

namespace opencl_host {

// log with every name of the implementation's copy of the source (a path whose
// last part is "tempfile_<letters and digits>.cl") replaced by sourceName.
std::string withSourceName(const std::string& log, const std::string& sourceName);

}  // namespace opencl_host
