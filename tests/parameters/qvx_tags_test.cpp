#include <gtest/gtest.h>

#include "parameters/qvx_tags.h"

namespace varnex {
namespace {

TEST(QvxExtractTaggedValue, Cases) {
    struct Case {
        const char* reply;
        const char* value;
    };
    const Case cases[] = {
        {"Re/kO 100", "100"},
        {"Re/kO off", "off"},          // the first tag wins, and the rest is the value
        {"off", "off"},                // bare "off" is its own value
        {" off", ""},                  // four characters: the text after "off"
        {"off 0", "0"},
        {"on 1", "1"},
        {"no 5 off", ""},              // "off" is searched before "no"
        {"nc 1", "1"},
        {"no 0", "0"},
        {"FndHz 500", "500"},
        {"Ze/kO   80  ", "80"},        // blanks around the value go
        {"Uu/V\t200 ", "\t200"},       // only blanks, not tabs
        {"Adr= 7", "7"},
        {"dig 3", "3"},
        {"Tvz/s 2", "2"},
        {"T/h 24", "24"},
        {"STDBY 1", "1"},
        {"Ce/uF 10", "10"},
        {"Rp/kO 12", "12"},
        {"T/h", ""},                   // a tag with nothing after it
        {"x Uo/V 450 Re/kO 3", "3"},   // list order, not position
        {"re/ko 100", ""},             // case-sensitive
        {"#TIMEOUT_ERROR#", ""},
        {"?", ""},
        {"", ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(QvxExtractTaggedValue(QString::fromLatin1(c.reply)), QString::fromLatin1(c.value)) << c.reply;
    }
}

}  // namespace
}  // namespace varnex
