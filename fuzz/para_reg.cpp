// A read reply as the parameter-register window shows it: any frame the link hands over as a
// good reply, for any count, becomes at most ten rows of plain, visible text.

#include "fuzz_support.h"
#include "parameters/para_reg.h"

namespace {

using varnex::fuzz::Check;

bool IsUpperHex(const QString& text) {
    for (const QChar c : text)
        if (!((c >= u'0' && c <= u'9') || (c >= u'A' && c <= u'F'))) return false;
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    // First byte: the count as typed (also beyond the table); the rest: the reply frame.
    const int count = static_cast<int8_t>(data[0]);
    const QByteArray frame = varnex::fuzz::Bytes(data + 1, size - 1);

    const QByteArray replyData = varnex::ParaRegReplyData(frame);
    Check(replyData.size() <= qMax<qsizetype>(0, frame.size() - 5));
    Check(replyData.size() <= 255);

    const varnex::ParaRegTable table = varnex::ParaRegRender(replyData, count);
    for (int r = 0; r < varnex::ParaRegRows; ++r) {
        const varnex::ParaRegRow& row = table[static_cast<std::size_t>(r)];
        const qsizetype bytes = r < count ? qBound<qsizetype>(qsizetype{0}, replyData.size() - 2 * qsizetype{r}, qsizetype{2}) : 0;
        Check(row.hex.size() == 2 * bytes && IsUpperHex(row.hex));
        if (bytes < 2) {
            Check(row.decimal.isEmpty() && row.characters.isEmpty());
            continue;
        }
        // The decimal is the hex read unsigned, with its leading blank.
        Check(row.decimal == QLatin1Char(' ') + QString::number(row.hex.toUInt(nullptr, 16)));
        Check(row.characters.size() == 2);
        for (const QChar c : row.characters) Check(c.category() != QChar::Other_Control);
    }
    return 0;
}
