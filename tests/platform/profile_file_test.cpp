#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <csignal>
#include <string>
#include <vector>
#include <sys/resource.h>
#include <unistd.h>

#include "platform/profile_file.h"
#include "support/file_util.h"

namespace varnex {
namespace {

using test::ReadAll;
using test::WriteAll;

// A file as a Windows program (or a user with Notepad) leaves it: Windows-1252 bytes, names in
// mixed case, blanks around "=", a comment, blank lines, an umlaut section and one line with
// a bare LF.
const QByteArray kFixture = QByteArrayLiteral(
    "; Varnex settings\r\n"
    "\r\n"
    "[Rs485]\r\n"
    "Com=3\r\n"
    "baud = 9600 \r\n"
    "FRAME=\r\n"
    "\r\n"
    "[PARIT\xC4T]\r\n"
    "Wert=\"gerade\"\r\n"
    "Preis=5 \x80\n"
    "; keep me\r\n"
    "\r\n"
    "[Last]\r\n"
    "x=1");

class ProfileFileTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir_.isValid());
        path_ = dir_.filePath(QStringLiteral("fixture.ini"));
        WriteAll(path_, kFixture);
    }
    QTemporaryDir dir_;
    QString path_;
};

TEST_F(ProfileFileTest, ReadsKeysWithoutRegardToCase) {
    struct Case {
        const char* section;
        const char* key;
        QString expected;
    };
    const Case cases[] = {
        {"RS485", "COM", QStringLiteral("3")},
        {"rs485", "Baud", QStringLiteral("9600")},  // blanks around the value go
        {"Rs485", "frame", QString()},              // present but empty: not the default
        {"parität", "WERT", QStringLiteral("gerade")},  // quotes go, umlaut matches any case
        {"PARITÄT", "preis", QStringLiteral("5 €")},
        {"LAST", "X", QStringLiteral("1")},          // last line without a line end
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(QStringLiteral("[%1] %2").arg(QString::fromUtf8(c.section), c.key).toStdString());
        EXPECT_EQ(ProfileFile::ReadString(path_, QString::fromUtf8(c.section),
                                          QString::fromUtf8(c.key), QStringLiteral("dflt")),
                  c.expected);
    }
}

TEST_F(ProfileFileTest, MissingSectionKeyOrFileGiveTheDefault) {
    EXPECT_EQ(ProfileFile::ReadString(path_, "RS485", "PORT", "d"), "d");
    EXPECT_EQ(ProfileFile::ReadString(path_, "NONE", "COM", "d"), "d");
    EXPECT_EQ(ProfileFile::ReadString(path_, "Varnex settings", "x", "d"), "d");  // a comment
    // A key of another section is not found through this one.
    EXPECT_EQ(ProfileFile::ReadString(path_, "RS485", "Wert", "d"), "d");
    const QString missing = dir_.filePath("missing.ini");
    EXPECT_EQ(ProfileFile::ReadString(missing, "RS485", "COM", "d"), "d");
    EXPECT_FALSE(QFileInfo::exists(missing));
    EXPECT_EQ(ProfileFile::ReadString(dir_.path(), "RS485", "COM", "d"), "d");  // a directory
}

TEST_F(ProfileFileTest, WritingAKeyChangesOnlyItsOwnLine) {
    ASSERT_TRUE(ProfileFile::WriteString(path_, "rs485", "BAUD", " 19200"));
    QByteArray expected = kFixture;
    expected.replace("baud = 9600 \r\n", "baud = 19200\r\n");
    EXPECT_EQ(ReadAll(path_), expected);
    EXPECT_EQ(ProfileFile::ReadString(path_, "RS485", "BAUD"), "19200");

    ASSERT_TRUE(ProfileFile::WriteString(path_, "Parität", "preis", "Ä€"));
    expected.replace("Preis=5 \x80\n", "Preis=\xC4\x80\n");
    EXPECT_EQ(ReadAll(path_), expected);
}

TEST_F(ProfileFileTest, NewKeyGoesToTheEndOfItsSection) {
    ASSERT_TRUE(ProfileFile::WriteString(path_, "RS485", "PARITY", "e"));
    ASSERT_TRUE(ProfileFile::WriteString(path_, "PARITÄT", "NEU", "ja"));
    ASSERT_TRUE(ProfileFile::WriteString(path_, "last", "y", "2"));
    QByteArray expected = kFixture;
    expected.replace("FRAME=\r\n", "FRAME=\r\nPARITY=e\r\n");
    expected.replace("; keep me\r\n", "; keep me\r\nNEU=ja\r\n");
    expected.replace("x=1", "x=1\r\ny=2\r\n");
    EXPECT_EQ(ReadAll(path_), expected);
}

TEST_F(ProfileFileTest, NewSectionGoesToTheEndOfTheFile) {
    ASSERT_TRUE(ProfileFile::WriteString(path_, "ÜBERSPANNUNG", "ON", "1"));
    EXPECT_EQ(ReadAll(path_), kFixture + "\r\n[\xDC" "BERSPANNUNG]\r\nON=1\r\n");
    EXPECT_EQ(ProfileFile::ReadString(path_, "überspannung", "on"), "1");
}

// Files edited elsewhere may end their lines in LF or a lone CR; both read as CR LF does.
TEST_F(ProfileFileTest, EveryLineEndReadsAlike) {
    const char* const lookups[][2] = {
        {"RS485", "COM"}, {"rs485", "baud"}, {"Rs485", "FRAME"}, {"PARITÄT", "Wert"},
        {"PARITÄT", "Preis"}, {"Last", "x"}, {"Last", "y"}, {"RS485", "Wert"},
    };
    const ProfileFileContent crLf = ProfileFileContent::FromBytes(kFixture);
    for (const char* lineEnd : {"\r", "\n", "\n\r"}) {
        SCOPED_TRACE(QByteArray(lineEnd).toPercentEncoding().toStdString());
        WriteAll(path_, QByteArray(kFixture).replace("\r\n", lineEnd));
        for (const auto& l : lookups) {
            SCOPED_TRACE(std::string(l[0]) + "/" + l[1]);
            EXPECT_EQ(ProfileFile::ReadString(path_, QString::fromUtf8(l[0]), l[1], "d"),
                      crLf.Value(QString::fromUtf8(l[0]), l[1], "d"));
        }
    }
    EXPECT_EQ(crLf.Value("RS485", "COM"), "3");
    EXPECT_EQ(crLf.Value("Last", "x"), "1");
}

// A rewrite of a file with lone-CR line ends changes only the lines it writes: every other
// key stays, with its own line end; the lines written end in CR LF.
TEST(ProfileFile, ARewriteOfACrOnlyFileKeepsEveryOtherKey) {
    QTemporaryDir dir;
    const QString path = dir.filePath("cr.ini");
    const QByteArray old = "[RS485]\rCOM=3\rBAUD=19200\rFRAME=,n,8,1\r\r"
                           "[BATTERIE_PARA]\rU_MODUL=12,5\rANZ_MODULE=10\r"
                           "[PORTS]\rCOM3=/dev/ttyUSB0";
    WriteAll(path, old);
    ASSERT_TRUE(ProfileFile::WriteStrings(path, {{"RS485", "COM", " 4"},
                                                 {"RS485", "PARITY", "e"},
                                                 {"PORTS", "COM4", "/dev/ttyUSB1"},
                                                 {"KALIBRIERUNG", "FREIGABE", "CA"}}));
    EXPECT_EQ(ReadAll(path), QByteArray("[RS485]\rCOM= 4\rBAUD=19200\rFRAME=,n,8,1\rPARITY=e\r\n\r"
                                        "[BATTERIE_PARA]\rU_MODUL=12,5\rANZ_MODULE=10\r"
                                        "[PORTS]\rCOM3=/dev/ttyUSB0\r\nCOM4=/dev/ttyUSB1\r\n"
                                        "[KALIBRIERUNG]\r\nFREIGABE=CA\r\n"));
    const ProfileFileContent now = ProfileFileContent::Load(path);
    EXPECT_EQ(now.Value("RS485", "COM"), "4");
    EXPECT_EQ(now.Value("RS485", "BAUD"), "19200");
    EXPECT_EQ(now.Value("RS485", "FRAME"), ",n,8,1");
    EXPECT_EQ(now.Value("BATTERIE_PARA", "U_MODUL"), "12,5");
    EXPECT_EQ(now.Value("BATTERIE_PARA", "ANZ_MODULE"), "10");
    EXPECT_EQ(now.Value("PORTS", "COM3"), "/dev/ttyUSB0");
    EXPECT_EQ(now.Value("PORTS", "COM4"), "/dev/ttyUSB1");
}

TEST(ProfileFile, CreatesAMissingFile) {
    QTemporaryDir dir;
    const QString path = dir.filePath("new.ini");
    ASSERT_TRUE(ProfileFile::WriteString(path, "RS485", "COM", " 3"));
    ASSERT_TRUE(ProfileFile::WriteString(path, "RS485", "FRAME", ""));
    EXPECT_EQ(ReadAll(path), QByteArray("[RS485]\r\nCOM= 3\r\nFRAME=\r\n"));
    EXPECT_EQ(ProfileFile::ReadString(path, "RS485", "COM"), "3");
    EXPECT_EQ(ProfileFile::ReadString(path, "RS485", "FRAME", "d"), "");
}

TEST(ProfileFile, ALineBreakInAValueCannotForgeKeysOrSections) {
    QTemporaryDir dir;
    const QString path = dir.filePath("p.ini");
    ASSERT_TRUE(ProfileFile::WriteString(path, "SENTROVA", "NAME", "Dev\r\n[RS485]\r\nCOM=9"));
    EXPECT_EQ(ReadAll(path), QByteArray("[SENTROVA]\r\nNAME=Dev  [RS485]  COM=9\r\n"));
    EXPECT_EQ(ProfileFile::ReadString(path, "RS485", "COM", "d"), "d");
    // Names the format cannot hold are refused, nothing written.
    EXPECT_FALSE(ProfileFile::WriteString(path, "S", "A=B", "1"));
    EXPECT_FALSE(ProfileFile::WriteString(path, "S]x", "A", "1"));
    EXPECT_FALSE(ProfileFile::WriteString(path, "S", "", "1"));
    EXPECT_EQ(ReadAll(path), QByteArray("[SENTROVA]\r\nNAME=Dev  [RS485]  COM=9\r\n"));
}

TEST_F(ProfileFileTest, AWriteThatCannotCompleteLeavesTheOldFileWhole) {
    // The target is a directory.
    const QString asDir = dir_.filePath("dir.ini");
    ASSERT_TRUE(QDir().mkpath(asDir));
    EXPECT_FALSE(ProfileFile::WriteString(asDir, "RS485", "COM", "1"));
    EXPECT_TRUE(QFileInfo(asDir).isDir());

    // The disk is full: a file-size limit makes every write beyond it fail.
    struct rlimit old {};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &old), 0);
    auto* oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    struct rlimit small = old;
    small.rlim_cur = static_cast<rlim_t>(kFixture.size() + 10);
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    const bool written =
        ProfileFile::WriteString(path_, "RS485", "COM", QString(200, QChar(u'9')));
    setrlimit(RLIMIT_FSIZE, &old);
    std::signal(SIGXFSZ, oldHandler);
    EXPECT_FALSE(written);
    EXPECT_EQ(ReadAll(path_), kFixture);
    EXPECT_EQ(QDir(dir_.path()).entryList(QDir::Files), QStringList{"fixture.ini"});  // no leftovers
}

using ProfileFileDeathTest = ProfileFileTest;

TEST_F(ProfileFileDeathTest, AFileSizeLimitFailsTheWriteInsteadOfEndingTheProgram) {
    // No signal handling of the test's own: the writer must keep SIGXFSZ from ending the
    // program. Exit code 0: the write failed and left the old file whole.
    EXPECT_EXIT(
        {
            struct rlimit small {};
            getrlimit(RLIMIT_FSIZE, &small);
            small.rlim_cur = static_cast<rlim_t>(kFixture.size() + 10);
            setrlimit(RLIMIT_FSIZE, &small);
            const bool written =
                ProfileFile::WriteString(path_, "RS485", "COM", QString(200, QChar(u'9')));
            std::_Exit(written ? 1 : ReadAll(path_) == kFixture ? 0 : 2);
        },
        ::testing::ExitedWithCode(0), "");
}

TEST_F(ProfileFileTest, NamesTheCodePageCannotHoldAreRefused) {
    const QString names[] = {
        QStringLiteral("\u03A9mega"),  // Greek capital omega
        QStringLiteral("\u4E2D"),
        QString(QChar(0xD800)),        // a lone surrogate
        QStringLiteral("\U0001F600"),  // beyond the BMP
    };
    for (const QString& name : names) {
        SCOPED_TRACE(name.toStdString());
        EXPECT_FALSE(ProfileFile::WriteString(path_, name, "KEY", "1"));
        EXPECT_FALSE(ProfileFile::WriteString(path_, "RS485", name, "1"));
        EXPECT_FALSE(ProfileFile::WriteStrings(path_, {{"RS485", "COM", "7"}, {name, "A", "1"}}));
        EXPECT_EQ(ReadAll(path_), kFixture);
    }
    // What the code page holds is written, and found again by its name.
    ASSERT_TRUE(ProfileFile::WriteString(path_, QStringLiteral("Stra\u00DFe \u20AC"), QStringLiteral("\u0160"), "1"));
    ASSERT_TRUE(ProfileFile::WriteString(path_, QStringLiteral("Stra\u00DFe \u20AC"), QStringLiteral("\u0160"), "2"));
    EXPECT_EQ(ProfileFile::ReadString(path_, QStringLiteral("STRASSE \u20AC"), QStringLiteral("\u0161")), QString());
    EXPECT_EQ(ProfileFile::ReadString(path_, QStringLiteral("stra\u00DFe \u20AC"), QStringLiteral("\u0161")), "2");
    EXPECT_EQ(ReadAll(path_).count("[Stra\xDF" "e \x80]"), 1);
}

TEST_F(ProfileFileTest, AFileOrFolderWithoutRightsIsLeftAlone) {
    if (geteuid() == 0) GTEST_SKIP() << "root ignores file permissions";
    // Unreadable file: rebuilding it from nothing would lose its other keys.
    ASSERT_TRUE(QFile::setPermissions(path_, QFile::WriteOwner));
    EXPECT_FALSE(ProfileFile::WriteString(path_, "RS485", "COM", "1"));
    ASSERT_TRUE(QFile::setPermissions(path_, QFile::ReadOwner | QFile::WriteOwner));
    EXPECT_EQ(ReadAll(path_), kFixture);
    // Folder without write permission.
    ASSERT_TRUE(QFile::setPermissions(dir_.path(), QFile::ReadOwner | QFile::ExeOwner));
    EXPECT_FALSE(ProfileFile::WriteString(path_, "RS485", "COM", "1"));
    QFile::setPermissions(dir_.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    EXPECT_EQ(ReadAll(path_), kFixture);
}

TEST_F(ProfileFileTest, ManyKeysInOneWriteStoreWhatOneWriteEachWould) {
    const std::vector<ProfileEntry> entries = {
        {"rs485", "BAUD", "19200"},   // in place, spelling kept
        {"PARITÄT", "Neu", "1"},  // end of a section with a comment
        {"NEU", "A", "x"},            // new section
        {"neu", "B", ""},             // into the section just added
        {"RS485", "BAUD", "4800"},    // a later entry wins
    };
    QTemporaryDir other;
    const QString onePerKey = other.filePath("one.ini");
    WriteAll(onePerKey, kFixture);
    for (const ProfileEntry& e : entries)
        ASSERT_TRUE(ProfileFile::WriteString(onePerKey, e.section, e.key, e.value));
    ASSERT_TRUE(ProfileFile::WriteStrings(path_, entries));
    EXPECT_EQ(ReadAll(path_), ReadAll(onePerKey));

    // One name the format cannot hold refuses the whole write.
    const QByteArray before = ReadAll(path_);
    EXPECT_FALSE(ProfileFile::WriteStrings(path_, {{"RS485", "COM", "7"}, {"S", "A=B", "1"}}));
    EXPECT_EQ(ReadAll(path_), before);
}

TEST_F(ProfileFileTest, ContentReadOnceAnswersAsReadString) {
    const ProfileFileContent content = ProfileFileContent::Load(path_);
    const char* const lookups[][2] = {
        {"RS485", "COM"}, {"rs485", "baud"}, {"PARITÄT", "Wert"}, {"PARITÄT", "Preis"},
        {"Last", "x"},    {"Last", "y"},     {"None", "COM"},          {"RS485", ""},
    };
    for (const auto& l : lookups) {
        SCOPED_TRACE(std::string(l[0]) + "/" + l[1]);
        EXPECT_EQ(content.Value(QString::fromUtf8(l[0]), l[1], "d"),
                  ProfileFile::ReadString(path_, QString::fromUtf8(l[0]), l[1], "d"));
    }
    EXPECT_EQ(content.Value("RS485", "COM"), "3");
    EXPECT_EQ(ProfileFileContent::Load(dir_.filePath("missing.ini")).Value("RS485", "COM", "d"), "d");
    EXPECT_EQ(ProfileFileContent::FromBytes(kFixture).Value("Rs485", "Com"), "3");
}

TEST(Windows1252, MapsTheCodePage) {
    struct Case {
        char16_t unicode;
        char byte;
    };
    const Case cases[] = {
        {u'A', 'A'},          {0x00C4, '\xC4'},  // Ä
        {0x00D6, '\xD6'},     {0x00DC, '\xDC'},  // Ö Ü
        {0x00DF, '\xDF'},     {0x20AC, '\x80'},  // ß €
        {0x201E, '\x84'},     {0x0178, '\x9F'},  // „ Ÿ
        {0x0081, '\x81'},     {0x009D, '\x9D'},  // undefined bytes survive
        {0x00A0, '\xA0'},     {0x00FF, '\xFF'},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.unicode));
        EXPECT_EQ(ToWindows1252(QString(QChar(c.unicode))), QByteArray(1, c.byte));
        EXPECT_EQ(FromWindows1252(QByteArray(1, c.byte)), QString(QChar(c.unicode)));
    }
    // Outside the code page: '?', one per character (a surrogate pair is one character).
    EXPECT_EQ(ToWindows1252(QStringLiteral("ā\u0080x") + QString::fromUcs4(U"\U0001F600")),
              QByteArray("??x?"));

    QByteArray all;
    for (int b = 0; b < 256; ++b) all.append(static_cast<char>(b));
    EXPECT_EQ(ToWindows1252(FromWindows1252(all)), all);
}

}  // namespace
}  // namespace varnex
