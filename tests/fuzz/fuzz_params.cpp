// Feeds arbitrary bytes to the PARAMS.TXT reader and to the whole load path, and holds every
// file that loads to its promise: saved and loaded again it gives the same record, and saved
// again the same bytes. Any breach aborts with what broke.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string>
#include <string_view>

#include "core/params/ParamFile.h"
#include "core/params/ParamsRoundTrip.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    {
        // The bare reader, on a record that is not the defaults.
        pw::PLLParams p = pw::ZeroParams();
        std::istringstream in{std::string(bytes)};
        pw::ReadParams(in, p);
    }
    const std::string fault = pw::roundtrip::RoundTripFault(bytes);
    if (!fault.empty()) {
        std::fprintf(stderr, "PARAMS.TXT round trip: %s\n", fault.c_str());
        std::abort();
    }
    return 0;
}
