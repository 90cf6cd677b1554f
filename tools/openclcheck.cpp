// The OpenCL check of the program's start: sets up the OpenCL device as the
// program would and runs one small kernel on it. Run as a process of its own,
// so that a driver that crashes or hangs takes only the check down.
//
//   acutix-openclcheck      exit code 0: OpenCL may be used; 1: no device set
//                           up; 2: the device computed a wrong picture;
//                           3: arguments given (it takes none)

#include "engine/core/MP_calc.h"
#include "engine/core/MP_calc_settings.h"
#include "engine/core/openclmanager.h"
#include "tools/toolarguments.h"

#include <QtCore/QFile>
#include <QtCore/QTemporaryDir>
#include <QtCore/QThread>

#include <cstdio>

int main(int argc, char **argv)
{
    static const char usage[] = "usage: acutix-openclcheck (no arguments)\n";
    if (toolargs::RefuseUnknownOption(argc, argv, usage))
        return 3;
    if (argc > 1) {
        std::fputs(usage, stderr);
        return 3;
    }
    MP_UI_Init("", QThread::idealThreadCount());
    OpenCLManager *manager = OpenCLManager::getInstance();

    // The kernel speeds are the program's business: a kernel.ini of our own
    // keeps the check from measuring them or counting the program's starts.
    QTemporaryDir folder;
    if (folder.isValid()) {
        QFile ini(folder.filePath(QStringLiteral("kernel.ini")));
        if (ini.open(QIODevice::WriteOnly))
            ini.write("forceCPU_MP_loaded=0\n");
        manager->setSettingsFolder(folder.path());
    }

    int result = 0;
    if (manager->setupOpenCL() == 0)
        result = 1;
    else if (!manager->checkDeviceKernel())
        result = 2;
    OpenCLManager::destroy();
    std::printf("OpenCL check: %d\n", result);
    return result;
}
