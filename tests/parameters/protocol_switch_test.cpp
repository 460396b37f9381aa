// Switching the device to the QVX protocol ends the program: the notice, the end, and the
// configuration file left as it was. The program runs with its real main window.

#include <gtest/gtest.h>

#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>
#include <cstdio>
#include <optional>

#include "app/frm_mod_bus.h"
#include "common/app_state.h"
#include "parameters/frm_mb_parameter.h"
#include "platform/msgbox.h"
#include "sim/device.h"
#include "sim/sim_serial_port.h"
#include "support/file_util.h"

namespace varnex {
namespace {

// Prints each box to stderr, with the registers the device has been written so far, so the
// parent of a death test can see them.
class PrintingBoxes : public MsgBoxHandler {
public:
    explicit PrintingBoxes(const sim::Device& device) : device_(device) { SetMsgBoxHandler(this); }
    ~PrintingBoxes() override { SetMsgBoxHandler(nullptr); }
    int Show(const QString& text, int style, const QString& title) override {
        QString writes;
        for (const sim::Request& r : device_.Log())
            if (r.function == 16 && r.data.size() == 2)
                writes += QStringLiteral(" %1=%2").arg(r.start).arg((quint8(r.data[0]) << 8) | quint8(r.data[1]));
        std::fprintf(stderr, "box %d %s: %s | written:%s\n", style, qPrintable(title), qPrintable(text), qPrintable(writes));
        std::fflush(stderr);
        return AnswerOk;
    }

private:
    const sim::Device& device_;
};

void SwitchToQvx(const QString& iniPath) {
    sim::Device device({.type = 3, .address = 5});
    sim::SimSerialPort port(device);
    port.SetInstant(true);
    PrintingBoxes boxes(device);
    AppState state;
    frmModBus window(state, port);
    window.show();
    state.IniFilePath = iniPath;
    state.ComPort = 1;
    state.BaudRate = 9600;
    state.FrameFormat = QStringLiteral(",e,8,1");
    state.DeviceAddress = 5;
    state.DeviceTypeCode = 3;
    state.DeviceTypeString = device.ModbusIdentity();
    window.mnuParameter->trigger();
    auto* form = window.findChild<frmMbParameter*>(QStringLiteral("frmMbParameter"));
    if (!form) return;
    form->Option("optBaud0")->click();
    form->cmdWritePara->click();
    std::fprintf(stderr, "still running\n");
}

TEST(ProtocolSwitchDeathTest, ToQvxGivesTheNoticeAndEndsTheProgramWithTheConfigurationUntouched) {
    // The child of the death test runs this test again from the start; it finds the parent's
    // file through the environment and leaves it to the parent.
    constexpr const char* variable = "VARNEX_SWITCH_TEST_INI";
    std::optional<QTemporaryDir> dir;
    QString path = qEnvironmentVariable(variable);
    const QByteArray content = "[RS485]\r\nCOM=1\r\nBAUD=9600\r\nFRAME=,e,8,1\r\n";
    if (path.isEmpty()) {
        dir.emplace();
        path = dir->filePath(QStringLiteral("Varnex_Monitor.ini"));
        test::WriteAll(path, content);
        qputenv(variable, path.toLocal8Bit());
    }
    EXPECT_EXIT(SwitchToQvx(path), ::testing::ExitedWithCode(0),
                "box 64 Hinweis: Es wurde auf das QVX-Protokoll umgeschaltet, daher wird die Anwendung geschlossen "
                "\\| written:( 30[0-9][0-9]=[0-9]+)* 3016=0\n");
    EXPECT_EQ(test::ReadAll(path), content);
    qunsetenv(variable);
}

}  // namespace
}  // namespace varnex
