/*
 * Runs saving and loading of parameter files from the dialog to the final message box. A test sets
 * the device name and type code in the shared state, queues the answer the file dialog will give,
 * and calls the save or load function with the key list of that type. It then compares three
 * results: the control states with the log of what was set, the recorded message boxes, and the
 * bytes on disk. Boxes and shown dialogs pile up over the calls of a test, so cases that compare
 * the whole list of boxes clear it first.
 */
#include "paramfile/parameter_file.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <csignal>
#include <string>

#include "common/app_state.h"
#include "config/ini.h"
#include "support/file_dialog_script.h"
#include "support/file_util.h"
#include "support/locale_scope.h"
#include "support/msgbox_recorder.h"
#include "support/file_profiles.h"
#include "support/plain_control_state.h"

namespace varnex {
namespace {

using test::FileDialogScript;
using test::ParameterFileProfile;
using test::ProfileKeys;
using test::PlainControlState;
using test::ReadAll;
using test::RecordedBox;
using test::WriteAll;

// Type 6 is absent because saving and loading do nothing for it, so it has no round trip to check;
// TypeSixDoesNothingAndUnknownTypesSayWhy covers it.
constexpr quint8 kCodesWithProfile[] = {1, 2, 3, 4, 5, 7, 8, 9, 10};

// Distinct states for every key of the profile: check boxes cycle through 0, 1 and 2, some
// options are selected (so some groups end cleared, some with one option), texts differ.
PlainControlState Filled(const ParameterFileKeys& keys) {
    PlainControlState controls;
    // The counter runs over the keys of all three forms together, so the pattern a control gets
    // depends on its place in the whole key list, not among the controls of its own kind.
    int i = 0;
    for (const ParameterFileKey& key : keys) {
        switch (key.form) {
            case ValueForm::CheckBox:
                controls.SetCheckState(key.control, i % 3);
                break;
            case ValueForm::Option:
                controls.SetOptionSelected(key.control, i % 3 == 0);
                break;
            case ValueForm::Text:
                // The test for 7 comes before the one for 5: key 7 gets an empty text, key 5 gets
                // "---", key 35 is empty again, and key 8 gets "Wert ä 8". The umlaut makes the
                // text pass through the file's character encoding.
                controls.SetText(key.control, i % 7 == 0   ? QString()
                                              : i % 5 == 0 ? QStringLiteral("---")
                                                           : QStringLiteral("Wert ä %1").arg(i));
                break;
        }
        ++i;
    }
    // Filling the controls goes through the same setters a load uses and leaves entries in the
    // logs. They are emptied so that a test can start from filled controls and still take an empty
    // `sets` as proof that the load touched nothing.
    controls.sets.clear();
    controls.clicks.clear();
    return controls;
}

// The key list is looked up from the type code at the moment of each Save or Load, so a test has
// to change the name and code in `state_` before the call, not after it.
class ParameterFileTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(dir_.isValid());
        path_ = dir_.filePath("saved.GPM");
        state_.DeviceTypeString = "Dorvan 1";
        state_.DeviceTypeCode = 1;
    }

    // Hidden files are listed too, so a temporary file with a leading dot that a save left behind
    // would show up here.
    QStringList Files() const { return QDir(dir_.path()).entryList(QDir::Files | QDir::Hidden); }

    // The keys of the connected type's file, as the parameter window hands them over.
    ParameterFileKeys Keys() const { return ParameterFileKeysFor(DeviceTypeOf(state_.DeviceTypeCode)); }
    // The answer has to be queued before the call, because the dialog is opened and answered
    // inside it.
    void Save(const ControlState& controls, const QString& path) {
        dialog_.Choose(path);
        SaveParameterFile(state_, controls, Keys());
    }
    void Load(ControlState& controls, const QString& path) {
        dialog_.Choose(path);
        LoadParameterFile(state_, controls, Keys());
    }

    // The text names the model and not the full device name: a device called "Dorvan 1" is
    // reported as "Dorvan".
    static RecordedBox Saved(const char* model, const QString& path) {
        return {QStringLiteral("Geräte-Parameter für %1 unter %2 gespeichert.").arg(model, path),
                64, "Hinweis"};
    }
    static RecordedBox Loaded(const char* model) {
        return {
            QStringLiteral("Geräte-Parameter für %1 aus Parameter-Datei eingelesen.").arg(model),
            64, "Hinweis"};
    }

    QTemporaryDir dir_;
    QString path_;
    AppState state_;
    test::MsgBoxRecorder boxes_;
    FileDialogScript dialog_;
};

// Saves distinct states for each type that has a key set and loads them into empty controls, under
// both languages, since the words written for options depend on the locale.
TEST_F(ParameterFileTest, EveryProfileReadsBackWhatItSaved) {
    for (const char* locale : {"en_US", "de_DE"}) {
        test::LocaleScope scope(locale);
        for (const quint8 code : kCodesWithProfile) {
            SCOPED_TRACE(std::string(locale) + " type " + std::to_string(code));
            const DeviceType* type = FindDeviceType(code);
            state_.DeviceTypeCode = code;
            // The name holds an umlaut on purpose. It is written as NAME and compared with the
            // connected device on loading, so a character changed on the way through the file
            // would get the device's own file refused.
            state_.DeviceTypeString = QStringLiteral("%1 Gerät %2").arg(type->model).arg(code);
            const QString path = dir_.filePath(QStringLiteral("type%1.GPM").arg(code));
            const PlainControlState saved = Filled(ParameterFileKeysFor(*type));
            boxes_.clear();
            Save(saved, path);
            PlainControlState loaded;
            Load(loaded, path);
            EXPECT_TRUE(loaded.SameStates(saved));
            // One set per key: unselected options, cleared check boxes and empty texts are set as
            // well, rather than skipped as if they were defaults.
            EXPECT_EQ(loaded.sets.size(), ParameterFileKeysFor(*type).size());
            EXPECT_EQ(boxes_.boxes(),
                      (QList<RecordedBox>{Saved(type->model, path), Loaded(type->model)}));
        }
    }
    // The first two dialogs belong to type 1 under en_US. Saving proposes the device name with the
    // file ending, "Dorvan Gerät 1.GPM", while opening proposes the bare pattern.
    EXPECT_EQ(dialog_.shown().front(),
              (FileDialogScript::Shown{FileDialogScript::Kind::Save, "Parameter in Datei speichern",
                                       "Dorvan Gerät 1.GPM", "*.GPM"}));
    EXPECT_EQ(dialog_.shown()[1],
              (FileDialogScript::Shown{FileDialogScript::Kind::Open, "Parameter-Datei öffnen",
                                       "*.GPM", "*.GPM"}));
}

// A type-1 file as it is written under an English language setting, set down by hand:
// Windows-1252 bytes (0xC4 Ä, 0xD6 Ö, 0xDC Ü), CR LF, sections and keys in table order.
const QByteArray kDorvanEnglish = QByteArrayLiteral(
    "[SENTROVA]\r\nNAME=Dorvan 1\r\n"
    "[NETZANSCHLUSS_UEBERWACHUNG]\r\nWERT=1\r\n"
    "[START_CAL_TEST]\r\nWERT=0\r\n"
    "[FEHLERSPEICHER]\r\nWERT=1\r\n"
    "[STOP_MODUS]\r\nWERT=2\r\n"
    "[SEBSTTEST_INTERVALL]\r\nOFF=False\r\n1H=False\r\n24H=True\r\n"
    "[IMPEDANZ_MESSUNG]\r\nWERT=1\r\n"
    "[FREQUENZ]\r\n50Hz=True\r\n60Hz=False\r\n"
    "[RELAIS1]\r\nNO=True\r\nNC=False\r\n"
    "[RELAIS2]\r\nNO=False\r\nNC=True\r\n"
    "[ALARM_RELAIS1]\r\nGERAETEFEHLER=1\r\nVORALARM_L1/+=0\r\nVORALARM_L2/-=0\r\nALARM_L1/+=1\r\n"
    "ALARM_L2/"
    "-=0\r\nVORALARM_Z=0\r\nALARM_Z=0\r\nALARM_UNTERSPANNUNG=0\r\nALARM_UEBERSPANNUNG=0\r\n"
    "SELBSTTEST=0\r\nGERAETESTART_MIT_ALARM=0\r\n"
    "[ALARM_RELAIS2]\r\nGERAETEFEHLER=0\r\nVORALARM_L1/+=0\r\nVORALARM_L2/-=0\r\nALARM_L1/+=0\r\n"
    "ALARM_L2/"
    "-=0\r\nVORALARM_Z=0\r\nALARM_Z=0\r\nALARM_UNTERSPANNUNG=0\r\nALARM_UEBERSPANNUNG=0\r\n"
    "SELBSTTEST=0\r\nGERAETESTART_MIT_ALARM=1\r\n"
    "[BUS_ADRESSE]\r\nWERT=3\r\n"
    "[BAUDRATE]\r\nQVX=False\r\n1200_B=False\r\n2400_B=False\r\n4800_B=False\r\n9600_B=False\r\n"
    "19200_B=True\r\n38400_B=False\r\n57600_B=False\r\n115200_B=False\r\n"
    "[PARIT\xC4T]\r\nNO=False\r\nODD=False\r\nEVEN=True\r\n"
    "[ANSPRECHWERT_RISIO]\r\nVORWARNUNG_ON_OFF=1\r\nVORWARNUNG=200\r\nALARM_ON_OFF=0\r\nALARM=---"
    "\r\n"
    "[ANSPRECHWERTE_IMPEDANZ]\r\nVORWARNUNG=\r\nALARM=100\r\n"
    "[ANSPRECHWERTE_SPANNUNG]\r\nUNTERSPANNUNG_ON_OFF=0\r\nUNTERSPANNUNG=10\r\n"
    "\xDC"
    "BERSPANNUNG_ON_OFF=1\r\n\xDC"
    "BERSPANNUNG=500\r\n"
    "[VERZ\xD6GERUNGSZEITEN]\r\nTein=1,5\r\nTan=Gr\xF6\xDF"
    "e\r\nTab=99\r\n");

// The controls that give kDorvanEnglish.
PlainControlState DorvanControls() {
    // Only controls that differ from cleared are named; the rest come out as 0 or False in the
    // file, as START_CAL_TEST with WERT=0 does. The maps are assigned directly, so `sets` and
    // `clicks` stay empty and a test may use this state as its starting point without clearing
    // them.
    PlainControlState c;
    c.checks = {{"chkAnkop", 1},     {"chkMemory", 1},    {"chkStopMod", 2},
                {"chkZe", 1},        {"chkR1_Bit_01", 1}, {"chkR1_Bit_04", 1},
                {"chkR2_Bit_11", 1}, {"chkRWarnung", 1},  {"chkUeberSpg", 1}};
    c.options = {{"optSelfTest24h", true}, {"opt50Hz_1uF", true},  {"optR1no", true},
                 {"optR2nc", true},        {"optBaud19200", true}, {"optEven", true}};
    c.texts = {{"txtAdresse", "3"},    {"txtRWarnung", "200"}, {"txtRAlarm", "---"},
               {"txtZWarnung", ""},    {"txtZAlarm", "100"},   {"txtUnterSpg", "10"},
               {"txtUeberSpg", "500"}, {"txtTein", "1,5"},     {"txtTan", "Größe"},
               {"txtTab", "99"}};
    return c;
}

// Only options are written as words, so the digits of the check boxes stay. The pattern runs from
// the equals sign to the line end and so replaces whole values only. The argument is a copy, which
// leaves the English constant as it is for the other cases.
QByteArray German(QByteArray bytes) {
    return bytes.replace("=True\r\n", "=Wahr\r\n").replace("=False\r\n", "=Falsch\r\n");
}

TEST_F(ParameterFileTest, ATypeOneFileHasItsExactBytesUnderEitherLanguage) {
    struct Case {
        const char* locale;
        QByteArray bytes;
    };
    const Case cases[] = {{"en_US", kDorvanEnglish}, {"de_DE", German(kDorvanEnglish)}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.locale);
        {
            // The inner block ends the writer's locale before the readers set theirs.
            test::LocaleScope scope(c.locale);
            Save(DorvanControls(), path_);
        }
        EXPECT_EQ(ReadAll(path_).toStdString(), c.bytes.toStdString());
        QFile::remove(path_);
        // Read back under the other language too.
        for (const char* reader : {"en_US", "de_DE"}) {
            test::LocaleScope scope(reader);
            // The reader gets the bytes set down by hand, not those of the save above. They also
            // stay on disk for the next case: the save under de_DE meets the English file and has
            // to turn its True and False into Wahr and Falsch in place, with the exact bytes as
            // the result.
            WriteAll(path_, c.bytes);
            PlainControlState loaded;
            Load(loaded, path_);
            EXPECT_TRUE(loaded.SameStates(DorvanControls())) << reader;
        }
    }
}

// The name must match exactly, case included: "dorvan 1" is not "Dorvan 1". A NAME in another
// section and a path with no file both count as an empty name and give the same message with empty
// brackets.
TEST_F(ParameterFileTest, AFileOfAnotherDeviceIsRefusedAndChangesNothing) {
    struct Case {
        const char* device;
        quint8 code;
        QByteArray file;  // empty: no file at all
        const char* shownName;
    };
    const Case cases[] = {
        {"Marnet-T8-1", 9, "[SENTROVA]\r\nNAME=Porvik-T8-1\r\n", "Porvik-T8-1"},
        {"Dorvan 1", 1, "[SENTROVA]\r\nNAME=dorvan 1\r\n", "dorvan 1"},
        {"Dorvan 1", 1, "[SENTROVA]\r\nNAME=Dorvan 1 \xC4\r\n", "Dorvan 1 Ä"},
        {"Dorvan 1", 1, "[OTHER]\r\nNAME=Dorvan 1\r\n", ""},
        {"Dorvan 1", 1, "", ""},
        // The name is checked before the type: a device without a key set, or of a type the
        // program does not know, still hears that the file is not its own.
        {"Harvel-T8-1", 6, "[SENTROVA]\r\nNAME=Dorvan 1\r\n", "Dorvan 1"},
        {"Dorvan 1", 11, "[SENTROVA]\r\nNAME=Keltis 1\r\n", "Keltis 1"},
        // The file's text is shown as it stands, never filled in itself.
        {"Dorvan %1", 1, "[SENTROVA]\r\nNAME=<DeviceTypeString> %2\r\n", "<DeviceTypeString> %2"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.device);
        QFile::remove(path_);
        // With an empty `file` nothing is written, yet the dialog still hands over the path, so
        // the load meets a path where nothing exists.
        if (!c.file.isEmpty()) WriteAll(path_, c.file);
        state_.DeviceTypeString = QString::fromUtf8(c.device);
        state_.DeviceTypeCode = c.code;
        boxes_.clear();
        PlainControlState controls = DorvanControls();
        Load(controls, path_);
        EXPECT_TRUE(controls.sets.empty());
        // Both names are passed to one arg() call, which fills the places in a single pass. In the
        // last case the file's own "%2" and the device's "%1" therefore stay as text; two chained
        // calls would replace them.
        EXPECT_EQ(
            boxes_.boxes(),
            (QList<RecordedBox>{{QStringLiteral("Parameter-Datei (%1) ist nicht für das "
                                                "angeschlossenem Gerät (%2) geeignet")
                                     .arg(QString::fromUtf8(c.shownName), state_.DeviceTypeString),
                                 16, "Fehler"}}));
    }
}

// A chosen file that is there but cannot be read is not taken for one without a NAME (which
// would blame the file for being another device's).
TEST_F(ParameterFileTest, AFileThatCannotBeReadSaysSoWithItsName) {
    const QString folder = dir_.filePath("Ordner.GPM");
    ASSERT_TRUE(QDir().mkdir(folder));
    const QString pipe = dir_.filePath("pipe.GPM");  // would block a plain read
    ASSERT_EQ(mkfifo(QFile::encodeName(pipe).constData(), 0600), 0);
    const QString dangling = dir_.filePath("link.GPM");
    // The link itself exists while its target does not. That counts as a file that cannot be read,
    // unlike a path with nothing at all, which AFileOfAnotherDeviceIsRefusedAndChangesNothing
    // expects to be reported as another device's file.
    ASSERT_TRUE(QFile::link(dir_.filePath("gone.GPM"), dangling));
    QStringList paths = {folder, pipe, dangling,
                         "/proc/self/mem"};  // opens, but the read fails
    // The file has to be saved while it can still be written; the box this save shows is removed
    // by the clear at the start of each round.
    const QString locked = dir_.filePath("gesperrt.GPM");
    Save(DorvanControls(), locked);
    if (geteuid() != 0) {  // root reads it regardless
        ASSERT_TRUE(QFile::setPermissions(locked, QFile::WriteOwner));
        paths << locked;
    }
    for (const QString& path : paths) {
        SCOPED_TRACE(path.toStdString());
        boxes_.clear();
        PlainControlState controls = DorvanControls();
        Load(controls, path);
        EXPECT_TRUE(controls.sets.empty());
        EXPECT_EQ(boxes_.boxes(),
                  (QList<RecordedBox>{
                      {QStringLiteral("Parameter-Datei (%1) kann nicht gelesen werden").arg(path),
                       16, "Fehler"}}));
    }
    QFile::setPermissions(locked, QFile::ReadOwner | QFile::WriteOwner);
}

TEST_F(ParameterFileTest, AnyLineEndLoads) {
    Save(DorvanControls(), path_);
    const QByteArray crLf = ReadAll(path_);
    for (const char* lineEnd : {"\r", "\n"}) {
        // Percent encoding makes the control characters readable in a failure message: "\r"
        // appears as %0D.
        SCOPED_TRACE(QByteArray(lineEnd).toPercentEncoding().toStdString());
        // The replacement works on a copy, so the second round again starts from the CR LF bytes.
        WriteAll(path_, QByteArray(crLf).replace("\r\n", lineEnd));
        boxes_.clear();
        PlainControlState loaded;
        Load(loaded, path_);
        EXPECT_TRUE(loaded.SameStates(DorvanControls()));
        EXPECT_EQ(boxes_.boxes(), QList<RecordedBox>{Loaded("Dorvan")});
    }
}

TEST_F(ParameterFileTest, CancellingEitherDialogChangesNothingAndShowsNothing) {
    // A file of the device's default name where the fallback reader looks, and in the
    // working folder: neither may be read or written.
    const QString fallback = ParameterFileFallbackPath(state_.DeviceTypeString);
    // With an empty path the checks on the fallback file would look at nothing, so the test stops
    // here.
    ASSERT_FALSE(fallback.isEmpty());
    Save(DorvanControls(), fallback);
    const QByteArray fallbackBytes = ReadAll(fallback);
    const QString cwd = QDir::currentPath();
    // A file written under a relative name would now land in the temporary folder, where Files()
    // finds it.
    ASSERT_TRUE(QDir::setCurrent(dir_.path()));
    boxes_.clear();

    dialog_.Cancel();
    SaveParameterFile(state_, DorvanControls(), Keys());
    dialog_.Cancel();
    PlainControlState controls;
    LoadParameterFile(state_, controls, Keys());

    // The working folder is process-wide and the temporary one is deleted when the test ends, so
    // the old one is restored before the checks.
    QDir::setCurrent(cwd);
    EXPECT_TRUE(controls.sets.empty());
    EXPECT_TRUE(boxes_.boxes().isEmpty());
    EXPECT_TRUE(Files().isEmpty());
    EXPECT_EQ(ReadAll(fallback), fallbackBytes);
    // This file lies outside the temporary folder and is not removed together with it.
    QFile::remove(fallback);
}

// Slashes, backslashes, colons, CR and LF each become one underscore, and dots stay. "C:\x\y"
// gives "C__x_y.GPM", since the colon and the first backslash are replaced one by one, and "../up"
// becomes the harmless-looking but folderless ".._up".
TEST_F(ParameterFileTest, TheSavePresetCannotNameAnotherFolder) {
    const char* const devices[][2] = {
        {"../up/Dorvan:1", ".._up_Dorvan_1.GPM"},
        {"C:\\x\\y", "C__x_y.GPM"},
        {"/etc/passwd", "_etc_passwd.GPM"},
        {"a\r\nb", "a__b.GPM"},
    };
    const QString cwd = QDir::currentPath();
    ASSERT_TRUE(QDir::setCurrent(dir_.path()));
    for (const auto& d : devices) {
        state_.DeviceTypeString = QString::fromLatin1(d[0]);
        dialog_.Cancel();
        SaveParameterFile(state_, DorvanControls(), Keys());
        EXPECT_EQ(dialog_.shown().back().preset, QString::fromLatin1(d[1])) << d[0];
    }
    QDir::setCurrent(cwd);
    EXPECT_TRUE(Files().isEmpty());
    EXPECT_TRUE(boxes_.boxes().isEmpty());
}

// The entries of a saved type-1 file with one key changed (or left out when `text` is null).
std::vector<ProfileEntry> WithKey(const char* section, const char* key, const char* text) {
    std::vector<ProfileEntry> entries;
    for (ProfileEntry& e :
         ParameterFileEntries(ProfileKeys(ParameterFileProfile::A), "Dorvan 1", DorvanControls())) {
        if (e.section == QString::fromUtf8(section) && e.key == QString::fromUtf8(key)) {
            if (!text) continue;
            e.value = QString::fromUtf8(text);
        }
        entries.push_back(e);
    }
    return entries;
}

// An option takes a truth value, so an empty text or an unknown word stops the load. A check box
// takes a number that rounds to 0, 1 or 2: "2.6" becomes 3 and is refused, whereas "2.5" rounds to
// the even 2 and is accepted in CheckBoxAndTextKeysReadAsSpecified.
TEST_F(ParameterFileTest, AKeyThatCannotBeReadLoadsNothing) {
    struct Case {
        const char* section;
        const char* key;
        const char* text;
    };
    const Case cases[] = {
        {"SEBSTTEST_INTERVALL", "1H", "vielleicht"},
        {"BAUDRATE", "QVX", ""},
        {"PARITÄT", "EVEN", "---"},
        {"STOP_MODUS", "WERT", "3"},
        {"STOP_MODUS", "WERT", "-1"},
        {"STOP_MODUS", "WERT", "2.6"},
        {"ALARM_RELAIS2", "GERAETESTART_MIT_ALARM", "1e9"},
        {"ANSPRECHWERT_RISIO", "ALARM_ON_OFF", "40000"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.section) + "/" + c.key + "=" + (c.text ? c.text : "<none>"));
        // The entries are written directly, because a save from controls would not produce these
        // values.
        ASSERT_TRUE(ProfileFile::WriteStrings(path_, WithKey(c.section, c.key, c.text)));
        boxes_.clear();
        PlainControlState controls;
        Load(controls, path_);
        // Many valid keys stand before the bad one in most of these files, so the values have to
        // be checked before the first control is set, not while setting them.
        EXPECT_TRUE(controls.sets.empty());
        EXPECT_EQ(
            boxes_.boxes(),
            (QList<RecordedBox>{{QStringLiteral("Parameter konnten nicht eingelesen werden: "
                                                "ungültiger Wert für %1 in [%2]")
                                     .arg(QString::fromUtf8(c.key), QString::fromUtf8(c.section)),
                                 16, "Fehler"}}));
        QFile::remove(path_);
    }
}

// The parameters come as section and key, but the message names the key first: for STOP_MODUS and
// WERT it reads "WERT in [STOP_MODUS] fehlt".
RecordedBox MissingKey(const QString& section, const QString& key) {
    return {QStringLiteral("Parameter konnten nicht eingelesen werden: %1 in [%2] fehlt")
                .arg(key, section),
            16, "Fehler"};
}

TEST_F(ParameterFileTest, AMissingKeyLoadsNothingAndNamesTheFirstOneMissing) {
    struct Case {
        std::vector<const char*> left_out;  // section/key pairs, flattened
        const char* section;                // the one named
        const char* key;
    };
    const Case cases[] = {
        {{"BAUDRATE", "QVX"}, "BAUDRATE", "QVX"},  // an option
        {{"STOP_MODUS", "WERT"}, "STOP_MODUS", "WERT"},  // a check box
        {{"BUS_ADRESSE", "WERT"}, "BUS_ADRESSE", "WERT"},  // a text box
        {{"ANSPRECHWERTE_SPANNUNG", "ÜBERSPANNUNG_ON_OFF"}, "ANSPRECHWERTE_SPANNUNG",
         "ÜBERSPANNUNG_ON_OFF"},
        // Several missing: the first in the order the keys are written.
        {{"VERZÖGERUNGSZEITEN", "Tab", "ALARM_RELAIS2", "SELBSTTEST", "ALARM_RELAIS1",
          "SELBSTTEST"},
         "ALARM_RELAIS1",
         "SELBSTTEST"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.section) + "/" + c.key);
        std::vector<ProfileEntry> entries =
            ParameterFileEntries(ProfileKeys(ParameterFileProfile::A), "Dorvan 1", DorvanControls());
        // Two list items make one pair, so the last case with six items runs with i = 0, 2 and 4.
        // Its ALARM_RELAIS1 pair comes last in the list but is the one reported, as the order of
        // the keys in the file decides.
        for (std::size_t i = 0; i + 1 < c.left_out.size(); i += 2)
            std::erase_if(entries, [&](const ProfileEntry& e) {
                return e.section == QString::fromUtf8(c.left_out[i]) &&
                       e.key == QString::fromUtf8(c.left_out[i + 1]);
            });
        ASSERT_TRUE(ProfileFile::WriteStrings(path_, entries));
        boxes_.clear();
        PlainControlState controls;
        Load(controls, path_);
        EXPECT_TRUE(controls.sets.empty());
        EXPECT_EQ(boxes_.boxes(), QList<RecordedBox>{MissingKey(QString::fromUtf8(c.section),
                                                                QString::fromUtf8(c.key))});
        // Each case starts without a file, so that a key from the case before cannot stand in for
        // one left out here.
        QFile::remove(path_);
    }
}

// A file cut short (a copy broken off, a disk that filled up under another program) after any
// line: the header and the first n keys are there, the rest is not. Only the whole file loads.
TEST_F(ParameterFileTest, AFileCutAfterAnyLineLoadsNothingAndNamesTheFirstMissingKey) {
    const quint8 codePerProfile[] = {1, 3, 5, 8, 9, 10};  // A to F
    for (const quint8 code : codePerProfile) {
        const DeviceType* type = FindDeviceType(code);
        const ParameterFileKeys keys = ParameterFileKeysFor(*type);
        state_.DeviceTypeCode = code;
        state_.DeviceTypeString = QStringLiteral("%1 %2").arg(type->model).arg(code);
        Save(Filled(ParameterFileKeysFor(*type)), path_);
        const QByteArray whole = ReadAll(path_);
        ASSERT_TRUE(whole.startsWith("[SENTROVA]\r\nNAME=") && whole.endsWith("\r\n"));
        // Splitting at LF leaves the CR at the end of each piece, so adding '\n' again restores
        // the line exactly. The text after the last line end is an empty piece, which is dropped
        // next.
        QList<QByteArray> lines = whole.split('\n');
        lines.removeLast();  // after the last line end

        // From the header alone to the whole file less its last line.
        QByteArray cut = lines[0] + '\n' + lines[1] + '\n';
        // Counts the key lines contained in `cut`. The file lists keys in table order, so this
        // count is also the index of the first key that was cut off.
        int keysKept = 0;
        for (qsizetype line = 2; line < lines.size(); ++line) {
            SCOPED_TRACE(std::string(type->model) + ", cut before line " + std::to_string(line));
            WriteAll(path_, cut);
            boxes_.clear();
            // The controls start filled, so that clearing them by mistake would be noticed as well
            // as setting them.
            PlainControlState controls = Filled(ParameterFileKeysFor(*type));
            const PlainControlState before = controls;
            Load(controls, path_);
            EXPECT_TRUE(controls.sets.empty());
            EXPECT_TRUE(controls.SameStates(before));
            ASSERT_LT(keysKept, static_cast<int>(keys.size()));
            const ParameterFileKey& first = keys[static_cast<std::size_t>(keysKept)];
            EXPECT_EQ(boxes_.boxes(), QList<RecordedBox>{MissingKey(first.section, first.key)});

            // A section line adds no key, so the same key is named twice in a row. For type 1, the
            // header alone and the header with [NETZANSCHLUSS_UEBERWACHUNG] both report that
            // section's WERT; only after its WERT line does the count go to 1.
            if (!lines[line].startsWith('[')) ++keysKept;
            cut += lines[line] + '\n';
        }
        // Shows that the loop went through the whole file and that each key had exactly one line,
        // without which the index used above would not fit.
        ASSERT_EQ(cut, whole);
        ASSERT_EQ(keysKept, static_cast<int>(keys.size()));
        WriteAll(path_, whole);
        boxes_.clear();
        PlainControlState controls;
        Load(controls, path_);
        EXPECT_EQ(boxes_.boxes(), QList<RecordedBox>{Loaded(type->model)});
        // The next profile needs a fresh file. A save into an existing one keeps the keys it does
        // not write, and their lines would upset the count of keys.
        QFile::remove(path_);
    }
}

// Unlike options, check boxes and texts accept an empty value. For a check box the number at the
// start counts and the rest is ignored, so " 1 x" is 1, and a word without a number is 0. Halves
// go to the even neighbour: 0.5 to 0, 1.5 and 2.5 both to 2.
TEST_F(ParameterFileTest, CheckBoxAndTextKeysReadAsSpecified) {
    struct Case {
        const char* section;
        const char* key;
        const char* text;
        const char* control;
        int state;          // check boxes
        const char* shown;  // text boxes
    };
    const Case cases[] = {
        {"STOP_MODUS", "WERT", "Wahr", "chkStopMod", 0, nullptr},  // a word is 0
        {"STOP_MODUS", "WERT", "True", "chkStopMod", 0, nullptr},
        {"STOP_MODUS", "WERT", "", "chkStopMod", 0, nullptr},  // there, but empty
        {"STOP_MODUS", "WERT", "1.5", "chkStopMod", 2, nullptr},  // a half to even
        {"STOP_MODUS", "WERT", "2.5", "chkStopMod", 2, nullptr},
        {"STOP_MODUS", "WERT", "0.5", "chkStopMod", 0, nullptr},
        {"STOP_MODUS", "WERT", " 1 x", "chkStopMod", 1, nullptr},
        {"BUS_ADRESSE", "WERT", "", "txtAdresse", 0, ""},
        {"BUS_ADRESSE", "WERT", "abc", "txtAdresse", 0, "abc"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.section) + "=" + (c.text ? c.text : "<none>"));
        ASSERT_TRUE(ProfileFile::WriteStrings(path_, WithKey(c.section, c.key, c.text)));
        PlainControlState controls;
        Load(controls, path_);
        PlainControlState expected = DorvanControls();
        // A text in `shown` marks a text box case; with null the case is about a check box and
        // `state` applies. The other controls must load as they were saved.
        if (c.shown)
            expected.texts[c.control] = QString::fromUtf8(c.shown);
        else
            expected.checks[c.control] = c.state;
        EXPECT_TRUE(controls.SameStates(expected));
        QFile::remove(path_);
    }
}

TEST_F(ParameterFileTest, OptionGroupsAndTheImpedanceSwitchAreSetInTableOrder) {
    std::vector<ProfileEntry> entries =
        ParameterFileEntries(ProfileKeys(ParameterFileProfile::A), "Dorvan 1", DorvanControls());
    // Words in lower case and digits are mixed here, since an option reads "wahr" as true and "0"
    // as false. Two baud rates are true at once, and no parity is.
    for (ProfileEntry& e : entries) {
        if (e.section == "BAUDRATE" && (e.key == "1200_B" || e.key == "9600_B")) e.value = "wahr";
        if (e.section == "BAUDRATE" && e.key == "19200_B") e.value = "0";
        if (e.section == "PARITÄT") e.value = "Falsch";
        if (e.section == "IMPEDANZ_MESSUNG") e.value = "0";
    }
    const ProfileFileContent file = [&] {
        EXPECT_TRUE(ProfileFile::WriteStrings(path_, entries));
        return ProfileFileContent::Load(path_);
    }();

    // Starting with a ticked chkZe and a selected parity makes it visible that the load also
    // clears what the file has as false.
    PlainControlState controls = DorvanControls();  // chkZe ticked, optEven selected
    // An empty result means that the whole file was applied; a value would stand for a failure.
    EXPECT_FALSE(ApplyParameterFile(ProfileKeys(ParameterFileProfile::A), file, controls).has_value());

    PlainControlState expected = DorvanControls();
    expected.options.erase("optBaud19200");
    expected.options["optBaud9600"] = true;  // the later of two true keys
    expected.options.erase("optEven");       // all false: nothing selected
    expected.checks["chkZe"] = 0;
    EXPECT_TRUE(controls.SameStates(expected));

    // chkZe's click reaction has run before the controls it enables or shows are set.
    EXPECT_EQ(controls.clicks, std::vector<QString>{"chkZe"});
    // Gives the position at which a control was first set, taken from the log, so that two
    // controls can be compared by order.
    const auto at = [&](const char* control) {
        return std::find(controls.sets.begin(), controls.sets.end(), control) -
               controls.sets.begin();
    };
    for (const char* later :
         {"opt50Hz_1uF", "opt60Hz_10uF", "chkRWarnung", "chkRAlarm", "txtZWarnung", "txtZAlarm"})
        EXPECT_LT(at("chkZe"), at(later)) << later;
}

// A save changes the keys it knows in place and leaves the others, so a file can hold keys of two
// profiles. Tan is new to the [VERZÖGERUNGSZEITEN] section left by type 9 and goes behind Tab,
// although a fresh type-1 file has it before Tab.
TEST_F(ParameterFileTest, SavingIntoAnotherProfilesFileKeepsItsOtherKeysOnce) {
    state_.DeviceTypeString = "Porvik-T8-1";
    state_.DeviceTypeCode = 9;
    Save(Filled(ProfileKeys(ParameterFileProfile::E)), path_);
    state_.DeviceTypeString = "Dorvan 1";
    state_.DeviceTypeCode = 1;
    Save(DorvanControls(), path_);
    Save(DorvanControls(), path_);  // twice: still one copy of each key

    const QByteArray bytes = ReadAll(path_);
    EXPECT_EQ(bytes.count("[SENTROVA]\r\nNAME=Dorvan 1\r\n"), 1);
    EXPECT_EQ(bytes.count("\r\nTein=1,5\r\n"), 1);
    EXPECT_TRUE(bytes.contains("[BATTERIESOLLWERTE]\r\n"));  // left from the first save
    EXPECT_TRUE(bytes.contains("\r\nTan1="));
    EXPECT_TRUE(
        bytes.contains("\r\nTab=99\r\nTan=Gr\xF6\xDF"
                       "e\r\n"));  // a new key at the section's end

    PlainControlState loaded;
    Load(loaded, path_);
    EXPECT_TRUE(loaded.SameStates(DorvanControls()));  // the other profile's keys are ignored
    EXPECT_EQ(boxes_.boxes().back(), Loaded("Dorvan"));
}

// Type 6 is known but has no key set, so both calls end without a box. Codes 0 and 11 are not
// known types and get an error box. Neither kind may create a file or change an existing one.
TEST_F(ParameterFileTest, TypeSixDoesNothingAndUnknownTypesSayWhy) {
    struct Case {
        quint8 code;
        QList<RecordedBox> saveBoxes;
        QList<RecordedBox> loadBoxes;
    };
    const QList<RecordedBox> none;
    const Case cases[] = {
        {6, none, none},
        {0,
         {{"Parameter konnten nicht gesichert werden", 16, "Fehler"}},
         {{"Parameter konnten nicht eingelesen werden", 16, "Fehler"}}},
        {11,
         {{"Parameter konnten nicht gesichert werden", 16, "Fehler"}},
         {{"Parameter konnten nicht eingelesen werden", 16, "Fehler"}}},
    };
    const QString existing = dir_.filePath("existing.GPM");
    Save(DorvanControls(), existing);  // a matching NAME, so the load reaches the type
    const QByteArray existingBytes = ReadAll(existing);
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.code));
        state_.DeviceTypeCode = c.code;
        boxes_.clear();
        Save(DorvanControls(), path_);
        EXPECT_FALSE(QFileInfo::exists(path_));
        EXPECT_EQ(boxes_.boxes(), c.saveBoxes);
        boxes_.clear();
        PlainControlState controls;
        Load(controls, existing);
        EXPECT_TRUE(controls.sets.empty());
        EXPECT_EQ(boxes_.boxes(), c.loadBoxes);
        EXPECT_EQ(ReadAll(existing), existingBytes);
    }
}

TEST_F(ParameterFileTest, AFailedSaveSaysSoAndLeavesTheOldFileWhole) {
    const QByteArray old = "[SENTROVA]\r\nNAME=old\r\n[BUS_ADRESSE]\r\nWERT=7\r\n";
    const RecordedBox failed{"Parameter konnten nicht gesichert werden", 16, "Fehler"};

    // A full disk: a file-size limit below the new file's size.
    WriteAll(path_, old);
    struct rlimit saved {};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
    // Going over the size limit raises SIGXFSZ, which by default ends the process. With the signal
    // ignored, the write fails with an error instead, and the save can report it.
    auto* oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    struct rlimit small = saved;
    // Only the soft limit is lowered, as a process without privileges could not raise the hard one
    // again. The old file has 45 bytes and was written before; the new one is far longer than 200
    // and cannot be completed.
    small.rlim_cur = 200;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    Save(DorvanControls(), path_);
    // Limit and handler are restored before the checks, because they apply to the whole process,
    // including any report the test program writes.
    setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, oldHandler);
    EXPECT_EQ(boxes_.boxes(), QList<RecordedBox>{failed});
    EXPECT_EQ(ReadAll(path_), old);
    EXPECT_EQ(Files(), QStringList{"saved.GPM"});  // no temporary file left behind

    // A folder nobody may create files in, root included.
    boxes_.clear();
    Save(DorvanControls(), "/proc/varnex-parameters.GPM");
    EXPECT_EQ(boxes_.boxes(), QList<RecordedBox>{failed});
    EXPECT_FALSE(QFileInfo::exists("/proc/varnex-parameters.GPM"));

    // A folder the user may not write to (root ignores the permissions).
    if (geteuid() != 0) {
        boxes_.clear();
        // The old file itself stays writable; only creating entries in the folder is barred. The
        // save is expected to fail even so, which rules out falling back to overwriting the old
        // file in place.
        ASSERT_TRUE(QFile::setPermissions(dir_.path(), QFile::ReadOwner | QFile::ExeOwner));
        Save(DorvanControls(), path_);
        // Write access has to come back, or the temporary folder could not be emptied and removed
        // at the end of the test.
        QFile::setPermissions(dir_.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        EXPECT_EQ(boxes_.boxes(), QList<RecordedBox>{failed});
        EXPECT_EQ(ReadAll(path_), old);
    }
}

}  // namespace
}  // namespace varnex
