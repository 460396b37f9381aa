#include <gtest/gtest.h>

#include <string>

#include "parameters/qvx_tags.h"

namespace varnex {
namespace {

TEST(QvxExtractTaggedValue, Cases) {
    struct Case {
        const char* reply;
        const char* tag;  // the one the value follows; nullptr: none
        const char* value;
    };
    const Case cases[] = {
        {"Re/kO 100", "Re/kO", "100"},
        {"Re/kO off", "Re/kO", "off"},          // the first tag wins, and the rest is the value
        {"off", "off", "off"},                // bare "off" is its own value
        {" off", "off", ""},                  // four characters: the text after "off"
        {"off 0", "off", "0"},
        {"on 1", "on", "1"},
        {"no 5 off", "off", ""},              // "off" is searched before "no"
        {"nc 1", "nc", "1"},
        {"no 0", "no", "0"},
        {"FndHz 500", "FndHz", "500"},
        {"Ze/kO   80  ", "Ze/kO", "80"},        // blanks around the value go
        {"Uu/V\t200 ", "Uu/V", "\t200"},       // only blanks, not tabs
        {"Adr= 7", "Adr=", "7"},
        {"dig 3", "dig", "3"},
        {"Tvz/s 2", "Tvz/s", "2"},
        {"T/h 24", "T/h", "24"},
        {"STDBY 1", "STDBY", "1"},
        {"Ce/uF 10", "Ce/uF", "10"},
        {"Rp/kO 12", "Rp/kO", "12"},
        {"T/h", "T/h", ""},                   // a tag with nothing after it
        {"x Uo/V 450 Re/kO 3", "Re/kO", "3"},   // list order, not position
        {"re/ko 100", nullptr, ""},             // case-sensitive
        {"#TIMEOUT_ERROR#", nullptr, ""},
        {"?", nullptr, ""},
        {"", nullptr, ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(QvxExtractTaggedValue(QString::fromLatin1(c.reply)), QString::fromLatin1(c.value)) << c.reply;
        const char* tag = QvxValueTagOf(QString::fromLatin1(c.reply));
        EXPECT_EQ(tag ? std::string(tag) : "none", c.tag ? std::string(c.tag) : "none") << c.reply;
    }
}

}  // namespace
}  // namespace varnex
