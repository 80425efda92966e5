#include <iostream>

#include "cli/Cli.h"
#include "core/params/Convert.h"

int main(int argc, char** argv) {
    // Values on the command line and in PARAMS.TXT may use the user's decimal separator besides
    // the point; the C numeric locale stays "C", in which every number is printed.
    pw::SetUserDecimalSeparator(pw::EnvironmentDecimalSeparator());
    return pw::cli::RunCli(argc, argv, std::cout, std::cerr);
}
