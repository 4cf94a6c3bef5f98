// Holds a KeepAwake the way the program does, between lines the keep-awake test writes to
// stdin: the first line ends the KeepAwake, the second (or end of input) ends the process.
#include "platform/keep_awake.h"

#include <QCoreApplication>
#include <cstdio>
#include <iostream>
#include <string>

namespace {

void report(const char* line)
{
    std::fputs(line, stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    std::string line;
    {
        kolix::platform::KeepAwake awake(QStringLiteral("KOLIX-9RX"), QStringLiteral("Measuring"));
        const QByteArray state = QStringLiteral("held system=%1 screensaver=%2")
                                     .arg(int(awake.systemInhibited()))
                                     .arg(int(awake.screenSaverInhibited()))
                                     .toUtf8();
        report(state.constData());
        std::getline(std::cin, line);
    }
    report("ended");
    std::getline(std::cin, line);
    return 0;
}
