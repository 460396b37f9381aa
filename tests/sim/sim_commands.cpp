// The commands varnex-sim takes on standard input, so a person (or an end-to-end test) can
// play the device while the program talks to it. One table entry per command.

#include <QStringList>
#include <functional>
#include <vector>

#include "sim/sim_options.h"

namespace varnex::sim {

namespace {

struct SimCommand {
    const char* name;
    const char* usage;        // as shown in --help, after the name
    const char* description;
    // Carries the command out; `arg` is the text after the name, trimmed. Returns false and
    // the reason in `reply` when the argument is not usable.
    std::function<bool(Device& device, const QString& arg, QString* reply)> run;
};

const std::vector<SimCommand>& Commands() {
    static const std::vector<SimCommand> commands = {
        {"fault", "SPEC", "add a fault as --fault does",
         [](Device& device, const QString& arg, QString* reply) {
             QString why;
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
             const qsizetype eq = arg.indexOf(QLatin1Char('='));
             const QString command = arg.left(eq).trimmed();
             if (eq < 0 || !command.startsWith(QLatin1Char(':'))) {
                 *reply = QStringLiteral("expected qvxreply :COMMAND = REPLY");
                 return false;
             }
             QString payload = arg.mid(eq + 1).trimmed();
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
                 device.DropQvxReply(arg);
                 *reply = QStringLiteral("%1 answers as the device again").arg(arg);
             }
             return true;
         }},
        {"param", "REG VALUE", "set parameter register REG (3001..3030) to VALUE, adding it if missing",
         [](Device& device, const QString& arg, QString* reply) {
             const QStringList parts = arg.split(QLatin1Char(' '), Qt::SkipEmptyParts);
             bool regOk = false, valueOk = false;
             const int reg = parts.value(0).toInt(&regOk);
             const uint value = parts.value(1).toUInt(&valueOk);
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
             if (arg.isEmpty()) {
                 device.SetIdentity({}, {});
             } else if (arg.startsWith(QLatin1String("type "))) {
                 bool ok = false;
                 const int type = arg.mid(5).trimmed().toInt(&ok);
                 if (!ok || type < 1 || type > 10) {
                     *reply = QStringLiteral("expected identity type 1..10");
                     return false;
                 }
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
        {"selftest", "", "start a self test",
         [](Device& device, const QString&, QString* reply) {
             device.StartSelfTest(false);
             *reply = QStringLiteral("self test started");
             return true;
         }},
    };
    return commands;
}

}  // namespace

bool ApplySimCommand(Device& device, const QString& line, QString* reply) {
    const QString text = line.trimmed();
    const qsizetype blank = text.indexOf(QLatin1Char(' '));
    const QString name = (blank < 0 ? text : text.left(blank)).toLower();
    const QString arg = blank < 0 ? QString() : text.mid(blank + 1).trimmed();
    for (const SimCommand& command : Commands()) {
        if (name == QLatin1String(command.name)) return command.run(device, arg, reply);
    }
    *reply = QStringLiteral("unknown command \"%1\"").arg(text);
    return false;
}

QString SimCommandHelp() {
    QString help;
    for (const SimCommand& command : Commands()) {
        QString left = QStringLiteral("  %1 %2").arg(QLatin1String(command.name), QLatin1String(command.usage));
        left = left.trimmed().prepend(QStringLiteral("  "));
        if (left.size() < 24) left = left.leftJustified(24, QLatin1Char(' '));
        else left += QLatin1Char(' ');
        help += left + QLatin1String(command.description) + QLatin1Char('\n');
    }
    return help;
}

}  // namespace varnex::sim
