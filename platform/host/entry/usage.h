// --help and --version of the programs, answered before the host is set up.
#pragma once

// True when an argument is exactly --help or --version: the answer is then printed and the
// program should end with exit code 0.
bool HostAnswerInfoOption(int argc, char** argv);
