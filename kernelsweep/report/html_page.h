#pragma once
// The sweep as one self-contained HTML page (--html FILE): the text report's
// setting and verdicts, and pictures drawn here as inline SVG (a strip of
// each run's range, its failures per local id, the devices × passes grid).
// No script, no external file, nothing fetched: the page reads the same
// offline, attached to a bug report or years later.

#include <string>
#include <vector>

#include "kernelsweep/check/sweep_result.h"
#include "kernelsweep/sweep_types.h"

namespace kernelsweep {

// The page of a sweep that ran; records in any order. An interrupted sweep
// is marked so, with what finished.
std::string sweepPage(const SweepResult& result);

// The page of a sweep that stopped before any run: its setting, the devices
// known by then, the one-line error and the build log when there is one.
// search names the stop as a search sweep's (--search).
std::string errorPage(const SweepSetting& setting, const std::vector<DeviceInfo>& devices, const std::string& error,
                      const std::string& buildLog, bool search = false);

// The page's frame around body: the head with its one inline style, the title.
std::string htmlDocument(const std::string& title, const std::string& body);

}  // namespace kernelsweep
