/*
 * Turns the simulator's command line into a SimOptions value and supplies the help text.
 * ParseSimArguments walks the arguments once, left to right, storing values as it reads them, and
 * the first bad one ends the walk with a reason. Rules that span several options, such as the
 * fixed QVX line setting and the check of the whole device configuration, wait until the loop is
 * over, so the order of the options does not matter to them. A value option given twice keeps its
 * last value, while faults add up.
 */
#include "sim/sim_options.h"

namespace varnex::sim {

// arg() puts the command list of SimCommandHelp() in place of the %1. Another percent sign
// followed by a digit in this text would be taken as a place marker too. The ranges and defaults
// are typed out here and must be kept in step with the parser by hand.
QString SimHelpText() {
    return QStringLiteral(
        "Usage: varnex-sim [options]\n"
        "\n"
        "A simulated Varnex insulation monitoring device on a pseudo-terminal. The first line on\n"
        "standard output is the path of the pseudo-terminal (e.g. /dev/pts/4); open it as the\n"
        "device's serial port. The device answers only when the line settings set on that\n"
        "terminal match its own, and it paces its replies at its baud rate and frame format.\n"
        "It ends on SIGTERM, SIGINT or at the end of standard input.\n"
        "\n"
        "Device:\n"
        "  --type N              device type 1..10 (default 1):\n"
        "                        1 Dorvan-T8X-1  2 Keltis-T8X-1  3 Fenrow-T83-1  4 Galdon-T8-1\n"
        "                        5 Keltor-T8X-1  6 Harvel-T8-1   7 Jorrin-T8-1   8 Lusker-T8-1\n"
        "                        9 Porvik-T8-1   10 Rastel-T8-1\n"
        "  --address A           bus address 0..255 (default 5)\n"
        "  --protocol P          modbus or qvx (default modbus)\n"
        "  --baud B              Modbus baud rate: 1200 2400 4800 9600 19200 38400 57600 115200\n"
        "                        (default 9600); QVX always runs at 9600 baud, 7E1\n"
        "  --parity P            Modbus parity n, e or o with 8 data bits, 1 stop bit (default e)\n"
        "  --alarm               start with a pending insulation alarm\n"
        "  --self-test-ms MS     how long a self test runs (default 3000)\n"
        "  --unlock WORD         the two-character calibration unlock word for register 8000\n"
        "                        (default CA)\n"
        "\n"
        "Faults (repeatable; applied in order to every matching reply):\n"
        "  --fault KIND[,key=value...]\n"
        "      kinds:  noreply    the request is not taken, nothing is sent\n"
        "              badcrc     damaged CRC (QVX: damaged check character); alias badcheck\n"
        "              trailing   one extra byte after the reply (byte=HH, default 00)\n"
        "              short      the reply cut to keep=N bytes (default: without its last byte)\n"
        "              exception  Modbus exception code=C (default 4) instead of executing\n"
        "              slow       the reply starts ms=M later (default 1500)\n"
        "              garbage    hex=HHHH... sent in place of the reply (default 55AA133700FF)\n"
        "      keys:   reg=R      Modbus: only requests whose register range holds R\n"
        "              cmd=TEXT   QVX: only commands beginning with TEXT (e.g. cmd=:IDNM?)\n"
        "              protocol=P only requests in protocol P, modbus or qvx (after a switch)\n"
        "              skip=N     let the first N matching requests pass\n"
        "              times=N    then harm N of them (default: all)\n"
        "      example: --fault exception,reg=3005,code=2   --fault noreply,skip=1,times=1\n"
        "               --fault short,keep=0,cmd=:TRSH   (carried out, the reply lost)\n"
        "\n"
        "Running:\n"
        "  --instant             no line timing (replies at once)\n"
        "  --log FILE            write the request log to FILE instead of standard error\n"
        "  --quiet               no request log\n"
        "  --ignore-stdin        keep running at the end of standard input (for background use)\n"
        "  --map-port FILE:N     write the pseudo-terminal's path as key COMN of section [PORTS]\n"
        "                        of the configuration file FILE, so COM port N of the program\n"
        "                        reaches this device\n"
        "  --help                this text\n"
        "\n"
        "Commands on standard input, one a line:\n"
        "%1"
        "  quit                  end the simulator\n"
        "\n"
        "On Linux a pseudo-terminal reports the baud rate, odd parity and stop bits set on it,\n"
        "but the kernel always stores 8 data bits and no parity, so the simulator cannot tell\n"
        "even parity from none or 7 data bits from 8 there; it assumes its own for those.\n")
        .arg(SimCommandHelp());
}

std::optional<SimOptions> ParseSimArguments(const QStringList& arguments, QString* error) {
    SimOptions o;
    // These record that the user named the option, which the value in o.device alone cannot tell
    // from a default.
    bool sawBaud = false;
    bool sawParity = false;
    auto fail = [&](const QString& why) -> std::optional<SimOptions> {
        if (error) *error = why;
        return std::nullopt;
    };
    for (int i = 0; i < arguments.size(); ++i) {
        QString name = arguments[i];
        QString value;
        bool hasValue = false;
        // Splits at the first equals sign, so later ones stay in the value: --fault=short,keep=0
        // gives the name --fault and the value short,keep=0.
        if (const int eq = name.indexOf(QLatin1Char('=')); name.startsWith(QLatin1String("--")) && eq > 0) {
            value = name.mid(eq + 1);
            name = name.left(eq);
            hasValue = true;
        }
        // Hands out the inline value if there was one, even an empty one; otherwise takes the
        // following argument and moves i past it, so the loop does not read it as an option. That
        // argument is taken whatever it looks like: in --log --quiet the file is named --quiet.
        // False means the arguments ran out.
        auto next = [&](QString* out) {
            if (hasValue) {
                *out = value;
                return true;
            }
            if (i + 1 >= arguments.size()) return false;
            *out = arguments[++i];
            return true;
        };
        // Text that is not a decimal int, or does not fit one, gives false. toInt stores 0 in that
        // case, which does no harm because the callers return at once.
        auto number = [&](int* out) {
            QString text;
            if (!next(&text)) return false;
            bool ok = false;
            *out = text.toInt(&ok);
            return ok;
        };
        if (name == QLatin1String("--help") || name == QLatin1String("-h")) {
            o.help = true;
        } else if (name == QLatin1String("--type")) {
            // No range check here: CheckConfig gets the value after the loop.
            if (!number(&o.device.type)) return fail(QStringLiteral("--type needs a number 1..10"));
        } else if (name == QLatin1String("--address")) {
            if (!number(&o.device.address)) return fail(QStringLiteral("--address needs a number 0..255"));
        } else if (name == QLatin1String("--baud")) {
            if (!number(&o.device.baud)) return fail(QStringLiteral("--baud needs a number"));
            sawBaud = true;
        } else if (name == QLatin1String("--self-test-ms")) {
            // Zero is accepted. The sign is tested only once number() has succeeded.
            if (!number(&o.selfTestMs) || o.selfTestMs < 0) return fail(QStringLiteral("--self-test-ms needs a number"));
        } else if (name == QLatin1String("--protocol")) {
            QString p;
            if (!next(&p)) return fail(QStringLiteral("--protocol needs modbus or qvx"));
            p = p.toLower();
            if (p == QLatin1String("modbus")) o.device.protocol = Protocol::Modbus;
            else if (p == QLatin1String("qvx")) o.device.protocol = Protocol::Qvx;
            else return fail(QStringLiteral("--protocol must be modbus or qvx"));
        } else if (name == QLatin1String("--parity")) {
            QString p;
            // Just the length is tested here; the letter, folded to lower case, goes on to
            // CheckConfig.
            if (!next(&p) || p.size() != 1) return fail(QStringLiteral("--parity must be n, e or o"));
            o.device.parity = p.toLower()[0].toLatin1();
            sawParity = true;
        } else if (name == QLatin1String("--fault")) {
            QString spec;
            if (!next(&spec)) return fail(QStringLiteral("--fault needs a fault spec"));
            QString why;
            const std::optional<Fault> f = ParseFault(spec, &why);
            // The message repeats the spec because --fault may occur several times on one command
            // line.
            if (!f) return fail(QStringLiteral("--fault %1: %2").arg(spec, why));
            o.faults.append(*f);
        } else if (name == QLatin1String("--unlock")) {
            QString word;
            if (!next(&word) || word.size() != 2) return fail(QStringLiteral("--unlock needs two characters"));
            o.unlockWord = word.toLatin1();
        } else if (name == QLatin1String("--log")) {
            // SimProcess adds its own --log after the caller's arguments, and since the last one
            // wins, its file is the one used.
            if (!next(&o.logFile) || o.logFile.isEmpty()) return fail(QStringLiteral("--log needs a file name"));
        } else if (name == QLatin1String("--alarm")) {
            o.alarm = true;
        } else if (name == QLatin1String("--instant")) {
            o.instant = true;
        } else if (name == QLatin1String("--quiet")) {
            o.quiet = true;
        } else if (name == QLatin1String("--map-port")) {
            QString spec;
            // The last colon separates the port, so the path may contain colons itself:
            // /tmp/a:b.ini:3 splits at index 12 into /tmp/a:b.ini and 3. A missing value or no
            // colon gives -1, and a colon at index 0 means no file name; ok stays false in these
            // cases, so the test below refuses them.
            const int colon = next(&spec) ? spec.lastIndexOf(QLatin1Char(':')) : -1;
            bool ok = false;
            o.mapPortNumber = colon > 0 ? spec.mid(colon + 1).toInt(&ok) : 0;
            if (!ok || o.mapPortNumber < 1 || o.mapPortNumber > 16)
                return fail(QStringLiteral("--map-port needs FILE:N with N 1..16"));
            o.mapPortFile = spec.left(colon);
        } else if (name == QLatin1String("--ignore-stdin")) {
            o.ignoreStdin = true;
        } else {
            // Stray words without dashes end here as well. i has not moved, so the message shows
            // the argument as typed, with its =value.
            return fail(QStringLiteral("unknown option %1 (see --help)").arg(arguments[i]));
        }
    }
    // Spelling out the fixed values is allowed: with QVX, --baud 9600 passes and --baud 19200
    // fails.
    if (o.device.protocol == Protocol::Qvx) {
        // QVX has one line setting; a different --baud or --parity is a mistake worth telling.
        if ((sawBaud && o.device.baud != 9600) || (sawParity && o.device.parity != 'e'))
            return fail(QStringLiteral("QVX always runs at 9600 baud, 7E1: drop --baud/--parity"));
        // Set even when neither option was given, so the result does not depend on the defaults of
        // DeviceConfig.
        o.device.baud = 9600;
        o.device.parity = 'e';
    }
    // Help skips this check, so --type 99 --help still returns options with help set.
    if (!o.help) {
        const QString why = CheckConfig(o.device);
        if (!why.isEmpty()) return fail(why);
    }
    return o;
}

}  // namespace varnex::sim
