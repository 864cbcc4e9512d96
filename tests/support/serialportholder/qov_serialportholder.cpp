// Another program on a serial port, from a process of its own:
//
//   qov_serialportholder <port>           opens it with QSerialPort, as serial
//                                         programs built on Qt do (a lock file
//                                         "LCK..<port>" in the lock folder)
//   qov_serialportholder <port> --plain   opens the device only (no lock file)
//   ... --name <text>                     names itself <text> (prctl), as any
//                                         process may, line breaks and all
//
// Prints "open <pid>" once it holds the port and keeps it until its standard
// input is closed.

#include <QCoreApplication>
#include <QFile>
#include <QSerialPort>
#include <QTextStream>

#include <cstdio>
#include <fcntl.h>
#include <sys/prctl.h>
#include <unistd.h>

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() < 2) {
        QTextStream(stderr) << "usage: qov_serialportholder <port> [--plain] [--name <text>]\n";
        return 2;
    }
    const int named = args.indexOf(QStringLiteral("--name"));
    if (named > 0 && named + 1 < args.size())
        ::prctl(PR_SET_NAME, args.at(named + 1).toUtf8().constData(), 0, 0, 0);
    QSerialPort port(args.at(1));
    int plain = -1;
    if (args.contains(QStringLiteral("--plain"))) {
        plain = ::open(QFile::encodeName(args.at(1)).constData(), O_RDWR | O_NOCTTY);
        if (plain < 0) {
            QTextStream(stderr) << "the device does not open\n";
            return 1;
        }
    } else if (!port.open(QIODevice::ReadWrite)) {
        QTextStream(stderr) << port.errorString() << '\n';
        return 1;
    }
    std::printf("open %lld\n", static_cast<long long>(::getpid()));
    std::fflush(stdout);
    while (std::fgetc(stdin) != EOF) {
    }
    if (plain >= 0)
        ::close(plain);
    return 0;
}
