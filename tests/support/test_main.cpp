#include <gtest/gtest.h>

#include <QApplication>
#include <QFile>
#include <QStandardPaths>
#include <QTemporaryDir>

int main(int argc, char** argv) {
    // Every test process gets a home of its own, so the configuration file of one test never
    // meets another's when ctest runs them in parallel.
    QTemporaryDir home(QDir::tempPath() + QStringLiteral("/varnex-test-XXXXXX"));
    if (home.isValid()) qputenv("HOME", home.path().toLocal8Bit());
    // Offscreen, on a screen of a common desktop's size (the platform's own is 800x800, too
    // small for the larger windows to open whole), with a common laptop's screen right of it
    // for the tests that move the main window there. Another platform named outside stays.
    const QByteArray platform = qgetenv("QT_QPA_PLATFORM");
    if (platform.isEmpty() || platform == "offscreen") {
        QByteArray choice = "offscreen";
        QFile screens(home.filePath(QStringLiteral("screens.json")));
        if (home.isValid() && screens.open(QIODevice::WriteOnly)) {
            screens.write(R"({"screens": [{"name": "desktop", "x": 0, "y": 0, "width": 1920, "height": 1080,
                               "logicalDpi": 96, "logicalBaseDpi": 96, "dpr": 1},
                              {"name": "laptop", "x": 1920, "y": 0, "width": 1366, "height": 768,
                               "logicalDpi": 96, "logicalBaseDpi": 96, "dpr": 1}]})");
            screens.close();
            choice += ":configfile=" + QFile::encodeName(screens.fileName());
        }
        qputenv("QT_QPA_PLATFORM", choice);
    }
    QStandardPaths::setTestModeEnabled(true);
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    return RUN_ALL_TESTS();
}
