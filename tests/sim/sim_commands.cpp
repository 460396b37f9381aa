// The commands varnex-sim takes on standard input, so a person (or an end-to-end test) can
// play the device while the program talks to it. One table entry per command.

#include <QStringList>
#include <functional>
#include <optional>
#include <vector>

#include "sim/sim_options.h"

namespace varnex::sim {

namespace {

// One row of the command table. The device comes in as an argument of `run`, so the rows hold no
// device state and one table serves every call.
struct SimCommand {
    const char* name;
    const char* usage;        // as shown in --help, after the name
    const char* description;
    // Carries the command out; `arg` is the text after the name, trimmed. Returns false and
    // the reason in `reply` when the argument is not usable.
    std::function<bool(Device& device, const QString& arg, QString* reply)> run;
};

// A whole number within min..max, decimal or 0x hexadecimal.
std::optional<int> Whole(const QString& text, int min, int max) {
    bool ok = false;
    // Base 0 takes the base from the prefix: "0x10" gives 16, and a leading zero means octal, so
    // "010" gives 8. Empty text fails the conversion, which lets callers pass a missing argument
    // straight in.
    const int value = text.toInt(&ok, 0);
    if (!ok || value < min || value > max) return std::nullopt;
    return value;
}

// Built on the first call and shared by ApplySimCommand and SimCommandHelp, so a new row is both
// runnable and listed, in this order. Names have to be lower case, because the typed name is
// lowered before the comparison. Every path of a row has to fill `reply`: the stdin reader prints
// it and ignores the returned bool.
const std::vector<SimCommand>& Commands() {
    static const std::vector<SimCommand> commands = {
        {"fault", "SPEC", "add a fault as --fault does",
         [](Device& device, const QString& arg, QString* reply) {
             QString why;
             // The same parser as for the command line option; its own explanation in `why`
             // becomes the reply when the text does not parse.
             const std::optional<Fault> f = ParseFault(arg, &why);
             if (!f) {
                 *reply = why;
                 return false;
             }
             device.AddFault(*f);
             *reply = QStringLiteral("fault added");
             return true;
         }},
        {"nofaults", "", "remove all faults",
         [](Device& device, const QString&, QString* reply) {
             device.ClearFaults();
             *reply = QStringLiteral("faults cleared");
             return true;
         }},
        {"qvxreply", "COMMAND = REPLY", "QVX: answer REPLY to COMMAND (\"...\" keeps blanks)",
         [](Device& device, const QString& arg, QString* reply) {
             // Splits at the first "=", so the reply itself may contain more of them. Without one,
             // eq is -1 and `command` holds the whole text, but the test below rejects that before
             // anything is set.
             const qsizetype eq = arg.indexOf(QLatin1Char('='));
             const QString command = arg.left(eq).trimmed();
             if (eq < 0 || !command.startsWith(QLatin1Char(':'))) {
                 *reply = QStringLiteral("expected qvxreply :COMMAND = REPLY");
                 return false;
             }
             QString payload = arg.mid(eq + 1).trimmed();
             // The outer blanks are gone by now, so those inside the quotes survive: "\" 5 \""
             // typed with its quotes yields 5 with a blank on either side. The size test keeps a
             // lone quote, which both starts and ends the text, from being cut.
             if (payload.size() >= 2 && payload.startsWith(QLatin1Char('"')) && payload.endsWith(QLatin1Char('"')))
                 payload = payload.mid(1, payload.size() - 2);
             device.SetQvxReply(command, payload);
             *reply = QStringLiteral("%1 now answers \"%2\"").arg(command, payload);
             return true;
         }},
        {"noqvxreply", "[COMMAND]", "drop the reply set for COMMAND, or all of them",
         [](Device& device, const QString& arg, QString* reply) {
             if (arg.isEmpty()) {
                 device.ClearQvxReplies();
                 *reply = QStringLiteral("all QVX replies are the device's own again");
             } else {
                 // The text goes on as typed, apart from the outer blanks, just as qvxreply passes
                 // its command; neither changes the case.
                 device.DropQvxReply(arg);
                 *reply = QStringLiteral("%1 answers as the device again").arg(arg);
             }
             return true;
         }},
        {"param", "REG VALUE", "set parameter register REG (3001..3030) to VALUE, adding it if missing",
         [](Device& device, const QString& arg, QString* reply) {
             const QStringList parts = arg.split(QLatin1Char(' '), Qt::SkipEmptyParts);
             bool regOk = false, valueOk = false;
             // value() returns an empty string for a missing word, so the conversion fails instead
             // of indexing past the end. Unlike Whole, these conversions are decimal only: "0x10"
             // is refused.
             const int reg = parts.value(0).toInt(&regOk);
             const uint value = parts.value(1).toUInt(&valueOk);
             // PutParameter stands last in the chain, so the device is touched only after the word
             // count and both numbers have passed, and its own refusal ends in the same message.
             // The limit has to be tested before the cast, which would turn 65536 into 0.
             if (parts.size() != 2 || !regOk || !valueOk || value > 65535 || !device.PutParameter(reg, quint16(value))) {
                 *reply = QStringLiteral("expected param REG VALUE, REG 3001..3030, VALUE 0..65535");
                 return false;
             }
             *reply = QStringLiteral("register %1 = %2").arg(reg).arg(value);
             return true;
         }},
        {"noparam", "REG", "remove parameter register REG (exception 2 from then on)",
         [](Device& device, const QString& arg, QString* reply) {
             bool ok = false;
             const int reg = arg.toInt(&ok);
             // Asks the device first, so a register that is not there gets an error reply and not
             // a false "removed".
             if (!ok || !device.HasParameter(reg)) {
                 *reply = QStringLiteral("no parameter register \"%1\"").arg(arg);
                 return false;
             }
             device.RemoveParameter(reg);
             *reply = QStringLiteral("register %1 removed").arg(reg);
             return true;
         }},
        {"params", "", "list the parameter registers and their values",
         [](Device& device, const QString&, QString* reply) {
             QStringList items;
             for (const auto& [reg, value] : device.Parameters()) items << QStringLiteral("%1=%2").arg(reg).arg(value);
             *reply = QStringLiteral("parameters ") + items.join(QLatin1Char(' '));
             return true;
         }},
        {"identity", "[TEXT | type N]", "report TEXT (or type N's identity) as identity; none: the own again",
         [](Device& device, const QString& arg, QString* reply) {
             // Three cases: no argument passes two empty texts, "type N" takes both names from the
             // built-in type, and other text is used for both protocols. The prefix test is
             // case-sensitive and needs the blank, so "type" alone is taken as an identity text.
             if (arg.isEmpty()) {
                 device.SetIdentity({}, {});
             } else if (arg.startsWith(QLatin1String("type "))) {
                 bool ok = false;
                 const int type = arg.mid(5).trimmed().toInt(&ok);
                 if (!ok || type < 1 || type > 10) {
                     *reply = QStringLiteral("expected identity type 1..10");
                     return false;
                 }
                 // The two protocols can report different names for one type, hence two lookups.
                 device.SetIdentity(Device::TypeIdentity(type), Device::TypeQvxName(type));
             } else {
                 device.SetIdentity(arg, arg);
             }
             *reply = QStringLiteral("identity \"%1\" (QVX \"%2\")").arg(device.ModbusIdentity(), device.QvxName());
             return true;
         }},
        {"alarm", "", "raise the insulation alarm",
         [](Device& device, const QString&, QString* reply) {
             device.RaiseInsulationAlarm();
             *reply = QStringLiteral("insulation alarm raised");
             return true;
         }},
        {"clear", "", "clear the alarms (as the CLEAR command does)",
         [](Device& device, const QString&, QString* reply) {
             device.ClearAlarms();
             *reply = QStringLiteral("alarms cleared");
             return true;
         }},
        {"selftest", "[internal|external|end]",
         "a self test of the usual length; one held until \"selftest end\"",
         [](Device& device, const QString& arg, QString* reply) {
             const QString kind = arg.toLower();
             // Without an argument the test is started with StartSelfTest; "internal" and
             // "external" use HoldSelfTest instead, which stays in force until "selftest end"
             // calls EndSelfTest.
             if (kind.isEmpty()) {
                 device.StartSelfTest(false);
                 *reply = QStringLiteral("self test started");
             } else if (kind == QLatin1String("internal") || kind == QLatin1String("external")) {
                 // The flag is true for external and false for internal; the enclosing condition
                 // has already ruled out other words.
                 device.HoldSelfTest(kind == QLatin1String("external"));
                 *reply = QStringLiteral("%1 self test running until \"selftest end\"").arg(kind);
             } else if (kind == QLatin1String("end")) {
                 device.EndSelfTest();
                 *reply = QStringLiteral("self test ended");
             } else {
                 *reply = QStringLiteral("expected selftest [internal|external|end]");
                 return false;
             }
             return true;
         }},
        {"record", "ROW [value=V] [status=S] [desc=D]",
         "set fields of record ROW 0..8 (QVX values follow); \"record ROW live\" undoes it",
         [](Device& device, const QString& arg, QString* reply) {
             // Fields are separated by blanks, so none may stand around "=": "value = 5" falls
             // into three parts and is refused at the first, whose number is missing.
             const QStringList parts = arg.split(QLatin1Char(' '), Qt::SkipEmptyParts);
             const std::optional<int> row = Whole(parts.value(0), 0, 8);
             if (!row || parts.size() < 2) {
                 *reply = QStringLiteral("expected record ROW [value=V] [status=S] [desc=D] | ROW live");
                 return false;
             }
             // "live" counts only as the sole word after the row. Next to other fields it has no
             // known key and is reported as a bad field.
             if (parts.size() == 2 && parts[1].toLower() == QLatin1String("live")) {
                 device.ClearOverride(*row);
                 *reply = QStringLiteral("record %1 shows live values").arg(*row);
                 return true;
             }
             // Fields that are not named stay empty, so OverrideRecord can tell "not given" from a
             // zero. All fields are parsed before the device is called, so one bad field leaves
             // the record as it was.
             std::optional<float> value;
             std::optional<quint16> status, description;
             for (const QString& part : parts.mid(1)) {
                 // Section 0 is the key and section 1 onwards the rest after the first "=". In
                 // "status=0x100" that is "status" and "0x100", stored as 256. A key given twice
                 // keeps the later value.
                 const QString key = part.section(QLatin1Char('='), 0, 0).toLower();
                 const QString text = part.section(QLatin1Char('='), 1);
                 bool ok = false;
                 if (key == QLatin1String("value")) {
                     value = text.toFloat(&ok);
                 } else if (key == QLatin1String("status") || key == QLatin1String("desc")) {
                     const std::optional<int> word = Whole(text, 0, 65535);
                     ok = word.has_value();
                     (key == QLatin1String("status") ? status : description) = static_cast<quint16>(word.value_or(0));
                 }
                 // Still false for an unknown key as well as for a bad number. The 0 filled in for
                 // an unreadable word above therefore never reaches the device.
                 if (!ok) {
                     *reply = QStringLiteral("bad field \"%1\"").arg(part);
                     return false;
                 }
             }
             device.OverrideRecord(*row, value, status, description);
             // Read back from the device, so the reply shows the whole record as it now stands,
             // including the fields this command did not name.
             const Device::Record r = device.MeasurementRecord(*row);
             *reply = QStringLiteral("record %1: value %2, status 0x%3, description %4")
                          .arg(*row).arg(static_cast<double>(r.value)).arg(r.status, 4, 16, QLatin1Char('0')).arg(r.description);
             return true;
         }},
        {"rowalarm", "ROW BITS",
         "alarm bits of row ROW (0x100, 0x200, 0x400, 0x500; 0 clears) and its QVX alarm",
         [](Device& device, const QString& arg, QString* reply) {
             const QStringList parts = arg.split(QLatin1Char(' '), Qt::SkipEmptyParts);
             const std::optional<int> row = Whole(parts.value(0), 0, 14);
             const std::optional<int> bits = Whole(parts.value(1), 0, 0x700);
             // The range alone would let stray low bits through: 0x180 is below 0x700, but masking
             // leaves 0x80, so it is refused. 0x300 passes, as it uses only bits within 0x700.
             if (parts.size() != 2 || !row || !bits || (*bits & ~0x700)) {
                 *reply = QStringLiteral("expected rowalarm ROW BITS (ROW 0..14, BITS 0 or 0x100..0x700)");
                 return false;
             }
             device.SetRowAlarm(*row, static_cast<quint16>(*bits));
             *reply = *bits ? QStringLiteral("row %1 alarm 0x%2").arg(*row).arg(*bits, 3, 16, QLatin1Char('0'))
                            : QStringLiteral("row %1 alarm cleared").arg(*row);
             return true;
         }},
        {"location", "PERCENT", "the insulation fault location (record 6, QVX \"FL\" value)",
         [](Device& device, const QString& arg, QString* reply) {
             bool ok = false;
             const float percent = arg.toFloat(&ok);
             if (!ok) {
                 *reply = QStringLiteral("expected location PERCENT");
                 return false;
             }
             // Passes only a value, through the same override that "record 6 value=..." uses, so
             // "record 6 live" takes it back.
             device.OverrideRecord(6, percent);
             *reply = QStringLiteral("fault location %1 %").arg(static_cast<double>(percent));
             return true;
         }},
        {"qvxlist", "COUNT | full", "QVX: list only COUNT operating values (\"stop 0\" after them)",
         [](Device& device, const QString& arg, QString* reply) {
             if (arg.toLower() == QLatin1String("full")) {
                 // -1 stands for the full list. It cannot be typed as a count, since Whole accepts
                 // only 0 to 15, and 0 is a count of its own: an empty list.
                 device.SetQvxOperatingValueCount(-1);
             } else if (const std::optional<int> count = Whole(arg, 0, 15)) {
                 device.SetQvxOperatingValueCount(*count);
             } else {
                 *reply = QStringLiteral("expected qvxlist COUNT (0..15) or qvxlist full");
                 return false;
             }
             *reply = QStringLiteral("%1 operating values").arg(device.QvxOperatingValueCount());
             return true;
         }},
    };
    return commands;
}

}  // namespace

// Splits at the first blank: "Param 3005 12" gives the name "param" and the argument "3005 12".
// Only the name is lowered here; the argument keeps its case, which identity texts and QVX replies
// need. "quit" has no row, because the stdin reader handles it before calling this.
bool ApplySimCommand(Device& device, const QString& line, QString* reply) {
    const QString text = line.trimmed();
    const qsizetype blank = text.indexOf(QLatin1Char(' '));
    const QString name = (blank < 0 ? text : text.left(blank)).toLower();
    const QString arg = blank < 0 ? QString() : text.mid(blank + 1).trimmed();
    for (const SimCommand& command : Commands()) {
        // The row's own result is passed on, so false means either an unusable argument or, after
        // the loop, a name no row has.
        if (name == QLatin1String(command.name)) return command.run(device, arg, reply);
    }
    *reply = QStringLiteral("unknown command \"%1\"").arg(text);
    return false;
}

// Builds one entry per table row, with the descriptions starting at column 24.
QString SimCommandHelp() {
    QString help;
    for (const SimCommand& command : Commands()) {
        // Trimming drops the blank left behind by an empty usage, and the indent is then put back.
        // "param REG VALUE" comes to 17 characters with its indent and is padded to 24; "qvxreply
        // COMMAND = REPLY" comes to 26, so its description moves to the next line.
        QString left = QStringLiteral("  %1 %2").arg(QLatin1String(command.name), QLatin1String(command.usage));
        left = left.trimmed().prepend(QStringLiteral("  "));
        // A long usage gets a line of its own, so the descriptions stay in one column.
        if (left.size() < 24) left = left.leftJustified(24, QLatin1Char(' '));
        else left += QLatin1Char('\n') + QString(24, QLatin1Char(' '));
        help += left + QLatin1String(command.description) + QLatin1Char('\n');
    }
    return help;
}

}  // namespace varnex::sim
