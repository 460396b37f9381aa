// The value cut out of a QVX parameter reply: any reply text, whatever the device sends.

#include "fuzz_support.h"
#include "parameters/qvx_tags.h"

using varnex::fuzz::Check;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QString reply = varnex::fuzz::Latin1Text(data, size);
    const QString value = varnex::QvxExtractTaggedValue(reply);
    // The value is a piece of the reply with no blank at either end.
    Check(value.isEmpty() || reply.contains(value));
    Check(!value.startsWith(u' ') && !value.endsWith(u' '));
    Check(value.isEmpty() || value.size() < reply.size() || (value == u"off" && reply == u"off"));
    // Nothing comes out of a reply without a tag.
    bool tagged = false;
    for (const char* tag : varnex::QvxValueTags) tagged = tagged || reply.contains(QLatin1String(tag));
    Check(tagged || value.isEmpty());
    return 0;
}
