#pragma once

#include <QString>
#include <array>

namespace varnex {

// The markers that stand before the value in a QVX parameter reply, in the order they are
// searched: the order decides, not where a marker stands in the reply.
inline constexpr std::array<const char*, 16> QvxValueTags{
    "Re/kO", "FndHz", "Ze/kO", "Rp/kO", "Uu/V", "Uo/V", "Ce/uF", "off",
    "nc",    "no",    "Adr=",  "dig",   "Tvz/s", "T/h", "STDBY", "on",
};

// The first tag of the list found in `reply` (case-sensitive), the one its value follows; nullptr
// when the reply holds none.
const char* QvxValueTagOf(const QString& reply);

// The value after the first tag of the list found in `reply` (case-sensitive), blanks around
// it removed; a reply of at most three characters whose tag is "off" gives "off" itself. A
// reply with none of the tags gives the empty text.
QString QvxExtractTaggedValue(const QString& reply);

}  // namespace varnex
