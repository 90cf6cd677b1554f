// Stands in for the program when a plug-in starts it: writes its arguments,
// one a line, to the file STANDIN_RECORD names, then waits STANDIN_SLEEP_MS.

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <thread>

int main(int argc, char** argv)
{
    if (const char* pcRecord = std::getenv("STANDIN_RECORD"))
    {
        std::ofstream record(pcRecord);
        for (int i = 1; i < argc; ++i)
            record << argv[i] << '\n';
    }
    if (const char* pcSleep = std::getenv("STANDIN_SLEEP_MS"))
        std::this_thread::sleep_for(std::chrono::milliseconds(std::atoi(pcSleep)));
    return 0;
}
