#include "sim/sim_process.h"

#include <QElapsedTimer>
#include <QFile>
#include <cstdio>

namespace varnex::sim {

namespace {

// How long the simulator may take to start, to take a command or to end: only a broken one
// ever takes this long, however busy the machine is.
constexpr int kPatienceMs = 20000;

}  // namespace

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
    // Its messages on stderr are read (replies to commands) and passed on to the test's output.
    process_.setProcessChannelMode(QProcess::SeparateChannels);
    process_.start(binary, args);
    if (!process_.waitForStarted(kPatienceMs)) {
        error_ = QStringLiteral("cannot start %1: %2").arg(binary, process_.errorString());
        return false;
    }
    QElapsedTimer clock;
    clock.start();
    while (!process_.canReadLine() && clock.elapsed() < kPatienceMs) {
        if (process_.state() != QProcess::Running) break;
        process_.waitForReadyRead(100);
    }
    TakeErrorText();
    if (!process_.canReadLine()) {
        error_ = QStringLiteral("varnex-sim printed no path");
        return false;
    }
    ptyPath_ = QString::fromLocal8Bit(process_.readLine()).trimmed();
    return !ptyPath_.isEmpty();
}

bool SimProcess::Command(const QString& line) {
    if (process_.state() != QProcess::Running) return false;
    // The simulator answers every command with a line on its standard error once it has
    // applied it; a test goes on only then, so its next request cannot overtake the command.
    TakeErrorText();
    const qsizetype answered = errorText_.count('\n') + 1;
    process_.write(line.toUtf8() + '\n');
    if (!process_.waitForBytesWritten(kPatienceMs)) return false;
    QElapsedTimer waited;
    waited.start();
    for (;;) {
        TakeErrorText();
        if (errorText_.count('\n') >= answered) return true;
        if (process_.state() != QProcess::Running || waited.elapsed() > kPatienceMs) return false;
        process_.setReadChannel(QProcess::StandardError);
        process_.waitForReadyRead(static_cast<int>(kPatienceMs - waited.elapsed()));
        process_.setReadChannel(QProcess::StandardOutput);
    }
}

void SimProcess::TakeErrorText() {
    const QByteArray text = process_.readAllStandardError();
    if (text.isEmpty()) return;
    // Shown in the test's output, as the simulator wrote it.
    std::fwrite(text.constData(), 1, static_cast<size_t>(text.size()), stderr);
    errorText_ += text;
}

QStringList SimProcess::LogLines() const {
    QFile file(dir_.filePath(QStringLiteral("requests.log")));
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text)) return {};
    return QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

int SimProcess::Stop() {
    if (process_.state() == QProcess::NotRunning) {
        TakeErrorText();
        return process_.exitCode();
    }
    process_.terminate();
    if (!process_.waitForFinished(kPatienceMs)) {
        process_.kill();
        process_.waitForFinished(kPatienceMs);
        TakeErrorText();
        return -1;
    }
    TakeErrorText();
    return process_.exitStatus() == QProcess::NormalExit ? process_.exitCode() : -1;
}

}  // namespace varnex::sim
