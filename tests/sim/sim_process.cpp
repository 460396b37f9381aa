#include "sim/sim_process.h"

#include <QElapsedTimer>
#include <QFile>

namespace varnex::sim {

SimProcess::~SimProcess() { Stop(); }

bool SimProcess::Start(const QStringList& arguments, const QString& program) {
    QString binary = program.isEmpty() ? qEnvironmentVariable("VARNEX_SIM") : program;
#ifdef VARNEX_SIM_BINARY
    // A test binary run by hand finds the simulator of its own build.
    if (binary.isEmpty()) binary = QStringLiteral(VARNEX_SIM_BINARY);
#endif
    if (binary.isEmpty()) {
        error_ = QStringLiteral("VARNEX_SIM is not set");
        return false;
    }
    if (!dir_.isValid()) {
        error_ = QStringLiteral("no temporary folder for the log");
        return false;
    }
    QStringList args = arguments;
    args << QStringLiteral("--log") << dir_.filePath(QStringLiteral("requests.log"));
    // Messages to stderr go straight to the test's output; replies to stdin commands too.
    process_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    process_.start(binary, args);
    if (!process_.waitForStarted(5000)) {
        error_ = QStringLiteral("cannot start %1: %2").arg(binary, process_.errorString());
        return false;
    }
    QElapsedTimer clock;
    clock.start();
    while (!process_.canReadLine() && clock.elapsed() < 5000) {
        if (process_.state() != QProcess::Running) break;
        process_.waitForReadyRead(100);
    }
    if (!process_.canReadLine()) {
        error_ = QStringLiteral("varnex-sim printed no path");
        return false;
    }
    ptyPath_ = QString::fromLocal8Bit(process_.readLine()).trimmed();
    return !ptyPath_.isEmpty();
}

bool SimProcess::Command(const QString& line) {
    if (process_.state() != QProcess::Running) return false;
    process_.write(line.toUtf8() + '\n');
    process_.waitForBytesWritten(1000);
    // The simulator polls its standard input with its line; give it a moment to take it.
    process_.waitForReadyRead(50);
    return true;
}

QStringList SimProcess::LogLines() const {
    QFile file(dir_.filePath(QStringLiteral("requests.log")));
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text)) return {};
    return QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

int SimProcess::Stop() {
    if (process_.state() == QProcess::NotRunning) return process_.exitCode();
    process_.terminate();
    if (!process_.waitForFinished(3000)) {
        process_.kill();
        process_.waitForFinished(1000);
        return -1;
    }
    return process_.exitStatus() == QProcess::NormalExit ? process_.exitCode() : -1;
}

}  // namespace varnex::sim
