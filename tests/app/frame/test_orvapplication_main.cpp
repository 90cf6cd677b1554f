// Entry of the application object's tests: the program's own application
// object replaces the plain one of the other widget tests, so its input
// filter, file-open handling and crash guard see every event of the run.
// HOME points at a temporary folder for the whole run.

#include "app/frame/orvapplication.h"

#include <QtCore/QTemporaryDir>

#include <gtest/gtest.h>

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QTemporaryDir home;
    if (!home.isValid())
        return 2;
    qputenv("HOME", QFile::encodeName(home.path()));

    OrvApplication application(argc, argv, QStringLiteral("ACUTIX_1_3_FCDF957E"));
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
