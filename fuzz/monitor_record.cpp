// Measurement-record bytes from the device into the record decoders and into a monitor row,
// over the Modbus exchange: a row never shows "NaN" or "Inf", a failed value read shows "---",
// and lamps only ever take lamp colours.
//
// Input: one option byte (device type, window, row), then the three replies of a row (value,
// status word, description code), each a length byte and that many bytes. With option bit 7
// the replies go out as they are; without it each is wrapped into a correct reply frame.

#include <QLocale>

#include "common/lamp_colours.h"
#include "fuzz_link.h"
#include "fuzz_support.h"
#include "link/modbus_link.h"
#include "monitor/monitor_rows.h"
#include "monitor/record_decoding.h"
#include "support/memory_row_target.h"

namespace {

using varnex::fuzz::Check;
using varnex::fuzz::CheckNoNonFinite;

bool IsLampColour(quint32 colour) {
    using namespace varnex::LampColour;
    for (quint32 c : {Green, Yellow, Magenta, Cyan, Red, White, Grey})
        if (colour == c) return true;
    return false;
}

QByteArray ReplyFrame(const QByteArray& data) {
    QByteArray frame;
    frame.append(static_cast<char>(5));
    frame.append(static_cast<char>(3));
    frame.append(static_cast<char>(data.size()));
    frame.append(data);
    return frame + varnex::MbLinkCrc16(frame);
}

void CheckRow(const varnex::test::MemoryRowTarget& target, int row) {
    const auto& r = target.rows.at(static_cast<std::size_t>(row));
    for (const QString& text : {r.messName, r.range, r.messwert, r.einheit}) CheckNoNonFinite(text);
    Check(IsLampColour(r.lamp));
    Check(IsLampColour(target.testIntern) && IsLampColour(target.testExtern));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static varnex::fuzz::FuzzLink link;
    if (size < 1) return 0;
    const quint8 options = data[0];
    const quint8 type = static_cast<quint8>((options & 0x0F) % 11);
    const bool battery = (options & 0x10) != 0;
    constexpr int rows[] = {0, 3, 6, 8};
    const int row = rows[(options >> 5) & 0x03];
    const bool raw = (options & 0x80) != 0;
    const QByteArray rest = varnex::fuzz::Bytes(data + 1, size - 1);
    const QList<QByteArray> chunks = varnex::fuzz::LengthPrefixed(rest).mid(0, 3);

    // The decimal comma and the group dot, set once.
    static const bool german = (QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany)), true);
    (void)german;

    // The decoders on their own, over the whole input.
    const QString value = varnex::RecordValueText(rest.left(4));
    CheckNoNonFinite(value);
    for (int r = 0; r < 16; ++r) CheckNoNonFinite(varnex::FormatChannelValue(value, r, type));
    const QString text = varnex::fuzz::Latin1Text(data + 1, size - 1);
    const varnex::StatusFields fields = varnex::DecodeStatusWord(text);
    Check((fields.testState & ~varnex::TestStateMask) == 0 && (fields.alarmType & ~varnex::AlarmTypeMask) == 0);
    varnex::test::MemoryRowTarget shown(battery ? 9 : 16, battery);
    varnex::MbShowChannelValue(shown, value, row, type);
    varnex::MbShowTestLamps(shown, text);
    varnex::MbShowAlarmLamp(shown, text, row);
    varnex::MbShowRangeFlag(shown, text, row);
    varnex::MbShowUnit(shown, text, row);
    varnex::MbShowChannelDescription(shown, text, row);
    CheckRow(shown, row);

    // A row read over the link from the three replies.
    link.Reset();
    link.state().DeviceTypeCode = type;
    for (const QByteArray& chunk : chunks) link.port.replies.append(raw ? chunk : ReplyFrame(chunk));
    varnex::test::MemoryRowTarget target(battery ? 9 : 16, battery);
    Check(varnex::MbUpdateChannelRow(link.context(), target, varnex::MeasurementRecordRegister(row), row));
    Check(link.port.sent.size() == 3);
    CheckRow(target, row);
    // A value read that brought other than four data bytes is no number. (A reply with one
    // register's two bytes comes back as its decimal text, which the read cannot tell from data.)
    if (chunks.isEmpty() || (!raw && chunks[0].size() > 2 && chunks[0].size() != 4)) {
        const QString messwert = target.rows.at(static_cast<std::size_t>(row)).messwert;
        Check(messwert == QLatin1String("---") || (battery && row == 3 && messwert == QLatin1String("1,600")));
    }
    return 0;
}
