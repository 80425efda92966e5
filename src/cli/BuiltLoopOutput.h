#pragma once

// What the components and design commands print of the loop as built: the comparison table, the
// tolerance spread, the transfer functions, and the reading of their options.

#include <cstdint>
#include <optional>
#include <ostream>
#include <string>

#include "cli/JsonOutput.h"
#include "core/design/TransferFunction.h"
#include "core/schematic/AsBuilt.h"
#include "core/schematic/Tolerance.h"

namespace pw::cli {

// "1,5" or "1%,5%": the resistors' and the capacitors' tolerance in percent. Nothing and `why`
// set when the text is not two numbers from 0 to below 100 separated by one comma.
std::optional<std::pair<double, double>> ParseTolerancePair(const std::string& text,
                                                            std::string& why);

// A whole decimal number from `least` to `most`; nothing and `why` set otherwise.
std::optional<std::uint64_t> ParseCount(const std::string& text, const char* what,
                                        std::uint64_t least, std::uint64_t most, std::string& why);

void PrintAsBuiltTable(std::ostream& os, const AsBuiltReport& r);
Json AsBuiltJson(const AsBuiltReport& r);

void PrintToleranceSpread(std::ostream& os, const ToleranceSettings& s, const ToleranceResult& t);
Json ToleranceJson(const ToleranceSettings& s, const ToleranceResult& t);

// The three functions as lines that paste into Python and Octave alike: `F_num = [...];`,
// coefficients with 17 significant digits, complex roots written (re+imj). `suffix` tells the
// built loop's names from the designed ones ("" or "_built").
void PrintTransferFunctions(std::ostream& os, const LoopTransferFunctions& t,
                            const std::string& suffix);
Json TransferFunctionsJson(const LoopTransferFunctions& t);

}  // namespace pw::cli
