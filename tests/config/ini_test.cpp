/*
 * Runs the ini reading and writing on real files and compares values, raw bytes and the message
 * boxes shown. Calls without a path use the state's IniFilePath, and an explicit path takes its
 * place. An empty path parts the two directions: reading falls back to the device's .GPM file in
 * the common data folder, while writing is refused with a message. The last tests check how the
 * folder path is made and how a failure to get it is told, by pointing HOME elsewhere for a
 * moment.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include "common/app_state.h"
#include "common/conversions.h"
#include "config/ini.h"
#include "platform/app_data.h"
#include "support/msgbox_recorder.h"
#include "support/file_util.h"

namespace varnex {
namespace {

using test::ReadAll;
using test::WriteAll;

class IniTest : public ::testing::Test {
protected:
    void SetUp() override {
        // A fatal failure in SetUp keeps the test body from running, so nothing is written without
        // a valid folder.
        ASSERT_TRUE(dir_.isValid());
        // The path is only set here; the file does not exist until a test writes it.
        state_.IniFilePath = dir_.filePath("Varnex_Monitor.ini");
    }
    // Hidden files are listed too, since a name such as ".GPM" would otherwise go unnoticed on
    // Unix.
    QStringList Files() const { return QDir(dir_.path()).entryList(QDir::Files | QDir::Hidden); }

    QTemporaryDir dir_;
    AppState state_;
    test::MsgBoxRecorder boxes_;
};

TEST_F(IniTest, ReadingAMissingFileGivesEmptyAndCreatesNothing) {
    EXPECT_EQ(IniReadString(state_, "COM", "RS485"), "");
    EXPECT_EQ(IniReadString(state_, "NAME", "SENTROVA", dir_.filePath("none.GPM")), "");
    EXPECT_TRUE(Files().isEmpty());
    EXPECT_TRUE(boxes_.boxes().isEmpty());
}

TEST_F(IniTest, WritesAndReadsTheConfigurationFile) {
    // NumberToText puts a blank before these numbers, hence "COM= 3" in the file, while a text
    // such as 10,73 is stored as given.
    IniWriteString(state_, "COM", NumberToText(3), "RS485");
    IniWriteString(state_, "BAUD", NumberToText(9600), "RS485");
    IniWriteString(state_, "FRAME", "", "RS485");
    IniWriteString(state_, "U_MODUL", "10,73", "BATTERIE_PARA");
    EXPECT_EQ(ReadAll(state_.IniFilePath),
              QByteArray("[RS485]\r\nCOM= 3\r\nBAUD= 9600\r\nFRAME=\r\n"
                         "[BATTERIE_PARA]\r\nU_MODUL=10,73\r\n"));
    EXPECT_EQ(TextToNumber(IniReadString(state_, "COM", "RS485")), 3);
    EXPECT_EQ(IniReadString(state_, "frame", "rs485"), "");
    EXPECT_EQ(IniReadString(state_, "U_MODUL", "BATTERIE_PARA"), "10,73");
    // A second write replaces the value in place.
    IniWriteString(state_, "COM", NumberToText(12), "RS485");
    // The text written was " 12": the blank after the equals sign is dropped on reading.
    EXPECT_EQ(IniReadString(state_, "COM", "RS485"), "12");
    EXPECT_EQ(ReadAll(state_.IniFilePath).count("COM="), 1);
    EXPECT_TRUE(boxes_.boxes().isEmpty());
}

TEST_F(IniTest, AnExplicitFileIsUsedInsteadOfTheConfigurationFile) {
    const QString gpm = dir_.filePath("Anlage 1.GPM");
    IniWriteString(state_, "NAME", "Dorvan 1", "SENTROVA", gpm);
    EXPECT_EQ(IniReadString(state_, "NAME", "SENTROVA", gpm), "Dorvan 1");
    EXPECT_EQ(IniReadString(state_, "NAME", "SENTROVA"), "");
    EXPECT_FALSE(QFileInfo::exists(state_.IniFilePath));
}

TEST_F(IniTest, ValuesAreCutTo254CharactersAndLoseTheirNuls) {
    // 300 characters with the change from a to b exactly at the limit, so a cut that is off by one
    // shows up as a missing a or an extra b.
    const QString longValue = QString(254, QChar(u'a')) + QString(46, QChar(u'b'));
    IniWriteString(state_, "LONG", longValue, "S");
    EXPECT_EQ(IniReadString(state_, "LONG", "S"), QString(254, QChar(u'a')));

    // A NUL counts inside the 254 and is then removed.
    QByteArray line = "[S]\r\nN=ab";
    // Appended as a single character, because a NUL within the literal would end the array there.
    line.append('\0');
    line.append(QByteArray(260, 'c'));
    line.append("\r\n");
    WriteAll(state_.IniFilePath, line);
    // The value has 263 characters: ab, the NUL and 260 c. The first 254 are ab, the NUL and 251
    // c, and dropping the NUL leaves 253.
    EXPECT_EQ(IniReadString(state_, "N", "S"), "ab" + QString(251, QChar(u'c')));
}

TEST_F(IniTest, AnEmptyKeyReadsEmptyAndWritesNothing) {
    // The line "=x" gives an empty key something to match, so the empty result shows that it is
    // not looked up.
    WriteAll(state_.IniFilePath, "[S]\r\n=x\r\nK=v\r\n");
    EXPECT_EQ(IniReadString(state_, "", "S"), "");
    IniWriteString(state_, "", "y", "S");
    IniWriteString(state_, "", "y", "NEW", dir_.filePath("other.ini"));
    EXPECT_EQ(ReadAll(state_.IniFilePath), QByteArray("[S]\r\n=x\r\nK=v\r\n"));
    // The write to other.ini must not even create the file.
    EXPECT_EQ(Files(), QStringList{"Varnex_Monitor.ini"});
    EXPECT_TRUE(boxes_.boxes().isEmpty());
}

TEST_F(IniTest, AnEmptyFilePathOnWritingShowsTheMessageAndWritesNothing) {
    const QString iniPath = state_.IniFilePath;
    IniWriteString(state_, "NAME", "Dorvan", "SENTROVA", QString());
    // Also when the default file is not set yet.
    AppState fresh;
    // No path is passed here, so the empty IniFilePath of the new state leads to the same refusal.
    IniWriteString(fresh, "COM", "1", "RS485");
    const test::RecordedBox expected{"Keine gültige Parameter-Datei vorhanden", 16, "Fehler"};
    EXPECT_EQ(boxes_.boxes(), (QList<test::RecordedBox>{expected, expected}));
    EXPECT_TRUE(Files().isEmpty());
    // Writing has no fallback: the common data folder must not receive a configuration file
    // either.
    EXPECT_FALSE(QFileInfo::exists(IniFilePathFor(CommonAppDataFolder(nullptr))));
    EXPECT_EQ(state_.IniFilePath, iniPath);
}

TEST_F(IniTest, ManyKeysGoInOneWriteOrNotAtAll) {
    const QString path = dir_.filePath("p.GPM");
    // Entries are ordered section, key, value, unlike the arguments of IniWriteString. The one
    // with an empty key is skipped together with its section X, and the call still succeeds.
    EXPECT_TRUE(IniWriteStrings(path, {{"SENTROVA", "NAME", "Dorvan"}, {"X", "", "skipped"},
                                       {"BUS_ADRESSE", "WERT", "3"}}));
    EXPECT_EQ(ReadAll(path), QByteArray("[SENTROVA]\r\nNAME=Dorvan\r\n[BUS_ADRESSE]\r\nWERT=3\r\n"));
    EXPECT_TRUE(boxes_.boxes().isEmpty());

    // One message for the whole batch, along with the false result.
    EXPECT_FALSE(IniWriteStrings(QString(), {{"SENTROVA", "NAME", "Dorvan"}}));
    EXPECT_EQ(boxes_.boxes(), (QList<test::RecordedBox>{
                                  {"Keine gültige Parameter-Datei vorhanden", 16, "Fehler"}}));
}

TEST_F(IniTest, AnEmptyFilePathOnReadingReadsTheDevicesGpmFile) {
    const QString folder = CommonAppDataFolder(nullptr);
    ASSERT_FALSE(folder.isEmpty());
    const QString named = folder + "/Dorvan 5.GPM";
    const QString bare = folder + "/.GPM";
    WriteAll(named, "[SENTROVA]\r\nNAME=from named\r\n");
    WriteAll(bare, "[SENTROVA]\r\nNAME=from bare\r\n");

    state_.DeviceTypeString = "Dorvan 5";
    EXPECT_EQ(ParameterFileFallbackPath(state_.DeviceTypeString), named);
    // IniFilePath is set in this state, yet an explicit empty path goes to the device's file and
    // not to that one.
    EXPECT_EQ(IniReadString(state_, "NAME", "SENTROVA", QString()), "from named");
    state_.DeviceTypeString.clear();
    EXPECT_EQ(IniReadString(state_, "NAME", "SENTROVA", QString()), "from bare");
    AppState noPath;  // IniFilePath not set: the same fallback
    EXPECT_EQ(IniReadString(noPath, "NAME", "SENTROVA"), "from bare");
    EXPECT_TRUE(boxes_.boxes().isEmpty());
    // These files lie outside the fixture's temporary folder, so nothing else removes them, and a
    // later read through the fallback could find them.
    QFile::remove(named);
    QFile::remove(bare);
}

TEST_F(IniTest, TheDeviceNameOfTheFallbackCannotLeaveTheFolder) {
    const QString folder = CommonAppDataFolder(nullptr);
    ASSERT_FALSE(folder.isEmpty());
    // A file one level up that a "../" name would reach.
    const QString outside = QFileInfo(folder).absolutePath() + "/outside.GPM";
    WriteAll(outside, "[SENTROVA]\r\nNAME=leaked\r\n");

    struct Case {
        QString device;
        QString fileName;
    };
    // Slashes, backslashes, colons, the line break and the NUL each become one underscore, while
    // dots stay. So ".." turns into "...GPM", which is a plain file name once no separator is
    // left.
    const Case cases[] = {
        {"../outside", ".._outside.GPM"},
        {"../../etc/x", ".._.._etc_x.GPM"},
        {"a/b\\c", "a_b_c.GPM"},
        {"..", "...GPM"},
        {"/etc/passwd", "_etc_passwd.GPM"},
        {"C:\\Windows\\win", "C__Windows_win.GPM"},
        {QStringLiteral("x\ny") + QChar(u'\0') + "z", "x_y_z.GPM"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.device.toStdString());
        const QString path = ParameterFileFallbackPath(c.device);
        EXPECT_EQ(path, folder + "/" + c.fileName);
        EXPECT_EQ(QFileInfo(path).absolutePath(), folder);
        state_.DeviceTypeString = c.device;
        // None of the replaced names exists as a file, so the read is empty; "leaked" would mean
        // that the first name had reached the parent folder.
        EXPECT_EQ(IniReadString(state_, "NAME", "SENTROVA", QString()), "");
    }
    QFile::remove(outside);
}

TEST(IniFilePathFor, JoinsFolderAndFileName) {
    EXPECT_EQ(IniFilePathFor("/srv/data"), "/srv/data/Varnex_Monitor.ini");
    // An empty folder still gets its slash, which makes a path at the root rather than a relative
    // one.
    EXPECT_EQ(IniFilePathFor(""), "/Varnex_Monitor.ini");
}

// Points the data location somewhere else for one test (Qt's test mode puts it under HOME).
class HomeScope {
public:
    // The old value is read in the initializer, before the body overwrites it; the destructor puts
    // it back.
    explicit HomeScope(const QByteArray& home) : saved_(qgetenv("HOME")) { qputenv("HOME", home); }
    ~HomeScope() { qputenv("HOME", saved_); }

private:
    QByteArray saved_;
};

TEST(IniGetCommonAppDataPath, ReturnsTheFolderOrTellsWhyNot) {
    test::MsgBoxRecorder boxes;
    const QString folder = IniGetCommonAppDataPath();
    EXPECT_EQ(folder, CommonAppDataFolder(nullptr));
    EXPECT_FALSE(folder.isEmpty());
    // IniFilePathFor adds the slash itself, so the folder has to come without one.
    EXPECT_FALSE(folder.endsWith('/'));
    EXPECT_TRUE(boxes.boxes().isEmpty());

    // Declared outside the two blocks, so the folder outlasts both scopes and HOME is restored
    // before it is deleted.
    QTemporaryDir home;
    {
        // The data folder cannot be created: a file stands where a parent folder should be.
        WriteAll(home.filePath("blocker"), "x");
        HomeScope scope(home.filePath("blocker").toLocal8Bit());
        EXPECT_EQ(IniGetCommonAppDataPath(), "");
    }
    {
        // The data location is a file, not a folder.
        ASSERT_TRUE(QDir().mkpath(home.filePath("h/.qttest")));
        // Here the parent folder exists and only its last part is of the wrong kind, which brings
        // the second message instead of the first.
        WriteAll(home.filePath("h/.qttest/share"), "x");
        HomeScope scope(home.filePath("h").toLocal8Bit());
        EXPECT_EQ(IniGetCommonAppDataPath(), "");
    }
    // One box for each failing call, in call order; the successful call at the top added none.
    EXPECT_EQ(boxes.boxes(), (QList<test::RecordedBox>{{"Datei-Pfad nicht gefunden", 16, "Fehler"},
                                                       {"Ungültiges Verzeichnis", 16, "Fehler"}}));
}

}  // namespace
}  // namespace varnex
