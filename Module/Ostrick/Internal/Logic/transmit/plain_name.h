#pragma once
// The service's task id names the result package in the save folder and the
// folder it is unpacked into, so it has to be one plain file name there.
#include <string>

namespace transmit {

// A name that stays in its folder: not empty, not ".", no "/", "\", "..",
// NUL or other control character.
bool isPlainName(const std::string& name);

// The cause of a refused transfer, for its failure record and the log.
std::string notPlainNameError(const std::string& taskId);

} // namespace transmit
