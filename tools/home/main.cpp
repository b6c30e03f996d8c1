// One of the device's homes, named by the build (TARVEL_HOME: tarvel, tarvel-session, ...).
#include "tools/home/home.h"

int main(int argc, char** argv) { return RunHome(TARVEL_HOME, argc, argv); }
