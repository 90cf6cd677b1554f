// A small program around the application object for the single-instance
// tests: "serve ID" runs as the first instance and prints every text it
// receives as one line "message <hex of the UTF-8>"; the text "nested" makes
// its receiver run an event loop of 300 ms, "quit" ends it. "send ID TEXT"
// hands TEXT over when another instance runs. Both print their role first.

#include "app/frame/orvapplication.h"

#include <QtCore/QEventLoop>
#include <QtCore/QTimer>

#include <cstdio>
#include <cstring>

int main(int argc, char **argv)
{
    if (argc < 3)
        return 2;
    const bool bServe = std::strcmp(argv[1], "serve") == 0;
    const QString strId = QString::fromLocal8Bit(argv[2]);
    const QString strText = argc > 3 ? QString::fromUtf8(argv[3]) : QString();

    OrvApplication application(argc, argv, strId);
    std::printf("role %s\n", application.isRunning() ? "handover" : "first");
    std::fflush(stdout);
    if (!bServe) {
        std::printf("sent %d\n", application.sendMessage(strText) ? 1 : 0);
        return 0;
    }

    QObject::connect(&application, &OrvApplication::messageAvailable, &application, [](const QString &strMessage) {
        std::printf("message %s\n", strMessage.toUtf8().toHex().constData());
        std::fflush(stdout);
        if (strMessage == QLatin1String("quit"))
            QCoreApplication::quit();
        if (strMessage == QLatin1String("nested")) {
            QEventLoop loop;
            QTimer::singleShot(300, &loop, &QEventLoop::quit);
            loop.exec();
        }
    });
    return QCoreApplication::exec();
}
