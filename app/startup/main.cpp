// The program's entry point. The start order, the event loop and the release
// live in startup.cpp.

#include "app/startup/startup.h"

int main(int argc, char** argv)
{
    return RunAcutix(argc, argv);
}
